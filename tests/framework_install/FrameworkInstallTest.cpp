// The framework installed into a folder of its own, as the ERP's routines
// get it: the headers and libraries are complete, and a program built
// against the installed copy alone (CMake package config, pkg-config) works.

#include "packaging/RunProgram.h"
#include "support/ServiceProcess.h"
#include "vxframework/utils/Extenso.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace vx::test {
namespace {

constexpr const char* kAmount = "1234.56";

std::string Describe(int status, const std::string& out, const std::string& err) {
  return "exit " + std::to_string(status) + "\nstdout:\n" + out + "\nstderr:\n" + err;
}

// Runs a program that must succeed; its standard output.
std::string MustRun(const std::vector<std::string>& arguments) {
  std::string out;
  std::string err;
  const int status = RunProgram(arguments, &out, &err);
  EXPECT_EQ(status, 0) << arguments.front() << " " << (arguments.size() > 1 ? arguments[1] : "")
                       << "\n"
                       << Describe(status, out, err);
  return out;
}

// Installs the framework's component of this build into prefix; a stripping
// install (as the Debian package's) takes the archives' debugging information.
enum class Strip { No, Yes };
void Install(const fs::path& prefix, Strip strip = Strip::No) {
  std::vector<std::string> command = {VX_CMAKE_COMMAND, "--install",   VX_BUILD_DIR,   "--prefix",
                                      prefix.string(),  "--component", "framework-dev"};
  if (strip == Strip::Yes) {
    command.push_back("--strip");
  }
  MustRun(command);
}

std::vector<std::string> SanitizerFlags() {
#ifdef VX_SANITIZE_FLAG
  return {VX_SANITIZE_FLAG};
#else
  return {};
#endif
}

// What the consumer program must print for a database it made.
std::string ExpectedOutput() {
  return "rows=2\nname=Permissões\nwords=" +
         vx::framework::Extenso(std::stod(kAmount), "PT-BR", true, true) + "\n";
}

// The installed library folder (lib/ or Debian's multiarch lib/<triplet>/):
// the one that holds pkgconfig/vxframework.pc; empty when none does.
fs::path LibraryFolder(const fs::path& prefix) {
  for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
    if (entry.path().filename() == "vxframework.pc") {
      return entry.path().parent_path().parent_path();
    }
  }
  return {};
}

std::string RunConsumer(const fs::path& program, const fs::path& work) {
  return MustRun({program.string(), (work / "routine.db").string(), kAmount});
}

TEST(FrameworkInstall, InstallsHeadersLibrariesAndConfigsThatReachNothingOutsideThePrefix) {
  TempFolder scratch;
  const fs::path prefix = scratch.Path() / "usr";
  Install(prefix);
  if (HasFailure()) {
    return;
  }
  const fs::path includeRoot = prefix / "include";
  const fs::path include = includeRoot / "vxframework";
  const fs::path lib = LibraryFolder(prefix);
  ASSERT_FALSE(lib.empty()) << "no vxframework.pc under " << prefix;
  for (const char* header : {"db/Session.h", "db/Query.h", "platform/DateTime.h", "utils/Extenso.h",
                             "services/VXLinguas.h", "dbmodule/DmLogin.h"}) {
    EXPECT_TRUE(fs::is_regular_file(include / header)) << header;
  }
  for (const char* archive : {"libvx_db.a", "libvx_platform.a", "libvx_framework_utils.a",
                              "libvx_framework_services.a"}) {
    EXPECT_TRUE(fs::is_regular_file(lib / archive)) << archive;
  }

  // Every header the installed ones include with quotes is one of ours,
  // named from the include folder as a routine names it (vxframework/...),
  // so that no folder of the routine's can stand in for it, and installed.
  const std::regex quoted(R"(^\s*#\s*include\s*\"([^\"]+)\")");
  std::set<std::string> missing;
  int headers = 0;
  int includes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(include)) {
    if (entry.path().extension() != ".h") {
      continue;
    }
    ++headers;
    std::ifstream in(entry.path());
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, match, quoted)) {
        continue;
      }
      ++includes;
      if (!match[1].str().starts_with("vxframework/") ||
          !fs::exists(includeRoot / match[1].str())) {
        missing.insert(entry.path().lexically_relative(include).string() + " -> " + match[1].str());
      }
    }
  }
  EXPECT_GT(headers, 0);
  EXPECT_GT(includes, 0);
  EXPECT_TRUE(missing.empty()) << [&] {
    std::string text;
    for (const std::string& m : missing) {
      text += m + "\n";
    }
    return text;
  }();

  // The configs name no folder of this build or source tree.
  for (const fs::path& config :
       {lib / "cmake/VXFramework/VXFrameworkConfig.cmake",
        lib / "cmake/VXFramework/VXFrameworkTargets.cmake", lib / "pkgconfig/vxframework.pc"}) {
    ASSERT_TRUE(fs::is_regular_file(config)) << config;
    const std::string text = ReadWholeFile(config.string());
    EXPECT_EQ(text.find(VX_SOURCE_DIR), std::string::npos) << config;
    EXPECT_EQ(text.find(VX_BUILD_DIR), std::string::npos) << config;
  }
}

// The prefix is moved after the install: the package config finds its
// files from its own place.
TEST(FrameworkInstall, CMakeProgramBuildsAgainstAMovedInstallAndRuns) {
  TempFolder scratch;
  Install(scratch.Path() / "installed");
  if (HasFailure()) {
    return;
  }
  const fs::path prefix = scratch.Path() / "moved";
  fs::rename(scratch.Path() / "installed", prefix);
  const fs::path build = scratch.Path() / "build";
  std::string flags;
  for (const std::string& flag : SanitizerFlags()) {
    flags += flag + " ";
  }
  MustRun({VX_CMAKE_COMMAND, "-S", VX_CONSUMER_DIR, "-B", build.string(), "-G", VX_GENERATOR,
           "-DCMAKE_MAKE_PROGRAM=" VX_MAKE_PROGRAM, "-DCMAKE_CXX_COMPILER=" VX_CXX_COMPILER,
           "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DCMAKE_CXX_FLAGS=" + flags,
           "-DCMAKE_PREFIX_PATH=" + prefix.string()});
  if (HasFailure()) {
    return;
  }
  MustRun({VX_CMAKE_COMMAND, "--build", build.string()});
  if (HasFailure()) {
    return;
  }
  EXPECT_EQ(RunConsumer(build / "consumer", scratch.Path()), ExpectedOutput());
}

// From a stripping install, whose archives must keep what the linker needs.
TEST(FrameworkInstall, PkgConfigProgramBuildsAgainstAStrippedInstallAndRuns) {
  TempFolder scratch;
  const fs::path prefix = scratch.Path() / "prefix";
  Install(prefix, Strip::Yes);
  if (HasFailure()) {
    return;
  }
  const fs::path lib = LibraryFolder(prefix);
  ASSERT_FALSE(lib.empty()) << "no vxframework.pc under " << prefix;
  const std::string pcPath = "PKG_CONFIG_PATH=" + (lib / "pkgconfig").string();
  std::string out;
  std::string err;
  if (RunProgram({"pkg-config", "--version"}, &out, &err) != 0) {
    GTEST_SKIP() << "pkg-config is not installed";
  }
  const std::string cflags = MustRun({"env", pcPath, "pkg-config", "--cflags", "vxframework"});
  const std::string libs = MustRun({"env", pcPath, "pkg-config", "--libs", "vxframework"});
  if (HasFailure()) {
    return;
  }
  // The include folder is the installed one (reached through the .pc's own
  // place, so the words differ).
  bool includesInstalled = false;
  std::istringstream cflagWords(cflags);
  for (std::string word; cflagWords >> word;) {
    std::error_code error;
    includesInstalled |=
        word.starts_with("-I") && fs::equivalent(word.substr(2), prefix / "include", error);
  }
  EXPECT_TRUE(includesInstalled) << cflags;

  const fs::path program = scratch.Path() / "consumer";
  std::vector<std::string> compile = {VX_CXX_COMPILER, "-std=c++20"};
  for (const std::string& flag : SanitizerFlags()) {
    compile.push_back(flag);
  }
  std::istringstream words(cflags);
  for (std::string word; words >> word;) {
    compile.push_back(word);
  }
  compile.insert(compile.end(),
                 {std::string(VX_CONSUMER_DIR) + "/main.cpp", "-o", program.string()});
  words = std::istringstream(libs);
  for (std::string word; words >> word;) {
    compile.push_back(word);
  }
  MustRun(compile);
  if (HasFailure()) {
    return;
  }
  EXPECT_EQ(RunConsumer(program, scratch.Path()), ExpectedOutput());
}

}  // namespace
}  // namespace vx::test
