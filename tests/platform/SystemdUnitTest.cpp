// The unit file the service installs: the command line quoted as systemd
// reads it back, and the user it runs as.
#include "vxframework/platform/SystemdUnit.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx {
namespace {

// One quoting case: a title shown on failure, the raw argument, and the exact text expected in the
// unit file.
struct QuoteCase {
  const char* title;
  std::string argument;
  std::string quoted;
};

class UnitArgument : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(UnitArgument, IsQuotedAsSystemdReadsItBack) {
  EXPECT_EQ(QuoteUnitArgument(GetParam().argument), GetParam().quoted) << GetParam().title;
}

// Test names come from the index because gtest parameter names may not hold the spaces and
// punctuation that the titles contain.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnitArgument,
    ::testing::Values(
        QuoteCase{"plain", "/usr/bin/vxsrv5914", "/usr/bin/vxsrv5914"},
        QuoteCase{"empty", "", "\"\""},
        QuoteCase{"blank", "/var/spool/or valis", "\"/var/spool/or valis\""},
        QuoteCase{"specifier and variable", "100% $HOME", "\"100%% $$HOME\""},
        QuoteCase{"quotes and backslash", "a\"b'c\\d", "\"a\\\"b'c\\\\d\""},
        QuoteCase{"separator", ";", "\";\""},
        // A line break would end ExecStart= and begin a line of its own.
        QuoteCase{"line break", "x\nExecStartPre=/bin/rm", "\"x\\x0aExecStartPre=/bin/rm\""},
        QuoteCase{"tab and CR", "a\tb\rc", "\"a\\x09b\\x0dc\""},
        QuoteCase{"UTF-8 passes", "/srv/orvalis/spool-ção", "/srv/orvalis/spool-ção"}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

// Letters, digits, '_', '-' and '.' are accepted, and a purely numeric id is accepted too. Empty
// names, a leading '-' or '.', blanks, line breaks, ';', '$', '/' and a 257-character name are all
// rejected.
TEST(UnitUser, NamesAndIdsOnly) {
  for (const char* good : {"vxsrv", "erp_service", "svc-5914", "d.user", "1001", "_x"}) {
    EXPECT_TRUE(ValidUnitUser(good)) << good;
  }
  for (const char* bad : {"", "vx srv", "-vx", ".vx", "vx\nGroup=root", "vx;x", "vx$", "vx/y"}) {
    EXPECT_FALSE(ValidUnitUser(bad)) << bad;
  }
  EXPECT_FALSE(ValidUnitUser(std::string(257, 'a')));
}

// The fourth Settings field is the user. While it is empty, no User= line may appear. ExecStart
// must quote only the argument with a blank.
TEST(UnitText, HasUserOnlyWhenGivenBeforeTheCommandLine) {
  SystemdUnit::Settings settings{"VXSRV5914_Service_Atem",
                                 "VXSRV5914_Service",
                                 {"/usr/bin/vxsrv5914", "--spool", "/var/spool/o v"},
                                 ""};
  const std::string without = SystemdUnit(settings).Text();
  EXPECT_EQ(without.find("User="), std::string::npos) << without;
  EXPECT_NE(without.find("\nExecStart=/usr/bin/vxsrv5914 --spool \"/var/spool/o v\"\n"),
            std::string::npos)
      << without;

  // User= must sit inside [Service] and before ExecStart=.
  settings.user = "vxsrv";
  const std::string with = SystemdUnit(settings).Text();
  const std::size_t user = with.find("\nUser=vxsrv\n");
  ASSERT_NE(user, std::string::npos) << with;
  EXPECT_GT(user, with.find("[Service]\n"));
  EXPECT_LT(user, with.find("\nExecStart="));

  // A bad user throws from the constructor itself, so no text is ever produced for it.
  settings.user = "vx\nExecStartPre=/bin/true";
  EXPECT_THROW(SystemdUnit{settings}, std::invalid_argument);
}

// The reload line must fall between the [Service] and [Install] headers, meaning inside the
// service section.
TEST(UnitText, ReloadSendsHangUpToTheMainProcess) {
  const SystemdUnit::Settings settings{
      "VXSRV5914_Service_Atem", "VXSRV5914_Service", {"/usr/bin/vxsrv5914"}, ""};
  const std::string text = SystemdUnit(settings).Text();
  const std::size_t reload = text.find("\nExecReload=/bin/kill -HUP $MAINPID\n");
  ASSERT_NE(reload, std::string::npos) << text;
  EXPECT_GT(reload, text.find("[Service]\n"));
  EXPECT_LT(reload, text.find("[Install]\n"));
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

struct PackagedCase {
  const char* title;
  std::vector<std::string> unitsIn;  // folders ("a", "b") holding the packaged unit
  std::string list;                  // VXSRV5914_PACKAGE_UNIT_DIRS, folders relative to a scratch
  bool privateFolder;                // VXSRV5914_UNIT_DIR set
  std::string expected;              // folder of the unit found, "" for none
};

class PackagedUnitLookup : public ::testing::TestWithParam<PackagedCase> {};

// Builds folders a and b, puts the unit file into each folder the case names, and gives folder c a
// directory carrying the unit's name. Only the case's list of folders is exported.
TEST_P(PackagedUnitLookup, FindsThePackagesUnitOnlyForTheSystemsUnitFolder) {
  const PackagedCase& c = GetParam();
  test::TempDir root;
  for (const char* folder : {"a", "b"}) {
    std::filesystem::create_directory(root / folder);
  }
  for (const std::string& folder : c.unitsIn) {
    std::ofstream(root / folder / "VXSRV5914_Service_Atem.service") << "[Unit]\n";
  }
  // A folder in the unit's name is no unit.
  std::filesystem::create_directory(root / "c");
  std::filesystem::create_directory(root / "c" / "VXSRV5914_Service_Atem.service");

  // Rewrites each entry of the case's list as an absolute path under the scratch folder and keeps
  // empty entries empty. For example "::b:" gives entries "", "", "b" and "", which become
  // "::<root>/b:". The <= bound makes the loop also handle the part after the last colon,
  // including an empty list.
  std::string list;
  std::size_t from = 0;
  while (from <= c.list.size()) {
    const std::size_t colon = std::min(c.list.find(':', from), c.list.size());
    const std::string folder = c.list.substr(from, colon - from);
    list += (from == 0 ? "" : ":") + (folder.empty() ? "" : (root / folder).string());
    from = colon + 1;
  }
  test::ScopedEnv dirs("VXSRV5914_PACKAGE_UNIT_DIRS", list);
  test::ScopedEnv unitDir("VXSRV5914_UNIT_DIR",
                          c.privateFolder ? std::optional<std::string>(root.Path()) : std::nullopt);

  // The env guards are declared after root, so they are destroyed first and the variables are
  // restored before the folder is removed.
  const auto found = SystemdUnit::PackagedUnit("VXSRV5914_Service_Atem");
  if (c.expected.empty()) {
    EXPECT_FALSE(found.has_value()) << c.title << ": " << found->string();
  } else {
    ASSERT_TRUE(found.has_value()) << c.title;
    EXPECT_EQ(*found, root / c.expected / "VXSRV5914_Service_Atem.service") << c.title;
  }
  // A unit name that is not installed in any listed folder must never be found, in every case.
  EXPECT_FALSE(SystemdUnit::PackagedUnit("Outro_Servico").has_value()) << c.title;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackagedUnitLookup,
    ::testing::Values(PackagedCase{"in the first folder", {"a"}, "a:b", false, "a"},
                      PackagedCase{"in the second folder", {"b"}, "a:b", false, "b"},
                      PackagedCase{"in both, the first wins", {"a", "b"}, "b:a", false, "b"},
                      PackagedCase{"empty entries skipped", {"b"}, "::b:", false, "b"},
                      PackagedCase{"not installed", {}, "a:b", false, ""},
                      PackagedCase{"a folder of that name", {}, "c", false, ""},
                      PackagedCase{"folder not listed", {"b"}, "a", false, ""},
                      // Packaging and tests write units elsewhere, beside the package's.
                      PackagedCase{"private unit folder", {"a"}, "a:b", true, ""}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

}  // namespace
}  // namespace vx
