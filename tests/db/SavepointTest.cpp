#include "support/TestDatabase.h"

#include "vxframework/db/Query.h"
#include "vxframework/db/Savepoint.h"
#include "vxframework/db/Session.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vx::db {
namespace {

using test::EngineTest;

void Insert(Session& session, int id) {
  Query q(session);
  q.SQL().Add("INSERT INTO T (ID) VALUES (:ID)");
  q.ParamByName("ID").SetAsInteger(id);
  q.ExecSQL();
}

std::vector<std::int64_t> Ids(Session& session) {
  Query q(session);
  q.SQL().Add("SELECT ID FROM T ORDER BY ID");
  q.Open();
  std::vector<std::int64_t> ids;
  for (q.First(); !q.Eof(); q.Next()) {
    ids.push_back(q.FieldByName("ID").AsInteger());
  }
  return ids;
}

class SavepointTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (!HasFatalFailure()) {
      Exec("CREATE TABLE T (ID INTEGER PRIMARY KEY)");
    }
  }
};

struct Step {
  const char* label;
  bool fails;    // a statement of the step fails (a duplicate key)
  bool release;  // the step ends by Release()
  std::vector<std::int64_t> committed;
};

// The step writes 10 and 11 (11 may clash with the row written before it);
// the transaction goes on to write 2 and commits.
TEST_P(SavepointTest, AStepIsKeptWhenReleasedAndUndoneWholeOtherwise) {
  const std::vector<Step> steps = {
      {"released", false, true, {1, 2, 10, 11}},
      {"left without release", false, false, {1, 2}},
      {"failed", true, false, {1, 2}},
  };
  for (const Step& c : steps) {
    SCOPED_TRACE(c.label);
    Exec("DELETE FROM T");
    session->StartTransaction();
    Insert(*session, 1);
    try {
      Savepoint step(*session);
      Insert(*session, 10);
      Insert(*session, c.fails ? 1 : 11);
      if (c.release) {
        step.Release();
      }
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(c.fails) << e.what();
    }
    Insert(*session, 2);
    session->Commit();
    EXPECT_EQ(Ids(*NewSession()), c.committed);
  }
}

TEST_P(SavepointTest, AnInnerStepFailsAloneInsideAnOuterOne) {
  session->StartTransaction();
  {
    Savepoint outer(*session);
    Insert(*session, 1);
    {
      Savepoint inner(*session);
      Insert(*session, 2);
      EXPECT_THROW(Insert(*session, 1), std::runtime_error);
      inner.Rollback();
      Insert(*session, 3);  // usable after the explicit rollback
    }
    outer.Release();
  }
  session->Commit();
  EXPECT_EQ(Ids(*session), (std::vector<std::int64_t>{1, 3}));
  EXPECT_EQ(session->SavepointDepth(), 0);
}

// Outside a transaction every statement commits or fails by itself: the
// savepoint marks nothing and costs nothing.
TEST_P(SavepointTest, OutsideATransactionItDoesNothing) {
  const Session::Traffic before = session->Counts();
  {
    Savepoint step(*session);
    Insert(*session, 1);
    EXPECT_THROW(Insert(*session, 1), std::runtime_error);
  }
  EXPECT_EQ(session->Counts().transactionControl, before.transactionControl);
  EXPECT_EQ(Ids(*NewSession()), (std::vector<std::int64_t>{1}));
}

// A savepoint that outlives its transaction leaves the next one alone.
TEST_P(SavepointTest, ASavepointLeftAfterItsTransactionEndedIsIgnored) {
  session->StartTransaction();
  {
    Savepoint step(*session);
    Insert(*session, 1);
    session->Commit();
    session->StartTransaction();
    Insert(*session, 2);
  }
  session->Commit();
  EXPECT_EQ(Ids(*NewSession()), (std::vector<std::int64_t>{1, 2}));
}

// A transaction whose statements do not fail pays only for its own start
// and end: no statement is wrapped unless the caller asks.
TEST_P(SavepointTest, OnlyTheStepsThatAskPayForASavepoint) {
  Insert(*session, 0);  // the statement is prepared and kept
  const Session::Traffic before = session->Counts();
  session->StartTransaction();
  for (int id = 1; id <= 5; ++id) {
    Insert(*session, id);
  }
  session->Commit();
  const Session::Traffic plain = session->Counts();
  EXPECT_EQ(plain.transactionControl - before.transactionControl, 2u);  // begin, commit
  EXPECT_EQ(plain.executed - before.executed, 5u);
  EXPECT_EQ(plain.prepared, before.prepared);

  session->StartTransaction();
  {
    Savepoint step(*session);
    Insert(*session, 6);
    step.Release();
  }
  session->Commit();
  // begin, savepoint, release, commit (Oracle has no release).
  EXPECT_EQ(session->Counts().transactionControl - plain.transactionControl, 4u);
}

VX_INSTANTIATE_ENGINE_TESTS(SavepointTest);

}  // namespace
}  // namespace vx::db
