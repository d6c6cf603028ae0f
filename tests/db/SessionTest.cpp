#include "support/TestDatabase.h"

#include "vxframework/db/Query.h"
#include "vxframework/db/Savepoint.h"
#include "vxframework/db/Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

namespace vx::db {
namespace {

using test::EngineTest;

// PostgreSQL notices a terminated backend at the next round trip.
bool WaitUntilLost(const Session& session) {
  for (int i = 0; i < 200; ++i) {
    if (!session.Alive()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

std::int64_t CountRows(Session& session, const std::string& table) {
  Query q(session);
  q.SQL().Add("SELECT COUNT(*) AS N FROM " + table);
  q.Open();
  return q.FieldByName("N").AsInteger();
}

void Insert(Session& session, int id) {
  Query q(session);
  q.SQL().Add("INSERT INTO T (ID) VALUES (:ID)");
  q.ParamByName("ID").SetAsInteger(id);
  q.ExecSQL();
}

std::string ConnectError(const std::string& server, const std::string& user,
                         const std::string& password) {
  Session session;
  try {
    session.Connect(server, user, password);
  } catch (const std::runtime_error& e) {
    EXPECT_FALSE(session.Connected());
    return e.what();
  }
  ADD_FAILURE() << "connected to " << server;
  return {};
}

class SessionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (!HasFatalFailure()) {
      Exec("CREATE TABLE T (ID INTEGER)");
    }
  }
};

TEST_P(SessionTest, ConnectsAndDisconnects) {
  EXPECT_TRUE(session->Connected());
  EXPECT_EQ(session->Server(), Server());
  EXPECT_EQ(session->dialect(), Dialect::FromServer(Server()));
  session->Disconnect();
  EXPECT_FALSE(session->Connected());
  EXPECT_THROW(session->Native(), std::runtime_error);
  Query q(*session);
  q.SQL().Add("SELECT 1 AS X");
  EXPECT_THROW(q.Open(), std::runtime_error);
  session->Connect(Server(), User(), Password());  // again, on the same object
  EXPECT_EQ(CountRows(*session, "T"), 0);
}

TEST_P(SessionTest, StatementsOutsideATransactionAreCommittedAtOnce) {
  auto other = NewSession();
  Insert(*session, 1);
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(CountRows(*other, "T"), 1);
}

TEST_P(SessionTest, CommitPublishesAndRollbackDiscardsTheTransaction) {
  auto other = NewSession();
  session->StartTransaction();
  EXPECT_TRUE(session->InTransaction());
  EXPECT_THROW(session->StartTransaction(), std::runtime_error);
  Insert(*session, 1);
  Insert(*session, 2);
  EXPECT_EQ(CountRows(*session, "T"), 2);
  EXPECT_EQ(CountRows(*other, "T"), 0);
  session->Commit();
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(CountRows(*other, "T"), 2);

  session->StartTransaction();
  Insert(*session, 3);
  session->Rollback();
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(CountRows(*other, "T"), 2);
  EXPECT_EQ(CountRows(*session, "T"), 2);
  // Back in auto-commit mode afterwards.
  Insert(*session, 4);
  EXPECT_EQ(CountRows(*other, "T"), 3);
  // Without a transaction, commit and rollback have nothing to do.
  session->Rollback();
  session->Commit();
  EXPECT_EQ(CountRows(*other, "T"), 3);
}

// Under a savepoint a failed statement undoes only its step: the
// transaction goes on and what was done before the step is committed with
// what follows it.
TEST_P(SessionTest, AFailedStatementUnderASavepointLeavesTheTransactionUsable) {
  auto other = NewSession();
  session->StartTransaction();
  Insert(*session, 1);
  {
    Savepoint step(*session);
    Query bad(*session);
    bad.SQL().Add("INSERT INTO NO_SUCH_TABLE (ID) VALUES (1)");
    EXPECT_THROW(bad.ExecSQL(), std::runtime_error);
  }
  Insert(*session, 2);
  session->Commit();
  EXPECT_EQ(CountRows(*other, "T"), 2);
}

// Without one, SQLite (like Oracle) undoes only the failed statement, while
// PostgreSQL aborts the transaction: what follows fails, and the owner can
// only roll back. The session is usable again afterwards.
TEST_P(SessionTest, AFailedStatementWithoutASavepointAbortsThePostgresTransaction) {
  auto other = NewSession();
  session->StartTransaction();
  Insert(*session, 1);
  Query bad(*session);
  bad.SQL().Add("INSERT INTO NO_SUCH_TABLE (ID) VALUES (1)");
  EXPECT_THROW(bad.ExecSQL(), std::runtime_error);
  if (IsPostgreSql()) {
    try {
      Insert(*session, 2);
      ADD_FAILURE() << "the aborted transaction took a statement";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("current transaction is aborted"), std::string::npos)
          << e.what();
    }
    session->Rollback();
    EXPECT_EQ(CountRows(*other, "T"), 0);
  } else {
    Insert(*session, 2);
    session->Commit();
    EXPECT_EQ(CountRows(*other, "T"), 2);
  }
  Insert(*session, 3);
  EXPECT_EQ(CountRows(*other, "T"), IsPostgreSql() ? 1 : 3);
}

TEST_P(SessionTest, DisconnectInsideATransactionDiscardsIt) {
  session->StartTransaction();
  Insert(*session, 1);
  session->Disconnect();
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(CountRows(*NewSession(), "T"), 0);
}

TEST_P(SessionTest, ConnectFailureNeverShowsThePassword) {
  const std::string password = "S3cr'et pa}ss=wd";
  std::string server;
  if (IsPostgreSql()) {
    server = Server();  // right place, wrong password
  } else {
    server = "sqlite:" + Database().File() + ".missing/sub/erp.db";  // cannot be created
  }
  const std::string message = ConnectError(server, User(), password);
  EXPECT_FALSE(message.empty());
  for (const std::string& piece : {password, std::string("S3cr"), std::string("pa}ss")}) {
    EXPECT_EQ(message.find(piece), std::string::npos) << message;
  }
  if (IsPostgreSql()) {
    // The engine's reason comes with the message, on the same line.
    EXPECT_NE(message.find("password authentication failed"), std::string::npos) << message;
  }
  EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
}

// A connection lost under the session (server restarted, backend killed,
// SQLite file moved away) still counts as Connected, but not as Alive.
TEST_P(SessionTest, AliveTellsALostSessionFromAWorkingOne) {
  EXPECT_TRUE(session->Alive());
  auto admin = NewSession();
  if (IsPostgreSql()) {
    Query pid(*session);
    pid.SQL().Add("SELECT pg_backend_pid() AS PID");
    pid.Open();
    Query kill(*admin);
    kill.SQL().Add("SELECT pg_terminate_backend(:PID) AS DONE");
    kill.ParamByName("PID").SetAsInteger(pid.FieldByName("PID").AsInteger());
    kill.Open();
    ASSERT_TRUE(WaitUntilLost(*session));
    EXPECT_TRUE(admin->Alive()) << "only the terminated backend is lost";
  } else {
    const std::string file = Database().File();
    std::filesystem::rename(file, file + ".away");
    EXPECT_FALSE(session->Alive()) << "moved away";
    std::filesystem::rename(file + ".away", file);
    EXPECT_TRUE(session->Alive()) << "back in its place";
    // Another file at the path is not the database the session has open.
    std::filesystem::copy_file(file, file + ".copy");
    std::filesystem::rename(file + ".copy", file);
    EXPECT_FALSE(session->Alive()) << "replaced";
  }
  EXPECT_TRUE(session->Connected());
  session->Connect(Server(), User(), Password());
  EXPECT_TRUE(session->Alive());
  EXPECT_EQ(CountRows(*session, "T"), 0);
  session->Disconnect();
  EXPECT_FALSE(session->Alive());
}

TEST_P(SessionTest, ServerValueCarriesTheSessionToTheTestDatabase) {
  // What another process would do with the settings file's three values.
  Session other;
  other.Connect(Server(), User(), Password());
  Insert(*session, 7);
  EXPECT_EQ(CountRows(other, "T"), 1);
}

VX_INSTANTIATE_ENGINE_TESTS(SessionTest);

TEST(SessionBackends, MissingOracleBackendNamesWhatToInstallWithoutThePassword) {
  const std::string password = "tiger-Secret-9";
  const std::string message = ConnectError("//db.example:1521/ERP", "scott", password);
  EXPECT_NE(message.find("libsoci_oracle.so.4.0"), std::string::npos) << message;
  EXPECT_NE(message.find("Oracle client"), std::string::npos) << message;
  // A server value meant for another engine shows how it was read.
  EXPECT_NE(message.find("the server value '//db.example:1521/ERP' is taken as an Oracle connect "
                         "identifier"),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find(password), std::string::npos) << message;
}

// A mistyped path must not give the service an empty database of its own.
TEST(SessionBackends, SqliteOpensAnExistingFileOnlyUnlessAskedToCreateIt) {
  test::TestDatabase database(test::Engine::Sqlite);
  const auto first = database.Connect();  // makes the test's folder and file
  const std::string file = database.File() + ".new";
  Session other;
  try {
    other.Connect("sqlite:" + file, "", "");
    ADD_FAILURE() << "opened " << file;
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "The SQLite database file '" + file + "' does not exist");
  }
  EXPECT_FALSE(other.Connected());
  EXPECT_FALSE(std::filesystem::exists(file));

  other.Connect("sqlite:" + file, "", "", Session::SqliteFile::CreateIfMissing);
  EXPECT_TRUE(std::filesystem::exists(file));
  other.Disconnect();
  other.Connect("sqlite:" + file, "", "");  // now it exists
  EXPECT_TRUE(other.Alive());
}

TEST(SessionBackends, SqliteSettingsAreApplied) {
  test::TestDatabase database(test::Engine::Sqlite);
  auto session = database.Connect();
  Query q(*session);
  q.SQL().Add("PRAGMA busy_timeout");
  q.Open();
  EXPECT_EQ(q.Result().Columns().size(), 1u);
  EXPECT_EQ(q.Result().RecordCount(), 1u);
  EXPECT_GE(q.FieldByName(q.Result().Columns()[0].name).AsInteger(), 5000);
}

// A password with blanks, quotes, braces and percent signs reaches
// PostgreSQL intact through the connect string.
TEST(SessionBackends, PostgresPasswordWithAwkwardCharactersConnects) {
  test::TestDatabase database(test::Engine::PostgreSql);
  auto admin = database.Connect();
  const std::string role = database.Schema() + "_role";
  const std::string password = "a b'c\"d\\e}f%20g=h&i?j";
  Query create(*admin);
  // The role's password is set through the server's own quoting rules.
  create.SQL().Add("CREATE ROLE " + role + " LOGIN PASSWORD 'a b''c\"d\\e}f%20g=h&i?j'");
  create.ExecSQL();
  std::string failure;
  try {
    Session session;
    session.Connect(database.Server(), role, password);
    Query q(session);
    q.SQL().Add("SELECT CURRENT_USER AS U");
    q.Open();
    EXPECT_EQ(q.FieldByName("U").AsString(), role);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  Query drop(*admin);
  drop.SQL().Add("DROP ROLE " + role);
  drop.ExecSQL();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(failure.find("b'c"), std::string::npos);
}

}  // namespace
}  // namespace vx::db
