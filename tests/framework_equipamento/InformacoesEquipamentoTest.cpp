// The workstation's description read from a fixture machine (files under a
// root folder, probes of the test's own), and its JSON text.

#include "vxframework/services/InformacoesEquipamento.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace vx::framework {
namespace {

namespace fs = std::filesystem;

// Two sockets of two cores, each with two threads: eight processors.
std::string CpuInfo(bool comTopologia) {
  // The model name carries a nominal 2.20GHz while cpu MHz shows 1197.408, so tests can tell which
  // one a clock came from; without topology only the processor lines are left to count.
  std::string texto;
  int processador = 0;
  for (const char* fisico : {"0", "1"}) {
    for (const char* nucleo : {"0", "1", "0", "1"}) {
      texto += "processor\t: " + std::to_string(processador++) + "\n";
      texto += "model name\t: Intel(R) Xeon(R) CPU E5-2630 v4 @ 2.20GHz\n";
      texto += "cpu MHz\t\t: 1197.408\n";
      if (comTopologia) {
        texto += std::string("physical id\t: ") + fisico + "\ncore id\t\t: " + nucleo + "\n";
      }
      texto += "\n";
    }
  }
  return texto;
}

class MaquinaFicticia : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder joins the process id and the test's name, so parallel runs and the tests of one
    // run never share a root; remove_all clears whatever an interrupted earlier run left behind.
    raiz_ = fs::temp_directory_path() /
            ("vx-equipamento-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(raiz_);
    Escrever("proc/cpuinfo", CpuInfo(true));
    // MemTotal 16316396 kB / 1024 = 15933.98, which the expected JSON gives as Memory 15933;
    // MemFree is there only to be ignored.
    Escrever("proc/meminfo", "MemTotal:       16316396 kB\nMemFree:         1234567 kB\n");
    Escrever(
        "etc/os-release",
        "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 13 (trixie)\"\nID=debian\n");
    // The value is in kHz: 3100000 gives the expected Clock of 3100, which wins over the 2.20GHz
    // in the model name.
    Escrever("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3100000\n");
    // Layout br is what makes Idioma Portuguese (Brazil), even though LANG in the environment
    // below says en_US.
    Escrever("etc/default/keyboard", "XKBMODEL=\"pc105\"\nXKBLAYOUT=\"br\"\nXKBVARIANT=\"\"\n");
    // Only the Exec of the [Desktop Entry] section counts; the action section's Exec must be
    // passed over, and the %u argument is dropped from the program asked about.
    Escrever("usr/share/applications/firefox-esr.desktop",
             "[Desktop Entry]\nName=Firefox ESR\n"
             "Exec=/usr/lib/firefox-esr/firefox-esr %u\n"
             "[Desktop Action new-window]\nExec=wrong --new-window\n");

    sondas_.Raiz = raiz_;
    sondas_.NomeComputador = [] { return "CAIXA-07"; };
    sondas_.EnderecoIp = [] { return "192.168.10.27"; };
    // The probes read ambiente_ and aplicativoHtml_ through this at call time, so a test may
    // change them after SetUp and before it calls ColetarInfoMachine.
    sondas_.Ambiente = [this](const std::string& nome) -> std::optional<std::string> {
      const auto item = ambiente_.find(nome);
      return item == ambiente_.end() ? std::nullopt : std::optional<std::string>(item->second);
    };
    sondas_.AplicativoHtml = [this] { return aplicativoHtml_; };
    // Records the program it was asked about, so tests can check which path reached the version
    // probe; the version it returns is fixed.
    sondas_.VersaoPrograma = [this](const std::string& programa) {
      programaPerguntado_ = programa;
      return std::string("128.5.0esr-1~deb13u1");
    };
  }
  void TearDown() override { fs::remove_all(raiz_); }

  void Escrever(const std::string& caminho, const std::string& texto) {
    fs::create_directories((raiz_ / caminho).parent_path());
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before anything reads it.
    std::ofstream(raiz_ / caminho) << texto;
  }

  fs::path raiz_;
  TSondasEquipamento sondas_;
  std::map<std::string, std::string> ambiente_{{"LANG", "en_US.UTF-8"}};
  // A desktop id that is looked up under usr/share/applications inside the root.
  std::string aplicativoHtml_ = "firefox-esr.desktop";
  std::string programaPerguntado_;
};

TEST_F(MaquinaFicticia, DescribesTheMachineInFieldOrderWithoutWhiteSpace) {
  const TInfoMachine info = ColetarInfoMachine(sondas_);
  EXPECT_EQ(InfoMachineJson(info),
            "{\"LocalComputerName\":\"CAIXA-07\",\"OperationSystem\":\"Debian GNU/Linux 13 "
            "(trixie)\",\"Memory\":15933,\"Processor\":4,\"Clock\":3100,\"ProcessorModel\":"
            "\"Intel(R) Xeon(R) CPU E5-2630 v4 @ 2.20GHz\",\"IPAddress\":\"192.168.10.27\","
            "\"Idioma\":\"Portuguese (Brazil)\",\"Browser\":\"firefox-esr\",\"BrowserVersion\":"
            "\"128.5.0esr-1~deb13u1\"}");
  // The version probe gets the full path from Exec, while Browser shows the desktop id without its
  // .desktop suffix.
  EXPECT_EQ(programaPerguntado_, "/usr/lib/firefox-esr/firefox-esr");
  // The same machine, the same text.
  EXPECT_EQ(InfoMachineJson(ColetarInfoMachine(sondas_)), InfoMachineJson(info));
}

TEST_F(MaquinaFicticia, NoHtmlHandlerGivesAnEmptyBrowserAndVersion) {
  // An empty handler id leaves both browser fields empty, and the version probe is never called.
  aplicativoHtml_.clear();
  const TInfoMachine info = ColetarInfoMachine(sondas_);
  EXPECT_EQ(info.Browser, "");
  EXPECT_EQ(info.BrowserVersion, "");
  EXPECT_EQ(programaPerguntado_, "") << "no package is asked about";
}

// An id with no desktop file under the root: Browser falls back to the id without its suffix, and
// the version stays empty.
TEST_F(MaquinaFicticia, HandlerWithoutDesktopFileIsNamedByItsIdWithoutVersion) {
  aplicativoHtml_ = "chromium.desktop";
  const TInfoMachine info = ColetarInfoMachine(sondas_);
  EXPECT_EQ(info.Browser, "chromium");
  EXPECT_EQ(info.BrowserVersion, "");
}

TEST_F(MaquinaFicticia, UserDesktopEntryComesBeforeTheSystemOne) {
  // The user's entry is found under HOME inside the root; its Exec skips env and the VAR=value
  // assignment and drops the quotes, so the bare name is what gets asked about.
  ambiente_["HOME"] = "/home/ana";
  Escrever("home/ana/.local/share/applications/firefox-esr.desktop",
           "[Desktop Entry]\nExec=env MOZ_ENABLE_WAYLAND=1 \"firefox-esr\" %u\n");
  const TInfoMachine info = ColetarInfoMachine(sondas_);
  EXPECT_EQ(info.Browser, "firefox-esr");
  EXPECT_EQ(programaPerguntado_, "firefox-esr");
}

TEST_F(MaquinaFicticia, WithoutKeyboardFileTheLocaleNamesTheLanguage) {
  fs::remove(raiz_ / "etc/default/keyboard");
  // With no keyboard file the locale decides: LANG gives English, LC_ALL set alongside it wins
  // over LANG, and an empty environment gives an empty language.
  EXPECT_EQ(ColetarInfoMachine(sondas_).Idioma, "English (United States)");
  ambiente_["LC_ALL"] = "pt_BR.UTF-8";
  EXPECT_EQ(ColetarInfoMachine(sondas_).Idioma, "Portuguese (Brazil)");
  ambiente_.clear();
  EXPECT_EQ(ColetarInfoMachine(sondas_).Idioma, "");
}

TEST_F(MaquinaFicticia, LanguageNameIsCutAtOneHundredCharacters) {
  // Expected: 60 x's, the escaped pair, then 39 y's, which is 100 characters but 101 bytes, so the
  // cut counts the pair as one character and does not split it.
  Escrever("etc/default/keyboard",
           "XKBLAYOUT=" + std::string(60, 'x') + "\xc3\xa9" + std::string(60, 'y') + "\n");
  const std::string idioma = ColetarInfoMachine(sondas_).Idioma;
  EXPECT_EQ(idioma, std::string(60, 'x') + "\xc3\xa9" + std::string(39, 'y'));
}

TEST_F(MaquinaFicticia, WithoutCpufreqTheClockComesFromTheModelName) {
  // Without cpufreq, the nominal 2.20GHz from the model name gives 2200.
  fs::remove(raiz_ / "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
  const TInfoMachine info = ColetarInfoMachine(sondas_);
  EXPECT_EQ(info.Clock, 2200) << "the nominal clock, not the current 1197 MHz";
}

TEST_F(MaquinaFicticia, MissingFilesLeaveTheirFieldsEmpty) {
  // The system name falls back from etc to usr/lib and loses its single quotes; fields whose files
  // are gone stay 0 or empty instead of failing.
  fs::remove_all(raiz_ / "proc");
  fs::remove_all(raiz_ / "sys");
  fs::remove(raiz_ / "etc/os-release");
  Escrever("usr/lib/os-release", "PRETTY_NAME='Ubuntu 24.04 LTS'\n");
  const TInfoMachine info = ColetarInfoMachine(sondas_);
  EXPECT_EQ(info.OperationSystem, "Ubuntu 24.04 LTS");
  EXPECT_EQ(info.Memory, 0);
  EXPECT_EQ(info.Processor, 0);
  EXPECT_EQ(info.Clock, 0);
  EXPECT_EQ(info.ProcessorModel, "");
}

TEST(InformacoesEquipamento, PhysicalCoresCountDistinctPairs) {
  EXPECT_EQ(NucleosFisicos(CpuInfo(true)), 4);
  // Without topology (some virtual machines): the processors listed.
  EXPECT_EQ(NucleosFisicos(CpuInfo(false)), 8);
  // Core ids repeat across sockets: the pair tells them apart.
  EXPECT_EQ(NucleosFisicos("processor: 0\nphysical id: 0\ncore id: 0\n\n"
                           "processor: 1\nphysical id: 1\ncore id: 0\n"),
            2);
  EXPECT_EQ(NucleosFisicos(""), 0);
}

TEST(InformacoesEquipamento, ClockFromTheStableSources) {
  struct Caso {
    std::string maxFreq;
    std::string cpuinfo;
    std::int32_t mhz;
  };
  // Max freq in kHz is rounded, 2899999 gives 2900; an empty or 0 value falls to the @ frequency
  // of the model name, in GHz or MHz, ahead of cpu MHz; with no @, the first cpu MHz is rounded,
  // 2449.998 gives 2450; unreadable text with nothing else gives 0.
  for (const Caso& caso : std::initializer_list<Caso>{
           {"3600000\n", "model name: X @ 2.20GHz\n", 3600},
           {"2899999", "", 2900},
           {"", "model name: AMD Ryzen 5 3600 @ 3.60GHz\ncpu MHz: 2200.000\n", 3600},
           {"0", "model name: Old CPU @ 800MHz\n", 800},
           {"", "model name: AMD EPYC 7B13\ncpu MHz: 2449.998\ncpu MHz: 1500.0\n", 2450},
           {"junk", "", 0},
       }) {
    EXPECT_EQ(ClockMhz(caso.maxFreq, caso.cpuinfo), caso.mhz) << caso.maxFreq << caso.cpuinfo;
  }
}

TEST(InformacoesEquipamento, LanguageNamesAsAPersonReadsThem) {
  // Both a keyboard layout and a locale are accepted: only the first of br,us counts, the encoding
  // and @modifier are dropped, a locale with no known name comes back as language_territory, and
  // C, POSIX and empty give empty text.
  const std::map<std::string, std::string> casos{
      {"br", "Portuguese (Brazil)"},
      {"br,us", "Portuguese (Brazil)"},
      {"pt_BR.UTF-8", "Portuguese (Brazil)"},
      {"pt_PT@euro", "Portuguese (Portugal)"},
      {"us", "English (United States)"},
      {"es_AR.UTF-8", "Spanish (Argentina)"},
      {"nl_NL.UTF-8", "nl_NL"},
      {"C.UTF-8", ""},
      {"POSIX", ""},
      {"", ""},
  };
  for (const auto& [codigo, nome] : casos) {
    EXPECT_EQ(NomeIdioma(codigo), nome) << codigo;
  }
}

TEST(InformacoesEquipamento, ReadingsOfTheSystemFiles) {
  // Only PRETTY_NAME names the system; MemTotal is divided by 1024 with truncation, 1048575 gives
  // 1023; the model name is trimmed on both sides; Exec keeps a quoted path with its space,
  // ignores other sections and skips env with its assignments.
  EXPECT_EQ(NomeSistemaOperacional("ID=x\nPRETTY_NAME=Plain Name\n"), "Plain Name");
  EXPECT_EQ(NomeSistemaOperacional("NAME=\"x\"\n"), "");
  EXPECT_EQ(MemoriaTotalMb("MemTotal: 1048575 kB\n"), 1023) << "truncated, not rounded";
  EXPECT_EQ(MemoriaTotalMb("MemFree: 2048 kB\n"), 0);
  EXPECT_EQ(ModeloProcessador("processor: 0\nmodel name : ARM Cortex \n"), "ARM Cortex");
  EXPECT_EQ(ProgramaDaEntrada("[Desktop Entry]\nExec=\"/opt/my browser/run\" %U\n"),
            "/opt/my browser/run");
  EXPECT_EQ(ProgramaDaEntrada("[Other]\nExec=nope\n"), "");
  EXPECT_EQ(ProgramaDaEntrada("[Desktop Entry]\nExec=env A=1 B=2 chromium --flag\n"), "chromium");
}

TEST(InformacoesEquipamento, JsonEscapesTexts) {
  // Quote and backslash are escaped, non-ASCII bytes pass through unchanged, and the numeric
  // fields of a default TInfoMachine print as 0.
  TInfoMachine info;
  info.LocalComputerName = "a\"b\\c";
  info.Idioma = "Portugu\xc3\xaas";
  const std::string json = InfoMachineJson(info);
  EXPECT_NE(json.find("\"LocalComputerName\":\"a\\\"b\\\\c\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"Idioma\":\"Portugu\xc3\xaas\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"Memory\":0,\"Processor\":0,\"Clock\":0"), std::string::npos) << json;
}

TEST(InformacoesEquipamento, VersionOfTheOwningPackageWithoutRunningTheProgram) {
  // Uses the real probes: the version comes from the package that owns the file, found by bare
  // name or by full path, and is a single token; a path through a symlinked /bin is resolved to
  // its target.
  const auto sondas = TSondasEquipamento::Sistema();
  // dpkg owns itself on every Debian system.
  const std::string versao = sondas.VersaoPrograma("dpkg");
  EXPECT_FALSE(versao.empty());
  EXPECT_EQ(versao.find_first_of(" \n"), std::string::npos) << versao;
  EXPECT_EQ(sondas.VersaoPrograma("/usr/bin/dpkg"), versao);
  if (fs::is_symlink("/bin")) {
    EXPECT_EQ(sondas.VersaoPrograma("/bin/dpkg"), versao) << "merged /usr: known by its target";
  }
  EXPECT_EQ(sondas.VersaoPrograma("vx-no-such-program"), "");
  // A fresh file in the temp folder, named with the process id, belongs to no package and so has
  // no version.
  const fs::path solto = fs::temp_directory_path() / ("vx-solto-" + std::to_string(::getpid()));
  std::ofstream(solto) << "#!/bin/sh\n";
  EXPECT_EQ(sondas.VersaoPrograma(solto.string()), "") << "a file no package owns";
  fs::remove(solto);
}

TEST(InformacoesEquipamento, ThisMachineIsDescribed) {
  // Only fields that every machine has are checked, since the real values differ from host to
  // host.
  const TInfoMachine info = ColetarInfoMachine(TSondasEquipamento::Sistema());
  EXPECT_FALSE(info.LocalComputerName.empty());
  EXPECT_GT(info.Memory, 0);
  EXPECT_GT(info.Processor, 0);
}

}  // namespace
}  // namespace vx::framework
