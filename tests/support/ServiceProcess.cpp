/*
 * Supports tests that run the service executable as a child process. It provides temporary
 * folders, the reading of the daily logs of a spool folder, and the writing of the settings file.
 * ServiceProcess builds its command line and environment through ChildCommand. It starts the child
 * with posix_spawn, sending stdout and stderr to files in its own TempFolder, and reads them back
 * after Wait. Wait caches the exit status, and the destructor kills and reaps the child only when
 * no status was recorded.
 */
#include "support/ServiceProcess.h"

#include "vxframework/platform/TextFile.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// This process's environment, copied by ChildCommand.
extern char** environ;

namespace vx::test {

TempFolder::TempFolder() {
  // mkdtemp rewrites the XXXXXX in place, so the string's own buffer is passed and then holds the
  // created name.
  std::string pattern = (std::filesystem::temp_directory_path() / "vx-test.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> DailyLogMessages(const std::filesystem::path& spool) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(spool)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("VXSRV5914_Service_", 0) == 0 && entry.path().extension() == ".log") {
      files.push_back(entry.path());
    }
  }
  // The files are sorted by full path, so their order follows their names.
  std::sort(files.begin(), files.end());
  static const std::regex time("^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]:");
  std::vector<std::string> messages;
  for (const auto& file : files) {
    for (const std::string& line : ReadTextFile(file).lines) {
      // The pattern matches exactly nine characters, which substr(9) drops. For example,
      // "12:03:59:Started" becomes "Started".
      messages.push_back(std::regex_search(line, time) ? line.substr(9) : line);
    }
  }
  return messages;
}

std::string JoinForMessage(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    // Each line is indented by two spaces and ends with a newline, for use in assertion messages.
    text += "  " + line + "\n";
  }
  return text;
}

std::filesystem::path WriteSettingsFile(const std::filesystem::path& spool,
                                        const std::string& server, const std::string& user,
                                        const std::string& password) {
  const auto path = spool / "VXSRV5914_Service_Arquivo_Dados_Banco.ini";
  std::ofstream(path, std::ios::binary)
      << "SERVIDOR=" << server << "\r\nUSUARIO=" << user << "\r\nSENHA=" << password << "\r\n";
  chmod(path.c_str(), 0600);
  return path;
}

ChildCommand::ChildCommand(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& overrides,
                           const std::vector<std::string>& removed) {
  args_.push_back(program);
  args_.insert(args_.end(), arguments.begin(), arguments.end());
  // argv_ points into the strings of args_, so args_ must not change afterwards. The copy
  // operations are deleted for this reason.
  for (auto& a : args_) {
    argv_.push_back(a.data());
  }
  argv_.push_back(nullptr);

  // A map allows removal and override by name and yields entries sorted by name. Entries without
  // '=' are dropped.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) {
      env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
  }
  for (const auto& name : removed) {
    env.erase(name);
  }
  // Overrides are applied after the removals, so a name given in both lists ends up set.
  for (const auto& [k, v] : overrides) {
    env[k] = v;
  }
  for (const auto& [k, v] : env) {
    env_.push_back(k + "=" + v);
  }
  for (auto& e : env_) {
    envp_.push_back(e.data());
  }
  envp_.push_back(nullptr);
}

ServiceProcess::ServiceProcess(std::vector<std::string> arguments,
                               std::map<std::string, std::string> environment) {
  // NOTIFY_SOCKET is dropped from the inherited environment, but an override passed in
  // `environment` still sets it.
  ChildCommand command(VXSRV5914_EXE, arguments, environment, {"NOTIFY_SOCKET"});
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = (output_.Path() / "stdout").string();
  const std::string err = (output_.Path() / "stderr").string();
  // Descriptors 1 and 2 are opened on truncated files in output_, which is built before this body
  // runs.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int rc =
      posix_spawn(&pid_, command.Program(), &actions, nullptr, command.Argv(), command.Envp());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    throw std::runtime_error(std::string("cannot start ") + VXSRV5914_EXE);
  }
}

ServiceProcess::~ServiceProcess() {
  // A status of -1 means Wait never reaped the child, so it is killed and reaped here to leave no
  // zombie.
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void ServiceProcess::Signal(int signal) const {
  kill(pid_, signal);
}

// A status already recorded is returned without calling waitpid again.
int ServiceProcess::Wait(std::chrono::milliseconds timeout) {
  if (status_ >= 0) {
    return status_;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // An exit gives its code. A signal gives 128 plus its number, so SIGKILL (9) gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // On timeout status_ stays -1, so a later Wait polls again and the destructor still kills the
  // child.
  return -1;
}

static std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ServiceProcess::Stdout() const {
  return Slurp(output_.Path() / "stdout");
}
std::string ServiceProcess::Stderr() const {
  return Slurp(output_.Path() / "stderr");
}

int RunService(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, std::string* out,
               std::string* err) {
  // The output files are read after the wait. On a timeout the status is -1, and the process is
  // killed when `process` goes out of scope.
  ServiceProcess process(arguments, environment);
  const int status = process.Wait(std::chrono::seconds(60));
  if (out != nullptr) {
    *out = process.Stdout();
  }
  if (err != nullptr) {
    *err = process.Stderr();
  }
  return status;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A last check after the deadline counts a condition that became true during the final sleep.
  return condition();
}

std::size_t Count(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), text));
}

std::size_t Find(const std::vector<std::string>& lines, const std::string& text, std::size_t from) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (lines[i] == text) {
      return i;
    }
  }
  // std::string::npos serves as the "not found" index.
  return std::string::npos;
}

}  // namespace vx::test
