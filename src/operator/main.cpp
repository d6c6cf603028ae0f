// vxatm: the operator's command for the AT&M endorsement service.

#include "operator/BarraDeProgresso.h"
#include "operator/ComandoBackfill.h"
#include "operator/ComandoCheck.h"
#include "operator/ComandoConfig.h"
#include "operator/ComandoFila.h"
#include "operator/ComandoFilial.h"
#include "operator/ComandoFiltro.h"
#include "operator/ComandoLog.h"
#include "operator/ComandoReenvio.h"
#include "operator/ComandoStatus.h"
#include "operator/Contexto.h"
#include "schema/ValidacaoConfiguracao.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <iostream>
#include <optional>

namespace {

using vx::operador::TContexto;

// Printed after the help text. The codes are those of CodigoDeSaida.
constexpr const char* kRodape =
    "Exit status: 0 done (status: healthy or idle), 1 bad input or a refused command "
    "(nothing written), 2 unhealthy (status: last synchronisation older than three "
    "intervals; check: AT&M not reachable), 3 database unreachable (no settings file, "
    "connection refused), 4 the database or a file failed during the command.";

// An option that keeps whether it was given.
CLI::Option* Opcional(CLI::App* app, const std::string& nome, std::optional<std::string>& valor,
                      const std::string& ajuda) {
  // Writes into the referenced optional only when the option is given on the command line. An
  // absent option stays nullopt, so a command can tell "not given" from "given as empty text". The
  // optional must outlive parsing, which is why the option structs live in main.
  return app->add_option_function<std::string>(
      nome, [&valor](const std::string& texto) { valor = texto; }, ajuda);
}

}  // namespace

// Parsing only records which action the chosen subcommand wants. The action runs afterwards, with
// a context built from --spool and --json, and its exceptions are turned into exit statuses.
int main(int argc, char** argv) {
  CLI::App app{
      "vxatm: operate the AT&M endorsement service (vxsrv5914): its health, configuration, "
      "branches' AT&M codes, saved filter, queue and log"};
  app.set_version_flag("--version", std::string("vxatm ") + VX_VERSION);
  app.footer(kRodape);
  // Exactly one top-level command must be given. The groups config, branch, filter, queue and log
  // each require exactly one subcommand of their own.
  app.require_subcommand(1);
  // Lets options of the main app, such as --spool and --json, be given after a subcommand's name
  // as well as before it.
  app.fallthrough();
  // Left empty when --spool is absent. The context then uses Spool::DefaultFolder().
  std::string spool;
  bool json = false;
  app.add_option("--spool", spool,
                 "Spool folder holding the settings file and the daily logs (default: "
                 "$ORVALIS_SPOOL, else /var/spool/orvalis/)");
  app.add_flag("--json", json, "Write the result as one JSON document (for scripts)");

  // Set during parsing by the callback of the subcommand that was given. It stays empty if none of
  // the subcommands with an action was chosen.
  std::function<int(TContexto&)> comando;
  const auto definir = [&](CLI::App* sub, std::function<int(TContexto&)> acao) {
    // The callback only stores a copy of the action. Nothing runs until parsing has finished and
    // every option has been checked and stored.
    sub->callback([&comando, acao] { comando = acao; });
  };

  auto* status = app.add_subcommand(
      "status",
      "Health report: database, configuration, last synchronisation, saved filter, queue, "
      "today's log, branches without AT&M code, last refusal, systemd state, the daily log's "
      "last error. Exit status 0 healthy or idle, 2 stale, 3 database unreachable");
  definir(status, [](TContexto& c) { return vx::operador::Status(c); });

  auto* config = app.add_subcommand("config",
                                    "The configuration row: AT&M address, user, "
                                    "password, interval");
  config->require_subcommand(1);
  definir(config->add_subcommand("show", "Show the configuration (password masked)"),
          [](TContexto& c) { return vx::operador::ConfigShow(c); });
  auto* configSet = config->add_subcommand(
      "set",
      "Change the configuration; the row is inserted when missing. Nothing is written "
      "when a value is refused");
  // The option callbacks and the set action both hold references to this struct, so it must live
  // until the command has run.
  vx::operador::TOpcoesConfig opcoesConfig;
  Opcional(configSet, "--address", opcoesConfig.endereco,
           "AT&M service description (WSDL) URL, http:// or https:// (empty: AT&M's own)");
  Opcional(configSet, "--user", opcoesConfig.usuario, "AT&M user");
  // This flag takes no value. It only makes ConfigSet read the password from standard input, so
  // the password is never a command-line argument.
  configSet->add_flag("--password", opcoesConfig.senha,
                      "Set the AT&M password: one line read from standard input, or typed at a "
                      "prompt without echo on a terminal");
  Opcional(configSet, "--interval", opcoesConfig.intervalo,
           "Minutes between cycles, 0 to 999999 (0: idle)");
  definir(configSet, [&](TContexto& c) { return vx::operador::ConfigSet(c, opcoesConfig); });

  auto* branch = app.add_subcommand("branch", "The AT&M code (codatm) of each ERP branch");
  branch->require_subcommand(1);
  definir(branch->add_subcommand("list", "List the branches and their AT&M codes"),
          [](TContexto& c) { return vx::operador::FilialList(c); });
  auto* branchSet = branch->add_subcommand("set", "Set the AT&M code of a branch");
  // filial is shared by branch set and branch remove. Only one of them can be given per run, so
  // there is no clash.
  std::string filial;
  std::string codAtem;
  branchSet->add_option("BRANCH", filial, "ERP branch code (letters and digits, up to 2)")
      ->required();
  branchSet->add_option("CODE", codAtem, "AT&M code (up to 100 characters)")->required();
  // The lambda captures filial and codAtem by reference, so it sees the values parsed after it was
  // defined.
  definir(branchSet, [&](TContexto& c) { return vx::operador::FilialSet(c, filial, codAtem); });
  auto* branchRemove = branch->add_subcommand("remove", "Remove the AT&M code of a branch");
  branchRemove->add_option("BRANCH", filial, "ERP branch code")->required();
  definir(branchRemove, [&](TContexto& c) { return vx::operador::FilialRemove(c, filial); });

  auto* filter = app.add_subcommand("filter", "The saved filter that chooses what is queued");
  filter->require_subcommand(1);
  definir(filter->add_subcommand("show", "Show the saved filter"),
          [](TContexto& c) { return vx::operador::FiltroShow(c); });
  auto* filterSet = filter->add_subcommand(
      "set",
      "Change the saved filter (inserted with the defaults when missing). Lists of codes are "
      "\"1,2,5\" (stored as MULTIPLOS and the list, as the ERP does), one code, or \"\" for "
      "every code. Flags take S or N (yes or no). Nothing is written when a value is refused");
  vx::operador::TOpcoesFiltro opcoesFiltro;
  Opcional(filterSet, "--branches", opcoesFiltro.filiais, "Branch codes");
  Opcional(filterSet, "--vehicles", opcoesFiltro.veiculos, "Vehicle codes");
  Opcional(filterSet, "--cfops", opcoesFiltro.cfops, "CFOP codes (4 digits each)");
  Opcional(filterSet, "--nfe", opcoesFiltro.nfe, "NF-e take part (S/N)");
  Opcional(filterSet, "--cte", opcoesFiltro.cte, "CT-e take part (S/N)");
  Opcional(filterSet, "--cancelled", opcoesFiltro.canceladas, "Cancelled documents (S/N)");
  Opcional(filterSet, "--simple-remittance", opcoesFiltro.simplesRemessa,
           "Simple-remittance documents (S/N)");
  Opcional(filterSet, "--freight-cif", opcoesFiltro.freteCif, "Freight CIF (S/N)");
  Opcional(filterSet, "--freight-fob", opcoesFiltro.freteFob, "Freight FOB (S/N)");
  Opcional(filterSet, "--freight-third-party", opcoesFiltro.freteTerceiros,
           "Freight by third parties (S/N)");
  Opcional(filterSet, "--freight-sender", opcoesFiltro.freteRemetente,
           "Freight paid by the sender (S/N)");
  Opcional(filterSet, "--freight-recipient", opcoesFiltro.freteDestinatario,
           "Freight paid by the recipient (S/N)");
  Opcional(filterSet, "--freight-none", opcoesFiltro.freteSemTransporte,
           "Documents without transport (S/N)");
  Opcional(filterSet, "--invoice-from", opcoesFiltro.notaInicial, "First invoice number");
  Opcional(filterSet, "--invoice-to", opcoesFiltro.notaFinal, "Last invoice number");
  Opcional(filterSet, "--load-from", opcoesFiltro.carInicial, "First loading number");
  Opcional(filterSet, "--load-to", opcoesFiltro.carFinal, "Last loading number");
  Opcional(filterSet, "--transaction", opcoesFiltro.numTransVenda,
           "One transaction number (0: any)");
  definir(filterSet, [&](TContexto& c) { return vx::operador::FiltroSet(c, opcoesFiltro); });

  auto* queue = app.add_subcommand("queue", "The averbação queue");
  queue->require_subcommand(1);
  definir(queue->add_subcommand("list", "List the queued documents, oldest first"),
          [](TContexto& c) { return vx::operador::FilaList(c); });

  auto* log = app.add_subcommand("log", "The AT&M transaction log");
  log->require_subcommand(1);
  auto* logList = log->add_subcommand(
      "list", "List log rows of invoices in the ERP (default: today's), oldest first");
  vx::operador::TOpcoesLog opcoesLog;
  Opcional(logList, "--from", opcoesLog.de, "First day, YYYY-MM-DD (default today)");
  Opcional(logList, "--to", opcoesLog.ate, "Last day, YYYY-MM-DD (default: the first day)");
  Opcional(logList, "--branch", opcoesLog.filiais, "Branch code, or codes \"1,2\"");
  Opcional(logList, "--transaction", opcoesLog.transacao, "One transaction number");
  logList->add_flag("--refused", opcoesLog.recusados, "Only refused calls");
  logList->add_flag("--endorsed", opcoesLog.averbados, "Only endorsed calls");
  definir(logList, [&](TContexto& c) { return vx::operador::LogList(c, opcoesLog); });
  auto* logShow = log->add_subcommand(
      "show", "Every log row of one transaction, latest first, with AT&M's raw answer");
  // transacao is shared by log show, resend and backfill. Only one top-level command is allowed
  // per run, so only one of them fills it.
  std::string transacao;
  logShow->add_option("N", transacao, "Transaction number (NUMTRANSVENDA)")->required();
  definir(logShow, [&](TContexto& c) { return vx::operador::LogShow(c, transacao); });

  auto* resend = app.add_subcommand(
      "resend",
      "Queue a transaction again with the kind of its latest refused log row (an endorsed "
      "document is never sent again)");
  resend->add_option("N", transacao, "Transaction number (NUMTRANSVENDA)")->required();
  definir(resend, [&](TContexto& c) { return vx::operador::Reenviar(c, transacao); });

  auto* backfill = app.add_subcommand(
      "backfill",
      "Fill the invoice header's insurance columns of a transaction from its accepted answers "
      "in the log, cut to the columns' widths as the queue pass does (only while its "
      "endorsement number is empty)");
  backfill->add_option("N", transacao, "Transaction number (NUMTRANSVENDA)")->required();
  definir(backfill, [&](TContexto& c) { return vx::operador::Backfill(c, transacao); });

  auto* check = app.add_subcommand(
      "check",
      "Reach the database and AT&M's service description at the configured address (TLS "
      "verified), timed. Exit status 0 both reachable, 2 AT&M not, 3 the database not");
  vx::THTTPRIOSettings http;
  // Kept as plain unsigned seconds so CLI::Range can check them. They become durations only inside
  // the action.
  unsigned connectTimeout = 15;
  unsigned callTimeout = 30;
  std::string caFile;
  check
      ->add_option("--atm-connect-timeout", connectTimeout,
                   "Seconds to wait for the connection to AT&M (default 15)")
      ->check(CLI::Range(1u, 3600u));
  check
      ->add_option("--atm-timeout", callTimeout,
                   "Seconds reading the service description may take (default 30)")
      ->check(CLI::Range(1u, 86400u));
  check
      ->add_option("--atm-ca-file", caFile,
                   "CA certificates to trust for AT&M instead of the system's store")
      ->check(CLI::ExistingFile);
  // Written straight into http during parsing, while the timeouts and the CA file are copied in
  // when the action runs.
  check->add_option("--atm-accept-invalid-cert", http.AcceptInvalidCertsForHost,
                    "Accept an invalid TLS certificate from this one AT&M host");
  // Copies the parsed timeouts and CA file into http just before Check runs, so Check always sees
  // the values given on the command line.
  definir(check, [&](TContexto& c) {
    http.ConnectTimeout = std::chrono::seconds(connectTimeout);
    http.Timeout = std::chrono::seconds(callTimeout);
    http.CAFile = caFile;
    return vx::operador::Check(c, http);
  });

  try {
    // A help or version request prints and exits with CLI11's own status. Any other parse error
    // prints its message but exits with 1, whatever status CLI11 would have returned.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return vx::operador::kEntradaInvalida;
  }
  // Guards the case where parsing succeeded but no action was recorded. It reports bad input
  // rather than calling an empty std::function.
  if (!comando) {
    std::cerr << "vxatm: no command given (see vxatm --help)\n";
    return vx::operador::kEntradaInvalida;
  }

  vx::operador::TSaida saida(std::cout, json);
  // The database is not touched here. TContexto opens the connection the first time a command asks
  // for it, so an unreachable database surfaces only as an EBancoInacessivel thrown from inside
  // the command.
  TContexto contexto(
      vx::Spool(spool.empty() ? vx::Spool::DefaultFolder() : std::filesystem::path(spool)), saida,
      std::cerr, std::cin, vx::operador::TBarraDeProgresso::StderrNoTerminal());
  // The order of the handlers matters. The specific exception types must come before
  // std::exception, which turns anything else thrown by a command into status 4.
  try {
    return comando(contexto);
  } catch (const vx::EEntradaInvalida& e) {
    std::cerr << "vxatm: " << e.what() << '\n';
    return vx::operador::kEntradaInvalida;
  } catch (const vx::operador::ERecusa& e) {
    std::cerr << "vxatm: " << e.what() << '\n';
    return vx::operador::kEntradaInvalida;
  } catch (const vx::operador::EBancoInacessivel& e) {
    std::cerr << "vxatm: " << e.what() << '\n';
    return vx::operador::kBancoInacessivel;
  } catch (const std::exception& e) {
    std::cerr << "vxatm: " << e.what() << '\n';
    return vx::operador::kFalha;
  }
}
