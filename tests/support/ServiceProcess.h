#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vx::test {

// A temporary folder, removed with everything in it at the end of its life.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The lines of every daily log of a spool folder, oldest file first, with the
// "HH:MM:SS:" of each line taken off (lines without a time stay whole).
std::vector<std::string> DailyLogMessages(const std::filesystem::path& spool);
std::string JoinForMessage(const std::vector<std::string>& lines);

// The command line and environment of a child process, kept alive for
// posix_spawn: the program and its arguments; this process's environment
// without the names in `removed`, with `overrides` set.
class ChildCommand {
 public:
  ChildCommand(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& overrides = {},
               const std::vector<std::string>& removed = {});
  ChildCommand(const ChildCommand&) = delete;
  ChildCommand& operator=(const ChildCommand&) = delete;

  const char* Program() const { return args_.front().c_str(); }
  char* const* Argv() { return argv_.data(); }
  char* const* Envp() { return envp_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// Writes the spool folder's settings file (SERVIDOR, USUARIO, SENHA, CR LF
// line ends, mode 0600) and returns its path.
std::filesystem::path WriteSettingsFile(const std::filesystem::path& spool,
                                        const std::string& server, const std::string& user,
                                        const std::string& password);

// The real vxsrv5914 executable, started as a child process.
class ServiceProcess {
 public:
  ServiceProcess(std::vector<std::string> arguments,
                 std::map<std::string, std::string> environment = {});
  ~ServiceProcess();  // kills the process if it still runs
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  void Signal(int signal) const;
  pid_t Pid() const { return pid_; }
  // The exit status, or -1 when the process has not ended within the time.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  TempFolder output_;
};

// Runs the executable to its end and returns its exit status.
int RunService(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment = {},
               std::string* out = nullptr, std::string* err = nullptr);

// Polls until the condition holds; false when the time ran out.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// How many lines equal the text.
std::size_t Count(const std::vector<std::string>& lines, const std::string& text);
// The position of the first line equal to the text at or after `from`, or npos.
std::size_t Find(const std::vector<std::string>& lines, const std::string& text,
                 std::size_t from = 0);

}  // namespace vx::test
