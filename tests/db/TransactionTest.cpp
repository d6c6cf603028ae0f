#include "support/TestDatabase.h"

#include "db/Query.h"
#include "db/Session.h"
#include "db/Transaction.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vx::db {
namespace {

using test::EngineTest;

std::int64_t CountRows(Session& session) {
  Query q(session);
  q.SQL().Add("SELECT COUNT(*) AS N FROM T");
  q.Open();
  return q.FieldByName("N").AsInteger();
}

void Insert(Session& session, int id) {
  Query q(session);
  q.SQL().Add("INSERT INTO T (ID) VALUES (:ID)");
  q.ParamByName("ID").SetAsInteger(id);
  q.ExecSQL();
}

class TransactionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (!HasFatalFailure()) {
      Exec("CREATE TABLE T (ID INTEGER)");
    }
  }
};

TEST_P(TransactionTest, CommitsWhatItStarted) {
  auto other = NewSession();
  {
    Transaction t(*session);
    EXPECT_TRUE(t.Owns());
    EXPECT_TRUE(session->InTransaction());
    Insert(*session, 1);
    EXPECT_EQ(CountRows(*other), 0);
    t.Commit();
    EXPECT_FALSE(t.Owns());
  }
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(CountRows(*other), 1);
}

TEST_P(TransactionTest, RollsBackWhenLeftByAnError) {
  auto other = NewSession();
  try {
    Transaction t(*session);
    Insert(*session, 1);
    throw std::runtime_error("item failed");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "item failed");
  }
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(CountRows(*other), 0);
  EXPECT_EQ(CountRows(*session), 0);
}

// Inside a transaction somebody else opened it neither commits nor rolls
// back: the owner decides.
TEST_P(TransactionTest, JoinsATransactionItDidNotStart) {
  auto other = NewSession();
  session->StartTransaction();
  Insert(*session, 1);
  {
    Transaction inner(*session);
    EXPECT_FALSE(inner.Owns());
    Insert(*session, 2);
    inner.Commit();
    EXPECT_TRUE(session->InTransaction());
    EXPECT_EQ(CountRows(*other), 0);
  }
  {
    Transaction inner(*session);
    Insert(*session, 3);
  }  // left without commit: still not its own to undo
  EXPECT_TRUE(session->InTransaction());
  EXPECT_EQ(CountRows(*session), 3);
  session->Rollback();
  EXPECT_EQ(CountRows(*other), 0);
}

// A connection that went away has taken the transaction with it: leaving
// the scope must not throw over the error being reported.
TEST_P(TransactionTest, LeavingAfterTheSessionClosedDoesNotThrow) {
  EXPECT_NO_THROW({
    Transaction t(*session);
    Insert(*session, 1);
    session->Disconnect();
  });
}

VX_INSTANTIATE_ENGINE_TESTS(TransactionTest);

}  // namespace
}  // namespace vx::db
