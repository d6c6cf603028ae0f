// The unit file the service installs: the command line quoted as systemd
// reads it back, and the user it runs as.
#include "platform/SystemdUnit.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vx {
namespace {

struct QuoteCase {
  const char* title;
  std::string argument;
  std::string quoted;
};

class UnitArgument : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(UnitArgument, IsQuotedAsSystemdReadsItBack) {
  EXPECT_EQ(QuoteUnitArgument(GetParam().argument), GetParam().quoted) << GetParam().title;
}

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

TEST(UnitUser, NamesAndIdsOnly) {
  for (const char* good : {"vxsrv", "erp_service", "svc-5914", "d.user", "1001", "_x"}) {
    EXPECT_TRUE(ValidUnitUser(good)) << good;
  }
  for (const char* bad : {"", "vx srv", "-vx", ".vx", "vx\nGroup=root", "vx;x", "vx$", "vx/y"}) {
    EXPECT_FALSE(ValidUnitUser(bad)) << bad;
  }
  EXPECT_FALSE(ValidUnitUser(std::string(257, 'a')));
}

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

  settings.user = "vxsrv";
  const std::string with = SystemdUnit(settings).Text();
  const std::size_t user = with.find("\nUser=vxsrv\n");
  ASSERT_NE(user, std::string::npos) << with;
  EXPECT_GT(user, with.find("[Service]\n"));
  EXPECT_LT(user, with.find("\nExecStart="));

  settings.user = "vx\nExecStartPre=/bin/true";
  EXPECT_THROW(SystemdUnit{settings}, std::invalid_argument);
}

}  // namespace
}  // namespace vx
