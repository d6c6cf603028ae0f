// The man pages the packages install: each one names every option and
// command its program's --help lists, and man reads it without a warning.
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vx {
namespace {

// Pages are read from the source tree rather than from an installed copy, so the tests check the
// files the packages will ship.
const std::filesystem::path kPackaging = std::filesystem::path(VX_SOURCE_DIR) / "packaging";

struct Program {
  std::string executable;
  std::string page;  // under packaging/
};

// Each entry becomes one parameter of both tests below, and the vxatm page is tested only when the
// build defines VXATM_EXE.
std::vector<Program> Programs() {
  std::vector<Program> programs = {{VXSRV5914_EXE, "vxsrv5914.8"},
                                   {ATM_SIMULATOR_EXE, "atm-simulator.1"}};
#ifdef VXATM_EXE
  programs.push_back({VXATM_EXE, "vxatm.8"});
#endif
  return programs;
}

// The words are taken by value so the caller's list stays unchanged: {"config"} runs as
// [executable, "config", "--help"]. A non-zero exit records a failure but still returns the
// output, so the walk goes on.
std::string Help(const Program& program, std::vector<std::string> words) {
  words.insert(words.begin(), program.executable);
  words.push_back("--help");
  std::string out;
  std::string err;
  EXPECT_EQ(test::RunProgram(words, &out, &err), 0) << err;
  return out;
}

// The names under "Subcommands:" of a CLI11 help text.
std::vector<std::string> Subcommands(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream in(help);
  bool inside = false;
  // A line inside the block counts only if it starts with exactly two spaces and then a non-space,
  // so deeper continuation lines are skipped. The name runs up to the next space, e.g. "  set
  // Sets a value" gives "set". A line holding only the name yields the rest of the line, because
  // find returns npos.
  for (std::string line; std::getline(in, line);) {
    if (line == "Subcommands:") {
      inside = true;
    } else if (inside && line.empty()) {
      inside = false;
    } else if (inside && line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ') {
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return names;
}

// Every "--option" of the program's help texts, and its commands as
// "config set", walking the subcommands.
void Walk(const Program& program, const std::vector<std::string>& words,
          std::set<std::string>& options, std::set<std::string>& commands) {
  const std::string help = Help(program, words);
  // Only lower-case long options match. The sets merge duplicates across the help texts of all
  // levels.
  static const std::regex kOption("--[a-z][a-z0-9-]*");
  for (std::sregex_iterator it(help.begin(), help.end(), kOption), end; it != end; ++it) {
    options.insert(it->str());
  }
  for (const std::string& name : Subcommands(help)) {
    std::vector<std::string> deeper = words;
    deeper.push_back(name);
    std::string command;
    // The words {"config"} plus "set" join to "config set". The recursion ends at a help text that
    // lists no subcommands.
    for (const std::string& word : deeper) {
      command += (command.empty() ? "" : " ") + word;
    }
    commands.insert(command);
    Walk(program, deeper, options, commands);
  }
}

// The page's source with roff's "\-" read as "-" and fonts dropped.
std::string PageText(const std::string& page) {
  std::string text = test::ReadWholeFile((kPackaging / page).string());
  // The roff "\fB\-\-spool\fR" reads as "--spool" after both replacements.
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
  return text;
}

class ManPage : public ::testing::TestWithParam<Program> {};

TEST_P(ManPage, NamesEveryOptionAndCommandOfTheHelp) {
  const Program& program = GetParam();
  std::set<std::string> options;
  std::set<std::string> commands;
  Walk(program, {}, options, commands);
  ASSERT_FALSE(options.empty());
  const std::string page = PageText(program.page);
  for (const std::string& option : options) {
    // The trailing class keeps "--spool" from being satisfied by "--spool-dir" alone. An option
    // holds only [a-z0-9-], so it needs no regex escaping.
    EXPECT_TRUE(std::regex_search(page, std::regex(option + "([^a-z0-9-]|$)")))
        << program.page << " does not name " << option;
  }
  for (const std::string& command : commands) {
    // Commands are matched as plain substrings.
    EXPECT_NE(page.find(command), std::string::npos)
        << program.page << " does not name the command \"" << command << "\"";
  }
}

TEST_P(ManPage, IsReadByManWithoutWarnings) {
  std::string out;
  std::string err;
  // The fixed locale and width keep the rendering, and any warnings it raises, independent of the
  // runner's terminal.
  ASSERT_EQ(
      test::RunProgram({"env", "LC_ALL=C.UTF-8", "MANWIDTH=80", "man", "--warnings", "-E", "UTF-8",
                        "-l", "-Tutf8", "-Z", (kPackaging / GetParam().page).string()},
                       &out, &err),
      0)
      << err;
  // Any text on standard error fails the page, even when man exits with 0.
  EXPECT_EQ(err, "") << GetParam().page;
  EXPECT_NE(out.find("NAME"), std::string::npos);
}

// Test names may hold only letters, digits and underscores: "atm-simulator.1" becomes
// "atm_simulator_1".
INSTANTIATE_TEST_SUITE_P(Programs, ManPage, ::testing::ValuesIn(Programs()), [](const auto& param) {
  std::string name = param.param.page;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      c = '_';
    }
  }
  return name;
});

}  // namespace
}  // namespace vx
