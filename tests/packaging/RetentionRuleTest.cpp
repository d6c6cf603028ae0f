// The package's tmpfiles.d rule, run by systemd-tmpfiles on a scratch root:
// exchange files and daily logs older than the age go, nothing else of the
// spool folder ever does.
#include "RunProgram.h"
#include "support/ServiceProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vx {
namespace {

const std::filesystem::path kRule =
    std::filesystem::path(VX_SOURCE_DIR) / "packaging" / "vxsrv5914.tmpfiles";

struct Entry {
  std::string path;  // under the spool folder; a trailing "/" makes a folder
  int daysOld;
  bool removed;
};

class RetentionRule : public ::testing::Test {
 protected:
  std::filesystem::path Spool() const { return root_.Path() / "var/spool/orvalis"; }

  void Make(const std::vector<Entry>& entries) {
    std::filesystem::create_directories(Spool());
    for (const Entry& e : entries) {
      const auto path = Spool() / e.path;
      if (e.path.back() == '/') {
        std::filesystem::create_directories(path);
      } else {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x\n";
      }
    }
    // Times last, from the deepest entry up, so that making a file does not
    // renew its folder's.
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
      std::filesystem::last_write_time(
          Spool() / e->path,
          std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * e->daysOld));
    }
  }

  // systemd-tmpfiles --clean with the rule file, on the scratch root.
  void Clean(const std::filesystem::path& rule) {
    std::string out;
    std::string err;
    ASSERT_EQ(test::RunProgram(
                  {"systemd-tmpfiles", "--clean", "--root=" + root_.Path().string(), rule.string()},
                  &out, &err),
              0)
        << err;
  }

  void ExpectRemoved(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      EXPECT_EQ(!std::filesystem::exists(Spool() / e.path), e.removed)
          << e.path << " (" << e.daysOld << " days old)";
    }
  }

  test::TempFolder root_;
};

TEST_F(RetentionRule, RemovesOldExchangeFilesAndDailyLogsOnly) {
  const std::vector<Entry> entries = {
      // What the rule is for.
      {"VXSRV5914_Service_20240101.log", 91, true},
      {"VXSRV5914_Service_20991231.log", 89, false},
      {"VXSRV5914_Service_20991230.log", 0, false},
      {"ATEM/", 400, false},  // the folder stays, old or empty
      {"ATEM/atem_transacao_12_request.xml", 91, true},
      {"ATEM/atem_transacao_12_response.xml", 91, true},
      {"ATEM/atem_transacao_13_request.xml", 10, false},
      {"ATEM/antigo/", 400, true},
      {"ATEM/antigo/x.xml", 400, true},
      // Answers whose writes are not committed yet are never lost to age.
      {"ATEM/RESPOSTAS_PENDENTES/", 400, false},
      {"ATEM/RESPOSTAS_PENDENTES/atem_resposta_12_AVERBARNFE.txt", 400, false},
      // The service's other files.
      {"VXSRV5914_Service_Arquivo_Dados_Banco.ini", 400, false},
      {"5914_log.txt", 400, false},
      // Other programs' files and folders, and names close to a daily log's.
      {"VXSRV5914_Service_20240101.log.lock", 400, false},
      {"VXSRV5914_Service_20240101.log.bak", 400, false},
      {"VXSRV5914_Service_2024010.log", 400, false},
      {"VXSRV5914_Service_202401011.log", 400, false},
      {"VXSRV5914_Service_2024010a.log", 400, false},
      {"VXSRV5914_Service_.log", 400, false},
      {"vxsrv5914_service_20240101.log", 400, false},
      {"VXSRV5914_Service_20240101.LOG", 400, false},
      {"XVSRV5914_Service_20240101.log", 400, false},
      {"VXSRV5915_Service_20240101.log", 400, false},
      {".VXSRV5914_Service_20240101.log", 400, false},
      {"outro.log", 400, false},
      {"x", 400, false},
      {".lock", 400, false},
      {"ATEM.bak/", 400, false},
      {"ATEM.bak/a.xml", 400, false},
      {"OUTRO/", 400, false},
      {"OUTRO/VXSRV5914_Service_20240101.log", 400, false},
      {"OUTRO/sub/", 400, false},
      {"OUTRO/sub/a.txt", 400, false},
  };
  Make(entries);
  Clean(kRule);
  ExpectRemoved(entries);
}

// An administrator keeps the files for another time with a copy of the rule
// in /etc/tmpfiles.d/ where only the age differs.
TEST_F(RetentionRule, TheAgeIsTheOnlyThingToChange) {
  const std::string rule = test::ReadWholeFile(kRule);
  std::string copy = rule;
  std::size_t ages = 0;
  for (std::size_t at = copy.find("mM:90d"); at != std::string::npos;
       at = copy.find("mM:90d", at)) {
    copy.replace(at, 6, "mM:30d");
    ++ages;
  }
  EXPECT_EQ(ages, 2u) << "the two \"e\" lines, exchange folder and spool folder";
  const auto etc = root_.Path() / "etc-copy.conf";
  std::ofstream(etc) << copy;

  const std::vector<Entry> entries = {
      {"VXSRV5914_Service_20240101.log", 31, true},
      {"VXSRV5914_Service_20240102.log", 29, false},
      {"ATEM/", 400, false},
      {"ATEM/atem_transacao_1_request.xml", 31, true},
      {"ATEM/atem_transacao_2_request.xml", 29, false},
      {"VXSRV5914_Service_Arquivo_Dados_Banco.ini", 31, false},
      {"5914_log.txt", 31, false},
  };
  Make(entries);
  Clean(kRule);  // 90 days: nothing is old enough yet
  for (const Entry& e : entries) {
    EXPECT_TRUE(std::filesystem::exists(Spool() / e.path)) << e.path;
  }
  Clean(etc);
  ExpectRemoved(entries);
}

// Without a spool folder (the service not yet set up) the rule does nothing
// and fails nothing.
TEST_F(RetentionRule, AMissingSpoolFolderIsNoError) {
  Clean(kRule);
  EXPECT_FALSE(std::filesystem::exists(Spool()));
}

}  // namespace
}  // namespace vx
