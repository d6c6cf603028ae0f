// One cycle at a time per database: two vxsrv5914 processes (as on two
// hosts, each with its own spool folder) on one database never both work the
// queue, and a holder that is killed leaves no lock behind.
#include "e2e/CycleFixture.h"
#include "e2e/PrometheusText.h"
#include "service/TravaDoCiclo.h"

#include <algorithm>
#include <array>
#include <csignal>

#include <unistd.h>

namespace vx {
namespace {

using test::Count;
using test::DailyLogMessages;
using test::JoinForMessage;
using test::LinesStartingWith;

const std::string kOcupado =
    "Ciclo não executado: outro processo está processando este banco de dados";

std::string Maquina() {
  std::array<char, 256> nome{};
  gethostname(nome.data(), nome.size() - 1);
  return nome.data();
}

class CycleLock : public test::CycleFixture {};

VX_INSTANTIATE_ENGINE_TESTS(CycleLock);

TEST_P(CycleLock, TwoProcessesStartedTogetherSendEachDocumentOnce) {
  StartSimulator(std::chrono::milliseconds(40));
  const auto summary = Generate(8);
  Configure();
  const auto spoolA = Spool("host-a");
  const auto spoolB = Spool("host-b");

  test::ServiceProcess a(Once(spoolA));
  test::ServiceProcess b(Once(spoolB));
  const int statusA = a.Wait(std::chrono::seconds(120));
  const int statusB = b.Wait(std::chrono::seconds(120));

  // Each ran the whole cycle, or found the other one at it and skipped its own.
  for (const auto& [status, spool] : {std::pair{statusA, spoolA}, std::pair{statusB, spoolB}}) {
    const auto log = DailyLogMessages(spool);
    EXPECT_TRUE(status == 0 || status == 3) << status << JoinForMessage(log);
    const auto busy = LinesStartingWith(log, kOcupado);
    if (status == 3) {
      EXPECT_EQ(busy.size(), 1u) << JoinForMessage(log);
      EXPECT_EQ(Count(log, "Criando objetos do banco de dados"), 0u) << JoinForMessage(log);
    } else {
      EXPECT_TRUE(busy.empty()) << JoinForMessage(log);
      EXPECT_EQ(Count(log, "Processamento da fila finalizada"), 1u) << JoinForMessage(log);
    }
  }
  EXPECT_TRUE(statusA == 0 || statusB == 0) << "one of them worked the queue";

  // AT&M endorsed every document once, and every endorsement is recorded.
  const auto endorsements = EndorsementsPerKey();
  for (const auto& d : summary.documents) {
    EXPECT_EQ(endorsements.count(d.accessKey) ? endorsements.at(d.accessKey) : 0, 1)
        << "document " << d.transaction;
  }
  EXPECT_EQ(Endorsed(), static_cast<std::int64_t>(summary.documents.size()));
  EXPECT_EQ(QueueSize(), 0);
}

TEST_P(CycleLock, ABusyCycleNamesItsHolderAndAKilledHolderLeavesNoLock) {
  StartSimulator();
  Generate(3);
  Configure();
  const auto spoolA = Spool("host-a");
  const auto spoolB = Spool("host-b");

  // A holds the cycle: its first AT&M call gets no answer, and the outcomes
  // of any calls it has in flight beside it wait behind that one.
  simulator_->InjectFault(sim::Fault::Slow, 1);
  test::ServiceProcess a(Once(spoolA));
  ASSERT_TRUE(test::WaitUntil([&] { return !simulator_->Ledger().empty(); }))
      << JoinForMessage(DailyLogMessages(spoolA));

  // B finds the database's cycle held: one line naming A, no phase, status 3.
  const auto metricsB = spoolB / "vxsrv5914.prom";
  std::vector<std::string> argsB = Once(spoolB);
  argsB.insert(argsB.end(), {"--metrics-file", metricsB.string()});
  ASSERT_EQ(test::RunService(argsB, {}, nullptr, &lastStderr_), 3)
      << lastStderr_ << JoinForMessage(DailyLogMessages(spoolB));
  const auto logB = DailyLogMessages(spoolB);
  const auto busy = LinesStartingWith(logB, kOcupado);
  ASSERT_EQ(busy.size(), 1u) << JoinForMessage(logB);
  const std::string holder =
      IsSqlite() ? "(máquina " + Maquina() + ", processo " + std::to_string(a.Pid()) + ")"
                 : "aplicação \"" + TTravaDoCiclo::NomeDaAplicacao(Maquina(), a.Pid()) + "\")";
  EXPECT_NE(busy[0].find(holder), std::string::npos) << busy[0];
  EXPECT_EQ(Count(logB, "Criando objetos do banco de dados"), 0u) << JoinForMessage(logB);
  // A skipped cycle sums nothing up; the metrics count it as skipped.
  EXPECT_TRUE(LinesStartingWith(logB, "Resumo do ciclo: ").empty()) << JoinForMessage(logB);
  const auto metrics = test::ParsePrometheusFile(metricsB);
  EXPECT_EQ(metrics.At("vxsrv5914_cycles_total{outcome=skipped}"), 1);
  EXPECT_EQ(metrics.At("vxsrv5914_cycles_total{outcome=ok}"), 0);
  EXPECT_TRUE(metrics.Has("vxsrv5914_last_cycle_timestamp_seconds"));
  EXPECT_FALSE(metrics.Has("vxsrv5914_last_success_timestamp_seconds"));
  EXPECT_FALSE(metrics.Has("vxsrv5914_queue_depth"));
  EXPECT_EQ(lastStderr_, "") << "a busy cycle is no warning";

  // A dies in the middle of its pass; its lock goes with it.
  a.Signal(SIGKILL);
  a.Wait();
  // The kernel drops a flock with the process; the PostgreSQL server ends the
  // session (and its lock) once it reads the closed connection.
  ASSERT_TRUE(test::WaitUntil([&] {
    TTravaDoCiclo livre(*session);
    return livre.Tentar() == TTravaDoCiclo::Situacao::Obtida;
  }));
  const std::size_t sentByA = simulator_->Ledger().size();
  const std::int64_t recordedByA = Endorsed();
  EXPECT_LT(recordedByA, 3) << "A died before the end of its pass";

  ASSERT_EQ(RunOnce(spoolB), 0) << lastStderr_ << JoinForMessage(DailyLogMessages(spoolB));
  EXPECT_EQ(LinesStartingWith(DailyLogMessages(spoolB), kOcupado).size(), 1u)
      << "only the first run of B was refused";
  // B sent what A had not recorded, once each (AT&M had endorsed some of
  // them for A already: answers A never got, or never wrote, as after any
  // lost answer), and every document is recorded once.
  const auto ledger = simulator_->Ledger();
  ASSERT_GE(ledger.size(), sentByA);
  std::map<std::string, int> sentByB;
  for (std::size_t i = sentByA; i < ledger.size(); ++i) {
    EXPECT_EQ(ledger[i].Outcome, "Averbado");
    ++sentByB[ledger[i].Chave];
  }
  EXPECT_EQ(static_cast<std::int64_t>(ledger.size() - sentByA), 3 - recordedByA);
  for (const auto& [key, calls] : sentByB) {
    EXPECT_EQ(calls, 1) << key;
  }
  EXPECT_EQ(Endorsed(), 3);
  EXPECT_EQ(Scalar("SELECT COUNT(*) AS N FROM (SELECT NUMTRANSVENDA FROM VXINTEGRACAOATEMLOG "
                   "GROUP BY NUMTRANSVENDA HAVING COUNT(*) > 1) D"),
            0);
  EXPECT_EQ(QueueSize(), 0);
}

}  // namespace
}  // namespace vx
