// A database that goes away between two cycles (PostgreSQL: the service's
// backend terminated, as a server restart does; SQLite: the file moved away)
// and comes back: the cycle after it connects again with the settings file's
// values and works the queue. The service module runs in process, so the
// test knows its session's backend and can end it at the moment it wants.
#include "e2e/CycleFixture.h"
#include "service/DmPrincipal.h"
#include "service/VXSRV5914_Service_Atem.h"
#include "vxframework/platform/ServiceApplication.h"

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

namespace vx {
namespace {

using test::Count;
using test::DailyLogMessages;
using test::Find;
using test::JoinForMessage;
using test::LinesStartingWith;

const std::string kReconectado = "Conexão com o banco de dados restabelecida";
const std::string kSemConexao = "Erro ao reconectar no banco de dados. Motivo: ";

class Reconnect : public test::CycleFixture {
 protected:
  void SetUp() override {
    CycleFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    spool_ = Spool("spool");
  }

  void TearDown() override {
    service_.reset();
    dm_.reset();
    CycleFixture::TearDown();
  }

  // The service module, started as the service manager would start it.
  void Start() {
    TVXSRV5914_Service_Atem::Opcoes opcoes;
    opcoes.spool = spool_;
    opcoes.minutoMs = 3'600'000;  // the timer never ticks: RunOnce runs the cycles
    dm_ = std::make_unique<TdmPrincipal>(spool_);
    service_ = std::make_unique<TVXSRV5914_Service_Atem>(opcoes, loop_, *dm_);
    service_->ServiceStart();
    ASSERT_NE(Find(Log(), "Temporizado ativado"), std::string::npos) << JoinForMessage(Log());
  }

  // PostgreSQL: the server process behind the service's session.
  std::int64_t ServiceBackend() {
    db::Query q(service_->dblogin());
    q.SQL().Add("SELECT pg_backend_pid() AS PID");
    q.Open();
    return q.FieldByName("PID").AsInteger();
  }

  // Ends a backend as a server shutdown does, and waits until it is gone.
  void Terminate(std::int64_t backend) {
    db::Query q(*session);
    q.SQL().Add("SELECT CASE WHEN pg_terminate_backend(:PID, 10000) THEN 1 ELSE 0 END AS DONE");
    q.ParamByName("PID").SetAsInteger(backend);
    q.Open();
    ASSERT_EQ(q.FieldByName("DONE").AsInteger(), 1);
  }

  void WriteSettings(const std::string& password) {
    std::ofstream(spool_ / "VXSRV5914_Service_Arquivo_Dados_Banco.ini", std::ios::binary)
        << "SERVIDOR=" << Server() << "\r\nUSUARIO=" << User() << "\r\nSENHA=" << password
        << "\r\n";
  }

  std::vector<std::string> Log() const { return DailyLogMessages(spool_); }

  std::filesystem::path spool_;
  MainLoop loop_;
  std::unique_ptr<TdmPrincipal> dm_;
  std::unique_ptr<TVXSRV5914_Service_Atem> service_;
};

VX_INSTANTIATE_ENGINE_TESTS(Reconnect);

TEST_P(Reconnect, ALostDatabaseIsConnectedAgainAtTheStartOfTheNextCycle) {
  StartSimulator();
  Generate(2);
  Configure();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(service_->RunOnce(), 0) << JoinForMessage(Log());
  ASSERT_EQ(Endorsed(), 2);
  EXPECT_EQ(Count(Log(), kReconectado), 0u) << "a working session is kept";

  // The database goes away, and while it cannot be reached again each cycle
  // writes one error line and does nothing else.
  const std::string sqliteFile = Database().File();
  if (IsPostgreSql()) {
    ASSERT_NO_FATAL_FAILURE(Terminate(ServiceBackend()));
    WriteSettings("not-the-password");  // the file is read again: the server refuses it
  } else {
    std::filesystem::rename(sqliteFile, sqliteFile + ".away");
  }
  std::size_t before = Log().size();
  EXPECT_EQ(service_->RunOnce(), 2) << JoinForMessage(Log());
  auto log = Log();
  const std::vector<std::string> cycle(log.begin() + static_cast<std::ptrdiff_t>(before),
                                       log.end());
  ASSERT_EQ(cycle.size(), 1u) << JoinForMessage(cycle);
  EXPECT_EQ(cycle[0].rfind(kSemConexao, 0), 0u) << cycle[0];
  EXPECT_NE(cycle[0].find(IsPostgreSql() ? "password authentication failed" : "does not exist"),
            std::string::npos)
      << cycle[0];
  EXPECT_EQ(cycle[0].find("not-the-password"), std::string::npos) << cycle[0];
  if (IsSqlite()) {
    EXPECT_FALSE(std::filesystem::exists(sqliteFile)) << "no empty database made in its place";
  }

  // It is back, and the ERP has issued more documents meanwhile.
  if (IsPostgreSql()) {
    WriteSettings(Password());
  } else {
    std::filesystem::rename(sqliteFile + ".away", sqliteFile);
  }
  Generate(3);
  before = Log().size();
  ASSERT_EQ(service_->RunOnce(), 0) << JoinForMessage(Log());
  log = Log();
  ASSERT_LT(before + 1, log.size());
  EXPECT_EQ(log[before], kReconectado) << JoinForMessage(log);
  EXPECT_EQ(log[before + 1], "Criando objetos do banco de dados") << JoinForMessage(log);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "Processamento da fila finalizada") << JoinForMessage(log);
  EXPECT_EQ(log.back().rfind("Resumo do ciclo: ", 0), 0u) << JoinForMessage(log);
  EXPECT_NE(log.back().find(", averbados 3, "), std::string::npos) << log.back();
  EXPECT_EQ(Count(log, kReconectado), 1u);
  EXPECT_EQ(Endorsed(), 5);
  EXPECT_EQ(QueueSize(), 0);
  for (const auto& [key, times] : EndorsementsPerKey()) {
    EXPECT_EQ(times, 1) << key;
  }

  // Connected again, the next cycle needs nothing more.
  ASSERT_EQ(service_->RunOnce(), 0);
  EXPECT_EQ(Count(Log(), kReconectado), 1u);
}

// The loss in the middle of a pass: what was recorded stays; the answers
// that came but could not be written are kept and recorded by the cycle that
// reconnects, and their documents are not sent again; only the items that
// had no answer yet are sent by that cycle.
class ReconnectMidPass : public Reconnect {};

INSTANTIATE_TEST_SUITE_P(PostgreSql, ReconnectMidPass, ::testing::Values(test::Engine::PostgreSql),
                         test::EngineParamName());

TEST_P(ReconnectMidPass, AnAnswerInterruptedByTheLossIsKeptAndNotAskedForAgain) {
  sim::SimulatorOptions slow;
  slow.SlowDelay = std::chrono::seconds(2);
  simulator_ = std::make_unique<sim::AtmSimulator>(slow);
  simulator_->Start();
  const auto summary = Generate(8);
  Configure();
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::int64_t backend = ServiceBackend();

  // One answer is held back for two seconds; the server goes away as soon
  // as AT&M has taken the first calls, so the pass is waiting for it then.
  simulator_->InjectFault(sim::Fault::Slow, 1);
  std::atomic<bool> terminated{false};
  std::thread server([&] {
    if (test::WaitUntil([&] { return !simulator_->Ledger().empty(); })) {
      Terminate(backend);
      terminated = true;
    }
  });
  const int first = service_->RunOnce();
  server.join();
  ASSERT_TRUE(terminated);
  EXPECT_EQ(first, 2) << JoinForMessage(Log());
  EXPECT_EQ(LinesStartingWith(Log(), "Erro ao processar fila. Motivo: ").size(), 1u)
      << JoinForMessage(Log());
  std::set<std::int64_t> recorded;  // transactions whose endorsement is in the log
  {
    db::Query q(*session);
    q.SQL().Add("SELECT NUMTRANSVENDA FROM VXINTEGRACAOATEMLOG WHERE CODERROATEM IS NULL");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      recorded.insert(q.FieldByName("NUMTRANSVENDA").AsInteger());
    }
  }
  const auto recordedCount = static_cast<std::int64_t>(recorded.size());
  EXPECT_LT(recordedCount, 8);
  EXPECT_EQ(QueueSize(), 8 - recordedCount) << "every item not recorded is still queued";
  std::size_t kept = 0;
  for (const auto& e :
       std::filesystem::directory_iterator(spool_ / "ATEM" / "RESPOSTAS_PENDENTES")) {
    kept += e.path().extension() == ".txt" ? 1 : 0;
  }
  EXPECT_GE(kept, 1u) << "the held-back answer came after the loss and is kept";

  ASSERT_EQ(service_->RunOnce(), 0) << JoinForMessage(Log());
  EXPECT_EQ(Count(Log(), kReconectado), 1u) << JoinForMessage(Log());
  EXPECT_EQ(QueueSize(), 0);
  EXPECT_EQ(Endorsed(), 8);
  // Every document was sent once: the kept answers were recorded, not asked
  // for again.
  const auto calls = EndorsementsPerKey();
  for (const auto& d : summary.documents) {
    ASSERT_EQ(calls.count(d.accessKey), 1u) << d.transaction;
    EXPECT_EQ(calls.at(d.accessKey), 1) << d.transaction;
  }
  EXPECT_TRUE(std::filesystem::is_empty(spool_ / "ATEM" / "RESPOSTAS_PENDENTES"));
}

}  // namespace
}  // namespace vx
