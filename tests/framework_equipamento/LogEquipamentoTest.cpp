// The equipment log on the ERP's two tables: the first write, an unchanged
// start, a changed one on the same day and on another day, a site of several
// workstations, errors that are swallowed; and the statements' texts.

#include "erp-sample/RoutineSchema.h"
#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/services/ContextoRotina.h"
#include "vxframework/services/LogInformacoesEquipamento.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vx::framework {
namespace {

using test::EngineTest;
using Resultado = TLogInformacoesEquipamento::TResultado;

// Every field except the name and the processor model is fixed, so two machines differ only there,
// and a new model is the change that makes a start write.
TInfoMachine Maquina(const std::string& nome, const std::string& modelo) {
  TInfoMachine info;
  info.LocalComputerName = nome;
  info.OperationSystem = "Debian GNU/Linux 13 (trixie)";
  info.Memory = 7936;
  info.Processor = 4;
  info.Clock = 3100;
  info.ProcessorModel = modelo;
  info.IPAddress = "10.0.0.7";
  info.Idioma = "Portuguese (Brazil)";
  return info;
}

// Parameterized over the engines by the macro near the end; session, Exec, IsSqlite and Database
// come from EngineTest.
class LogEquipamentoTest : public EngineTest {
 protected:
  // The two tables as the stand-in ERP makes them.
  void CriarTabelas() {
    // Splits the ERP's script for the session's own dialect and runs only the two CREATE TABLE
    // statements; the trailing space in each prefix keeps out tables whose names merely begin the
    // same way.
    for (const std::string& comando :
         sample::SplitRoutineScript(sample::RoutineSchemaScript(session->dialect().kind()))) {
      if (comando.starts_with("CREATE TABLE VXINFOEQUIPAMENTO ") ||
          comando.starts_with("CREATE TABLE VXLOGINFOEQUIPAMENTO ")) {
        Exec(comando);
      }
    }
  }

  // Yesterday at midnight in each engine's syntax, so a test can place a row on the previous day
  // in the form the log compares against.
  std::string Ontem() const {
    return IsSqlite() ? "datetime('now','localtime','start of day','-1 day')"
                      : "CAST(CURRENT_DATE - 1 AS TIMESTAMP(0))";
  }

  // Rows of a query as "A|B" texts, in the query's order.
  std::vector<std::string> Linhas(const std::string& sql) {
    db::Query query(*session);
    query.SQL().Add(sql);
    query.Open();
    std::vector<std::string> linhas;
    for (query.First(); !query.Eof(); query.Next()) {
      std::string linha;
      // Columns come from the result in select order and each value is read as text, so a row of
      // EQUIPAMENTO, SERVER, INFO becomes CAIXA-07|N|{...}.
      for (const auto& coluna : query.Result().Columns()) {
        linha += (linha.empty() ? "" : "|") + query.FieldByName(coluna.name).AsString();
      }
      linhas.push_back(linha);
    }
    return linhas;
  }

  std::vector<std::string> Atuais() {
    return Linhas("SELECT EQUIPAMENTO, SERVER, INFO FROM VXINFOEQUIPAMENTO ORDER BY EQUIPAMENTO");
  }
  std::vector<std::string> Historico() {
    return Linhas("SELECT EQUIPAMENTO, INFO FROM VXLOGINFOEQUIPAMENTO ORDER BY DATA, EQUIPAMENTO");
  }

  // A start of a routine: the thread on a connection of its own, waited for.
  void Iniciar(const TInfoMachine& info) {
    // The lambda keeps its own copy of info because it runs on the log's thread; Iniciado only
    // says the thread was started, not that anything was written.
    TLogInformacoesEquipamento log(*session, [info] { return info; });
    EXPECT_TRUE(log.Iniciado());
  }
};

TEST_P(LogEquipamentoTest, FirstStartWritesTheWorkstationAndTheDay) {
  CriarTabelas();
  const TInfoMachine info = Maquina("CAIXA-07", "Xeon");
  Iniciar(info);
  const std::string json = InfoMachineJson(info);
  EXPECT_EQ(Atuais(), std::vector<std::string>{"CAIXA-07|N|" + json});
  EXPECT_EQ(Historico(), std::vector<std::string>{"CAIXA-07|" + json});
  // SQLite stores the day as a local midnight datetime; the other engines compare against
  // CURRENT_DATE.
  const std::string hoje =
      IsSqlite() ? "datetime('now','localtime','start of day')" : "CURRENT_DATE";
  // Today (or yesterday, when midnight passed in between), at midnight.
  EXPECT_EQ(Linhas("SELECT COUNT(*) AS N FROM VXLOGINFOEQUIPAMENTO WHERE DATA = " + hoje +
                   " OR DATA = " + Ontem()),
            std::vector<std::string>{"1"});
}

TEST_P(LogEquipamentoTest, UnchangedStartWritesNothing) {
  CriarTabelas();
  const TInfoMachine info = Maquina("CAIXA-07", "Xeon");
  // Registrar runs on the caller's session, with no thread, and reports what it did.
  ASSERT_EQ(TLogInformacoesEquipamento::Registrar(*session, info), Resultado::Gravado);
  // A mark that any write would replace.
  Exec("UPDATE VXLOGINFOEQUIPAMENTO SET INFO = 'marca'");
  // SemMudanca despite the altered history shows that the comparison reads the latest info from
  // VXINFOEQUIPAMENTO, not from the history.
  EXPECT_EQ(TLogInformacoesEquipamento::Registrar(*session, info), Resultado::SemMudanca);
  Iniciar(info);
  // The mark survived both the direct call and a full start, so neither of them wrote.
  EXPECT_EQ(Historico(), std::vector<std::string>{"CAIXA-07|marca"});
}

TEST_P(LogEquipamentoTest, EmptyInfoIsWrittenAgain) {
  CriarTabelas();
  // An existing row whose INFO is empty counts as changed and is overwritten.
  Exec("INSERT INTO VXINFOEQUIPAMENTO (EQUIPAMENTO, SERVER, INFO) VALUES ('CAIXA-07', 'N', '')");
  const TInfoMachine info = Maquina("CAIXA-07", "Xeon");
  EXPECT_EQ(TLogInformacoesEquipamento::Registrar(*session, info), Resultado::Gravado);
  EXPECT_EQ(Atuais(), std::vector<std::string>{"CAIXA-07|N|" + InfoMachineJson(info)});
}

TEST_P(LogEquipamentoTest, OtherWorkstationsRowsDoNotCauseWrites) {
  CriarTabelas();
  const TInfoMachine primeira = Maquina("CAIXA-01", "Core i5");
  const TInfoMachine segunda = Maquina("CAIXA-02", "Ryzen 5");
  // CAIXA-01's row comes first in the table.
  Exec("INSERT INTO VXINFOEQUIPAMENTO (EQUIPAMENTO, SERVER, INFO) VALUES ('CAIXA-01', 'N', '" +
       InfoMachineJson(primeira) + "')");
  Exec("INSERT INTO VXINFOEQUIPAMENTO (EQUIPAMENTO, SERVER, INFO) VALUES ('CAIXA-02', 'N', '" +
       InfoMachineJson(segunda) + "')");
  // The read is filtered by EQUIPAMENTO; if it took the first row, CAIXA-02 would be compared with
  // CAIXA-01's description and would write.
  Iniciar(segunda);
  EXPECT_TRUE(Historico().empty()) << "an unchanged start of the second wrote again";
  Iniciar(primeira);
  EXPECT_TRUE(Historico().empty());
  EXPECT_EQ(Atuais().size(), 2u);
}

TEST_P(LogEquipamentoTest, ChangeOnTheSameDayReplacesTheDaysRow) {
  CriarTabelas();
  const TInfoMachine antes = Maquina("CAIXA-07", "Xeon");
  const TInfoMachine depois = Maquina("CAIXA-07", "Xeon Gold");
  Iniciar(antes);
  // The second start on the same day hits the history's key of day and workstation, so it updates
  // INFO instead of adding a row.
  Iniciar(depois);
  EXPECT_EQ(Atuais(), std::vector<std::string>{"CAIXA-07|N|" + InfoMachineJson(depois)});
  EXPECT_EQ(Historico(), std::vector<std::string>{"CAIXA-07|" + InfoMachineJson(depois)});
}

TEST_P(LogEquipamentoTest, ChangeOnAnotherDayAddsADayAndKeepsThePast) {
  CriarTabelas();
  const TInfoMachine antes = Maquina("CAIXA-07", "Xeon");
  const TInfoMachine depois = Maquina("CAIXA-07", "Xeon Gold");
  Exec("INSERT INTO VXINFOEQUIPAMENTO (EQUIPAMENTO, SERVER, INFO) VALUES ('CAIXA-07', 'N', '" +
       InfoMachineJson(antes) + "')");
  // A history row from yesterday; ORDER BY DATA then puts it before today's new row.
  Exec("INSERT INTO VXLOGINFOEQUIPAMENTO (DATA, EQUIPAMENTO, SERVER, INFO) VALUES (" + Ontem() +
       ", 'CAIXA-07', 'N', '" + InfoMachineJson(antes) + "')");
  Iniciar(depois);
  EXPECT_EQ(Historico(), (std::vector<std::string>{"CAIXA-07|" + InfoMachineJson(antes),
                                                   "CAIXA-07|" + InfoMachineJson(depois)}));
  EXPECT_EQ(Atuais(), std::vector<std::string>{"CAIXA-07|N|" + InfoMachineJson(depois)});
}

TEST_P(LogEquipamentoTest, MissingTablesAreSwallowed) {
  const TInfoMachine info = Maquina("CAIXA-07", "Xeon");
  // Without the tables, reading fails and is reported as ErroLeitura instead of being thrown.
  EXPECT_EQ(TLogInformacoesEquipamento::Registrar(*session, info), Resultado::ErroLeitura);
  // The threaded start is still reported as started; the failure stays on its thread.
  Iniciar(info);
  // The routine's own session goes on.
  EXPECT_EQ(Linhas("SELECT 1 AS UM"), std::vector<std::string>{"1"});
}

TEST_P(LogEquipamentoTest, FailedSecondWriteRollsBackTheFirst) {
  CriarTabelas();
  // Without its unique key the latest row cannot be upserted.
  Exec("DROP TABLE VXINFOEQUIPAMENTO");
  Exec(
      "CREATE TABLE VXINFOEQUIPAMENTO (EQUIPAMENTO VARCHAR(100), SERVER VARCHAR(1), "
      "INFO VARCHAR(4000))");
  const TInfoMachine info = Maquina("CAIXA-07", "Xeon");
  // The day's history row is written first and the latest row second, in one transaction; the
  // failing upsert makes Registrar return ErroGravacao and roll back, leaving no open transaction
  // on the session.
  EXPECT_EQ(TLogInformacoesEquipamento::Registrar(*session, info), Resultado::ErroGravacao);
  EXPECT_FALSE(session->InTransaction());
  EXPECT_TRUE(Historico().empty()) << "the day's row was not rolled back";
  // A threaded start fails the same way and leaves the history empty.
  Iniciar(info);
  EXPECT_TRUE(Historico().empty());
}

TEST_P(LogEquipamentoTest, FailingDescriptionEndsTheThreadQuietly) {
  CriarTabelas();
  std::atomic<bool> chamado{false};
  {
    // The description throws on the log's thread, yet the destructor at the end of the block still
    // returns and nothing reaches the tables; chamado is atomic because it is set on that thread
    // and read on this one.
    TLogInformacoesEquipamento log(*session, [&]() -> TInfoMachine {
      chamado = true;
      throw std::runtime_error("no /proc");
    });
  }
  EXPECT_TRUE(chamado);
  EXPECT_TRUE(Atuais().empty());
}

TEST_P(LogEquipamentoTest, ConnectionCommandsPrepareTheThreadsConnection) {
  CriarTabelas();
  const TInfoMachine info = Maquina("CAIXA-07", "Xeon");
  {
    // A command that fails ends the thread before it reads anything.
    TLogInformacoesEquipamento log(*session, [info] { return info; }, {"SELECT FROM NOWHERE"});
  }
  EXPECT_TRUE(Atuais().empty());
  // The schema part needs PostgreSQL schemas, so the other engines stop here.
  if (!IsPostgreSql()) {
    return;
  }
  // The ERP's tables in the schema owner's schema, which the routine's
  // session made its default after connecting.
  const std::string dono = Database().Schema() + "_dono";
  Exec("CREATE SCHEMA " + dono);
  for (const std::string& comando :
       sample::SplitRoutineScript(sample::RoutineSchemaScript(db::Dialect::Kind::PostgreSql))) {
    if (comando.starts_with("CREATE TABLE VXINFOEQUIPAMENTO ") ||
        comando.starts_with("CREATE TABLE VXLOGINFOEQUIPAMENTO ")) {
      // comando is const, so a copy gets the owner schema inserted right after "CREATE TABLE ",
      // which makes both tables schema-qualified.
      Exec(std::string(comando).insert(std::string_view("CREATE TABLE ").size(), dono + "."));
    }
  }
  {
    // ComandoProprietario is passed as a connection command, so the thread's connection defaults
    // to the owner schema and the unqualified statements land there.
    TLogInformacoesEquipamento log(
        *session, [info] { return info; },
        {TContextoRotina::ComandoProprietario(session->dialect(), dono)});
  }
  EXPECT_EQ(Linhas("SELECT EQUIPAMENTO FROM " + dono + ".VXINFOEQUIPAMENTO"),
            std::vector<std::string>{"CAIXA-07"});
  EXPECT_TRUE(Atuais().empty()) << "written in the user's own schema";
  // CASCADE drops the two tables together with the schema.
  Exec("DROP SCHEMA " + dono + " CASCADE");
}

TEST_P(LogEquipamentoTest, WithoutAConnectionNothingStarts) {
  // A session that was never connected: no thread starts, Aguardar returns at once, and the
  // description is never asked for.
  db::Session desconectada;
  bool chamado = false;
  TLogInformacoesEquipamento log(desconectada, [&] {
    chamado = true;
    return TInfoMachine{};
  });
  EXPECT_FALSE(log.Iniciado());
  log.Aguardar();
  EXPECT_FALSE(chamado);
}

// The routine's start does not wait for the log's connection: it is made
// on the log's thread, with the default schema read before, on the
// caller's.
TEST_P(LogEquipamentoTest, TheConnectionIsMadeOnTheLogsThread) {
  CriarTabelas();
  const TInfoMachine info = Maquina("CAIXA-07", "Xeon");
  // The promise is set only after Iniciado has returned, so the connector below can tell whether
  // the start waited for it.
  std::promise<void> liberar;
  std::shared_future<void> liberado = liberar.get_future().share();
  std::thread::id threadConexao;
  bool esperouAte = false;
  std::optional<std::string> esquema;
  {
    TLogInformacoesEquipamento log(
        *session, [info] { return info; }, {},
        [&](const db::Session::SiblingTarget& alvo) {
          // Runs on the log's thread in place of the connection step: it records its thread and
          // the target schema, then opens the sibling session itself.
          threadConexao = std::this_thread::get_id();
          esquema = alvo.schema;
          // Held until the start has returned: a start that waited for the
          // connection would sit here until the time runs out.
          esperouAte = liberado.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
          return db::Session::OpenSibling(alvo);
        });
    EXPECT_TRUE(log.Iniciado());
    liberar.set_value();
    // Aguardar lets the thread finish writing before the asserts read the tables.
    log.Aguardar();
  }
  EXPECT_TRUE(esperouAte) << "the start waited for the connection";
  EXPECT_NE(threadConexao, std::this_thread::get_id());
  // On PostgreSQL the target carries the schema read on the caller's thread, and that schema
  // includes the test's schema name.
  if (IsPostgreSql()) {
    ASSERT_TRUE(esquema.has_value());
    EXPECT_NE(esquema->find(Database().Schema()), std::string::npos) << *esquema;
  }
  EXPECT_EQ(Atuais(), std::vector<std::string>{"CAIXA-07|N|" + InfoMachineJson(info)});
}

// A server that does not answer keeps the thread connecting: destruction
// waits the bounded time, then leaves the thread to end by itself.
TEST_P(LogEquipamentoTest, DestructionWaitsABoundedTimeForAStuckConnection) {
  CriarTabelas();
  // The promises are held by shared_ptr and captured by value because the callback outlives this
  // block: destruction leaves the thread running.
  auto liberar = std::make_shared<std::promise<void>>();
  std::shared_future<void> liberado = liberar->get_future().share();
  auto saiu = std::make_shared<std::promise<bool>>();
  std::future<bool> saida = saiu->get_future();
  {
    TLogInformacoesEquipamento log(
        *session, [] { return Maquina("CAIXA-07", "Xeon"); }, {},
        [liberado, saiu](const db::Session::SiblingTarget&) -> std::unique_ptr<db::Session> {
          // If destruction had waited for the callback, liberar would be set only after the 60 s
          // wait and aTempo would be false; returning after the 200 ms limit lets the release
          // arrive in time.
          const bool aTempo =
              liberado.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
          saiu->set_value(aTempo);
          // The callback then fails, so nothing is written.
          throw std::runtime_error("no answer from the server");
        },
        std::chrono::milliseconds(200));
    EXPECT_TRUE(log.Iniciado());
  }
  liberar->set_value();  // only after the destruction has returned
  // 90 s is longer than the callback's 60 s wait, so a result arrives either way.
  ASSERT_EQ(saida.wait_for(std::chrono::seconds(90)), std::future_status::ready);
  EXPECT_TRUE(saida.get()) << "destruction waited for the stuck connection";
  EXPECT_TRUE(Atuais().empty());
}

// Runs each TEST_P above once for each engine that the macro instantiates.
VX_INSTANTIATE_ENGINE_TESTS(LogEquipamentoTest);

TEST(TextosLogEquipamento, OracleBlocksLineForLine) {
  const db::Dialect oracle(db::Dialect::Kind::Oracle);
  // Oracle has no upsert clause here: each write is an anonymous block that inserts and, on
  // DUP_VAL_ON_INDEX, updates the same key, with TRUNC(SYSDATE) as the day.
  EXPECT_EQ(
      equipamento_sql::GravarLog(oracle),
      (equipamento_sql::Linhas{
          "BEGIN", "  INSERT INTO VXLOGINFOEQUIPAMENTO ", "    (DATA, EQUIPAMENTO, SERVER, INFO) ",
          "  VALUES ", "    (TRUNC(SYSDATE), :EQUIPAMENTO, 'N', :INFO); ", "EXCEPTION ",
          "  WHEN DUP_VAL_ON_INDEX THEN ", "    UPDATE VXLOGINFOEQUIPAMENTO ",
          "     SET INFO = :INFO ", "    WHERE DATA = TRUNC(SYSDATE)  ",
          "      AND EQUIPAMENTO = :EQUIPAMENTO ", "      AND SERVER = 'N'; ", "END; "}));
  EXPECT_EQ(equipamento_sql::GravarInfo(oracle),
            (equipamento_sql::Linhas{
                "BEGIN", "  INSERT INTO VXINFOEQUIPAMENTO ", "    (EQUIPAMENTO, SERVER, INFO) ",
                "  VALUES ", "    (:EQUIPAMENTO, 'N', :INFO); ", "EXCEPTION ",
                "  WHEN DUP_VAL_ON_INDEX THEN ", "    UPDATE VXINFOEQUIPAMENTO ",
                "     SET INFO = :INFO ", "    WHERE EQUIPAMENTO = :EQUIPAMENTO AND SERVER = 'N'; ",
                "END; "}));
  // The read has the same text for every dialect.
  EXPECT_EQ(equipamento_sql::LerInfo(),
            (equipamento_sql::Linhas{"SELECT INFO FROM VXINFOEQUIPAMENTO WHERE SERVER = 'N'",
                                     "   AND EQUIPAMENTO = :EQUIPAMENTO"}));
}

TEST(TextosLogEquipamento, OtherEnginesUpsertOnTheUniqueKeys) {
  const db::Dialect postgresql(db::Dialect::Kind::PostgreSql);
  const db::Dialect sqlite(db::Dialect::Kind::Sqlite);
  // Element 3 is the VALUES row, the only place where the day's expression differs between
  // engines.
  EXPECT_EQ(equipamento_sql::GravarLog(postgresql)[3],
            "    (CURRENT_DATE, :EQUIPAMENTO, 'N', :INFO) ");
  EXPECT_EQ(equipamento_sql::GravarLog(sqlite)[3],
            "    (datetime('now','localtime','start of day'), :EQUIPAMENTO, 'N', :INFO) ");
  // Both engines end the insert with ON CONFLICT on the table's unique key and keep the new INFO.
  for (const db::Dialect& dialect : {postgresql, sqlite}) {
    EXPECT_EQ(equipamento_sql::GravarLog(dialect).back(),
              "ON CONFLICT (DATA, EQUIPAMENTO, SERVER) DO UPDATE SET INFO = excluded.INFO");
    EXPECT_EQ(equipamento_sql::GravarInfo(dialect),
              (equipamento_sql::Linhas{"INSERT INTO VXINFOEQUIPAMENTO ",
                                       "    (EQUIPAMENTO, SERVER, INFO) ", "  VALUES ",
                                       "    (:EQUIPAMENTO, 'N', :INFO) ",
                                       "ON CONFLICT (EQUIPAMENTO, SERVER) DO UPDATE SET INFO = "
                                       "excluded.INFO"}));
  }
}

}  // namespace
}  // namespace vx::framework
