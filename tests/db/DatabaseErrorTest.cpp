// The db layer's errors carry the engine's own code and the Oracle error
// that means the same: each situation the framework explains is provoked for
// real on every engine that has it.

#include "support/TestDatabase.h"

#include "vxframework/db/DatabaseError.h"
#include "vxframework/db/Dialect.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vx::db {
namespace {

using test::EngineTest;

// ---------------------------------------------------------------------------
// The dialect's mapping, case by case.

struct Mapeamento {
  Dialect::Kind engine;
  const char* code;
  const char* message;
  int oracle;
};

TEST(DialectOracleErrorNumber, MapsEachEnginesErrorToTheOracleErrorThatMeansTheSame) {
  using K = Dialect::Kind;
  const Mapeamento casos[] = {
      {K::PostgreSql, "55P03", "could not obtain lock on row in relation \"t\"", 54},
      {K::PostgreSql, "42703", "column \"nope\" does not exist", 904},
      {K::PostgreSql, "42P01", "relation \"nope\" does not exist", 942},
      {K::PostgreSql, "23502", "null value in column \"a\" violates not-null constraint", 1400},
      {K::PostgreSql, "22001", "value too long for type character varying(3)", 12899},
      {K::PostgreSql, "22003", "numeric field overflow", 1438},
      {K::PostgreSql, "22P02", "invalid input syntax for type numeric: \"abc\"", 1722},
      {K::PostgreSql, "22007", "invalid input syntax for type date: \"x\"", 1858},
      {K::PostgreSql, "57P01", "terminating connection due to administrator command", 28},
      {K::PostgreSql, "57P02", "terminating connection because of crash of another server", 3113},
      {K::PostgreSql, "08006", "connection failure", 3113},
      {K::PostgreSql, "08003", "connection does not exist", 3113},
      {K::PostgreSql, "42601", "syntax error at or near \"FORM\"", 933},
      {K::PostgreSql, "22008", "date/time field value out of range: \"31/02/2026\"", 1858},
      {K::PostgreSql, "23505", "duplicate key value violates unique constraint", 0},
      // libpq tells a connection lost on its side without a SQLSTATE.
      {K::PostgreSql, "", "server closed the connection unexpectedly", 3113},
      {K::PostgreSql, "", "no connection to the server", 3113},
      {K::PostgreSql, "", "FATAL:  terminating connection due to administrator command", 28},
      {K::PostgreSql, "", "something else", 0},
      // A code the engine gave wins over what the message seems to say.
      {K::PostgreSql, "23505", "server closed the connection unexpectedly", 0},
      {K::Sqlite, "1299", "NOT NULL constraint failed: N.A", 1400},
      {K::Sqlite, "3091", "cannot store TEXT value in INTEGER column S.A", 1722},
      {K::Sqlite, "20", "datatype mismatch", 1722},
      {K::Sqlite, "18", "string or blob too big", 12899},
      {K::Sqlite, "5", "database is locked", 54},
      {K::Sqlite, "517", "database is locked", 54},  // SQLITE_BUSY_SNAPSHOT
      {K::Sqlite, "6", "database table is locked", 54},
      {K::Sqlite, "1", "no such table: NOPE", 942},
      {K::Sqlite, "1", "no such column: NOPE", 904},
      {K::Sqlite, "1", "table T has no column named NOPE", 904},
      {K::Sqlite, "1", "near \"FORM\": syntax error", 933},
      {K::Sqlite, "1", "incomplete input", 933},
      {K::Sqlite, "2067", "UNIQUE constraint failed: T.ID", 0},
      {K::Sqlite, "", "no such table: NOPE", 942},
      {K::Oracle, "ORA-00054", "ORA-00054: resource busy and acquire with NOWAIT specified", 54},
      {K::Oracle, "", "ORA-00942: table or view does not exist", 942},
      {K::Oracle, "", "[Oracle][ODBC][Ora]ORA-01400: cannot insert NULL", 1400},
      {K::Oracle, "", "no Oracle number here", 0},
  };
  for (const Mapeamento& caso : casos) {
    const Dialect dialect(caso.engine);
    SCOPED_TRACE(std::string(dialect.Name()) + " '" + caso.code + "' " + caso.message);
    EXPECT_EQ(dialect.OracleErrorNumber(caso.code, caso.message), caso.oracle);
  }
}

TEST(DialectOracleErrorNumber, ReadsTheDigitsAfterTheFirstOra) {
  struct Caso {
    const char* message;
    int number;
    const char* code;
  };
  const Caso casos[] = {
      {"ORA-00054: resource busy", 54, "ORA-00054"},
      {"failed: ORA-00942", 942, "ORA-00942"},  // ends right after the digits
      {"ora-01722: invalid number", 1722, "ORA-01722"},
      {"ORA-12899 then ORA-00054", 12899, "ORA-12899"},
      {"ORA-: no digits, then ORA-00054", 0, ""},
      {"ORA-28", 28, "ORA-00028"},
      {"no number", 0, ""},
      {"", 0, ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.message);
    EXPECT_EQ(Dialect::OracleNumberOf(caso.message), caso.number);
    EXPECT_EQ(Dialect::OracleCodeOf(caso.message), caso.code);
  }
}

// ---------------------------------------------------------------------------
// Each situation provoked for real.

class DatabaseErrorTest : public EngineTest {
 protected:
  // Runs `sql` with its parameter :V (when it has one) set to `value` as
  // text; the error it raises, or a failure when it raised none.
  std::optional<DatabaseError> Failure(Session& on, const std::string& sql,
                                       const std::optional<std::string>& value = {}) {
    Query query(on);
    query.SQL().Add(sql);
    if (value) {
      query.ParamByName("V").SetAsString(*value);
    }
    try {
      query.ExecSQL();
    } catch (const DatabaseError& e) {
      return e;
    }
    ADD_FAILURE() << "no error from: " << sql;
    return std::nullopt;
  }
};

struct Situacao {
  const char* name;
  std::vector<const char*> setup;  // on the test's session, before
  const char* statement;
  std::optional<std::string> value;  // of its parameter :V
  const char* code;
  int oracle;
  const char* messagePart;  // the message stays the engine's own
};

TEST_P(DatabaseErrorTest, EachSituationCarriesTheEnginesCodeAndTheOracleNumber) {
  const std::vector<Situacao> comuns = {
      {"unknown column",
       {"CREATE TABLE T (ID INTEGER)"},
       "SELECT NOPE FROM T",
       {},
       "",
       904,
       "nope"},
      {"unknown table", {}, "SELECT * FROM NOPE", {}, "", 942, "nope"},
      {"NOT NULL",
       {"CREATE TABLE N (A INTEGER NOT NULL, B INTEGER)"},
       "INSERT INTO N (A, B) VALUES (:V, 1)",
       "",
       "",
       1400,
       "N"},
      {"syntax error", {}, "SELECT 1 FORM NOPE", {}, "", 933, "syntax error"},
  };
  std::vector<Situacao> casos = comuns;
  if (IsPostgreSql()) {
    casos[0].code = "42703";
    casos[1].code = "42P01";
    casos[2].code = "23502";
    casos[2].messagePart = "not-null";
    casos[3].code = "42601";
    casos.push_back({"day out of range",
                     {},
                     "SELECT CAST(:V AS DATE) AS X",
                     "2026-02-31",
                     "22008",
                     1858,
                     "out of range"});
    casos.push_back({"text too long",
                     {"CREATE TABLE L (A VARCHAR(3))"},
                     "INSERT INTO L (A) VALUES (:V)",
                     "abcd",
                     "22001",
                     12899,
                     "too long"});
    casos.push_back({"number too large",
                     {"CREATE TABLE G (A NUMERIC(3,1))"},
                     "INSERT INTO G (A) VALUES (:V)",
                     "1000",
                     "22003",
                     1438,
                     "overflow"});
    casos.push_back(
        {"invalid number", {}, "SELECT CAST(:V AS NUMERIC) AS X", "abc", "22P02", 1722, "abc"});
  } else {
    casos[0].code = "1";  // SQLITE_ERROR: told by its message
    casos[1].code = "1";
    casos[2].code = "1299";  // SQLITE_CONSTRAINT_NOTNULL
    casos[3].code = "1";
    casos[0].messagePart = "no such column";
    casos[1].messagePart = "no such table";
    casos[2].messagePart = "NOT NULL";
    casos.push_back({"invalid number",
                     {"CREATE TABLE S (A INTEGER) STRICT"},
                     "INSERT INTO S (A) VALUES (:V)",
                     "abc",
                     "3091",
                     1722,
                     "cannot store"});
  }
  for (const Situacao& caso : casos) {
    SCOPED_TRACE(caso.name);
    for (const char* sql : caso.setup) {
      Exec(sql);
    }
    const std::optional<DatabaseError> erro = Failure(*session, caso.statement, caso.value);
    ASSERT_TRUE(erro.has_value());
    EXPECT_EQ(erro->EngineCode(), caso.code);
    EXPECT_EQ(erro->OracleNumber(), caso.oracle);
    const std::string message = erro->what();
    EXPECT_NE(message.find(caso.messagePart), std::string::npos) << message;
    // The message is the engine's own, without SOCI's lead-in.
    EXPECT_EQ(message.find("Cannot "), std::string::npos) << message;
    EXPECT_EQ(message.find("sqlite3_statement_backend"), std::string::npos) << message;
  }
}

// What callers wrote before the db layer had its own error still catches it,
// with the same message.
TEST_P(DatabaseErrorTest, IsCaughtAsSociErrorAndAsRuntimeError) {
  Query q(*session);
  q.SQL().Add("SELECT * FROM NOPE");
  EXPECT_THROW(q.Open(), soci::soci_error);
  EXPECT_THROW(q.Open(), std::runtime_error);
  try {
    q.Open();
  } catch (const soci::soci_error& e) {
    EXPECT_EQ(e.get_error_message(), std::string(e.what()));
  }
}

// The statement of a row another session holds FOR UPDATE fails at once.
TEST_P(DatabaseErrorTest, ARowLockedByAnotherSessionIsOracle54) {
  if (IsSqlite()) {
    // SQLite locks the whole database: a session that cannot wait for its
    // write lock is refused with SQLITE_BUSY, which means the same.
    auto other = NewSession();
    other->StartTransaction();  // BEGIN IMMEDIATE: holds the write lock
    Exec("PRAGMA busy_timeout = 0");
    try {
      session->StartTransaction();
      ADD_FAILURE() << "took the write lock another session holds";
    } catch (const DatabaseError& e) {
      EXPECT_EQ(e.EngineCode(), "5");
      EXPECT_EQ(e.OracleNumber(), 54);
      EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(session->InTransaction());
    other->Rollback();
    return;
  }
  Exec("CREATE TABLE R (ID INTEGER)");
  Exec("INSERT INTO R (ID) VALUES (1)");
  auto other = NewSession();
  other->StartTransaction();
  Query hold(*other);
  hold.SQL().Add("SELECT ID FROM R WHERE ID = 1 FOR UPDATE");
  hold.Open();
  const auto start = std::chrono::steady_clock::now();
  const std::optional<DatabaseError> erro =
      Failure(*session, "SELECT ID FROM R WHERE ID = 1 FOR UPDATE NOWAIT");
  ASSERT_TRUE(erro.has_value());
  EXPECT_EQ(erro->EngineCode(), "55P03");
  EXPECT_EQ(erro->OracleNumber(), 54);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "waited";
  other->Rollback();
}

// The server's process of the session, ended by another session
// (pg_terminate_backend) once `ativo` says the session is running a
// statement (or at once without it).
void Encerrar(Session& admin, std::int64_t pid, bool ativo) {
  if (ativo) {
    Query busy(admin);
    busy.SQL().Add("SELECT COUNT(*) AS N FROM pg_stat_activity");
    busy.SQL().Add(" WHERE pid = :PID AND state = 'active' AND query LIKE '%pg_sleep%'");
    busy.ParamByName("PID").SetAsInteger(pid);
    for (int i = 0;; ++i) {
      busy.Open();
      if (busy.FieldByName("N").AsInteger() == 1) {
        break;
      }
      ASSERT_LT(i, 1200) << "the statement never started";
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  Query kill(admin);
  // Waits until the process has ended.
  kill.SQL().Add("SELECT CASE WHEN pg_terminate_backend(:PID, 10000) THEN 1 ELSE 0 END AS DONE");
  kill.ParamByName("PID").SetAsInteger(pid);
  kill.Open();
  ASSERT_EQ(kill.FieldByName("DONE").AsInteger(), 1);
}

std::int64_t Processo(Session& session) {
  Query pid(session);
  pid.SQL().Add("SELECT pg_backend_pid() AS PID");
  pid.Open();
  return pid.FieldByName("PID").AsInteger();
}

// A session the administrator ends while it runs a statement is Oracle's
// killed session; the statements after it find the connection lost.
TEST_P(DatabaseErrorTest, ASessionTheServerEndedIsOracle28ThenLostConnection3113) {
  if (IsSqlite()) {
    GTEST_SKIP() << "SQLite has no server to end a session";
  }
  const std::int64_t pid = Processo(*session);
  auto admin = NewSession();
  std::optional<DatabaseError> erro;
  std::thread statement([&] { erro = Failure(*session, "SELECT pg_sleep(60) AS X"); });
  Encerrar(*admin, pid, true);
  statement.join();
  ASSERT_TRUE(erro.has_value());
  EXPECT_EQ(erro->EngineCode(), "57P01") << erro->what();
  EXPECT_EQ(erro->OracleNumber(), 28);

  const std::optional<DatabaseError> depois = Failure(*session, "SELECT 2 AS X");
  ASSERT_TRUE(depois.has_value());
  EXPECT_EQ(depois->EngineCode().substr(0, 2), "08") << depois->what();  // connection_exception
  EXPECT_EQ(depois->OracleNumber(), 3113) << depois->what();
}

// Ended while idle, the session learns it at its next statement: as a lost
// connection, or as the server's own word when libpq read it in time.
TEST_P(DatabaseErrorTest, AnIdleSessionTheServerEndedIsLostAtItsNextStatement) {
  if (IsSqlite()) {
    GTEST_SKIP() << "SQLite has no server to end a session";
  }
  auto admin = NewSession();
  Encerrar(*admin, Processo(*session), false);
  const std::optional<DatabaseError> erro = Failure(*session, "SELECT 1 AS X");
  ASSERT_TRUE(erro.has_value());
  EXPECT_TRUE(erro->OracleNumber() == 3113 || erro->OracleNumber() == 28)
      << erro->EngineCode() << " " << erro->what();
}

VX_INSTANTIATE_ENGINE_TESTS(DatabaseErrorTest);

}  // namespace
}  // namespace vx::db
