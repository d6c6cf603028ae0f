// What the package installs beside the programs: the unit file, written as
// /INSTALL would write it for the package's user and spool folder, and the
// settings template, read as the service reads it.
#include "service/AtemServiceArquivoBancoDeDados.h"
#include "support/ServiceProcess.h"
#include "vxframework/platform/SystemdUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vx {
namespace {

const std::filesystem::path kPackaging = std::filesystem::path(VX_SOURCE_DIR) / "packaging";

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Every line of the unit /INSTALL writes, in its order, is in the package's
// unit; the package's may add lines of its own (Documentation=, Group=).
TEST(PackagedUnit, HoldsWhatInstallWritesForThePackagesUserAndSpool) {
  const std::string expected = SystemdUnit({"VXSRV5914_Service_Atem",
                                            "VXSRV5914_Service",
                                            {"/usr/bin/vxsrv5914", "--spool", "/var/spool/orvalis"},
                                            "vxsrv5914"})
                                   .Text();
  const std::vector<std::string> packaged =
      Lines(ReadAll(kPackaging / "VXSRV5914_Service_Atem.service"));
  ASSERT_FALSE(packaged.empty());
  std::size_t at = 0;
  for (const std::string& line : Lines(expected)) {
    while (at < packaged.size() && packaged[at] != line) {
      ++at;
    }
    ASSERT_LT(at, packaged.size()) << "missing or out of order: \"" << line << "\"\n" << expected;
    ++at;
  }
  // The additions stay in [Unit] and [Service].
  for (const std::string& line : packaged) {
    if (line.rfind("Documentation=", 0) == 0 || line.rfind("Group=", 0) == 0) {
      continue;
    }
    EXPECT_NE(expected.find(line + "\n"), std::string::npos) << "unexpected: \"" << line << "\"";
  }
}

class SettingsTemplate : public ::testing::Test {
 protected:
  // The template in a folder of the test's, with lines replaced.
  std::filesystem::path Copy(const std::vector<std::pair<std::string, std::string>>& lines = {}) {
    std::string text = ReadAll(kPackaging / "VXSRV5914_Service_Arquivo_Dados_Banco.ini");
    for (const auto& [from, to] : lines) {
      const std::size_t at = text.find("\n" + from + "\n");
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) {
        text.replace(at + 1, from.size(), to);
      }
    }
    const auto path = folder_.Path() / "VXSRV5914_Service_Arquivo_Dados_Banco.ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  }

  test::TempFolder folder_;
};

// As installed, the file names the three settings with nothing in them, so
// the service refuses to start and says SERVIDOR is empty; none of its
// comments is taken for a setting.
TEST_F(SettingsTemplate, AsInstalledHasTheThreeSettingsEmpty) {
  const TAtemServiceArquivoBancoDeDados settings(Copy());
  EXPECT_EQ(settings.Servidor(), "");
  EXPECT_EQ(settings.Usuario(), "");
  EXPECT_EQ(settings.Senha(), "");
  try {
    settings.ExigirServidor();
    ADD_FAILURE() << "an empty SERVIDOR was taken";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("SERVIDOR está vazio"), std::string::npos) << e.what();
  }
}

TEST_F(SettingsTemplate, FilledInIsReadAsTheServiceReadsIt) {
  const TAtemServiceArquivoBancoDeDados settings(
      Copy({{"SERVIDOR=", "SERVIDOR=postgresql://db:5432/erp"},
            {"USUARIO=", "USUARIO=erp"},
            {"SENHA=", "SENHA=s=cr;t #1"}}));
  EXPECT_NO_THROW(settings.ExigirServidor());
  EXPECT_EQ(settings.Servidor(), "postgresql://db:5432/erp");
  EXPECT_EQ(settings.Usuario(), "erp");
  EXPECT_EQ(settings.Senha(), "s=cr;t #1");
}

}  // namespace
}  // namespace vx
