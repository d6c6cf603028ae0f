// The service host as a real process: its life is read back from the daily
// log of its spool folder.
#include "schema/TabelasIntegracao.h"
#include "support/ServiceProcess.h"
#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/platform/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include <sys/stat.h>

namespace vx {
namespace {

using test::Count;
using test::DailyLogMessages;
using test::Find;
using test::JoinForMessage;
using test::ServiceProcess;
using test::WaitUntil;

// The line a timer tick writes. Tests count it to tell whether the timer fired, and they keep it
// out of exact log comparisons because it can land anywhere among a cycle's lines.
const std::string kTick = "04 Principal => if not processando then Processar;";

// The exact lines of one cycle over an empty queue with no saved filter, in order. Tests append it
// once per expected cycle, and its first entry marks where a cycle begins in the log.
const std::vector<std::string> kCycle = {
    "Criando objetos do banco de dados",
    "01 Principal => CriarObjetosDoBancoDeDados;",
    "Envio de dados para fila iniciado",
    "02 Principal => EnviarDadosParaFila;",
    "09 Principal => servico.EnviarParaFila",
    "09.01 Principal => servico.EnviarParaFila",
    "Não há filtros salvos.",
    "02.01 Principal => EnviarDadosParaFila;",
    "Envio de dados para fila finalizado",
    "Processamento da fila iniciada",
    "03 Principal => ProcessarFila;",
    "03.01 Principal => ProcessarFila;",
    "Processamento da fila finalizada",
    // An empty queue without a saved filter: all counts are 0, the queue was read.
    "Resumo do ciclo: listados 0, enfileirados 0, averbados 0, recusados 0 (AT&M 0, nossos 0), "
    "sem resultado 0, removidos sem envio 0 (sem cabeçalho 0, filial sem código AT&M 0, sem "
    "documento 0, já averbados 0, tipo desconhecido 0), falhas 0, na fila 0, erros 0",
};

// The log with the duration taken off each cycle's summary line.
std::vector<std::string> WithoutDurations(std::vector<std::string> log) {
  // The log is taken by value, so the caller's vector is untouched and the trimmed copy is
  // returned.
  for (auto& line : log) {
    // The last ", duração " is used, so the cut happens at the final field. For example, "Resumo
    // do ciclo: …, erros 0, duração X" becomes "Resumo do ciclo: …, erros 0".
    const std::size_t duration = line.rfind(", duração ");
    // A starts-with test (rfind at position 0), so only summary lines are trimmed. A line that
    // merely contains the separator elsewhere keeps its text.
    if (line.rfind("Resumo do ciclo: ", 0) == 0 && duration != std::string::npos) {
      // Cutting at the separator drops it and everything after it, so a summary equals kCycle's
      // last entry however long the cycle took.
      line.resize(duration);
    }
  }
  return log;
}

// The lines the host writes from creation up to ServiceExecute. Pass armed only when the tests
// expect the timer to be activated: true after a positive interval, false for 0, a missing row or
// a negative value.
std::vector<std::string> StartLines(bool armed) {
  std::vector<std::string> lines = {"ServiceCreate", "ServiceStart", "Temporizado inativado",
                                    "Buscando confirações do banco de dados",
                                    "Buscando intervalo de sincronização"};
  // The activation line comes after the interval is read and before ServiceExecute, so it sits in
  // the middle of the sequence.
  if (armed) {
    lines.push_back("Temporizado ativado");
  }
  // ServiceExecute closes the start in both variants; tests wait for it before sending signals.
  lines.push_back("ServiceExecute");
  return lines;
}

// A spool folder with its settings file and daily log.
class SpoolFixture {
 protected:
  // Each test gets a fresh spool folder inside its own temporary folder, so logs from earlier
  // tests never mix in.
  SpoolFixture() {
    spool_ = folder_.Path() / "spool";
    std::filesystem::create_directory(spool_);
  }

  // Server, user and password are passed through, so a test can point the file at a missing
  // database or give a wrong password.
  void WriteSettings(const std::string& server, const std::string& user,
                     const std::string& password) {
    test::WriteSettingsFile(spool_, server, user, password);
  }

  // The spool option always comes first, then the extras. For example, Args({"--once"}) gives
  // {"--spool", <spool>, "--once"}.
  std::vector<std::string> Args(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"--spool", spool_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  // Re-reads the daily log on every call, so a predicate inside WaitUntil sees lines written since
  // the last check.
  std::vector<std::string> Log() const { return WithoutDurations(DailyLogMessages(spool_)); }

  // Counts whole-line matches, not prefixes. LogHas(kTick, 2) becomes true once two tick lines
  // exist.
  bool LogHas(const std::string& line, std::size_t times = 1) const {
    return Count(Log(), line) >= times;
  }

  // Holds the spool folder and, in some tests, the unit folder and the CA file, so everything a
  // test makes lives under it.
  test::TempFolder folder_;
  std::filesystem::path spool_;
};

// Tests that need no database: the process runs with missing or unusable settings.
class ServiceHost : public ::testing::Test, public SpoolFixture {};

// The same on every engine: the settings file points at the test's database,
// which has the configuration table.
class ServiceHostDb : public test::EngineTest, public SpoolFixture {
 protected:
  // Points the settings file at the database of the engine the test instance runs on.
  void WriteSettings() { SpoolFixture::WriteSettings(Server(), User(), Password()); }

  // The configuration table; a row ID 1 with the interval when one is given.
  void CreateConfiguration(std::optional<long long> interval) {
    // The table must exist before SetInterval, which deletes from it.
    CriarTabelaConfiguracao(*session);
    SetInterval(interval);
  }

  // Emptying the table first leaves at most one row, ID 1. With nullopt the table stays empty,
  // which the idle test treats like interval 0.
  void SetInterval(std::optional<long long> interval) {
    Exec("DELETE FROM VXINTEGRACAOATEMCONFIG");
    if (interval) {
      db::Query insert(*session);
      insert.SQL().Add("INSERT INTO VXINTEGRACAOATEMCONFIG(ID, INTERVALOSINCRONISMO)");
      insert.SQL().Add("VALUES(1, :INTERVALO)");
      insert.ParamByName("INTERVALO").SetAsInteger(*interval);
      insert.ExecSQL();
    }
  }
};

// Runs every ServiceHostDb test once per engine.
VX_INSTANTIATE_ENGINE_TESTS(ServiceHostDb);

// With no settings file the host still reaches ServiceExecute, logs the missing file and waits
// idle. SIGTERM then ends it with status 0.
TEST_F(ServiceHost, WithoutSettingsFileRunsIdleUntilStopped) {
  ServiceProcess service(Args({"--minute-ms", "20"}));
  ASSERT_TRUE(WaitUntil([&] { return LogHas("ServiceExecute"); })) << JoinForMessage(Log());
  service.Signal(SIGTERM);
  ASSERT_EQ(service.Wait(), 0) << service.Stderr();

  // The name the host looks for inside the spool folder; the error line carries its full path.
  const auto settings = spool_ / "VXSRV5914_Service_Arquivo_Dados_Banco.ini";
  const std::vector<std::string> expected = {
      "ServiceCreate",
      "ServiceStart",
      "Temporizado inativado",
      "Buscando confirações do banco de dados",
      "Não foi possível conectar nom banco de dados. Arquivo " + settings.string() +
          " não encontrado",
      "ServiceExecute",
      "ServiceStop",
      "ServiceDestroy"};
  // Compares the whole log, so any extra line breaks the test, such as a read of the interval or
  // an activated timer.
  EXPECT_EQ(Log(), expected);
}

// Unlike the idle service, --once treats missing settings as a failure: status 1, and no cycle is
// begun.
TEST_F(ServiceHost, OnceWithoutSettingsFileExitsOne) {
  ServiceProcess service(Args({"--once"}));
  EXPECT_EQ(service.Wait(), 1);
  EXPECT_EQ(Count(Log(), "Criando objetos do banco de dados"), 0u);
}

TEST_P(ServiceHostDb, IdleWithoutAnIntervalNoCycleEverRuns) {
  struct IdleCase {
    const char* title;
    std::optional<long long> interval;
  };
  // All three must give the unarmed start lines and no cycle.
  const IdleCase cases[] = {
      {"interval 0", 0}, {"no configuration row", std::nullopt}, {"negative interval", -5}};
  // The table is made once; the loop only swaps its row.
  CreateConfiguration(0);
  WriteSettings();
  for (const IdleCase& c : cases) {
    SetInterval(c.interval);
    // The spool folder is wiped and remade for each case, so the exact comparison sees only that
    // run's log. The settings file is rewritten because the wipe removed it.
    std::filesystem::remove_all(spool_);
    std::filesystem::create_directory(spool_);
    WriteSettings();
    // With a 1 ms minute, the 300 ms pause below equals 300 minutes of an armed timer.
    ServiceProcess service(Args({"--minute-ms", "1"}));
    ASSERT_TRUE(WaitUntil([&] { return LogHas("ServiceExecute"); })) << JoinForMessage(Log());
    // With a 1 ms minute any armed timer would have ticked many times by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    service.Signal(SIGTERM);
    ASSERT_EQ(service.Wait(), 0) << service.Stderr();

    // No tick or cycle line may appear between ServiceExecute and the stop lines.
    auto expected = StartLines(false);
    expected.push_back("ServiceStop");
    expected.push_back("ServiceDestroy");
    EXPECT_EQ(Log(), expected) << c.title;
  }
}

// A tick only writes its line while a cycle runs, and the stop comes from
// the service thread, so on a loaded machine both may fall anywhere among the
// cycle's lines. Without them the log must be the start, whole cycles one
// after the other, never two at once, and the end.
TEST_P(ServiceHostDb, TicksRunCyclesWithAShortMinute) {
  // An interval of 1 minute of 150 ms, so ticks come about every 150 ms.
  CreateConfiguration(1);
  WriteSettings();
  ServiceProcess service(Args({"--minute-ms", "150"}));
  // The wait is for two finished cycles, so at least two whole cycles are in the log before the
  // stop.
  ASSERT_TRUE(WaitUntil([&] { return LogHas("Processamento da fila finalizada", 2); }))
      << JoinForMessage(Log());
  service.Signal(SIGTERM);
  ASSERT_EQ(service.Wait(), 0) << service.Stderr();

  const auto log = Log();
  std::vector<std::string> own;  // the log without the tick and stop lines
  std::vector<std::size_t> ticks;
  std::vector<std::size_t> cycleStarts;
  // Tick lines are set aside with their positions, and ServiceStop is dropped because it can come
  // anywhere. Cycle starts are recorded as positions in the full log, so they compare directly
  // with tick positions.
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == kTick) {
      ticks.push_back(i);
    } else if (log[i] != "ServiceStop") {
      if (log[i] == kCycle.front()) {
        cycleStarts.push_back(i);
      }
      own.push_back(log[i]);
    }
  }
  // More than two cycles may have started before SIGTERM took effect, so the expected log is built
  // for however many began.
  const std::size_t cycles = cycleStarts.size();
  ASSERT_GE(cycles, 2u) << JoinForMessage(log);
  auto expected = StartLines(true);
  // Cycles must follow one another whole; an overlap or a cycle cut short breaks the equality.
  for (std::size_t n = 0; n < cycles; ++n) {
    expected.insert(expected.end(), kCycle.begin(), kCycle.end());
  }
  // ServiceDestroy must be the last line; ServiceStop was filtered out above.
  expected.push_back("ServiceDestroy");
  EXPECT_EQ(own, expected) << JoinForMessage(log);

  // Each cycle was started by a tick of its own: the n-th cycle begins after
  // the n-th tick line.
  ASSERT_GE(ticks.size(), cycles) << JoinForMessage(log);
  // Pairs the n-th tick with the n-th cycle start. For instance, ticks at 7 and 22 with starts at
  // 8 and 23 pass; a start at 6 would not.
  for (std::size_t n = 0; n < cycles; ++n) {
    EXPECT_LT(ticks[n], cycleStarts[n]) << "cycle " << n << JoinForMessage(log);
  }
  // No tick comes before the timer was armed.
  EXPECT_GT(ticks.front(), Find(log, "Temporizado ativado"));
  EXPECT_EQ(Count(log, "ServiceStop"), 1u);
  // SIGTERM is sent only after two cycles finished, so the stop must follow the second cycle's
  // start.
  EXPECT_GT(Find(log, "ServiceStop"), cycleStarts[1]) << JoinForMessage(log);
}

// A 1-minute interval with a 60000 ms minute: no tick may come within 300 ms. This shows the first
// cycle waits a full interval and does not run at start.
TEST_P(ServiceHostDb, FirstCycleWaitsOneInterval) {
  CreateConfiguration(1);
  WriteSettings();
  ServiceProcess service(Args({"--minute-ms", "60000"}));
  ASSERT_TRUE(WaitUntil([&] { return LogHas("ServiceExecute"); })) << JoinForMessage(Log());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  service.Signal(SIGTERM);
  ASSERT_EQ(service.Wait(), 0);
  EXPECT_EQ(Count(Log(), kTick), 0u);
  EXPECT_EQ(Count(Log(), "Criando objetos do banco de dados"), 0u);
}

TEST_P(ServiceHostDb, PauseStopsTicksAndContinueRearmsThem) {
  CreateConfiguration(1);
  WriteSettings();
  ServiceProcess service(Args({"--minute-ms", "100"}));
  // Two ticks prove the timer is running before the pause.
  ASSERT_TRUE(WaitUntil([&] { return LogHas(kTick, 2); })) << JoinForMessage(Log());

  service.Signal(SIGUSR1);
  ASSERT_TRUE(WaitUntil([&] { return LogHas("ServicePause"); }));
  // 500 ms is five minutes of 100 ms, so an armed timer would tick about five times here.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto log = Log();
  const std::size_t pause = Find(log, "ServicePause");
  std::size_t ticksWhilePaused = 0;
  // Counts from the pause line to the end of the log.
  for (std::size_t i = pause; i < log.size(); ++i) {
    ticksWhilePaused += log[i] == kTick ? 1 : 0;
  }
  // At most a tick that was already under way when the pause arrived.
  EXPECT_LE(ticksWhilePaused, 1u) << JoinForMessage(log);

  service.Signal(SIGUSR2);
  ASSERT_TRUE(WaitUntil([&] { return LogHas("ServiceContinue"); }));
  // Succeeds only once a tick appears after ServiceContinue. Searching from the resumed position
  // ignores ticks from before the pause.
  ASSERT_TRUE(WaitUntil([&] {
    const auto now = Log();
    const std::size_t resumed = Find(now, "ServiceContinue");
    return resumed != std::string::npos && Find(now, kTick, resumed) != std::string::npos;
  })) << JoinForMessage(Log());

  service.Signal(SIGTERM);
  EXPECT_EQ(service.Wait(), 0);
}

// SIGPWR ends the process with status 0; the last two lines must be ServiceShutdown then
// ServiceDestroy.
TEST_P(ServiceHostDb, ShutdownEndsTheProcess) {
  CreateConfiguration(1);
  WriteSettings();
  ServiceProcess service(Args());
  ASSERT_TRUE(WaitUntil([&] { return LogHas("ServiceExecute"); }));
  service.Signal(SIGPWR);
  EXPECT_EQ(service.Wait(), 0);
  const auto log = Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "ServiceShutdown");
  EXPECT_EQ(log.back(), "ServiceDestroy");
}

// An interval of 600 would delay any timed cycle, yet --once runs one cycle right after the start,
// then stops and exits 0.
TEST_P(ServiceHostDb, OnceRunsOneCycleAtOnceAndExitsZero) {
  CreateConfiguration(600);
  WriteSettings();
  std::string err;
  EXPECT_EQ(test::RunService(Args({"--once"}), {}, nullptr, &err), 0) << err;

  auto expected = StartLines(true);
  expected.insert(expected.end(), kCycle.begin(), kCycle.end());
  expected.push_back("ServiceStop");
  expected.push_back("ServiceDestroy");
  EXPECT_EQ(Log(), expected);
}

// Interval 0 leaves the timer unarmed, but --once still runs exactly one cycle.
TEST_P(ServiceHostDb, OnceWithIntervalZeroStillRunsTheCycle) {
  CreateConfiguration(0);
  WriteSettings();
  EXPECT_EQ(test::RunService(Args({"--once"})), 0);
  EXPECT_EQ(Count(Log(), "Processamento da fila finalizada"), 1u);
  EXPECT_EQ(Count(Log(), "Temporizado ativado"), 0u);
}

// With no configuration table, reading the interval fails: status 1, "start failed" on standard
// error, and ServiceExecute never reached.
TEST_P(ServiceHostDb, StartFailsWhenTheConfigurationTableIsMissing) {
  WriteSettings();
  std::string err;
  EXPECT_EQ(test::RunService(Args(), {}, nullptr, &err), 1);
  EXPECT_NE(err.find("start failed"), std::string::npos) << err;
  const auto log = Log();
  EXPECT_EQ(Count(log, "Buscando intervalo de sincronização"), 1u);
  EXPECT_EQ(Count(log, "ServiceExecute"), 0u);
  // The reason is in the daily log as well as on standard error (the
  // engine's message may go on over lines of its own).
  const std::size_t reason =
      std::find_if(log.begin(), log.end(),
                   [](const std::string& line) {
                     // Locates the first line starting with the start-failure prefix; find_if
                     // gives end, so an index equal to the size, when none exists.
                     return line.rfind("Erro ao iniciar o serviço. Motivo: ", 0) == 0;
                   }) -
      log.begin();
  ASSERT_LT(reason, log.size()) << JoinForMessage(log);
  std::string message;
  // Joins the reason line and any continuation lines, stopping before the final ServiceDestroy.
  for (std::size_t i = reason; i + 1 < log.size(); ++i) {
    message += log[i] + "\n";
  }
  // The table name is searched in upper case, so an engine that reports it in lower case still
  // matches.
  EXPECT_NE(AsciiUpper(message).find("VXINTEGRACAOATEMCONFIG"), std::string::npos) << message;
  // The reason text after the prefix must also appear on standard error.
  EXPECT_NE(err.find(log[reason].substr(std::string("Erro ao iniciar o serviço. Motivo: ").size())),
            std::string::npos)
      << err;
  EXPECT_EQ(log.back(), "ServiceDestroy");
}

TEST_P(ServiceHostDb, WarnsWhenOthersCanReadTheSettingsFile) {
  CreateConfiguration(0);
  WriteSettings();
  const auto settings = spool_ / "VXSRV5914_Service_Arquivo_Dados_Banco.ini";
  // Mode 0644 lets group and others read the file, which should make the host warn.
  chmod(settings.c_str(), 0644);
  EXPECT_EQ(test::RunService(Args({"--once"})), 0);
  const auto log = Log();
  const auto warning = std::find_if(log.begin(), log.end(), [&](const std::string& line) {
    return line.rfind("Aviso: o arquivo " + settings.string(), 0) == 0;
  });
  EXPECT_NE(warning, log.end()) << JoinForMessage(log);
  // The warning never carries the password.
  for (const auto& line : log) {
    // Skipped for an empty password, since find of an empty string matches at position 0 of every
    // line.
    if (!Password().empty()) {
      EXPECT_EQ(line.find(Password()), std::string::npos) << line;
    }
  }
}

// A spool folder that does not exist fails at once with status 1, and standard error names the
// path.
TEST_F(ServiceHost, MissingSpoolFolderFailsAtOnce) {
  std::string err;
  EXPECT_EQ(test::RunService({"--spool", (folder_.Path() / "nowhere").string(), "--once"}, {},
                             nullptr, &err),
            1);
  EXPECT_NE(err.find((folder_.Path() / "nowhere").string()), std::string::npos) << err;
}

// Without --spool, the folder comes from the environment variable.
TEST_P(ServiceHostDb, SpoolComesFromTheEnvironmentWithoutTheOption) {
  CreateConfiguration(0);
  WriteSettings();
  EXPECT_EQ(test::RunService({"--once"}, {{"ORVALIS_SPOOL", spool_.string()}}), 0);
  EXPECT_EQ(Count(Log(), "Processamento da fila finalizada"), 1u);
}

// Install and uninstall switches for one run. silent says whether standard output must stay empty.
struct InstallCase {
  std::vector<std::string> install;
  std::vector<std::string> uninstall;
  bool silent;
};

class ServiceHostInstall : public ServiceHost, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(ServiceHostInstall, WritesAndRemovesTheUnit) {
  // The unit folder comes from the environment, so the unit is written inside the test folder.
  const auto units = folder_.Path() / "units";
  std::filesystem::create_directory(units);
  const std::map<std::string, std::string> env = {{"VXSRV5914_UNIT_DIR", units.string()}};
  const auto unit = units / "VXSRV5914_Service_Atem.service";

  std::string out;
  ASSERT_EQ(test::RunService(Args(GetParam().install), env, &out), 0);
  ASSERT_TRUE(std::filesystem::exists(unit));
  std::ifstream in(unit);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Description=VXSRV5914_Service\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ExecStart=" + std::string(VXSRV5914_EXE) + " --spool " + spool_.string()),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Type=notify\n"), std::string::npos);
  EXPECT_NE(text.find("Restart=on-failure\n"), std::string::npos);
  EXPECT_NE(text.find("WantedBy=multi-user.target\n"), std::string::npos);
  // Output is printed unless a silent switch was given.
  EXPECT_EQ(out.empty(), GetParam().silent) << out;

  ASSERT_EQ(test::RunService(Args(GetParam().uninstall), env, &out), 0);
  EXPECT_FALSE(std::filesystem::exists(unit));
  EXPECT_EQ(out.empty(), GetParam().silent) << out;

  // Each run creates and destroys the service module and never starts it.
  const std::vector<std::string> expected = {
      "ServiceCreate", "ServiceBeforeInstall",   "ServiceAfterInstall",   "ServiceDestroy",
      "ServiceCreate", "ServiceBeforeUninstall", "ServiceAfterUninstall", "ServiceDestroy"};
  EXPECT_EQ(Log(), expected);
}

// Switches are accepted with a slash or a dash and in any case, and the silent switch may come
// before or after the command.
INSTANTIATE_TEST_SUITE_P(
    Switches, ServiceHostInstall,
    ::testing::Values(InstallCase{{"/INSTALL"}, {"/UNINSTALL"}, false},
                      InstallCase{{"-install"}, {"-Uninstall"}, false},
                      InstallCase{{"/Install", "/SILENT"}, {"-silent", "/uninstall"}, true}));

// Installing and uninstalling need no spool folder: the lines the log cannot
// take become warnings on standard error, and the unit is written and
// removed all the same.
TEST_F(ServiceHost, InstallAndUninstallWithoutASpoolFolderStillWriteAndRemoveTheUnit) {
  const auto units = folder_.Path() / "units";
  std::filesystem::create_directory(units);
  const std::map<std::string, std::string> env = {{"VXSRV5914_UNIT_DIR", units.string()}};
  const auto unit = units / "VXSRV5914_Service_Atem.service";
  const auto nowhere = folder_.Path() / "sem-spool";
  const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
      {"/INSTALL", {"ServiceCreate", "ServiceBeforeInstall", "ServiceAfterInstall"}},
      {"/UNINSTALL", {"ServiceCreate", "ServiceBeforeUninstall", "ServiceAfterUninstall"}}};
  // Each command runs on its own with a spool folder that does not exist.
  for (const auto& [command, lines] : runs) {
    std::string err;
    ASSERT_EQ(test::RunService({command, "--spool", nowhere.string()}, env, nullptr, &err), 0)
        << command << ": " << err;
    // The unit must exist after install and be gone after uninstall.
    EXPECT_EQ(std::filesystem::exists(unit), command == "/INSTALL") << command;
    // The cursor only moves forward, so the warnings must appear in the listed order, each naming
    // its line after the warning prefix.
    std::size_t at = 0;
    for (const auto& line : lines) {
      at = err.find("aviso: linha não gravada no log (", at);
      ASSERT_NE(at, std::string::npos) << command << ": " << err;
      at = err.find("): " + line + "\n", at);
      ASSERT_NE(at, std::string::npos) << line << " in " << err;
    }
    EXPECT_NE(err.find(nowhere.string()), std::string::npos) << err;
  }
  // Neither run may create the missing spool folder.
  EXPECT_FALSE(std::filesystem::exists(nowhere)) << "the service never makes its spool folder";
}

std::string UnitText(const std::filesystem::path& unit) {
  std::ifstream in(unit);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the service is started with at boot is what it was installed with.
TEST_F(ServiceHost, InstallCarriesTheServiceOptionsIntoExecStartAndTheUser) {
  const auto units = folder_.Path() / "units";
  std::filesystem::create_directory(units);
  const std::map<std::string, std::string> env = {{"VXSRV5914_UNIT_DIR", units.string()}};
  // A spool folder whose name systemd would read otherwise, unquoted.
  const auto spool = folder_.Path() / "spool 100% $HOME";
  const auto ca = folder_.Path() / "ca.pem";
  std::ofstream(ca) << "-----\n";
  // A relative CA path checks that the unit gets an absolute one.
  const auto relativeCa = std::filesystem::relative(ca, std::filesystem::current_path());
  ASSERT_TRUE(relativeCa.is_relative());

  std::string err;
  // The options are given in one order, but the expected ExecStart lists connect timeout before
  // timeout, so the unit follows the program's own order.
  ASSERT_EQ(test::RunService({"/INSTALL", "/SILENT", "--spool", spool.string(), "--minute-ms",
                              "250", "--atm-timeout", "30", "--atm-ca-file", relativeCa.string(),
                              "--atm-accept-invalid-cert", "legado.example.com",
                              "--atm-connect-timeout", "7", "--user", "vxsrv"},
                             env, nullptr, &err),
            0)
      << err;
  const std::string text = UnitText(units / "VXSRV5914_Service_Atem.service");
  // The options in the order the program lists them, the CA file absolute
  // (the service starts in "/"), the user in User= only.
  const std::string expected =
      "ExecStart=" + std::string(VXSRV5914_EXE) + " --spool \"" + folder_.Path().string() +
      "/spool 100%% $$HOME\" --minute-ms 250 --atm-connect-timeout 7 --atm-timeout 30 "
      "--atm-ca-file " +
      ca.string() + " --atm-accept-invalid-cert legado.example.com\n";
  EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_NE(text.find("\nUser=vxsrv\n"), std::string::npos) << text;
  // User= must come before ExecStart, and --user must not reach the command line.
  EXPECT_LT(text.find("\nUser=vxsrv\n"), text.find("ExecStart="));
  EXPECT_EQ(text.find("--user"), std::string::npos) << text;

  // Without --user there is no User= line.
  ASSERT_EQ(test::RunService({"/INSTALL", "/SILENT", "--spool", spool.string()}, env), 0);
  EXPECT_EQ(UnitText(units / "VXSRV5914_Service_Atem.service").find("User="), std::string::npos);
}

TEST_F(ServiceHost, InstallRefusesWhatCannotGoIntoAUnit) {
  const auto units = folder_.Path() / "units";
  std::filesystem::create_directory(units);
  const std::map<std::string, std::string> env = {{"VXSRV5914_UNIT_DIR", units.string()}};
  const std::vector<std::vector<std::string>> refused = {
      {"--user", "vxsrv"},                            // only with /INSTALL
      {"/UNINSTALL", "--user", "vxsrv"},              // idem
      {"/INSTALL", "--user", "vx srv"},               // not a user name
      {"/INSTALL", "--user", "vx\nExecStartPre=/x"},  // nor a way into the unit
      {"/INSTALL", "--user", "-vx"},
      {"/INSTALL", "--once"},  // a unit runs the service, not one cycle
  };
  // Each refusal must exit 64 with a message and leave no unit behind.
  for (const auto& arguments : refused) {
    std::string err;
    auto args = Args(arguments);
    EXPECT_EQ(test::RunService(args, env, nullptr, &err), 64) << JoinForMessage(arguments);
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(std::filesystem::exists(units / "VXSRV5914_Service_Atem.service"))
        << JoinForMessage(arguments);
  }
}

// A unit folder that does not exist makes install fail with status 1, name the folder, and write
// no after-install line.
TEST_F(ServiceHost, InstallIntoAnUnwritableFolderFails) {
  std::string err;
  const std::map<std::string, std::string> env = {
      {"VXSRV5914_UNIT_DIR", (folder_.Path() / "missing").string()}};
  EXPECT_EQ(test::RunService(Args({"/INSTALL"}), env, nullptr, &err), 1);
  EXPECT_NE(err.find("missing"), std::string::npos) << err;
  EXPECT_EQ(Count(Log(), "ServiceAfterInstall"), 0u);
}

// With the Debian package's unit in the system's unit folder, /INSTALL would
// hide it behind one in /etc/systemd/system/: it refuses and writes nothing,
// unless the unit goes to a folder of its own.
TEST_F(ServiceHost, InstallRefusesWhenThePackageProvidesTheUnit) {
  // Stands in for the package's unit folder with a minimal unit.
  const auto packaged = folder_.Path() / "lib-systemd";
  std::filesystem::create_directory(packaged);
  const auto packagedUnit = packaged / "VXSRV5914_Service_Atem.service";
  std::ofstream(packagedUnit) << "[Unit]\n";
  const std::filesystem::path systemUnit = "/etc/systemd/system/VXSRV5914_Service_Atem.service";
  // Records whether the system unit existed before, so the test removes only one it caused.
  const bool systemUnitBefore = std::filesystem::exists(systemUnit);

  // Tries a single folder, then a colon-separated list whose first entry does not exist, so the
  // check must look at every entry.
  for (const std::string& list :
       {packaged.string(), (folder_.Path() / "none").string() + ":" + packaged.string()}) {
    std::string out;
    std::string err;
    EXPECT_EQ(test::RunService(Args({"/INSTALL"}),
                               {{"VXSRV5914_PACKAGE_UNIT_DIRS", list}, {"VXSRV5914_UNIT_DIR", ""}},
                               &out, &err),
              64)
        << list;
    EXPECT_NE(err.find("the package provides the unit " + packagedUnit.string()), std::string::npos)
        << err;
    EXPECT_TRUE(out.empty()) << out;
    // An empty log shows the refusal came before the service module was created.
    EXPECT_TRUE(Log().empty()) << "the service module was made: " << JoinForMessage(Log());
    if (!systemUnitBefore && std::filesystem::exists(systemUnit)) {
      std::filesystem::remove(systemUnit);
      ADD_FAILURE() << "/INSTALL wrote " << systemUnit;
    }
  }

  // Packaging and tests write the unit elsewhere all the same.
  const auto units = folder_.Path() / "units";
  std::filesystem::create_directory(units);
  std::string err;
  // With its own unit folder, install goes ahead despite the packaged unit, and leaves that unit
  // unchanged.
  ASSERT_EQ(test::RunService(Args({"/INSTALL", "/SILENT"}),
                             {{"VXSRV5914_PACKAGE_UNIT_DIRS", packaged.string()},
                              {"VXSRV5914_UNIT_DIR", units.string()}},
                             nullptr, &err),
            0)
      << err;
  EXPECT_TRUE(std::filesystem::exists(units / "VXSRV5914_Service_Atem.service"));
  EXPECT_EQ(UnitText(packagedUnit), "[Unit]\n");
}

TEST(ServiceHostOptions, HelpAndVersion) {
  std::string out;
  EXPECT_EQ(test::RunService({"--version"}, {}, &out), 0);
  EXPECT_NE(out.find("vxsrv5914"), std::string::npos);
  EXPECT_EQ(test::RunService({"--help"}, {}, &out), 0);
  EXPECT_NE(out.find("--once"), std::string::npos);
  // An unknown option must give a non-zero status.
  EXPECT_NE(test::RunService({"--no-such-option"}), 0);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// A refused connection must appear in the log with the engine's reason but never the password, and
// it must end the start with status 1.
TEST_P(ServiceHostDb, RefusedConnectionIsLoggedWithoutThePasswordAndEndsTheStart) {
  const std::string secret = "s3nh@-secreta";
  // SQLite: a file that does not exist in a folder that does, which SQLite
  // itself would have made as an empty database.
  const auto missing = folder_.Path() / "erp-que-nao-existe.db";
  if (IsSqlite()) {
    SpoolFixture::WriteSettings("sqlite:" + missing.string(), "erp", secret);
  } else {
    SpoolFixture::WriteSettings(Server(), User(), secret);
  }
  // The engine's own reason, expected on the developer line, in the start failure, and on standard
  // error.
  const std::string engineReason =
      IsSqlite() ? "The SQLite database file '" + missing.string() + "' does not exist"
                 : "password authentication failed";
  std::string err;
  EXPECT_EQ(test::RunService(Args(), {}, nullptr, &err), 1);
  const auto log = Log();
  const std::size_t refused =
      Find(log, "Mensagem para o usuário: Erro ao tentar conectar no banco de dados.");
  ASSERT_NE(refused, std::string::npos) << JoinForMessage(log);
  // The carriage return of the message puts the developer's half on a line
  // of its own, without a time; the engine's reason is on that line.
  ASSERT_LT(refused + 2, log.size());
  EXPECT_EQ(log[refused + 1].rfind("Mensagem para o desenvolvedor: ", 0), 0u) << log[refused + 1];
  EXPECT_NE(log[refused + 1].find(engineReason), std::string::npos) << log[refused + 1];
  // The start goes on to read the interval, which fails without a session:
  // the start's failure names the refusal, in the log and on standard error.
  EXPECT_EQ(log[refused + 2], "Buscando intervalo de sincronização");
  ASSERT_LT(refused + 3, log.size());
  // The failure that follows names the lost connection and repeats the engine's reason.
  const std::string failure = log[refused + 3];
  EXPECT_EQ(
      failure.rfind("Erro ao iniciar o serviço. Motivo: sem conexão com o banco de dados: ", 0), 0u)
      << JoinForMessage(log);
  EXPECT_NE(failure.find(engineReason), std::string::npos) << failure;
  EXPECT_NE(err.find("start failed: sem conexão com o banco de dados: "), std::string::npos) << err;
  EXPECT_NE(err.find(engineReason), std::string::npos) << err;
  // The password must be in no log line and not on standard error.
  for (const auto& line : log) {
    EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
  EXPECT_EQ(err.find(secret), std::string::npos) << err;
  EXPECT_EQ(log.back(), "ServiceDestroy");
  // For SQLite, the missing file must not have been created as an empty database.
  EXPECT_FALSE(std::filesystem::exists(missing)) << "no empty database was made";
}

// One settings file that names no database, and the text expected after the file path.
struct MissingServerCase {
  const char* title;
  const char* settings;
  const char* says;
};

class ServiceHostSettings : public ServiceHost,
                            public ::testing::WithParamInterface<MissingServerCase> {};

// Settings that name no database: the service says what is missing in which
// file, instead of an engine's complaint, and stays idle as without a file.
TEST_P(ServiceHostSettings, WithoutAServerTheSettingsAreBlamed) {
  // Written in binary so the CRLF line ends stay as given; mode 0600 keeps the readable-by-others
  // warning out of the log.
  const auto path = spool_ / "VXSRV5914_Service_Arquivo_Dados_Banco.ini";
  std::ofstream(path, std::ios::binary) << GetParam().settings;
  chmod(path.c_str(), 0600);
  std::string err;
  EXPECT_EQ(test::RunService(Args({"--once"}), {}, nullptr, &err), 1) << err;
  const auto log = Log();
  const std::string expected =
      "Não foi possível conectar nom banco de dados. Arquivo " + path.string() + GetParam().says;
  const auto line = std::find_if(log.begin(), log.end(),
                                 [&](const std::string& l) { return l.rfind(expected, 0) == 0; });
  EXPECT_NE(line, log.end()) << expected << JoinForMessage(log);
  // Neither an engine complaint nor the password may reach the log.
  for (const auto& l : log) {
    EXPECT_EQ(l.find("backend"), std::string::npos) << l;
    EXPECT_EQ(l.find("pw-9"), std::string::npos) << l;
  }
  // The interval is never read, yet ServiceExecute is reached: the service stays idle and has not
  // failed.
  EXPECT_EQ(Count(log, "Buscando intervalo de sincronização"), 0u);
  EXPECT_EQ(Count(log, "ServiceExecute"), 1u) << "idle, not failed";
}

// Test names are built from the index because the titles contain spaces, which parameterized test
// names cannot hold.
INSTANTIATE_TEST_SUITE_P(
    Settings, ServiceHostSettings,
    ::testing::Values(MissingServerCase{"no SERVIDOR line", "USUARIO=erp\r\nSENHA=pw-9\r\n",
                                        " sem a linha SERVIDOR=: informe o banco de dados"},
                      MissingServerCase{"empty SERVIDOR",
                                        "SERVIDOR=\r\nUSUARIO=erp\r\nSENHA=pw-9\r\n",
                                        ": SERVIDOR está vazio; informe o banco de dados"},
                      MissingServerCase{"blank SERVIDOR", "SERVIDOR=  \r\nSENHA=pw-9\r\n",
                                        ": SERVIDOR está vazio; informe o banco de dados"}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

}  // namespace
}  // namespace vx
