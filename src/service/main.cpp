// vxsrv5914: endorses the cargo insurance of the ERP's outbound invoices and
// transport documents with AT&M.
//
//   vxsrv5914 [--spool DIR] [--minute-ms N]   run as the service (systemd)
//   vxsrv5914 --once                          start, one cycle, stop
//   vxsrv5914 /INSTALL [/SILENT] [--user NAME] [options]
//                                             write and enable the systemd unit
//   vxsrv5914 /UNINSTALL [/SILENT]            disable and remove it

#include "service/DmPrincipal.h"
#include "service/VXSRV5914_Service_Atem.h"
#include "vxframework/platform/LogFile.h"
#include "vxframework/platform/ServiceApplication.h"
#include "vxframework/platform/SystemdUnit.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

// "/INSTALL", "-install", "/Silent"...: a switch introduced by "/" or "-", in
// any letter case.
bool IsSwitch(const std::string& argument, const std::string& name) {
  // The switch needs exactly one lead character more than the name, and the name must be in upper
  // case, since each argument letter is upper-cased before comparing. Example: "-silent" is 7 = 6
  // + 1 long, starts with '-', and "silent" upper-cases to "SILENT".
  if (argument.size() != name.size() + 1 || (argument[0] != '/' && argument[0] != '-')) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(argument[i + 1])) != name[i]) {
      return false;
    }
  }
  return true;
}

// The unit's command line: the program, the spool folder (absolute, wherever
// it came from), then every other option given on this command line, so an
// option added later is carried without being listed here. Options of the
// install run itself (`apart`) stay out.
std::vector<std::string> ExecStart(const std::filesystem::path& program,
                                   const std::filesystem::path& spool, const CLI::App& app,
                                   const std::vector<std::string>& apart) {
  // The spool is written first, as the resolved absolute folder rather than the text typed, which
  // is why the caller passes "--spool" in apart.
  std::vector<std::string> arguments = {program.string(), "--spool", spool.string()};
  for (const CLI::Option* option : app.get_options()) {
    const std::string name = option->get_name();
    // Skips options not given, any whose name does not begin with "--", and the caller's
    // exclusions.
    if (option->count() == 0 || name.rfind("--", 0) != 0 ||
        std::find(apart.begin(), apart.end(), name) != apart.end()) {
      continue;
    }
    // A flag takes no value: it is repeated as often as it was given.
    if (option->get_expected_min() == 0) {  // a flag
      for (std::size_t i = 0; i < option->count(); ++i) {
        arguments.push_back(name);
      }
      continue;
    }
    // Each value is written as its own name and value pair; these are the values after the
    // transforms, so the absolute paths made below reach the unit.
    for (const std::string& value : option->reduced_results()) {
      arguments.push_back(name);
      arguments.push_back(value);
    }
  }
  return arguments;
}

std::filesystem::path ExecutablePath(const char* argv0) {
  std::error_code ec;
  // /proc/self/exe gives the real executable even when started through a symlink or a relative
  // path. Without it, argv[0] is resolved against the current directory.
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    path = std::filesystem::absolute(argv0);
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  vx::ServiceApplication::BlockControlSignals();

  bool install = false;
  bool uninstall = false;
  bool silent = false;
  std::vector<std::string> rest;
  // CLI11 does not understand "/"-style switches, so they are taken out before parsing; everything
  // else goes on in order in rest.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (IsSwitch(argument, "INSTALL")) {
      install = true;
    } else if (IsSwitch(argument, "UNINSTALL")) {
      uninstall = true;
    } else if (IsSwitch(argument, "SILENT")) {
      silent = true;
    } else {
      rest.push_back(argument);
    }
  }

  CLI::App app{"vxsrv5914: cargo insurance endorsement (averbação) of NF-e and CT-e with AT&M"};
  app.set_version_flag("--version", std::string("vxsrv5914 ") + VX_VERSION);
  std::string spool;
  bool once = false;
  // 60000 ms is one real minute. The range allows 1 ms up to 3,600,000 ms, one hour.
  std::uint32_t minuteMs = 60000;
  app.add_option("--spool", spool,
                 "Spool folder (default: $ORVALIS_SPOOL, else /var/spool/orvalis/)");
  app.add_flag("--once", once,
               "Start, run one cycle at once, stop. Exit status 0: cycle without error, "
               "2: the cycle logged an error, 3: skipped, another process was running a "
               "cycle on the same database, 1: not started (see the daily log)");
  app.add_option("--minute-ms", minuteMs, "Length in milliseconds of one minute of the interval")
      ->check(CLI::Range(1u, 3'600'000u));
  const vx::THTTPRIOSettings opcoesPadrao;
  unsigned connectTimeout = 15;
  unsigned callTimeout = 120;
  std::string caFile;
  std::string insecureHost;
  app.add_option("--atm-connect-timeout", connectTimeout,
                 "Seconds to wait for the connection to AT&M (default 15)")
      ->check(CLI::Range(1u, 3600u));
  app.add_option("--atm-timeout", callTimeout,
                 "Seconds one AT&M call may take in all; a call that takes longer fails "
                 "(default 120)")
      ->check(CLI::Range(1u, 86400u));
  // The default comes from a default-constructed settings object, so it follows the library's
  // value.
  int concurrency = opcoesPadrao.ChamadasSimultaneas;
  app.add_option("--atm-concurrency", concurrency,
                 "AT&M calls a queue pass keeps in flight at once (1: one at a time; default 4)")
      ->check(CLI::Range(1, 64));
  app.add_option("--atm-ca-file", caFile,
                 "CA certificates to trust for AT&M instead of the system's store")
      ->check(CLI::ExistingFile)
      // Absolute, so that a unit written by /INSTALL finds it from "/".
      ->transform(
          [](const std::string& path) {
            return std::filesystem::weakly_canonical(std::filesystem::absolute(path)).string();
          },
          "", "absolute");
  app.add_option("--atm-accept-invalid-cert", insecureHost,
                 "Accept an invalid TLS certificate from this one AT&M host (legacy endpoints "
                 "only; every call then writes a warning line to the log)");
  std::string metricsFile;
  app.add_option("--metrics-file", metricsFile,
                 "After every cycle, write the service's metrics to this file in Prometheus's "
                 "text format (for node_exporter's textfile collector; written to a temporary "
                 "file of the same folder and renamed; default: none)")
      // Absolute, so that a unit written by /INSTALL finds it from "/".
      ->transform(
          [](const std::string& path) {
            return std::filesystem::weakly_canonical(std::filesystem::absolute(path)).string();
          },
          "", "absolute");
  std::string unitUser;
  app.add_option("--user", unitUser,
                 "With /INSTALL: the user the service runs as (User= of the unit)");
  app.footer(
      "Switches /INSTALL and /UNINSTALL (also -INSTALL, any letter case, optionally with "
      "/SILENT) write or remove the systemd unit VXSRV5914_Service_Atem.service. /INSTALL "
      "writes every other option given with it into the unit's command line.");
  // CLI11's vector overload of parse reads its arguments in reverse order, popping them from the
  // back.
  std::reverse(rest.begin(), rest.end());
  try {
    app.parse(rest);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the error, or the help or version text, and returns the exit code; --help
    // and --version also end here.
    return app.exit(e);
  }
  if (install && uninstall) {
    std::cerr << "vxsrv5914: INSTALL and UNINSTALL exclude each other" << std::endl;
    // 64 is the usual usage-error exit status (EX_USAGE), used by each argument check below.
    return 64;
  }
  if (!unitUser.empty() && !install) {
    std::cerr << "vxsrv5914: --user only goes with /INSTALL" << std::endl;
    return 64;
  }
  if (install && once) {
    std::cerr << "vxsrv5914: --once does not go with /INSTALL" << std::endl;
    return 64;
  }
  if (!unitUser.empty() && !vx::ValidUnitUser(unitUser)) {
    std::cerr << "vxsrv5914: --user: not a user name: " << unitUser << std::endl;
    return 64;
  }
  if (install) {
    // A unit in /etc/systemd/system/ would hide the package's own.
    if (const auto packaged = vx::SystemdUnit::PackagedUnit(vx::TVXSRV5914_Service_Atem::kNome)) {
      std::cerr << "vxsrv5914: the package provides the unit " << packaged->string()
                << "; start it with systemctl instead of /INSTALL" << std::endl;
      return 64;
    }
  }

  const std::filesystem::path spoolFolder =
      spool.empty() ? vx::Spool::DefaultFolder() : std::filesystem::path(spool);

  vx::TVXSRV5914_Service_Atem::Opcoes opcoes;
  // Made absolute against the working directory now, so the same path goes into the data module,
  // the service and any unit written.
  opcoes.spool = std::filesystem::absolute(spoolFolder);
  opcoes.minutoMs = minuteMs;
  opcoes.http.ConnectTimeout = std::chrono::seconds(connectTimeout);
  opcoes.http.Timeout = std::chrono::seconds(callTimeout);
  opcoes.http.CAFile = caFile;
  opcoes.http.AcceptInvalidCertsForHost = insecureHost;
  opcoes.http.ChamadasSimultaneas = concurrency;
  opcoes.arquivoMetricas = metricsFile;
  // Installing and uninstalling do not depend on the spool folder.
  opcoes.logOpcional = install || uninstall;

  int status = 0;
  vx::MainLoop mainLoop;
  try {
    // The data module first: the service module uses its SOAP client.
    vx::TdmPrincipal dmPrincipal(opcoes.spool);
    vx::TVXSRV5914_Service_Atem service(opcoes, mainLoop, dmPrincipal);
    if (install || uninstall) {
      vx::SystemdUnit unit(
          {vx::TVXSRV5914_Service_Atem::kNome, vx::TVXSRV5914_Service_Atem::kNomeExibicao,
           ExecStart(ExecutablePath(argv[0]), opcoes.spool, app, {"--spool", "--user", "--once"}),
           unitUser});
      if (install) {
        // Hooks run around the unit file in this order: before, install, after; uninstall mirrors
        // it.
        service.ServiceBeforeInstall();
        unit.Install();
        service.ServiceAfterInstall();
        if (!silent) {
          std::cout << "Serviço " << vx::TVXSRV5914_Service_Atem::kNome << " instalado em "
                    << unit.UnitPath().string() << std::endl;
        }
      } else {
        service.ServiceBeforeUninstall();
        unit.Uninstall();
        service.ServiceAfterUninstall();
        if (!silent) {
          std::cout << "Serviço " << vx::TVXSRV5914_Service_Atem::kNome << " desinstalado"
                    << std::endl;
        }
      }
    } else {
      vx::ServiceApplication application(service, mainLoop, once);
      // Run's result becomes the exit status, with the codes listed in --once's help.
      status = application.Run();
    }
  } catch (const std::exception& e) {
    // Any std::exception from building the modules, installing or running ends with the message on
    // stderr and status 1.
    std::cerr << "vxsrv5914: " << e.what() << std::endl;
    status = 1;
  }
  return status;
}
