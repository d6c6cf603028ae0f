// The real service killed between AT&M's answer and the commit of its
// writes: the answer it kept is recorded by the next run, and AT&M is asked
// again only for the documents that had no answer.
#include "e2e/CycleFixture.h"
#include "queue/AtemFilaModel.h"
#include "queue/AtemFilaRepository.h"
#include "service/AtemObjestosDoBancoDeDados.h"

#include <csignal>
#include <set>

namespace vx {
namespace {

using test::DailyLogMessages;
using test::JoinForMessage;

class KilledAfterAnswer : public test::CycleFixture {};

TEST_P(KilledAfterAnswer, TheKeptAnswerIsRecordedAndNoDocumentIsSentTwice) {
  StartSimulator();
  const sample::Summary sample = Generate(6);
  Configure();
  // The tables are made and the queue filled here, so that the run's only
  // writes are the pass's.
  { TAtemObjestosDoBancoDeDados objetos(*session); }
  Exec("DELETE FROM VXINTEGRACAOATEMFILTROAVERBAC");
  std::set<double> documentos;
  {
    TAtemFilaRepository fila(*session);
    for (const sample::Document& d : sample.documents) {
      if (d.kind != "NF" || d.status != 100) {
        continue;
      }
      TAtemFilaModel item;
      item.SetNumTransVenda(static_cast<double>(d.transaction));
      item.SetTipoEnvio("AVERBARNFE");
      fila.Salvar(item);
      documentos.insert(static_cast<double>(d.transaction));
    }
  }
  ASSERT_GE(documentos.size(), 2u);
  const double primeiro = *documentos.begin();
  const auto spool = Spool("spool");
  const auto guardadas = spool / "ATEM" / "RESPOSTAS_PENDENTES";

  // Another writer holds what the first item's writes need: SQLite's write
  // lock, a PostgreSQL row lock on its queue item.
  auto bloqueio = NewSession();
  bloqueio->StartTransaction();
  {
    db::Query q(*bloqueio);
    if (IsSqlite()) {
      q.SQL().Add("UPDATE VXINTEGRACAOATEMCONFIG SET INTERVALOSINCRONISMO = 1");
      q.ExecSQL();
    } else {
      q.SQL().Add("SELECT NUMTRANSVENDA FROM VXINTEGRACAOATEMFILA");
      q.SQL().Add(" WHERE NUMTRANSVENDA = :NUMTRANSVENDA FOR UPDATE");
      q.ParamByName("NUMTRANSVENDA").SetAsFloat(primeiro);
      q.Open();
    }
  }
  std::vector<std::string> args = Once(spool);
  args.insert(args.end(), {"--atm-concurrency", "1"});
  {
    test::ServiceProcess servico(args);
    // Killed once the answer is kept: renamed into place, not half written.
    ASSERT_TRUE(test::WaitUntil(
        [&] {
          std::error_code erro;
          for (const auto& e : std::filesystem::directory_iterator(guardadas, erro)) {
            if (e.path().extension() == ".txt") {
              return true;
            }
          }
          return false;
        },
        std::chrono::seconds(60)))
        << JoinForMessage(DailyLogMessages(spool));
    servico.Signal(SIGKILL);
    servico.Wait();
  }
  bloqueio->Rollback();
  bloqueio.reset();
  if (!IsSqlite()) {
    // The killed run's backend ends once it finds its client gone, and its
    // cycle lock with it.
    ASSERT_TRUE(test::WaitUntil(
        [&] {
          return Scalar("SELECT COUNT(*) AS N FROM pg_locks WHERE locktype = 'advisory'") == 0;
        },
        std::chrono::seconds(30)));
  }
  ASSERT_EQ(simulator_->Ledger().size(), 1u);
  EXPECT_EQ(Endorsed(), 0);

  ASSERT_EQ(RunOnce(spool), 0) << lastStderr_ << JoinForMessage(DailyLogMessages(spool));
  // One call per document, the killed one's included; every answer on
  // record once; nothing left kept or queued.
  EXPECT_EQ(simulator_->Ledger().size(), documentos.size());
  for (const auto& [chave, chamadas] : EndorsementsPerKey()) {
    EXPECT_EQ(chamadas, 1) << chave;
  }
  EXPECT_EQ(Endorsed(), static_cast<std::int64_t>(documentos.size()));
  EXPECT_EQ(QueueSize(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(guardadas));
  EXPECT_EQ(Scalar("SELECT COUNT(*) AS N FROM VXNFSAID WHERE NUMEROAVERBACAO IS NOT NULL"),
            static_cast<std::int64_t>(documentos.size()));
}

VX_INSTANTIATE_ENGINE_TESTS(KilledAfterAnswer);

}  // namespace
}  // namespace vx
