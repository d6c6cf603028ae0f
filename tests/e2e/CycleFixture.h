#pragma once

// The real vxsrv5914 on a database with the ERP's sample tables and the
// integration rows, against our AT&M simulator: spool folders (one per
// process, as on separate hosts), runs with --once, and read-backs of the
// daily logs and the database.

#include "atm-simulator/AtmSimulator.h"
#include "erp-sample/ErpSample.h"
#include "erp-sample/IntegrationSetup.h"
#include "support/ServiceProcess.h"
#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <sys/stat.h>

namespace vx::test {

class CycleFixture : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    sample::CreateErpSchema(*session);
    options_.seed = 23;
    options_.today = DateTime{};  // the local date now, as the database sees it
    options_.outsideShare = 0.0;
    options_.cancelledShare = 0.0;
  }

  void TearDown() override {
    if (simulator_) {
      simulator_->Stop();
    }
    EngineTest::TearDown();
  }

  // `users`: the simulator's accounts file ("user;password;AT&M code" lines),
  // none: its built-in account.
  void StartSimulator(std::chrono::milliseconds latency = std::chrono::milliseconds(0),
                      const std::string& users = {}) {
    sim::SimulatorOptions simOptions;
    simOptions.Latency = latency;
    if (!users.empty()) {
      const auto file = folder_.Path() / "users.txt";
      std::ofstream(file) << users;
      simOptions.UsersFile = file.string();
    }
    simulator_ = std::make_unique<sim::AtmSimulator>(simOptions);
    simulator_->Start();
  }

  sample::Summary Generate(int count) {
    options_.count = count;
    return sample::GenerateDocuments(*session, options_);
  }

  // The integration rows, pointing at the simulator.
  sample::IntegrationSettings Settings() const {
    sample::IntegrationSettings settings;
    settings.atmUrl = simulator_->WsdlUrl();
    settings.atmUser = "transportadora";
    settings.atmPassword = "senha";
    settings.interval = 1;
    return settings;
  }
  void Configure() { Configure(Settings()); }
  void Configure(const sample::IntegrationSettings& settings) {
    sample::ConfigureIntegration(*session, options_, settings);
  }

  // A spool folder of its own whose settings file reaches the test's database.
  std::filesystem::path Spool(const std::string& name) {
    const auto spool = folder_.Path() / name;
    std::filesystem::create_directories(spool);
    test::WriteSettingsFile(spool, Server(), User(), Password());
    return spool;
  }

  static std::vector<std::string> Once(const std::filesystem::path& spool) {
    return {"--spool", spool.string(), "--once"};
  }

  int RunOnce(const std::filesystem::path& spool) {
    return RunService(Once(spool), {}, nullptr, &lastStderr_);
  }

  std::int64_t Scalar(const std::string& sql) {
    db::Query q(*session);
    q.SQL().Add(sql);
    q.Open();
    return q.FieldByName("N").AsInteger();
  }
  std::int64_t QueueSize() { return Scalar("SELECT COUNT(*) AS N FROM VXINTEGRACAOATEMFILA"); }
  std::int64_t Endorsed() {
    return Scalar("SELECT COUNT(*) AS N FROM VXINTEGRACAOATEMLOG WHERE CODERROATEM IS NULL");
  }

  // Endorsements AT&M made, per access key.
  std::map<std::string, int> EndorsementsPerKey() const {
    std::map<std::string, int> calls;
    for (const auto& entry : simulator_->Ledger()) {
      if (entry.Outcome == "Averbado") {
        ++calls[entry.Chave];
      }
    }
    return calls;
  }

  TempFolder folder_;
  std::unique_ptr<sim::AtmSimulator> simulator_;
  sample::Options options_;
  std::string lastStderr_;
};

// The lines of a log that begin with `prefix`.
inline std::vector<std::string> LinesStartingWith(const std::vector<std::string>& log,
                                                  const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& line : log) {
    if (line.rfind(prefix, 0) == 0) {
      found.push_back(line);
    }
  }
  return found;
}

}  // namespace vx::test
