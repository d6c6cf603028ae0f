// SIGHUP reads the configuration row again: a changed interval re-arms the
// timer (one line in the log) and takes effect at once; an unchanged one
// says so. The reload runs between cycles, never inside one.
#include "schema/TabelasIntegracao.h"
#include "support/ServiceProcess.h"
#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <sys/stat.h>

namespace vx {
namespace {

using test::Count;
using test::DailyLogMessages;
using test::Find;
using test::JoinForMessage;
using test::ServiceProcess;
using test::WaitUntil;

const std::string kTick = "04 Principal => if not processando then Processar;";

class Reload : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    spool_ = folder_.Path() / "spool";
    std::filesystem::create_directory(spool_);
    test::WriteSettingsFile(spool_, Server(), User(), Password());
    CriarTabelaConfiguracao(*session);
  }

  void SetInterval(long long minutes) {
    db::Query remove(*session);
    remove.SQL().Add("DELETE FROM VXINTEGRACAOATEMCONFIG");
    remove.ExecSQL();
    db::Query insert(*session);
    insert.SQL().Add("INSERT INTO VXINTEGRACAOATEMCONFIG(ID, INTERVALOSINCRONISMO)");
    insert.SQL().Add("VALUES(1, :INTERVALO)");
    insert.ParamByName("INTERVALO").SetAsInteger(minutes);
    insert.ExecSQL();
  }

  std::vector<std::string> Log() const { return DailyLogMessages(spool_); }

  test::TempFolder folder_;
  std::filesystem::path spool_;
};

VX_INSTANTIATE_ENGINE_TESTS(Reload);

TEST_P(Reload, AChangedIntervalRearmsTheTimerAndAnUnchangedOneSaysSo) {
  // 600 "minutes" of 100 ms: a minute of waiting before the first tick.
  SetInterval(600);
  ServiceProcess service({"--spool", spool_.string(), "--minute-ms", "100"});
  ASSERT_TRUE(WaitUntil([&] { return Count(Log(), "ServiceExecute") == 1; }))
      << JoinForMessage(Log());

  SetInterval(1);
  service.Signal(SIGHUP);
  const std::string changed =
      "Configuração relida: intervalo de sincronização alterado de 600 para 1 minuto(s), "
      "temporizador rearmado";
  ASSERT_TRUE(WaitUntil([&] { return Count(Log(), changed) == 1; })) << JoinForMessage(Log());
  // The new period is in force: cycles follow, started by ticks, long before
  // the old period would have let the first one come.
  ASSERT_TRUE(WaitUntil([&] { return Count(Log(), "Processamento da fila finalizada") >= 2; },
                        std::chrono::seconds(30)))
      << JoinForMessage(Log());
  EXPECT_LT(Find(Log(), changed), Find(Log(), kTick));

  // Unchanged: one line that says so, and the timer goes on as it was.
  service.Signal(SIGHUP);
  const std::string unchanged =
      "Configuração relida: intervalo de sincronização inalterado, 1 minuto(s)";
  ASSERT_TRUE(WaitUntil([&] { return Count(Log(), unchanged) == 1; })) << JoinForMessage(Log());
  const std::size_t cycles = Count(Log(), "Processamento da fila finalizada");
  ASSERT_TRUE(WaitUntil([&] { return Count(Log(), "Processamento da fila finalizada") > cycles; }))
      << JoinForMessage(Log());

  // To 0: idle, no more ticks.
  SetInterval(0);
  service.Signal(SIGHUP);
  const std::string idle =
      "Configuração relida: intervalo de sincronização alterado de 1 para 0 minuto(s), "
      "temporizador inativado";
  ASSERT_TRUE(WaitUntil([&] { return Count(Log(), idle) == 1; })) << JoinForMessage(Log());
  service.Signal(SIGTERM);
  ASSERT_EQ(service.Wait(), 0) << service.Stderr();

  const auto log = Log();
  // No tick after the timer went idle (at most one already under way).
  std::size_t ticksAfter = 0;
  for (std::size_t i = Find(log, idle); i < log.size(); ++i) {
    ticksAfter += log[i] == kTick ? 1 : 0;
  }
  EXPECT_LE(ticksAfter, 1u) << JoinForMessage(log);
  // Every reload line lies between cycles: never after a cycle's first line
  // and before its summary.
  bool inCycle = false;
  for (const auto& line : log) {
    if (line == "Criando objetos do banco de dados") {
      inCycle = true;
    } else if (line.rfind("Resumo do ciclo: ", 0) == 0) {
      inCycle = false;
    } else if (line.rfind("Configuração relida: ", 0) == 0) {
      EXPECT_FALSE(inCycle) << line << JoinForMessage(log);
    }
  }
  EXPECT_EQ(Count(log, changed) + Count(log, unchanged) + Count(log, idle), 3u);
}

// A reload that cannot read the row keeps the interval and says why.
TEST_P(Reload, AnUnreadableRowKeepsTheIntervalAndWritesAnErrorLine) {
  SetInterval(600);
  ServiceProcess service({"--spool", spool_.string(), "--minute-ms", "100"});
  ASSERT_TRUE(WaitUntil([&] { return Count(Log(), "ServiceExecute") == 1; }))
      << JoinForMessage(Log());
  db::Query drop(*session);
  drop.SQL().Add("DROP TABLE VXINTEGRACAOATEMCONFIG");
  drop.ExecSQL();
  service.Signal(SIGHUP);
  ASSERT_TRUE(WaitUntil([&] {
    const auto log = Log();
    return std::any_of(log.begin(), log.end(), [](const std::string& line) {
      return line.rfind("Erro ao reler a configuração. Motivo: ", 0) == 0;
    });
  })) << JoinForMessage(Log());
  service.Signal(SIGTERM);
  ASSERT_EQ(service.Wait(), 0) << service.Stderr();
  EXPECT_EQ(Count(Log(), kTick), 0u) << "still 600 minutes";
  EXPECT_NE(service.Stderr().find("vxsrv5914: Erro ao reler a configuração. Motivo: "),
            std::string::npos)
      << service.Stderr();
}

}  // namespace
}  // namespace vx
