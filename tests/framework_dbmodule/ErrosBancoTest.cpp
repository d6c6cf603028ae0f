// Errors provoked for real on each engine give the user the same messages
// as Oracle's; a lost session ends the routine through its hook.

#include "DmLoginTeste.h"

#include "vxframework/db/DatabaseError.h"
#include "vxframework/dbmodule/TraducaoErros.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx::test {
namespace {

using framework::EAbortSilencioso;
using framework::TdmLogin;

// The separator TraduzirErro puts between the user's message and the engine's own text. Each
// expected string below is built as table text, then kOriginal, then what().
const std::string kOriginal = "\r\rMensagem do original do banco de dados: \r    ";
// The one dialog text expected when a lost session ends the routine. The exempt-routine test
// checks that its single dialog differs from it.
const std::string kSessaoPerdida =
    "A comunicação com o servidor foi perdida ou finalizada manualmente pelo administrador!\rA "
    "rotina será fechada.";

// VX_INSTANTIATE_ENGINE_TESTS at the end runs each TEST_P once per engine, and IsSqlite() tells
// the engines apart inside a test.
class ErrosBancoTest : public DmLoginTeste {};

// One error to provoke: the statement, the Oracle number it must carry, and on which engines it
// can be provoked.
struct CasoErro {
  std::string nome;
  std::string instrucao;
  int numeroOracle;
  bool sqlite;
  bool postgreSql;
};

TEST_P(ErrosBancoTest, ProvokedErrorsAreTranslatedByTheirOracleNumber) {
  // NOME VARCHAR(3) and V NUMERIC(3) are kept small so the inserts overflow them: 'ABCDEF' has six
  // characters for three, and 12345 has five digits for three.
  Exec("CREATE TABLE T (ID INTEGER NOT NULL, NOME VARCHAR(3), QTD INTEGER, V NUMERIC(3))");
  if (IsSqlite()) {
    Exec("CREATE TABLE S (QTD INTEGER) STRICT");  // SQLite checks types only there
  }
  // The two "invalid number" cases share 1722 but each runs on one engine only. Length and
  // precision overflows are flagged false for SQLite, which does not enforce declared sizes.
  const std::vector<CasoErro> casos = {
      {"unknown column", "SELECT NADA FROM T", 904, true, true},
      {"unknown table", "SELECT * FROM NAOEXISTE", 942, true, true},
      {"NOT NULL", "INSERT INTO T (ID) VALUES (NULL)", 1400, true, true},
      {"text too long", "INSERT INTO T (ID, NOME) VALUES (1, 'ABCDEF')", 12899, false, true},
      {"number too large", "INSERT INTO T (ID, V) VALUES (1, 12345)", 1438, false, true},
      {"invalid number", "INSERT INTO T (ID, QTD) VALUES (1, 'abc')", 1722, false, true},
      {"invalid number", "INSERT INTO S (QTD) VALUES ('abc')", 1722, true, false},
  };
  for (const CasoErro& caso : casos) {
    // Skips a case flagged false for the engine in use.
    if (IsSqlite() ? !caso.sqlite : !caso.postgreSql) {
      continue;
    }
    // Names the case in any failure, since all cases share this loop.
    SCOPED_TRACE(caso.nome);
    try {
      db::Query query(*session);
      query.SQL().Add(caso.instrucao);
      query.ExecSQL();
      // Reached only when ExecSQL returned without throwing.
      ADD_FAILURE() << "no error";
    } catch (const db::DatabaseError& e) {
      // Streaming what() shows the engine's own text when the number is wrong.
      EXPECT_EQ(e.OracleNumber(), caso.numeroOracle) << e.what();
      // The engine's message must follow unchanged after the table text for the number and
      // kOriginal, whichever engine produced it.
      EXPECT_EQ(TdmLogin::TraduzirErro(e),
                framework::TextoErroOracle(caso.numeroOracle) + kOriginal + e.what());
    }
  }
}

// A second session holds the row, so NOWAIT from the first must fail at once with number 54
// instead of waiting.
TEST_P(ErrosBancoTest, ARowLockedByAnotherSessionIsError54) {
  if (IsSqlite()) {
    GTEST_SKIP() << "SQLite has no row locks";
  }
  Exec("CREATE TABLE T (ID INTEGER NOT NULL)");
  Exec("INSERT INTO T (ID) VALUES (1)");
  auto outra = NewSession();
  // The lock taken inside this transaction outlives the query object destroyed at the end of the
  // block, and lasts until outra->Rollback().
  outra->StartTransaction();
  {
    db::Query trava(*outra);
    trava.SQL().Add("SELECT ID FROM T FOR UPDATE");
    trava.Open();
  }
  session->StartTransaction();
  try {
    db::Query query(*session);
    query.SQL().Add("SELECT ID FROM T FOR UPDATE NOWAIT");
    query.Open();
    ADD_FAILURE() << "no error";
  } catch (const db::DatabaseError& e) {
    EXPECT_EQ(e.OracleNumber(), 54);
    EXPECT_TRUE(TdmLogin::TraduzirErro(e).starts_with("Registro bloqueado!"));
  }
  // Both transactions are rolled back so that neither the lock nor an open transaction outlives
  // the test.
  session->Rollback();
  outra->Rollback();
}

// Kills the backend of the test's own session from a second session. The module's next query must
// then call the Encerrar hook, which throws RotinaEncerrada.
TEST_P(ErrosBancoTest, ALostSessionEndsTheRoutine) {
  if (IsSqlite()) {
    GTEST_SKIP() << "a SQLite connection cannot be lost";
  }
  // The pid comes back as text and is spliced into the pg_terminate_backend call below.
  const std::string pid = Valor("SELECT pg_backend_pid()");
  auto outra = NewSession();
  // Waits (up to 30 s) until the backend is gone.
  ASSERT_EQ(Valor(*outra, "SELECT CASE WHEN pg_terminate_backend(" + pid +
                              ", 30000) THEN 'S' ELSE 'N' END"),
            "S");
  // The hook's throw carries control out of the module, so nothing after Encerrar runs there.
  EXPECT_THROW(Dm().QueryIsEmpty("SELECT 1"), RotinaEncerrada);
  EXPECT_EQ(encerramentos, 1);
  EXPECT_EQ(Textos(), std::vector<std::string>{kSessaoPerdida});
  EXPECT_FALSE(std::filesystem::exists(spool + "SCRIPT1302.sql")) << "ended before the script step";
}

// With CodRotina set to the exempt routine, the same lost session does not end anything: the query
// returns, no Encerrar call is made, and one dialog is shown that is not the lost-session text.
TEST_P(ErrosBancoTest, TheExemptRoutineGoesOnAfterALostSession) {
  if (IsSqlite()) {
    GTEST_SKIP() << "a SQLite connection cannot be lost";
  }
  framework::TConfiguracaoDmLogin configuracao = Configuracao();
  configuracao.CodRotina = framework::kRotinaIsentaSessaoPerdida;
  // Built directly into dm rather than through Dm(), which would use Configuracao()'s CodRotina
  // 1302.
  dm = std::make_unique<TdmLogin>(*session, linguas, configuracao);
  const std::string pid = Valor("SELECT pg_backend_pid()");
  auto outra = NewSession();
  ASSERT_EQ(Valor(*outra, "SELECT CASE WHEN pg_terminate_backend(" + pid +
                              ", 30000) THEN 'S' ELSE 'N' END"),
            "S");
  // The failed query is reported as empty, even though SELECT 1 has a row.
  EXPECT_TRUE(dm->QueryIsEmpty("SELECT 1"));
  EXPECT_EQ(encerramentos, 0);
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_NE(dialogos.Mostrados()[0].Texto, kSessaoPerdida);
}

// Each case calls AvaliarETratarSessaoKilled with a text, a DatabaseError or another exception.
// The flag says whether the routine must end.
TEST_P(ErrosBancoTest, LostSessionRuleByTextAndByNumber) {
  struct Caso {
    std::string nome;
    std::function<void(TdmLogin&)> avaliar;
    bool encerra;
  };
  // Texts holding ORA-00028, ORA-12571 or ORA-03113 anywhere end the routine, matched in upper
  // case only ("ora-00028" does not). A DatabaseError ends it by number 28 or 3113. Lock error 54
  // never does, and a runtime_error is judged by its text.
  const std::vector<Caso> casos = {
      {"ORA-00028", [](TdmLogin& m) { m.AvaliarETratarSessaoKilled("ORA-00028: killed"); }, true},
      {"ORA-12571", [](TdmLogin& m) { m.AvaliarETratarSessaoKilled("x ORA-12571 y"); }, true},
      {"ORA-03113", [](TdmLogin& m) { m.AvaliarETratarSessaoKilled("ORA-03113"); }, true},
      {"ORA-00054", [](TdmLogin& m) { m.AvaliarETratarSessaoKilled("ORA-00054"); }, false},
      {"lower case", [](TdmLogin& m) { m.AvaliarETratarSessaoKilled("ora-00028"); }, false},
      {"number 28",
       [](TdmLogin& m) { m.AvaliarETratarSessaoKilled(db::DatabaseError("gone", "57P01", 28)); },
       true},
      {"number 3113",
       [](TdmLogin& m) { m.AvaliarETratarSessaoKilled(db::DatabaseError("gone", "", 3113)); },
       true},
      {"number 54",
       [](TdmLogin& m) { m.AvaliarETratarSessaoKilled(db::DatabaseError("busy", "55P03", 54)); },
       false},
      {"other error with the text",
       [](TdmLogin& m) { m.AvaliarETratarSessaoKilled(std::runtime_error("ORA-03113: eof")); },
       true},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The single module that Dm() builds in the first case is reused, so the counters and dialogs
    // are reset for each case.
    encerramentos = 0;
    dialogos.Limpar();
    if (caso.encerra) {
      EXPECT_THROW(caso.avaliar(Dm()), RotinaEncerrada);
      EXPECT_EQ(Textos(), std::vector<std::string>{kSessaoPerdida});
    } else {
      EXPECT_NO_THROW(caso.avaliar(Dm()));
      EXPECT_TRUE(dialogos.Mostrados().empty());
    }
    EXPECT_EQ(encerramentos, caso.encerra ? 1 : 0);
  }
}

// This hook returns instead of throwing. FecharRotina must still leave by throwing
// EAbortSilencioso, so the caller's operation does not go on.
TEST_P(ErrosBancoTest, AHookThatReturnsStillStopsTheOperation) {
  framework::TConfiguracaoDmLogin configuracao = Configuracao();
  int chamado = 0;
  configuracao.Encerrar = [&] { ++chamado; };
  TdmLogin modulo(*session, linguas, configuracao);
  EXPECT_THROW(modulo.FecharRotina(), EAbortSilencioso);
  EXPECT_EQ(chamado, 1);
}

// Runs every TEST_P of this fixture once per engine.
VX_INSTANTIATE_ENGINE_TESTS(ErrosBancoTest);

// With no Encerrar hook, FecharRotina ends the process with code 0. EXPECT_EXIT runs the block in
// a child process and checks that child's exit.
TEST(FecharRotina, WithoutAHookTheProcessEndsAtOnceWithCodeZero) {
  // The threadsafe style re-runs the test binary for the child instead of forking the current
  // process as it is.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        db::Session sessao;
        framework::TDialogosRoteiro dialogos;
        framework::TVXLinguas linguas(&dialogos);
        framework::TConfiguracaoDmLogin configuracao;
        configuracao.DiretorioSpool = "/nonexistent/";
        TdmLogin modulo(sessao, linguas, configuracao);
        modulo.FecharRotina();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vx::test
