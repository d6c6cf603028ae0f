// The cycle lock of a database: one holder at a time across sessions and
// processes, the holder named to the one refused, released with its object,
// its session or its process.
#include "schema/AtemConfiguracaoRepository.h"
#include "schema/TabelasIntegracao.h"
#include "service/TravaDoCiclo.h"
#include "support/ServiceProcess.h"
#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/db/Transaction.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace vx {
namespace {

using Situacao = TTravaDoCiclo::Situacao;
using Meio = TTravaDoCiclo::Meio;

std::string Maquina() {
  std::array<char, 256> nome{};
  gethostname(nome.data(), nome.size() - 1);
  return nome.data();
}

TEST(TravaDoCicloSql, OracleTakesTheConfigurationRowWithoutWaiting) {
  EXPECT_EQ(TTravaDoCiclo::SqlTravarLinha(),
            (std::vector<std::string>{"SELECT ID", "  FROM VXINTEGRACAOATEMCONFIG", " WHERE ID = 1",
                                      "   FOR UPDATE NOWAIT"}));
}

TEST(TravaDoCicloSql, PostgreSqlKeysTheAdvisoryLockByServiceAndSchema) {
  // "VXSR" and a number of the schema: pg_locks shows them as classid and objid.
  EXPECT_EQ(TTravaDoCiclo::kChaveConsultiva, 1448629074);
  const std::string esquema = "('x' || substr(md5(current_schema()), 1, 8))::bit(32)::int";
  EXPECT_EQ(TTravaDoCiclo::SqlTentarConsultiva(),
            std::vector<std::string>{"SELECT CASE WHEN pg_try_advisory_lock(1448629074, " +
                                     esquema + ") THEN 1 ELSE 0 END AS OBTIDA"});
  EXPECT_EQ(TTravaDoCiclo::SqlLiberarConsultiva(),
            std::vector<std::string>{"SELECT CASE WHEN pg_advisory_unlock(1448629074, " + esquema +
                                     ") THEN 1 ELSE 0 END AS LIBERADA"});
  const auto detentor = TTravaDoCiclo::SqlDetentorConsultiva();
  EXPECT_NE(std::find(detentor.begin(), detentor.end(), "   AND l.classid = 1448629074"),
            detentor.end());
  EXPECT_NE(std::find(detentor.begin(), detentor.end(), "   AND l.objid = (" + esquema + ")::oid"),
            detentor.end());
}

// Two ERPs in two schemas of one PostgreSQL database work different tables:
// neither holds the other up.
TEST(TravaDoCicloPostgreSql, AnotherSchemaOfTheDatabaseHasALockOfItsOwn) {
  test::TestDatabase um(test::Engine::PostgreSql);
  test::TestDatabase outro(test::Engine::PostgreSql);
  const std::unique_ptr<db::Session> sessaoUm = um.Connect();
  const std::unique_ptr<db::Session> sessaoOutro = outro.Connect();
  const std::unique_ptr<db::Session> sessaoDoMesmo = um.Connect();
  TTravaDoCiclo primeira(*sessaoUm);
  ASSERT_EQ(primeira.Tentar(), Situacao::Obtida);
  TTravaDoCiclo noOutro(*sessaoOutro);
  EXPECT_EQ(noOutro.Tentar(), Situacao::Obtida);
  TTravaDoCiclo noMesmo(*sessaoDoMesmo);
  EXPECT_EQ(noMesmo.Tentar(), Situacao::Ocupada);
}

TEST(TravaDoCicloSql, EachEngineHasItsMeans) {
  EXPECT_EQ(TTravaDoCiclo::MeioDoMotor(db::Dialect(db::Dialect::Kind::Oracle)),
            Meio::LinhaDeConfiguracao);
  EXPECT_EQ(TTravaDoCiclo::MeioDoMotor(db::Dialect(db::Dialect::Kind::PostgreSql)),
            Meio::Consultiva);
  EXPECT_EQ(TTravaDoCiclo::MeioDoMotor(db::Dialect(db::Dialect::Kind::Sqlite)), Meio::Arquivo);
}

TEST(TravaDoCicloArquivo, TheLockFileNamesItsHolder) {
  struct Caso {
    std::string texto;
    std::string detentor;
  };
  const Caso casos[] = {
      {TTravaDoCiclo::TextoDoArquivo("srv02", 4711), "máquina srv02, processo 4711"},
      {"", ""},  // left empty by a holder that ended, or not written yet
      {"lixo sem campos\n", ""},
      {"vxsrv5914 pid=12\n", "processo 12"},
      {"vxsrv5914 host=srv03\n", "máquina srv03"},
      {"vxsrv5914 xhost=falsa pid=3\r\n", "processo 3"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(TTravaDoCiclo::DetentorDoArquivo(caso.texto), caso.detentor) << caso.texto;
  }
}

TEST(TravaDoCicloArquivo, TheApplicationNameKeepsTheProcessIdWithinPostgreSqlsLimit) {
  EXPECT_EQ(TTravaDoCiclo::NomeDaAplicacao("srv02", 4711), "vxsrv5914 srv02 pid 4711");
  const std::string longa = TTravaDoCiclo::NomeDaAplicacao(std::string(100, 'h'), 4194304);
  EXPECT_EQ(longa.size(), 63u);
  EXPECT_TRUE(longa.ends_with(" pid 4194304")) << longa;
}

class TravaDoCiclo : public test::EngineTest {
 protected:
  // The holder as PostgreSQL or the lock file names it, for a process.
  std::string DetentorEsperado(long processo) const {
    if (IsSqlite()) {
      return "máquina " + Maquina() + ", processo " + std::to_string(processo);
    }
    return "aplicação \"" + TTravaDoCiclo::NomeDaAplicacao(Maquina(), processo) + "\"";
  }

  std::string PidDoServidor(db::Session& sessao) {
    db::Query q(sessao);
    q.SQL().Add("SELECT pg_backend_pid() AS PID");
    q.Open();
    return q.FieldByName("PID").AsString();
  }
};

VX_INSTANTIATE_ENGINE_TESTS(TravaDoCiclo);

TEST_P(TravaDoCiclo, ASecondHolderIsRefusedAndToldWhoHoldsIt) {
  const auto outra = NewSession();
  {
    TTravaDoCiclo primeira(*session);
    ASSERT_EQ(primeira.Tentar(), Situacao::Obtida);
    EXPECT_EQ(primeira.Tentar(), Situacao::Obtida) << "trying again while held changes nothing";
    EXPECT_EQ(&primeira.SessaoDaConfiguracao(), session.get());

    TTravaDoCiclo segunda(*outra);
    EXPECT_EQ(segunda.Tentar(), Situacao::Ocupada);
    EXPECT_NE(segunda.Detentor().find(DetentorEsperado(getpid())), std::string::npos)
        << segunda.Detentor();
    if (IsPostgreSql()) {
      EXPECT_EQ(segunda.Detentor().rfind("sessão " + PidDoServidor(*session) + " do PostgreSQL", 0),
                0u)
          << segunda.Detentor();
    }
    // Refused, it holds nothing: the first one still has it.
    segunda.Liberar();
    TTravaDoCiclo terceira(*outra);
    EXPECT_EQ(terceira.Tentar(), Situacao::Ocupada);

    primeira.Liberar();
    EXPECT_EQ(primeira.situacao(), Situacao::Livre);
    EXPECT_EQ(segunda.Tentar(), Situacao::Obtida) << "free once released";
    EXPECT_TRUE(segunda.Detentor().empty());
  }
  // Both objects are gone, and with them the lock.
  TTravaDoCiclo depois(*session);
  EXPECT_EQ(depois.Tentar(), Situacao::Obtida);
}

TEST_P(TravaDoCiclo, CommitsAndRollbacksOfTheMainSessionLeaveItHeld) {
  CriarTabelaFila(*session);
  TTravaDoCiclo trava(*session);
  ASSERT_EQ(trava.Tentar(), Situacao::Obtida);
  const auto outra = NewSession();
  for (const bool confirmar : {true, false}) {
    db::Transaction item(*session);
    Exec("INSERT INTO VXINTEGRACAOATEMFILA(NUMTRANSVENDA, TIPOENVIO) VALUES(1, 'AVERBARNFE')");
    if (confirmar) {
      item.Commit();
    } else {
      item.Rollback();
    }
    TTravaDoCiclo segunda(*outra);
    EXPECT_EQ(segunda.Tentar(), Situacao::Ocupada) << (confirmar ? "after a commit" : "rollback");
  }
}

TEST_P(TravaDoCiclo, ReleasedWhenTheHoldingProcessIsKilled) {
  int canal[2];
  ASSERT_EQ(pipe(canal), 0);
  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    // The holder: its own connection, the lock, then it waits to be killed.
    close(canal[0]);
    char resultado = 'E';
    try {
      const auto sessao = Database().Connect();
      TTravaDoCiclo trava(*sessao);
      resultado = trava.Tentar() == Situacao::Obtida ? 'O' : 'E';
      [[maybe_unused]] const auto n = write(canal[1], &resultado, 1);
      for (;;) {
        pause();
      }
    } catch (...) {
    }
    [[maybe_unused]] const auto n = write(canal[1], &resultado, 1);
    _exit(1);
  }
  close(canal[1]);
  struct Filho {
    pid_t pid;
    ~Filho() {
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } guarda{filho};
  char resultado = 0;
  ASSERT_EQ(read(canal[0], &resultado, 1), 1);
  close(canal[0]);
  ASSERT_EQ(resultado, 'O') << "the holder process took the lock";

  TTravaDoCiclo trava(*session);
  ASSERT_EQ(trava.Tentar(), Situacao::Ocupada);
  EXPECT_NE(trava.Detentor().find(DetentorEsperado(filho)), std::string::npos) << trava.Detentor();

  kill(filho, SIGKILL);
  waitpid(filho, nullptr, 0);
  guarda.pid = -1;
  // The kernel drops the flock at once; the PostgreSQL server ends the
  // session when it reads the closed connection.
  EXPECT_TRUE(test::WaitUntil([&] { return trava.Tentar() == Situacao::Obtida; }))
      << trava.Detentor();
}

TEST_P(TravaDoCiclo, ALockThatWentWithItsLostSessionLeavesNothingToRelease) {
  if (!IsPostgreSql()) {
    GTEST_SKIP() << "the SQLite lock is a file lock, kept by the process, not by a session";
  }
  const auto perdida = NewSession();
  const std::string pid = PidDoServidor(*perdida);
  TTravaDoCiclo trava(*perdida);
  ASSERT_EQ(trava.Tentar(), Situacao::Obtida);
  Exec("SELECT pg_terminate_backend(" + pid + ")");
  ASSERT_TRUE(test::WaitUntil([&] { return !perdida->Alive(); }));

  // Nothing is left to release: no error for the cycle's log.
  EXPECT_NO_THROW(trava.Liberar());
  EXPECT_EQ(trava.situacao(), Situacao::Livre);
  TTravaDoCiclo outra(*session);
  EXPECT_EQ(outra.Tentar(), Situacao::Obtida) << "the lock went with the session";
}

// The means Oracle uses, run on PostgreSQL, which knows FOR UPDATE NOWAIT too:
// the configuration row held by a second session.
class TravaDaLinha : public test::EngineTest {
 protected:
  DateTime UltimoSincronismo(db::Session& sessao) {
    db::Query q(sessao);
    q.SQL().Add("SELECT ULTIMOSINCRONISMO FROM VXINTEGRACAOATEMCONFIG WHERE ID = 1");
    q.Open();
    return q.FieldByName("ULTIMOSINCRONISMO").AsDateTime();
  }
};

INSTANTIATE_TEST_SUITE_P(Engines, TravaDaLinha, ::testing::Values(test::Engine::PostgreSql),
                         test::EngineParamName());

TEST_P(TravaDaLinha, WithoutTheRowThereIsNothingToLock) {
  TTravaDoCiclo trava(*session, Meio::LinhaDeConfiguracao);
  EXPECT_EQ(trava.Tentar(), Situacao::SemLinha) << "no configuration table yet";
  CriarTabelaConfiguracao(*session);
  EXPECT_EQ(trava.Tentar(), Situacao::SemLinha) << "the table without its row";
  Exec("INSERT INTO VXINTEGRACAOATEMCONFIG(ID) VALUES(1)");
  EXPECT_EQ(trava.Tentar(), Situacao::Obtida);
}

TEST_P(TravaDaLinha, HeldInItsOwnSessionAcrossTheMainSessionsCommits) {
  CriarTabelaConfiguracao(*session);
  CriarTabelaFila(*session);
  Exec("INSERT INTO VXINTEGRACAOATEMCONFIG(ID) VALUES(1)");
  Exec("UPDATE VXINTEGRACAOATEMCONFIG SET ULTIMOSINCRONISMO = '2020-01-01 00:00:00'");
  const DateTime antes = DateTime::ParseIso("2020-01-01 00:00:00");
  const auto outra = NewSession();

  TTravaDoCiclo trava(*session, Meio::LinhaDeConfiguracao);
  ASSERT_EQ(trava.Tentar(), Situacao::Obtida);
  EXPECT_NE(&trava.SessaoDaConfiguracao(), session.get());
  {
    db::Transaction item(*session);
    Exec("INSERT INTO VXINTEGRACAOATEMFILA(NUMTRANSVENDA, TIPOENVIO) VALUES(1, 'AVERBARNFE')");
    item.Commit();
  }
  TTravaDoCiclo segunda(*outra, Meio::LinhaDeConfiguracao);
  EXPECT_EQ(segunda.Tentar(), Situacao::Ocupada);
  EXPECT_TRUE(segunda.Detentor().empty()) << "the row lock does not tell its holder";

  // The main session cannot write the row while the lock holds it: it would
  // wait for the end of the cycle, i.e. for itself.
  Exec("SET lock_timeout = '100ms'");
  EXPECT_THROW(Exec("UPDATE VXINTEGRACAOATEMCONFIG SET ULTIMOSINCRONISMO = NULL WHERE ID = 1"),
               std::runtime_error);
  Exec("SET lock_timeout = 0");

  // The last synchronisation goes through the lock's session, joins its
  // transaction and becomes visible when the lock is released.
  {
    db::Session& sessaoConfig = trava.SessaoDaConfiguracao();
    db::Transaction sincronismo(sessaoConfig);
    EXPECT_FALSE(sincronismo.Owns());
    TAtemConfiguracaoRepository(sessaoConfig).Sincronizar();
    sincronismo.Commit();
  }
  EXPECT_EQ(UltimoSincronismo(*outra), antes) << "not committed before the release";
  trava.Liberar();
  EXPECT_GT(UltimoSincronismo(*outra), antes);
  EXPECT_EQ(segunda.Tentar(), Situacao::Obtida);
}

}  // namespace
}  // namespace vx
