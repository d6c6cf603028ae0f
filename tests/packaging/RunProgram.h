#pragma once

#include "support/ServiceProcess.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace vx::test {

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a program (looked up on the PATH) to its end: its exit status, or -1
// when it could not be run or did not exit.
inline int RunProgram(const std::vector<std::string>& arguments, std::string* out,
                      std::string* err) {
  TempFolder output;
  const std::string outPath = (output.Path() / "stdout").string();
  const std::string errPath = (output.Path() / "stderr").string();
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen(outPath.c_str(), "w", stdout) == nullptr ||
        std::freopen(errPath.c_str(), "w", stderr) == nullptr) {
      _exit(126);
    }
    std::vector<std::string> copy = arguments;
    std::vector<char*> argv;
    for (std::string& a : copy) {
      argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    return -1;
  }
  *out = ReadWholeFile(outPath);
  *err = ReadWholeFile(errPath);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vx::test
