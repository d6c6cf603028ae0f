#pragma once

// The integration rows that the ERP's interactive side writes and the service
// only reads: the configuration row (AT&M address, user, password, interval),
// the AT&M code of each branch and the saved filter. Used by the demo, the
// end-to-end tests and the benchmarks to set up a database the way an
// operator would.

#include "erp-sample/ErpSample.h"

#include <cstdint>
#include <string>

namespace vx::db {
class Session;
}

namespace vx::sample {

struct IntegrationSettings {
  std::string atmUrl;  // the AT&M service description, e.g. http://host:port/20/index.soap?wsdl
  std::string atmUser = "demo";
  std::string atmPassword = "demo";
  std::uint32_t interval = 1;         // minutes between cycles
  std::string codAtmPrefix = "ATM-";  // AT&M code of branch B: prefix + B
  bool savedFilter = true;            // false: no saved filter row
};

// Creates the integration tables that are missing (through their
// repositories), then writes or replaces the configuration row, the AT&M
// codes of `options.branches` (and none for `options.branchWithoutAtmCode`)
// and the saved filter: the chosen branches and the branch without a code,
// the chosen vehicles, the accepted freight codes, both document kinds and
// cancelled documents.
void ConfigureIntegration(db::Session& session, const Options& options,
                          const IntegrationSettings& settings);

}  // namespace vx::sample
