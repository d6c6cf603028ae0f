// The cycle's own error lines, reached through real failures of the
// database: each phase's error is written with its line and the next phase
// still runs.
#include "e2e/CycleFixture.h"
#include "queue/AtemFilaModel.h"
#include "queue/AtemFilaRepository.h"

#include <algorithm>
#include <cctype>

namespace vx {
namespace {

using test::DailyLogMessages;
using test::Find;
using test::JoinForMessage;
using test::LinesStartingWith;

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// What follows a phase 2 that logged its error: the phase ends as usual and
// phase 3 runs to its end.
const std::vector<std::string> kFimDaFase2EFase3 = {
    "02.01 Principal => EnviarDadosParaFila;", "Envio de dados para fila finalizado",
    "Processamento da fila iniciada",          "03 Principal => ProcessarFila;",
    "03.01 Principal => ProcessarFila;",       "Processamento da fila finalizada"};

class CycleErrorLines : public test::CycleFixture {
 protected:
  void SetUp() override {
    CycleFixture::SetUp();
    StartSimulator();
    spool_ = Spool("spool");
  }

  // Puts a document in the queue as an earlier cycle would have.
  void Enfileirar(const sample::Document& d) {
    TAtemFilaModel item;
    item.SetNumTransVenda(static_cast<double>(d.transaction));
    item.SetTipoEnvio(d.kind == "NF" ? "AVERBARNFE" : "AVERBARCTE");
    TAtemFilaRepository(*session).Salvar(item);
  }

  std::vector<std::string> Log() const { return DailyLogMessages(spool_); }

  // The one line that begins with `prefix` (the engine's message may go on
  // over lines of its own, which must name `cause`), then `after` in order.
  void ExpectLineThen(const std::string& prefix, const std::string& cause,
                      const std::vector<std::string>& after) {
    const auto log = Log();
    const auto lines = LinesStartingWith(log, prefix);
    ASSERT_EQ(lines.size(), 1u) << JoinForMessage(log);
    const std::size_t error = Find(log, lines[0]);
    std::size_t at = Find(log, after.front(), error);
    ASSERT_NE(at, std::string::npos) << JoinForMessage(log);
    std::string message;
    for (std::size_t i = error; i < at; ++i) {
      message += log[i] + "\n";
    }
    EXPECT_NE(Upper(message).find(cause), std::string::npos) << message;
    for (const auto& line : after) {
      ASSERT_LT(at, log.size()) << JoinForMessage(log);
      EXPECT_EQ(log[at++], line) << JoinForMessage(log);
    }
  }

  std::filesystem::path spool_;
};

VX_INSTANTIATE_ENGINE_TESTS(CycleErrorLines);

TEST_P(CycleErrorLines, ASavedFilterThatCannotBeReadCountsAsNoneAndTheQueueIsStillWorked) {
  const auto summary = Generate(3);
  Configure();
  Enfileirar(summary.documents[0]);
  // A column the filter's read needs is gone.
  Exec("ALTER TABLE VXINTEGRACAOATEMFILTROAVERBAC DROP COLUMN CFOPDESCRICAO");

  ASSERT_EQ(RunOnce(spool_), 2) << lastStderr_ << JoinForMessage(Log());
  std::vector<std::string> after = {"Não há filtros salvos."};
  after.insert(after.end(), kFimDaFase2EFase3.begin(), kFimDaFase2EFase3.end());
  ExpectLineThen("Erro ao buscar informações dos filtros salvos. Motivo: ", "CFOPDESCRICAO", after);
  EXPECT_TRUE(LinesStartingWith(Log(), "Erro ao enviar dados para fila").empty())
      << "no enqueue without a filter";
  // Phase 3 sent what was queued, and nothing else was queued.
  EXPECT_EQ(simulator_->Ledger().size(), 1u);
  EXPECT_EQ(Endorsed(), 1);
  EXPECT_EQ(QueueSize(), 0);
}

TEST_P(CycleErrorLines, AnEnqueueThatFailsIsLoggedOnceAndTheQueueIsStillWorked) {
  const auto summary = Generate(3);
  Configure();
  Enfileirar(summary.documents[0]);
  // The ERP's loading table lost a column the candidate listing reads.
  Exec("ALTER TABLE VXCARREG DROP COLUMN CODVEICULO");

  ASSERT_EQ(RunOnce(spool_), 2) << lastStderr_ << JoinForMessage(Log());
  ExpectLineThen("Erro ao enviar dados para fila. Motivo: vcds := envioRepository.Listar; ",
                 "CODVEICULO", kFimDaFase2EFase3);
  const auto log = Log();
  EXPECT_LT(Find(log, "10 Principal => servico.EnviarParaFila"),
            Find(log, LinesStartingWith(log, "Erro ao enviar dados para fila")[0]));
  EXPECT_EQ(Find(log, "10.1 Principal => servico.EnviarParaFila"), std::string::npos)
      << "the step after the enqueue is skipped";
  EXPECT_EQ(simulator_->Ledger().size(), 1u);
  EXPECT_EQ(Endorsed(), 1);
  EXPECT_EQ(QueueSize(), 0);
}

TEST_P(CycleErrorLines, TablesPhaseOneCannotCreateFailSilentlyWhereTheyAreUsed) {
  // The log table's name is taken by a view: phase 1 finds the name and
  // cannot add the log's indexes. Creation failures are never reported
  // (they show where the table is used), so the phase ends without its
  // error line and the candidate listing, which reads the log, fails.
  Exec("CREATE VIEW VXINTEGRACAOATEMLOG AS SELECT 1 AS X");
  Generate(3);
  Configure();

  ASSERT_EQ(RunOnce(spool_), 2) << lastStderr_ << JoinForMessage(Log());
  const auto log = Log();
  EXPECT_TRUE(LinesStartingWith(log, "Erro ao criar objetos do banco de dados").empty())
      << JoinForMessage(log);
  const std::size_t fase1 = Find(log, "01 Principal => CriarObjetosDoBancoDeDados;");
  ASSERT_NE(fase1, std::string::npos) << JoinForMessage(log);
  EXPECT_EQ(log[fase1 + 1], "Envio de dados para fila iniciado");
  ExpectLineThen("Erro ao enviar dados para fila. Motivo: ", "NUMTRANSVENDA", kFimDaFase2EFase3);
  EXPECT_TRUE(simulator_->Ledger().empty());
}

}  // namespace
}  // namespace vx
