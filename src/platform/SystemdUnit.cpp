/*
 * Builds the text of a systemd service unit from Settings and writes it to the unit folder. When
 * that folder is the system's and systemd is running, it then runs systemctl to reload and enable
 * or disable the unit. The constructor checks the user name with ValidUnitUser, and Text quotes
 * each ExecStart argument with QuoteUnitArgument. Environment variables redirect the unit folder
 * and the packaged-unit search, and a non-empty VXSRV5914_UNIT_DIR also turns off every systemctl
 * call. Systemctl forks, runs the program found on PATH and throws unless it exits with status 0.
 */
#include "vxframework/platform/SystemdUnit.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include <sys/wait.h>
#include <unistd.h>

namespace vx {

namespace {

// Bytes 0x00..0x1F and DEL, with the byte read as unsigned so that UTF-8 bytes (0x80 and up) are
// not taken for controls.
bool IsControl(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

}  // namespace

std::string QuoteUnitArgument(const std::string& argument) {
  // An empty argument is never plain, so it comes out as "" and still counts as one argument on
  // the ExecStart line.
  bool plain = !argument.empty();
  for (char c : argument) {
    if (c == ' ' || c == '"' || c == '\'' || c == '\\' || c == '$' || c == '%' || c == ';' ||
        IsControl(c)) {
      plain = false;
    }
  }
  if (plain) {
    return argument;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '$') {
      // A doubled "$" or "%" is read back as the single character, not as a variable or a
      // specifier.
      quoted += "$$";
    } else if (c == '%') {
      quoted += "%%";
    } else if (IsControl(c)) {
      // Two lowercase hex digits from the high and low nibble: a line feed, byte 0x0A, becomes
      // \x0a.
      const auto byte = static_cast<unsigned char>(c);
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0x0F];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

bool ValidUnitUser(const std::string& user) {
  if (user.empty() || user.size() > 256 || user[0] == '-' || user[0] == '.') {
    return false;
  }
  for (char c : user) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!allowed) {
      return false;
    }
  }
  return true;
}

SystemdUnit::SystemdUnit(Settings settings) : settings_(std::move(settings)) {
  // An empty user is allowed and only leaves User= out of the unit.
  if (!settings_.user.empty() && !ValidUnitUser(settings_.user)) {
    throw std::invalid_argument("Nome de usuário inválido para o serviço: '" + settings_.user +
                                "'");
  }
}

std::filesystem::path SystemdUnit::UnitFolder() {
  // An empty value counts as unset, so the system folder is used.
  if (const char* folder = std::getenv("VXSRV5914_UNIT_DIR"); folder != nullptr && *folder) {
    return folder;
  }
  return "/etc/systemd/system/";
}

std::optional<std::filesystem::path> SystemdUnit::PackagedUnit(const std::string& name) {
  // A private unit folder never competes with the system's, so there is nothing to look up.
  if (const char* folder = std::getenv("VXSRV5914_UNIT_DIR"); folder != nullptr && *folder) {
    return std::nullopt;
  }
  std::vector<std::filesystem::path> folders = {"/lib/systemd/system", "/usr/lib/systemd/system"};
  if (const char* list = std::getenv("VXSRV5914_PACKAGE_UNIT_DIRS"); list != nullptr) {
    folders.clear();
    std::string_view rest = list;
    // Splits on ":" and skips empty pieces: "a::b:" gives the folders a and b. A variable that is
    // set but empty leaves no folders, so nothing is found.
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      if (colon != 0) {
        folders.emplace_back(rest.substr(0, colon));
      }
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  for (const std::filesystem::path& folder : folders) {
    std::error_code ec;
    const std::filesystem::path unit = folder / (name + ".service");
    // Errors such as an unreadable folder are kept in ec and treated as "no such file", so the
    // search goes on.
    if (std::filesystem::is_regular_file(unit, ec)) {
      return unit;
    }
  }
  return std::nullopt;
}

std::filesystem::path SystemdUnit::UnitPath() const {
  return UnitFolder() / (settings_.name + ".service");
}

std::string SystemdUnit::Text() const {
  std::string exec;
  for (const std::string& argument : settings_.execStart) {
    if (!exec.empty()) {
      exec += ' ';
    }
    exec += QuoteUnitArgument(argument);
  }
  // The unit is Type=notify, so systemd waits for the service's READY notice before it counts the
  // start as done.
  return "[Unit]\n"
         "Description=" +
         settings_.description +
         "\n"
         "Wants=network-online.target\n"
         "After=network-online.target\n"
         "\n"
         "[Service]\n"
         "Type=notify\n" +
         (settings_.user.empty() ? std::string() : "User=" + settings_.user + "\n") +
         "ExecStart=" + exec +
         "\n"
         "# systemctl reload: the configuration row is read again.\n"
         "ExecReload=/bin/kill -HUP $MAINPID\n"
         "Restart=on-failure\n"
         "RestartSec=30\n"
         "# A running cycle always runs to its end before the service stops.\n"
         "TimeoutStopSec=30min\n"
         "KillMode=mixed\n"
         "UMask=0027\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

bool SystemdUnit::ManagesSystemd() const {
  const char* folder = std::getenv("VXSRV5914_UNIT_DIR");
  if (folder != nullptr && *folder) {
    return false;  // a private unit folder: nothing to tell systemd
  }
  return std::filesystem::exists("/run/systemd/system");
}

void SystemdUnit::Systemctl(const std::vector<std::string>& arguments) const {
  // The pointers point into program and copy, which both outlive execvp; copy exists because
  // execvp takes non-const char pointers.
  std::vector<char*> argv;
  std::string program = "systemctl";
  argv.push_back(program.data());
  std::vector<std::string> copy = arguments;
  for (std::string& a : copy) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("systemctl: fork failed");
  }
  if (pid == 0) {
    execvp(argv[0], argv.data());
    // Reached only when execvp failed. _exit skips the parent's atexit handlers and stream
    // flushing in the child, and status 127 makes the check below throw.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal counts as a failure as well as a non-zero exit.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string command = "systemctl";
    for (const std::string& a : arguments) {
      command += " " + a;
    }
    throw std::runtime_error(command + " failed");
  }
}

void SystemdUnit::Install() const {
  const std::filesystem::path path = UnitPath();
  {
    // The inner scope closes the stream before systemctl reads the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
      throw std::runtime_error("Não foi possível gravar " + path.string());
    }
    out << Text();
    out.close();
    // Checked after close, because a write error can show up only when the buffer is flushed.
    if (!out) {
      throw std::runtime_error("Não foi possível gravar " + path.string());
    }
  }
  if (ManagesSystemd()) {
    Systemctl({"daemon-reload"});
    Systemctl({"enable", settings_.name + ".service"});
  }
}

void SystemdUnit::Uninstall() const {
  const std::filesystem::path path = UnitPath();
  // Disabled only while the file still exists, since systemctl disable fails for a unit it cannot
  // find.
  if (ManagesSystemd() && std::filesystem::exists(path)) {
    Systemctl({"disable", settings_.name + ".service"});
  }
  std::error_code ec;
  // Removing a path that does not exist sets no error, so uninstalling twice does not throw.
  std::filesystem::remove(path, ec);
  if (ec) {
    throw std::runtime_error("Não foi possível remover " + path.string() + ": " + ec.message());
  }
  // Run after the removal so that systemd forgets the deleted unit.
  if (ManagesSystemd()) {
    Systemctl({"daemon-reload"});
  }
}

}  // namespace vx
