#pragma once

// The description of the workstation a routine runs on, read from the
// Linux system: /proc, /sys and /etc files under a root folder, and a few
// probes for what is not a file (host name, address, environment, the
// desktop's HTML handler, the package version of a program). Tests give a
// fixture folder and probes of their own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vx::framework {

struct TInfoMachine {
  std::string LocalComputerName;
  std::string OperationSystem;  // PRETTY_NAME of os-release
  double Memory = 0;            // total memory in MB, truncated
  std::int32_t Processor = 0;   // physical cores
  std::int32_t Clock = 0;       // nominal or maximum MHz
  std::string ProcessorModel;
  std::string IPAddress;  // first non-loopback address, IPv4 first
  std::string Idioma;     // at most 100 characters
  std::string Browser;    // file name of the program that opens HTML
  std::string BrowserVersion;

  bool operator==(const TInfoMachine&) const = default;
};

struct TBrowserInformation {
  std::string Name;
  std::string Version;
};

// Where the description comes from. Default-made: this machine.
struct TSondasEquipamento {
  // /proc, /sys, /etc and the desktop files are read under this folder.
  std::filesystem::path Raiz = "/";
  std::function<std::string()> NomeComputador;
  std::function<std::string()> EnderecoIp;
  std::function<std::optional<std::string>(const std::string&)> Ambiente;
  // The desktop file id of the default handler of text/html
  // ("firefox-esr.desktop"); empty when there is none.
  std::function<std::string()> AplicativoHtml;
  // The version of the package that owns the program (a path or a name
  // looked for along PATH), without running it; empty when none.
  std::function<std::string(const std::string&)> VersaoPrograma;

  // The probes of this machine: gethostname, getifaddrs, getenv,
  // "xdg-mime query default text/html", dpkg -S and dpkg-query.
  static TSondasEquipamento Sistema();
};

TInfoMachine ColetarInfoMachine(const TSondasEquipamento& sondas);

// The JSON text of a description: its fields in order, no white space.
std::string InfoMachineJson(const TInfoMachine& info);

// ---- the readings, one per field, on the texts of the files ----

// PRETTY_NAME of an os-release text, unquoted; empty when missing.
std::string NomeSistemaOperacional(std::string_view osRelease);
// MemTotal of a meminfo text in MB (kB / 1024, truncated); 0 when missing.
double MemoriaTotalMb(std::string_view meminfo);
// Distinct (physical id, core id) pairs of a cpuinfo text; without them, the
// number of "processor" entries.
std::int32_t NucleosFisicos(std::string_view cpuinfo);
// The "model name" of the first processor.
std::string ModeloProcessador(std::string_view cpuinfo);
// The clock in MHz: cpufreq's cpuinfo_max_freq (kHz) when given, else the
// "@ x.xxGHz" of the model name, else the first "cpu MHz", rounded.
std::int32_t ClockMhz(std::string_view maxFreqKhz, std::string_view cpuinfo);
// The name of a keyboard layout (XKBLAYOUT, its first one) or of a locale
// (LANG) as a person reads it: "br", "pt_BR.UTF-8" -> "Portuguese (Brazil)".
// An unknown one is given as written; "C" and "POSIX" and empty give empty.
std::string NomeIdioma(std::string_view layoutOuLocale);
// The program of a desktop entry's Exec line (without "env" and its
// variables, without quotes); empty when the text has none.
std::string ProgramaDaEntrada(std::string_view desktopEntry);

}  // namespace vx::framework
