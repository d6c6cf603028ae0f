// What a session tells its observer: connects, prepares, executions, rows
// read, failures and transaction steps, in order, never with the password.

#include "support/TestDatabase.h"

#include "vxframework/db/DatabaseError.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Savepoint.h"
#include "vxframework/db/Session.h"
#include "vxframework/db/StatementObserver.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vx::db {
namespace {

using test::EngineTest;

struct Evento {
  StatementEvent kind;
  std::string text;
  bool operator==(const Evento&) const = default;
};

const char* Nome(StatementEvent kind) {
  switch (kind) {
    case StatementEvent::Prepare:
      return "Prepare";
    case StatementEvent::Execute:
      return "Execute";
    case StatementEvent::Fetch:
      return "Fetch";
    case StatementEvent::Error:
      return "Error";
    case StatementEvent::Connect:
      return "Connect";
    case StatementEvent::Transaction:
      return "Transaction";
    default:
      return "other";
  }
}

void PrintTo(const Evento& evento, std::ostream* os) {
  *os << Nome(evento.kind) << " \"" << evento.text << '"';
}

class Gravador : public StatementObserver {
 public:
  void OnStatement(StatementEvent kind, std::string_view text) override {
    eventos.push_back({kind, std::string(text)});
  }
  // The events so far, forgotten afterwards.
  std::vector<Evento> Tomar() { return std::exchange(eventos, {}); }

  std::vector<Evento> eventos;
};

class StatementObserverTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (!HasFatalFailure()) {
      Exec("CREATE TABLE T (ID INTEGER, NOME VARCHAR(20))");
      session->SetObserver(&gravador);
    }
  }

  std::string Begin() const { return IsSqlite() ? "BEGIN IMMEDIATE" : "BEGIN"; }

  Gravador gravador;
};

using E = StatementEvent;

// A connect is told once, with the server and user only; the expected text is built from the same
// getters that are passed to Connect.
TEST_P(StatementObserverTest, AConnectTellsTheServerAndUserNeverThePassword) {
  Session other;
  other.SetObserver(&gravador);
  other.Connect(Server(), User(), Password());
  const std::vector<Evento> esperado = {
      {E::Connect, "Servidor: " + Server() + "; Usuário: " + User()}};
  EXPECT_EQ(gravador.Tomar(), esperado);
  // The observer goes with its session: another one's events are not told.
  Query q(*session);
  q.SQL().Add("SELECT COUNT(*) AS N FROM T");
  q.Open();
  // Clears the events of q on session, so that only what q2 causes is checked below.
  gravador.Tomar();
  Query q2(other);
  q2.SQL().Add("SELECT COUNT(*) AS N FROM T");
  // With `other` detached, any event that reaches gravador from here on could only come through
  // session's observer, which q2 does not use.
  other.SetObserver(nullptr);
  q2.Open();
  EXPECT_TRUE(gravador.Tomar().empty());
}

// Each iteration builds a fresh Query, so the single Prepare expected below shows that the
// prepared statement outlives the Query that made it.
TEST_P(StatementObserverTest, AStatementIsPreparedOnceAndEachExecutionTold) {
  const std::string insert = "INSERT INTO T (ID, NOME) VALUES (:ID, :NOME)";
  for (int id = 1; id <= 2; ++id) {
    Query q(*session);
    q.SQL().Add(insert);
    q.ParamByName("ID").SetAsInteger(id);
    q.ParamByName("NOME").SetAsString("n" + std::to_string(id));
    q.ExecSQL();
  }
  // The text as written, its placeholders named; the second run reuses the
  // statement kept from the first.
  const std::vector<Evento> esperado = {
      {E::Prepare, insert}, {E::Execute, insert}, {E::Execute, insert}};
  EXPECT_EQ(gravador.Tomar(), esperado);
}

TEST_P(StatementObserverTest, AQueryTellsItsRowsReadAfterItsExecution) {
  Exec("INSERT INTO T (ID) VALUES (1)");
  gravador.Tomar();
  // The text the observer should see: the three Add calls below joined by "\n", with no trailing
  // newline.
  const std::string select = "SELECT ID\n  FROM T\n WHERE ID >= :MINIMO";
  Query q(*session);
  for (const char* linha : {"SELECT ID", "  FROM T", " WHERE ID >= :MINIMO"}) {
    q.SQL().Add(linha);
  }
  q.ParamByName("MINIMO").SetAsInteger(0);
  q.Open();
  // Stops here if the row is missing, so the two Fetch events below come from a non-empty result.
  ASSERT_EQ(q.RecordCount(), 1u);
  // The second Open executes and fetches again without a new Prepare, giving five events in all.
  q.Open();
  const std::vector<Evento> esperado = {{E::Prepare, select},
                                        {E::Execute, select},
                                        {E::Fetch, select},
                                        {E::Execute, select},
                                        {E::Fetch, select}};
  EXPECT_EQ(gravador.Tomar(), esperado);
}

TEST_P(StatementObserverTest, AFailureTellsTheMessageTheCallerGets) {
  const std::string select = "SELECT NOPE FROM T";
  Query q(*session);
  q.SQL().Add(select);
  // This stays empty if Open does not throw DatabaseError, and the ASSERT below then stops the
  // test.
  std::string mensagem;
  try {
    q.Open();
  } catch (const DatabaseError& e) {
    mensagem = e.what();
  }
  ASSERT_FALSE(mensagem.empty());
  const std::vector<Evento> eventos = gravador.Tomar();
  // Only the ends are fixed: Prepare first and Error last. Whatever the engine tells in between,
  // such as an Execute, is not pinned.
  ASSERT_GE(eventos.size(), 2u);
  EXPECT_EQ(eventos.front(), (Evento{E::Prepare, select}));
  // The Error event carries exactly the what() text the caller caught, not some other wording.
  EXPECT_EQ(eventos.back(), (Evento{E::Error, mensagem}));
  for (const Evento& evento : eventos) {
    EXPECT_NE(evento.kind, E::Fetch) << "no rows were read";
  }
}

TEST_P(StatementObserverTest, TransactionStepsAreTold) {
  session->StartTransaction();
  { Savepoint savepoint(*session); }  // not released: rolled back to
  {
    Savepoint savepoint(*session);
    savepoint.Release();
  }
  session->Commit();
  session->StartTransaction();
  session->Rollback();
  session->StartTransaction();
  session->Disconnect();  // rolls back what it leaves

  // Both savepoints are named VX_SAVEPOINT_1 because the first is finished (rolled back to, then
  // released) before the second is marked. Each of the three StartTransaction calls gives the
  // engine's Begin() text.
  const std::vector<Evento> esperado = {
      {E::Transaction, Begin()},
      {E::Transaction, "SAVEPOINT VX_SAVEPOINT_1"},
      {E::Transaction, "ROLLBACK TO SAVEPOINT VX_SAVEPOINT_1"},
      {E::Transaction, "RELEASE SAVEPOINT VX_SAVEPOINT_1"},
      {E::Transaction, "SAVEPOINT VX_SAVEPOINT_1"},
      {E::Transaction, "RELEASE SAVEPOINT VX_SAVEPOINT_1"},
      {E::Transaction, "COMMIT"},
      {E::Transaction, Begin()},
      {E::Transaction, "ROLLBACK"},
      {E::Transaction, Begin()},
      {E::Transaction, "ROLLBACK"},
  };
  EXPECT_EQ(gravador.Tomar(), esperado);
}

// A transaction step the engine refuses is told before it is thrown.
TEST_P(StatementObserverTest, ARefusedTransactionStepIsTold) {
  // The SQLite branch makes BEGIN itself fail. The other branch makes a SAVEPOINT fail. In both,
  // the refused step is followed by its Error.
  auto other = NewSession();
  if (IsSqlite()) {
    other->StartTransaction();  // holds the write lock
    // With a zero busy timeout, session's BEGIN IMMEDIATE fails at once against the lock `other`
    // holds, instead of waiting.
    Exec("PRAGMA busy_timeout = 0");
    gravador.Tomar();
    EXPECT_THROW(session->StartTransaction(), DatabaseError);
    other->Rollback();
  } else {
    session->StartTransaction();
    Query q(*session);
    q.SQL().Add("SELECT NOPE FROM T");
    EXPECT_THROW(q.Open(), DatabaseError);  // aborts the transaction
    // Drops the failed SELECT's events, so that index 0 below is the refused SAVEPOINT. The later
    // Rollback adds a ROLLBACK event, which is why the size check is a lower bound.
    gravador.Tomar();
    // A savepoint in an aborted transaction is refused.
    EXPECT_THROW(session->MarkSavepoint(), DatabaseError);
    session->Rollback();
  }
  const std::vector<Evento> eventos = gravador.Tomar();
  ASSERT_GE(eventos.size(), 2u);
  EXPECT_EQ(eventos[0].kind, E::Transaction);
  EXPECT_EQ(eventos[1].kind, E::Error);
  EXPECT_FALSE(eventos[1].text.empty());
}

// The password never reaches an event, even where the engine's message
// holds it.
TEST_P(StatementObserverTest, ThePasswordIsInNoEvent) {
  if (IsSqlite()) {
    GTEST_SKIP() << "SQLite has no password";
  }
  ASSERT_FALSE(Password().empty());
  Session other;
  other.SetObserver(&gravador);
  other.Connect(Server(), User(), Password());
  Query q(other);
  q.SQL().Add("SELECT CAST(:V AS NUMERIC) AS X");
  q.ParamByName("V").SetAsString(Password());  // echoed in the engine's message
  EXPECT_THROW(q.Open(), DatabaseError);
  Session refused;
  refused.SetObserver(&gravador);
  // A user name that does not exist, so the server refuses the connect and its message may echo
  // the credentials.
  EXPECT_THROW(refused.Connect(Server(), User() + "_nobody", Password()), std::runtime_error);
  const std::vector<Evento> eventos = gravador.Tomar();
  ASSERT_GE(eventos.size(), 4u);  // connect, prepare, ..., two errors
  EXPECT_EQ(eventos.back().kind, E::Error);
  for (const Evento& evento : eventos) {
    // Checks every event, Connect and Prepare included, not just the errors; the kind is streamed
    // so a failure names the offending event.
    EXPECT_EQ(evento.text.find(Password()), std::string::npos) << Nome(evento.kind);
  }
}

// Without an observer nothing is told, and a session works as before.
TEST_P(StatementObserverTest, WithoutAnObserverNothingIsTold) {
  // Detaches the observer set in SetUp, so every call below, including the failing one and the
  // reconnect, must reach gravador with nothing.
  session->SetObserver(nullptr);
  EXPECT_EQ(session->Observer(), nullptr);
  session->StartTransaction();
  Query q(*session);
  q.SQL().Add("INSERT INTO T (ID) VALUES (:ID)");
  q.ParamByName("ID").SetAsInteger(1);
  q.ExecSQL();
  session->Commit();
  Query bad(*session);
  bad.SQL().Add("SELECT NOPE FROM T");
  EXPECT_THROW(bad.Open(), DatabaseError);
  // Reconnects the same session; the count of 1 then shows that the insert committed before the
  // reconnect survived it.
  session->Connect(Server(), User(), Password());
  Query count(*session);
  count.SQL().Add("SELECT COUNT(*) AS N FROM T");
  count.Open();
  EXPECT_EQ(count.FieldByName("N").AsInteger(), 1);
  EXPECT_TRUE(gravador.Tomar().empty());
}

VX_INSTANTIATE_ENGINE_TESTS(StatementObserverTest);

}  // namespace
}  // namespace vx::db
