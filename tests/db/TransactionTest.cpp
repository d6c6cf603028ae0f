#include "support/TestDatabase.h"

#include "vxframework/db/DatabaseError.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Savepoint.h"
#include "vxframework/db/Session.h"
#include "vxframework/db/Transaction.h"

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

// PostgreSQL answers the COMMIT of a transaction a failed statement
// aborted with a silent rollback: the commit must say so, naming the
// statement that failed first; elsewhere the failure undid itself alone.
TEST_P(TransactionTest, ACommitNeverReportsARollback) {
  auto other = NewSession();
  Transaction t(*session);
  Insert(*session, 1);
  Query failing(*session);
  failing.SQL().Add("SELECT NOPE FROM T");
  EXPECT_THROW(failing.Open(), DatabaseError);
  Query second(*session);
  second.SQL().Add("SELECT NADA FROM T");
  EXPECT_THROW(second.Open(), DatabaseError);
  if (!IsPostgreSql()) {
    EXPECT_FALSE(session->AbortedBy().has_value());
    t.Commit();
    EXPECT_EQ(CountRows(*other), 1);
    return;
  }
  ASSERT_TRUE(session->AbortedBy().has_value());
  try {
    t.Commit();
    ADD_FAILURE() << "a rolled back transaction was reported as committed";
  } catch (const DatabaseError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("SELECT NOPE FROM T"), std::string::npos) << message;
    EXPECT_EQ(message.find("NADA"), std::string::npos) << "the first failure is named";
    EXPECT_EQ(e.EngineCode(), "42703");
    EXPECT_EQ(e.OracleNumber(), 904);
  }
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(CountRows(*other), 0);
  // The session goes on: the next transaction commits.
  Transaction next(*session);
  Insert(*session, 2);
  next.Commit();
  EXPECT_EQ(CountRows(*other), 1);
}

TEST_P(TransactionTest, AFailureUndoneByItsSavepointDoesNotCount) {
  auto other = NewSession();
  Transaction t(*session);
  Insert(*session, 1);
  {
    Savepoint outer(*session);
    Insert(*session, 2);
    {
      Savepoint inner(*session);
      Query failing(*session);
      failing.SQL().Add("SELECT NOPE FROM T");
      EXPECT_THROW(failing.Open(), DatabaseError);
    }  // rolled back to the inner mark: the failure is undone
    EXPECT_FALSE(session->AbortedBy().has_value());
    Insert(*session, 3);
    outer.Release();
  }
  t.Commit();
  EXPECT_EQ(CountRows(*other), 3);
}

VX_INSTANTIATE_ENGINE_TESTS(TransactionTest);

}  // namespace
}  // namespace vx::db
