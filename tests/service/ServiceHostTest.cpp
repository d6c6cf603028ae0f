// The service host as a real process: its life is read back from the daily
// log of its spool folder.
#include "db/Query.h"
#include "db/Session.h"
#include "schema/TabelasIntegracao.h"
#include "support/ServiceProcess.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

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

const std::string kTick = "04 Principal => if not processando then Processar;";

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
};

std::vector<std::string> StartLines(bool armed) {
  std::vector<std::string> lines = {"ServiceCreate", "ServiceStart", "Temporizado inativado",
                                    "Buscando confirações do banco de dados",
                                    "Buscando intervalo de sincronização"};
  if (armed) {
    lines.push_back("Temporizado ativado");
  }
  lines.push_back("ServiceExecute");
  return lines;
}

// A spool folder with its settings file and daily log.
class SpoolFixture {
 protected:
  SpoolFixture() {
    spool_ = folder_.Path() / "spool";
    std::filesystem::create_directory(spool_);
  }

  void WriteSettings(const std::string& server, const std::string& user,
                     const std::string& password) {
    const auto path = spool_ / "VXSRV5914_Service_Arquivo_Dados_Banco.ini";
    std::ofstream(path, std::ios::binary)
        << "SERVIDOR=" << server << "\r\nUSUARIO=" << user << "\r\nSENHA=" << password << "\r\n";
    chmod(path.c_str(), 0600);
  }

  std::vector<std::string> Args(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"--spool", spool_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  std::vector<std::string> Log() const { return DailyLogMessages(spool_); }

  bool LogHas(const std::string& line, std::size_t times = 1) const {
    return Count(Log(), line) >= times;
  }

  test::TempFolder folder_;
  std::filesystem::path spool_;
};

class ServiceHost : public ::testing::Test, public SpoolFixture {};

// The same on every engine: the settings file points at the test's database,
// which has the configuration table.
class ServiceHostDb : public test::EngineTest, public SpoolFixture {
 protected:
  void WriteSettings() { SpoolFixture::WriteSettings(Server(), User(), Password()); }

  // The configuration table; a row ID 1 with the interval when one is given.
  void CreateConfiguration(std::optional<long long> interval) {
    CriarTabelaConfiguracao(*session);
    SetInterval(interval);
  }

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

VX_INSTANTIATE_ENGINE_TESTS(ServiceHostDb);

TEST_F(ServiceHost, WithoutSettingsFileRunsIdleUntilStopped) {
  ServiceProcess service(Args({"--minute-ms", "20"}));
  ASSERT_TRUE(WaitUntil([&] { return LogHas("ServiceExecute"); })) << JoinForMessage(Log());
  service.Signal(SIGTERM);
  ASSERT_EQ(service.Wait(), 0) << service.Stderr();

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
  EXPECT_EQ(Log(), expected);
}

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
  const IdleCase cases[] = {
      {"interval 0", 0}, {"no configuration row", std::nullopt}, {"negative interval", -5}};
  CreateConfiguration(0);
  WriteSettings();
  for (const IdleCase& c : cases) {
    SetInterval(c.interval);
    std::filesystem::remove_all(spool_);
    std::filesystem::create_directory(spool_);
    WriteSettings();
    ServiceProcess service(Args({"--minute-ms", "1"}));
    ASSERT_TRUE(WaitUntil([&] { return LogHas("ServiceExecute"); })) << JoinForMessage(Log());
    // With a 1 ms minute any armed timer would have ticked many times by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    service.Signal(SIGTERM);
    ASSERT_EQ(service.Wait(), 0) << service.Stderr();

    auto expected = StartLines(false);
    expected.push_back("ServiceStop");
    expected.push_back("ServiceDestroy");
    EXPECT_EQ(Log(), expected) << c.title;
  }
}

TEST_P(ServiceHostDb, TicksRunCyclesWithAShortMinute) {
  CreateConfiguration(1);
  WriteSettings();
  ServiceProcess service(Args({"--minute-ms", "150"}));
  ASSERT_TRUE(WaitUntil([&] { return LogHas("Processamento da fila finalizada", 2); }))
      << JoinForMessage(Log());
  service.Signal(SIGTERM);
  ASSERT_EQ(service.Wait(), 0) << service.Stderr();

  const auto log = Log();
  const auto start = StartLines(true);
  ASSERT_GE(log.size(), start.size());
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + start.size()), start);
  // Each tick's line, then the whole cycle in order.
  std::size_t at = Find(log, kTick);
  ASSERT_NE(at, std::string::npos);
  for (const auto& line : kCycle) {
    ASSERT_EQ(log[++at], line) << JoinForMessage(log);
  }
  EXPECT_EQ(log.back(), "ServiceDestroy");
  EXPECT_EQ(log[log.size() - 2], "ServiceStop");
}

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
  ASSERT_TRUE(WaitUntil([&] { return LogHas(kTick, 2); })) << JoinForMessage(Log());

  service.Signal(SIGUSR1);
  ASSERT_TRUE(WaitUntil([&] { return LogHas("ServicePause"); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto log = Log();
  const std::size_t pause = Find(log, "ServicePause");
  std::size_t ticksWhilePaused = 0;
  for (std::size_t i = pause; i < log.size(); ++i) {
    ticksWhilePaused += log[i] == kTick ? 1 : 0;
  }
  // At most a tick that was already under way when the pause arrived.
  EXPECT_LE(ticksWhilePaused, 1u) << JoinForMessage(log);

  service.Signal(SIGUSR2);
  ASSERT_TRUE(WaitUntil([&] { return LogHas("ServiceContinue"); }));
  ASSERT_TRUE(WaitUntil([&] {
    const auto now = Log();
    const std::size_t resumed = Find(now, "ServiceContinue");
    return resumed != std::string::npos && Find(now, kTick, resumed) != std::string::npos;
  })) << JoinForMessage(Log());

  service.Signal(SIGTERM);
  EXPECT_EQ(service.Wait(), 0);
}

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

TEST_P(ServiceHostDb, OnceWithIntervalZeroStillRunsTheCycle) {
  CreateConfiguration(0);
  WriteSettings();
  EXPECT_EQ(test::RunService(Args({"--once"})), 0);
  EXPECT_EQ(Count(Log(), "Processamento da fila finalizada"), 1u);
  EXPECT_EQ(Count(Log(), "Temporizado ativado"), 0u);
}

TEST_P(ServiceHostDb, StartFailsWhenTheConfigurationTableIsMissing) {
  WriteSettings();
  std::string err;
  EXPECT_EQ(test::RunService(Args(), {}, nullptr, &err), 1);
  EXPECT_NE(err.find("start failed"), std::string::npos) << err;
  const auto log = Log();
  EXPECT_EQ(Count(log, "Buscando intervalo de sincronização"), 1u);
  EXPECT_EQ(Count(log, "ServiceExecute"), 0u);
  EXPECT_EQ(log.back(), "ServiceDestroy");
}

TEST_P(ServiceHostDb, WarnsWhenOthersCanReadTheSettingsFile) {
  CreateConfiguration(0);
  WriteSettings();
  const auto settings = spool_ / "VXSRV5914_Service_Arquivo_Dados_Banco.ini";
  chmod(settings.c_str(), 0644);
  EXPECT_EQ(test::RunService(Args({"--once"})), 0);
  const auto log = Log();
  const auto warning = std::find_if(log.begin(), log.end(), [&](const std::string& line) {
    return line.rfind("Aviso: o arquivo " + settings.string(), 0) == 0;
  });
  EXPECT_NE(warning, log.end()) << JoinForMessage(log);
  // The warning never carries the password.
  for (const auto& line : log) {
    if (!Password().empty()) {
      EXPECT_EQ(line.find(Password()), std::string::npos) << line;
    }
  }
}

TEST_F(ServiceHost, MissingSpoolFolderFailsAtOnce) {
  std::string err;
  EXPECT_EQ(test::RunService({"--spool", (folder_.Path() / "nowhere").string(), "--once"}, {},
                             nullptr, &err),
            1);
  EXPECT_NE(err.find((folder_.Path() / "nowhere").string()), std::string::npos) << err;
}

TEST_P(ServiceHostDb, SpoolComesFromTheEnvironmentWithoutTheOption) {
  CreateConfiguration(0);
  WriteSettings();
  EXPECT_EQ(test::RunService({"--once"}, {{"ORVALIS_SPOOL", spool_.string()}}), 0);
  EXPECT_EQ(Count(Log(), "Processamento da fila finalizada"), 1u);
}

struct InstallCase {
  std::vector<std::string> install;
  std::vector<std::string> uninstall;
  bool silent;
};

class ServiceHostInstall : public ServiceHost, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(ServiceHostInstall, WritesAndRemovesTheUnit) {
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
  EXPECT_EQ(out.empty(), GetParam().silent) << out;

  ASSERT_EQ(test::RunService(Args(GetParam().uninstall), env, &out), 0);
  EXPECT_FALSE(std::filesystem::exists(unit));
  EXPECT_EQ(out.empty(), GetParam().silent) << out;

  const std::vector<std::string> expected = {
      "ServiceCreate", "ServiceBeforeInstall",   "ServiceAfterInstall",   "ServiceDestroy",
      "ServiceCreate", "ServiceBeforeUninstall", "ServiceAfterUninstall", "ServiceDestroy"};
  EXPECT_EQ(Log(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, ServiceHostInstall,
    ::testing::Values(InstallCase{{"/INSTALL"}, {"/UNINSTALL"}, false},
                      InstallCase{{"-install"}, {"-Uninstall"}, false},
                      InstallCase{{"/Install", "/SILENT"}, {"-silent", "/uninstall"}, true}));

TEST_F(ServiceHost, InstallIntoAnUnwritableFolderFails) {
  std::string err;
  const std::map<std::string, std::string> env = {
      {"VXSRV5914_UNIT_DIR", (folder_.Path() / "missing").string()}};
  EXPECT_EQ(test::RunService(Args({"/INSTALL"}), env, nullptr, &err), 1);
  EXPECT_NE(err.find("missing"), std::string::npos) << err;
  EXPECT_EQ(Count(Log(), "ServiceAfterInstall"), 0u);
}

TEST(ServiceHostOptions, HelpAndVersion) {
  std::string out;
  EXPECT_EQ(test::RunService({"--version"}, {}, &out), 0);
  EXPECT_NE(out.find("vxsrv5914"), std::string::npos);
  EXPECT_EQ(test::RunService({"--help"}, {}, &out), 0);
  EXPECT_NE(out.find("--once"), std::string::npos);
  EXPECT_NE(test::RunService({"--no-such-option"}), 0);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST_P(ServiceHostDb, RefusedConnectionIsLoggedWithoutThePasswordAndEndsTheStart) {
  const std::string secret = "s3nh@-secreta";
  if (IsSqlite()) {
    SpoolFixture::WriteSettings("sqlite:" + (folder_.Path() / "no" / "such" / "erp.db").string(),
                                "erp", secret);
  } else {
    SpoolFixture::WriteSettings(Server(), User(), secret);
  }
  std::string err;
  EXPECT_EQ(test::RunService(Args(), {}, nullptr, &err), 1);
  const auto log = Log();
  const std::size_t refused =
      Find(log, "Mensagem para o usuário: Erro ao tentar conectar no banco de dados.");
  ASSERT_NE(refused, std::string::npos) << JoinForMessage(log);
  // The carriage return of the message puts the developer's half on a line
  // of its own, without a time.
  ASSERT_LT(refused + 1, log.size());
  EXPECT_EQ(log[refused + 1].rfind("Mensagem para o desenvolvedor: ", 0), 0u) << log[refused + 1];
  // The start goes on to read the interval, which fails without a session.
  EXPECT_NE(Find(log, "Buscando intervalo de sincronização", refused), std::string::npos);
  for (const auto& line : log) {
    EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
  EXPECT_EQ(err.find(secret), std::string::npos) << err;
  EXPECT_EQ(log.back(), "ServiceDestroy");
}

}  // namespace
}  // namespace vx
