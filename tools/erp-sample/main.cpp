// erp-sample: creates the stand-in ERP tables and fills them with sample
// invoices (NF-e) and transport documents (CT-e) for the demo and benchmarks.

#include "erp-sample/ErpSample.h"
#include "erp-sample/IntegrationSetup.h"
#include "erp-sample/RoutineSchema.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <sstream>

namespace {

// Splits on commas and drops empty pieces, so "1,,2," yields "1" and "2". Spaces are kept, so "1,
// 2" yields "1" and " 2".
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) {
    if (!item.empty()) {
      items.push_back(item);
    }
  }
  return items;
}

// The window line runs from the day before summary.today to today, and each date is the first ten
// characters of the ISO text.
void PrintSummary(const vx::sample::Summary& summary) {
  std::cout << "window:     " << summary.today.AddDays(-1).ToIso().substr(0, 10) << " to "
            << summary.today.ToIso().substr(0, 10) << "\n"
            << "documents:  " << summary.total << " (NF " << summary.invoices << ", CO "
            << summary.transports << ")\n"
            << "status:     " << summary.issued << " issued (100), " << summary.cancelled
            << " cancelled (101)\n"
            << "outside:    " << summary.outside;
  // Only reasons with a nonzero count are listed, in the order of kAllOutsideReasons, on the same
  // line as the outside total.
  for (const auto reason : vx::sample::kAllOutsideReasons) {
    if (summary.CountOf(reason) > 0) {
      std::cout << ", " << vx::sample::ReasonName(reason) << " " << summary.CountOf(reason);
    }
  }
  std::cout << "\nloadings:   " << summary.loads << "\nlines:      " << summary.lines << "\n";
  // The first and last entries of transactions are printed as the range; an empty list prints no
  // numbers line.
  if (!summary.transactions.empty()) {
    std::cout << "numbers:    " << summary.transactions.front() << " to "
              << summary.transactions.back() << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"erp-sample: stand-in ERP tables and sample NF-e / CT-e documents"};
  std::string server;
  std::string user;
  std::string password;
  std::string today;
  // Default branch list, split into options.branches after parsing.
  std::string branches = "1,2";
  std::string reasons;
  bool schemaOnly = false;
  // Fields not given on the command line keep the defaults from Options, and capture_default_str
  // shows those defaults in the help text.
  vx::sample::Options options;

  app.add_option("--server", server,
                 "database, as in the service's settings: sqlite:/path.db, postgresql://...")
      ->required();
  app.add_option("--user", user, "database user");
  app.add_option("--password", password, "database password");
  app.add_option("--count", options.count, "documents to generate")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_option("--seed", options.seed, "random seed")->capture_default_str();
  app.add_option("--today", today, "reference day YYYY-MM-DD (default: today)");
  app.add_option("--cte-share", options.transportShare, "share of CT-e (kind CO)")
      ->check(CLI::Range(0.0, 1.0))
      ->capture_default_str();
  app.add_option("--cancelled-share", options.cancelledShare, "share of cancelled documents")
      ->check(CLI::Range(0.0, 1.0))
      ->capture_default_str();
  app.add_option("--outside-share", options.outsideShare, "share of documents outside the filter")
      ->check(CLI::Range(0.0, 1.0))
      ->capture_default_str();
  app.add_option("--outside-reasons", reasons,
                 "reasons to hand out, comma-separated (other-branch, branch-without-atm-code, "
                 "other-vehicle, other-freight, other-cfop, simple-remittance, no-load, "
                 "outside-window); default all");
  app.add_option("--branches", branches, "branches with an AT&M code, comma-separated")
      ->capture_default_str();
  app.add_option("--other-branch", options.otherBranch, "branch the filter does not choose")
      ->capture_default_str();
  app.add_option("--branch-without-atm-code", options.branchWithoutAtmCode,
                 "branch chosen by the filter but without an AT&M code")
      ->capture_default_str();
  app.add_option("--first-transaction", options.firstTransaction,
                 "first NUMTRANSVENDA (default: after the highest)");
  app.add_flag("--schema-only", schemaOnly, "only create the tables (when missing)");
  bool routines = false;
  app.add_flag("--routines", routines,
               "also create the routine framework's tables (VXCONSUM, parameters, routines and "
               "grants, branches, users, customers, suppliers, products) with sample rows, when "
               "missing");
  vx::sample::IntegrationSettings integration;
  app.add_option("--atm-url", integration.atmUrl,
                 "also write the service's configuration row with this AT&M service "
                 "description address, the branches' AT&M codes and the saved filter");
  app.add_option("--atm-user", integration.atmUser, "AT&M user of the configuration row")
      ->capture_default_str();
  app.add_option("--atm-password", integration.atmPassword,
                 "AT&M password of the configuration row");
  app.add_option("--interval", integration.interval, "minutes between the service's cycles")
      ->capture_default_str();
  bool noFilter = false;
  app.add_flag("--no-filter", noFilter, "write no saved filter");
  // CLI11_PARSE returns from main with CLI11's exit code on a parse error or after --help, so
  // nothing below runs in those cases.
  CLI11_PARSE(app, argc, argv);

  try {
    // Without --today, options.today keeps the value Options gives it.
    if (!today.empty()) {
      options.today = vx::DateTime::ParseIso(today);
    }
    options.branches = SplitList(branches);
    // A given --outside-reasons list replaces the default reasons instead of adding to them. Any
    // exception from ReasonFromName is reported by the catch below.
    if (!reasons.empty()) {
      options.outsideReasons.clear();
      for (const auto& name : SplitList(reasons)) {
        options.outsideReasons.push_back(vx::sample::ReasonFromName(name));
      }
    }
    // Validation runs before connecting, so bad options fail without touching the database.
    vx::sample::ValidateOptions(options);

    vx::db::Session session;
    // A SQLite database is made when the file does not exist yet.
    session.Connect(server, user, password, vx::db::Session::SqliteFile::CreateIfMissing);
    // CreateErpSchema is called only when ErpSchemaExists returns false.
    if (!vx::sample::ErpSchemaExists(session)) {
      vx::sample::CreateErpSchema(session);
      std::cout << "created the ERP tables (" << session.dialect().Name() << ")\n";
    }
    // With --routines, the routine tables are created only when RoutineTablesExist returns false;
    // otherwise the flag does nothing.
    if (routines && !vx::sample::RoutineTablesExist(session)) {
      vx::sample::CreateRoutineTables(session);
      std::cout << "created the routine framework's tables with sample rows ("
                << session.dialect().Name() << ")\n";
    }
    // The configuration row is written only when --atm-url is given, with --no-filter turning
    // savedFilter off. This step comes before the --schema-only exit, so the two options can be
    // combined.
    if (!integration.atmUrl.empty()) {
      integration.savedFilter = !noFilter;
      vx::sample::ConfigureIntegration(session, options, integration);
      std::cout << "configured the integration for AT&M at " << integration.atmUrl << "\n";
    }
    // --schema-only still runs the creation and configuration steps above and only skips
    // generating documents.
    if (schemaOnly) {
      return 0;
    }
    PrintSummary(vx::sample::GenerateDocuments(session, options));
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "erp-sample: " << e.what() << "\n";
    return 1;
  }
}
