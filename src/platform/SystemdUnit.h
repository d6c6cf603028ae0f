#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vx {

// Registration of the service with systemd: a unit file in the unit folder
// (/etc/systemd/system/, or VXSRV5914_UNIT_DIR for tests and packaging),
// then "systemctl daemon-reload" and "enable" or "disable" when the unit
// folder is the system's and systemd is running.
class SystemdUnit {
 public:
  struct Settings {
    std::string name;                    // unit name without ".service"
    std::string description;             // Description=
    std::vector<std::string> execStart;  // program and arguments
    std::string user;                    // User=, none when empty
  };

  // Throws std::invalid_argument for a user name that systemd would not
  // take as one (see ValidUnitUser).
  explicit SystemdUnit(Settings settings);

  // VXSRV5914_UNIT_DIR when set, else /etc/systemd/system/.
  static std::filesystem::path UnitFolder();
  // The unit file "<name>.service" that the Debian package installed in the
  // system's unit folders (/lib/systemd/system/ and /usr/lib/systemd/system/,
  // or the folders listed in VXSRV5914_PACKAGE_UNIT_DIRS, separated by ":"),
  // when the unit folder is the system's: a unit of ours in
  // /etc/systemd/system/ would then take the package's place. Nothing when
  // VXSRV5914_UNIT_DIR names a folder of its own.
  static std::optional<std::filesystem::path> PackagedUnit(const std::string& name);
  std::filesystem::path UnitPath() const;
  // The text of the unit file.
  std::string Text() const;

  // Throw std::runtime_error naming the path or the command that failed.
  void Install() const;
  void Uninstall() const;

 private:
  bool ManagesSystemd() const;
  void Systemctl(const std::vector<std::string>& arguments) const;

  Settings settings_;
};

// One argument quoted for an ExecStart= line: blanks, quotes, backslashes,
// "$", "%" and ";" are quoted or escaped as systemd reads them back, and
// control characters (a line break would end the line) become \xNN.
std::string QuoteUnitArgument(const std::string& argument);

// A user name or numeric id for User=: letters, digits, "_", "-" and "." not
// beginning with "-" or ".", at most 256 characters.
bool ValidUnitUser(const std::string& user);

}  // namespace vx
