// The --metrics-file option as the service process takes it: carried into
// the unit by /INSTALL, made absolute; a file that cannot be written costs a
// warning, never the cycle.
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
using test::JoinForMessage;

// The config interval starts at 0; the one test that needs repeated cycles raises it to 1.
class MetricsFile : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    spool_ = folder_.Path() / "spool";
    std::filesystem::create_directory(spool_);
    test::WriteSettingsFile(spool_, Server(), User(), Password());
    CriarTabelaConfiguracao(*session);
    db::Query insert(*session);
    insert.SQL().Add("INSERT INTO VXINTEGRACAOATEMCONFIG(ID, INTERVALOSINCRONISMO) VALUES(1, 0)");
    insert.ExecSQL();
  }
  test::TempFolder folder_;
  std::filesystem::path spool_;
};

// Runs every TEST_P below once per database engine that EngineTest provides.
VX_INSTANTIATE_ENGINE_TESTS(MetricsFile);

TEST_P(MetricsFile, AFileThatCannotBeWrittenIsAWarningNotAFailedCycle) {
  const auto missing = folder_.Path() / "sem-pasta" / "vxsrv5914.prom";
  std::string err;
  // The process still exits with 0 when the metrics file cannot be written.
  EXPECT_EQ(
      test::RunService({"--spool", spool_.string(), "--once", "--metrics-file", missing.string()},
                       {}, nullptr, &err),
      0)
      << err;
  const auto log = DailyLogMessages(spool_);
  std::size_t warnings = 0;
  for (const auto& line : log) {
    // rfind at position 0 tests whether the line begins with the prefix.
    if (line.rfind("Aviso: arquivo de métricas não gravado. Motivo: ", 0) == 0) {
      ++warnings;
      EXPECT_NE(line.find(missing.string()), std::string::npos) << line;
    }
  }
  EXPECT_EQ(warnings, 1u) << JoinForMessage(log);
  // The same warning also reaches stderr, prefixed with the program name.
  EXPECT_NE(err.find("vxsrv5914: Aviso: arquivo de métricas não gravado. Motivo: "),
            std::string::npos)
      << err;
  // The cycle itself still finished exactly once.
  EXPECT_EQ(Count(log, "Processamento da fila finalizada"), 1u);
  // The service does not create the missing folder to make the write succeed.
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

TEST_P(MetricsFile, OnceWritesTheFileAfterItsCycleAlsoByARelativePath) {
  const auto metrics = folder_.Path() / "vxsrv5914.prom";
  // The relative form only resolves against the current directory, so finding the file at the
  // absolute path shows the service resolved it there.
  const auto relative = std::filesystem::relative(metrics, std::filesystem::current_path());
  ASSERT_TRUE(relative.is_relative());
  std::string err;
  ASSERT_EQ(
      test::RunService({"--spool", spool_.string(), "--once", "--metrics-file", relative.string()},
                       {}, nullptr, &err),
      0)
      << err;
  std::ifstream in(metrics);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The raw file quotes label values, and the leading newline anchors the match to the start of a
  // line.
  EXPECT_NE(text.find("\nvxsrv5914_cycles_total{outcome=\"ok\"} 1\n"), std::string::npos) << text;
}

// Cycle after cycle the folder is missing: one warning, not one per cycle;
// once it is there, one line says the file is written again.
TEST_P(MetricsFile, OneWarningWhileTheFileCannotBeWrittenAndOneLineWhenItCanAgain) {
  db::Query interval(*session);
  // Interval 1 with --minute-ms 100 gives a cycle about every 100 ms.
  interval.SQL().Add("UPDATE VXINTEGRACAOATEMCONFIG SET INTERVALOSINCRONISMO = 1");
  interval.ExecSQL();
  const auto folder = folder_.Path() / "textfile";
  const auto metrics = folder / "vxsrv5914.prom";
  test::ServiceProcess service(
      {"--spool", spool_.string(), "--minute-ms", "100", "--metrics-file", metrics.string()});
  const auto summaries = [&] {
    std::size_t n = 0;
    for (const auto& line : DailyLogMessages(spool_)) {
      n += line.rfind("Resumo do ciclo: ", 0) == 0 ? 1 : 0;
    }
    return n;
  };
  // Three summaries while the folder is missing mean at least three cycles whose metrics write
  // failed.
  ASSERT_TRUE(test::WaitUntil([&] { return summaries() >= 3; }, std::chrono::seconds(30)))
      << JoinForMessage(DailyLogMessages(spool_));
  // Creating the folder lets the next cycle's write succeed.
  std::filesystem::create_directory(folder);
  const std::string again = "Arquivo de métricas gravado novamente: " + metrics.string();
  ASSERT_TRUE(test::WaitUntil([&] { return Count(DailyLogMessages(spool_), again) == 1; },
                              std::chrono::seconds(30)))
      << JoinForMessage(DailyLogMessages(spool_));
  service.Signal(SIGTERM);
  ASSERT_EQ(service.Wait(), 0) << service.Stderr();
  std::size_t warnings = 0;
  for (const auto& line : DailyLogMessages(spool_)) {
    warnings += line.rfind("Aviso: arquivo de métricas não gravado. Motivo: ", 0) == 0 ? 1 : 0;
  }
  // Several cycles failed to write, yet only one warning appears.
  EXPECT_EQ(warnings, 1u) << JoinForMessage(DailyLogMessages(spool_));
  EXPECT_TRUE(std::filesystem::exists(metrics));
}

// /INSTALL carries the option into the unit's command line, absolute.
TEST(MetricsFileInstall, InstallCarriesTheMetricsFileIntoExecStart) {
  test::TempFolder folder;
  const auto units = folder.Path() / "units";
  std::filesystem::create_directory(units);
  const auto metrics = folder.Path() / "m.prom";
  const auto relative = std::filesystem::relative(metrics, std::filesystem::current_path());
  std::string err;
  // VXSRV5914_UNIT_DIR sends the unit file into the temporary folder, so the test never writes to
  // a system location.
  ASSERT_EQ(test::RunService({"/INSTALL", "/SILENT", "--spool", (folder.Path() / "spool").string(),
                              "--metrics-file", relative.string()},
                             {{"VXSRV5914_UNIT_DIR", units.string()}}, nullptr, &err),
            0)
      << err;
  std::ifstream in(units / "VXSRV5914_Service_Atem.service");
  const std::string unit((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The relative path given on the command line must appear in absolute form, as the last argument
  // of its line.
  EXPECT_NE(unit.find(" --metrics-file " + metrics.string() + "\n"), std::string::npos) << unit;
}

}  // namespace
}  // namespace vx
