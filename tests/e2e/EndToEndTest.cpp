// The whole job, end to end: the real vxsrv5914 process, one cycle at a time
// (--once), against our AT&M simulator over HTTP and a database with the
// ERP's tables, on every engine. What it did is read back from the database
// rows, the daily log, the enqueue trace, the exchange files and the
// simulator's ledger.
#include "e2e/CycleFixture.h"
#include "queue/AtemFilaModel.h"
#include "queue/AtemFilaRepository.h"
#include "support/ServiceProcess.h"
#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"
#include "vxframework/platform/TextFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include <csignal>

#include <sys/stat.h>

namespace vx {
namespace {

using test::Count;
using test::DailyLogMessages;
using test::Find;
using test::JoinForMessage;

const std::string kSenhaAtm = "senha-AT&M-secreta";

std::vector<std::string> CycleLines(bool withFilter) {
  std::vector<std::string> lines = {
      "Criando objetos do banco de dados",      "01 Principal => CriarObjetosDoBancoDeDados;",
      "Envio de dados para fila iniciado",      "02 Principal => EnviarDadosParaFila;",
      "09 Principal => servico.EnviarParaFila", "09.01 Principal => servico.EnviarParaFila"};
  if (withFilter) {
    lines.push_back("10 Principal => servico.EnviarParaFila");
    lines.push_back("10.1 Principal => servico.EnviarParaFila");
  } else {
    lines.push_back("Não há filtros salvos.");
  }
  for (const char* line :
       {"02.01 Principal => EnviarDadosParaFila;", "Envio de dados para fila finalizado",
        "Processamento da fila iniciada", "03 Principal => ProcessarFila;",
        "03.01 Principal => ProcessarFila;", "Processamento da fila finalizada"}) {
    lines.push_back(line);
  }
  return lines;
}

class EndToEnd : public test::CycleFixture {
 protected:
  void SetUp() override {
    CycleFixture::SetUp();
    options_ = sample::Options{};
    options_.seed = 11;
    options_.today = DateTime{};  // the local date now, as the database sees it
    spool_ = folder_.Path() / "spool";
    std::filesystem::create_directory(spool_);
    StartSimulator();
  }

  sample::Summary Generate(int count, double outsideShare = 0.0, double cancelledShare = 0.0) {
    options_.outsideShare = outsideShare;
    options_.cancelledShare = cancelledShare;
    return CycleFixture::Generate(count);
  }

  void Configure(bool savedFilter = true) {
    sample::IntegrationSettings settings = Settings();
    settings.atmPassword = kSenhaAtm;
    settings.savedFilter = savedFilter;
    CycleFixture::Configure(settings);
    test::WriteSettingsFile(spool_, Server(), User(), Password());
  }

  int RunOnce() { return CycleFixture::RunOnce(spool_); }

  std::int64_t LogRows(bool withError) {
    return Scalar(
        std::string("SELECT COUNT(*) AS N FROM VXINTEGRACAOATEMLOG WHERE CODERROATEM IS ") +
        (withError ? "NOT NULL" : "NULL"));
  }
  std::int64_t WrittenBack() {
    return Scalar("SELECT COUNT(*) AS N FROM VXNFSAID WHERE NUMEROAVERBACAO IS NOT NULL");
  }
  DateTime LastSync() {
    db::Query q(*session);
    q.SQL().Add("SELECT ULTIMOSINCRONISMO FROM VXINTEGRACAOATEMCONFIG WHERE ID = 1");
    q.Open();
    return q.FieldByName("ULTIMOSINCRONISMO").AsDateTime();
  }
  void SetLastSync(const std::string& iso) {
    db::Query q(*session);
    q.SQL().Add("UPDATE VXINTEGRACAOATEMCONFIG SET ULTIMOSINCRONISMO = :D WHERE ID = 1");
    q.ParamByName("D").SetAsDateTime(DateTime::ParseIso(iso));
    q.ExecSQL();
  }

  // Documents the saved filter takes in and whose branch has an AT&M code.
  static std::vector<const sample::Document*> Endorsable(const sample::Summary& summary) {
    std::vector<const sample::Document*> documents;
    for (const auto& d : summary.documents) {
      // Lines with another CFOP or of a simple remittance never narrow the
      // listing.
      if (d.reason == sample::OutsideReason::None || d.reason == sample::OutsideReason::OtherCfop ||
          d.reason == sample::OutsideReason::SimpleRemittance) {
        documents.push_back(&d);
      }
    }
    return documents;
  }

  std::map<std::string, int> CallsPerKey() const {
    std::map<std::string, int> calls;
    for (const auto& entry : simulator_->Ledger()) {
      ++calls[entry.Chave];
    }
    return calls;
  }

  std::vector<std::string> Log() const { return DailyLogMessages(spool_); }
  std::vector<std::string> Trace() const {
    const auto path = spool_ / "5914_log.txt";
    std::vector<std::string> lines;
    if (std::filesystem::exists(path)) {
      for (const auto& line : ReadTextFile(path).lines) {
        lines.push_back(line.size() >= 9 ? line.substr(9) : line);  // without "HH:MM:SS:"
      }
    }
    return lines;
  }

  std::filesystem::path spool_;
};

VX_INSTANTIATE_ENGINE_TESTS(EndToEnd);

TEST_P(EndToEnd, NormalCycleEndorsesRecordsAndWritesBack) {
  const auto summary = Generate(24, 0.25, 0.2);
  Configure();
  SetLastSync("2020-01-01 00:00:00");
  ASSERT_EQ(RunOnce(), 0) << lastStderr_ << JoinForMessage(Log());

  // The daily log: the start, then the cycle's lines in order.
  const auto log = Log();
  const auto cycle = CycleLines(true);
  const std::size_t begin = Find(log, cycle.front());
  ASSERT_NE(begin, std::string::npos) << JoinForMessage(log);
  ASSERT_LE(begin + cycle.size(), log.size());
  EXPECT_EQ(std::vector<std::string>(log.begin() + begin, log.begin() + begin + cycle.size()),
            cycle);

  // Every document in the filter with an AT&M code was sent once and
  // recorded without error; its invoice header carries the insurance data.
  const auto endorsable = Endorsable(summary);
  ASSERT_FALSE(endorsable.empty());
  const auto calls = CallsPerKey();
  for (const auto* d : endorsable) {
    EXPECT_EQ(calls.count(d->accessKey) ? calls.at(d->accessKey) : 0, 1)
        << "document " << d->transaction;
  }
  EXPECT_EQ(LogRows(false), static_cast<std::int64_t>(endorsable.size()));
  EXPECT_EQ(LogRows(true), 0);
  EXPECT_EQ(WrittenBack(), static_cast<std::int64_t>(endorsable.size()));
  EXPECT_EQ(QueueSize(), 0);
  EXPECT_GT(LastSync(), DateTime::ParseIso("2020-01-01 00:00:00"));

  // A branch without an AT&M code: queued, then dropped without a call or a log row.
  for (const auto& d : summary.documents) {
    if (d.reason == sample::OutsideReason::BranchWithoutAtmCode ||
        d.reason == sample::OutsideReason::OtherBranch) {
      EXPECT_EQ(calls.count(d.accessKey), 0u) << "document " << d.transaction;
      EXPECT_EQ(Scalar("SELECT COUNT(*) AS N FROM VXINTEGRACAOATEMLOG WHERE NUMTRANSVENDA = " +
                       std::to_string(d.transaction)),
                0);
    }
  }

  // The enqueue trace and the exchange files of every call.
  // One pair of lines per candidate: the first without the kind, the second with it.
  const auto trace = Trace();
  EXPECT_GE(Count(trace, "Mudando o tido averbação: "), endorsable.size());
  std::size_t withKind = 0;
  for (const char* kind : {"NF sit: 100", "NF sit: 101", "CO sit: 100", "CO sit: 101"}) {
    withKind += Count(trace, std::string("Mudando o tido averbação: ") + kind);
  }
  EXPECT_EQ(withKind,
            endorsable.size() + summary.CountOf(sample::OutsideReason::BranchWithoutAtmCode));
  for (const auto* d : endorsable) {
    const auto request =
        spool_ / "ATEM" / ("atem_transacao_" + std::to_string(d->transaction) + "_request.xml");
    const auto response =
        spool_ / "ATEM" / ("atem_transacao_" + std::to_string(d->transaction) + "_response.xml");
    ASSERT_TRUE(std::filesystem::exists(request)) << request;
    ASSERT_TRUE(std::filesystem::exists(response)) << response;
    std::ifstream in(request, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("senha-AT"), std::string::npos) << "the AT&M password stays off disk";
  }
  // The configuration's password never reaches the log either.
  for (const auto& line : log) {
    EXPECT_EQ(line.find("senha-AT"), std::string::npos) << line;
  }
}

TEST_P(EndToEnd, WithoutSavedFilterTheQueueIsStillWorked) {
  const auto summary = Generate(3);
  Configure(false);
  // An item queued by an earlier cycle.
  TAtemFilaModel item;
  item.SetNumTransVenda(static_cast<double>(summary.documents[0].transaction));
  item.SetTipoEnvio(summary.documents[0].kind == "NF" ? "AVERBARNFE" : "AVERBARCTE");
  TAtemFilaRepository(*session).Salvar(item);

  ASSERT_EQ(RunOnce(), 0) << lastStderr_ << JoinForMessage(Log());
  const auto log = Log();
  const auto cycle = CycleLines(false);
  const std::size_t begin = Find(log, cycle.front());
  ASSERT_NE(begin, std::string::npos);
  EXPECT_EQ(std::vector<std::string>(log.begin() + begin, log.begin() + begin + cycle.size()),
            cycle);
  EXPECT_EQ(QueueSize(), 0);
  EXPECT_EQ(LogRows(false), 1);
  EXPECT_EQ(simulator_->Ledger().size(), 1u);
  EXPECT_TRUE(Trace().empty()) << "no enqueue run, no trace";
}

TEST_P(EndToEnd, EmptyQueueStillAdvancesTheSynchronisationDate) {
  Configure();
  SetLastSync("2020-01-01 00:00:00");
  ASSERT_EQ(RunOnce(), 0) << lastStderr_ << JoinForMessage(Log());
  EXPECT_GT(LastSync(), DateTime::ParseIso("2020-01-01 00:00:00"));
  EXPECT_TRUE(simulator_->Ledger().empty());
  EXPECT_TRUE(Trace().empty());
}

TEST_P(EndToEnd, AnInvoiceCancelledLaterIsSentAgainAsACancellation) {
  options_.transportShare = 0.0;
  const auto summary = Generate(1);
  const sample::Document& invoice = summary.documents[0];
  ASSERT_EQ(invoice.kind, "NF");
  Configure();
  ASSERT_EQ(RunOnce(), 0) << lastStderr_;
  ASSERT_EQ(LogRows(false), 1);

  // Cancelled in the ERP today, cancellation approved (status 101).
  sample::Document cancelled = invoice;
  cancelled.cancelled = true;
  cancelled.status = 101;
  cancelled.cancelledOn = summary.today;
  cancelled.cancelledAt = summary.today.AddSeconds(3600);
  db::Query header(*session);
  header.SQL().Add("UPDATE VXNFSAID SET SITUACAONFE = 101, DTCANCEL = :D WHERE NUMTRANSVENDA = :N");
  header.ParamByName("D").SetAsDateTime(summary.today);
  header.ParamByName("N").SetAsFloat(static_cast<double>(invoice.transaction));
  header.ExecSQL();
  db::Query doc(*session);
  doc.SQL().Add("UPDATE VXDOCELETRONICO SET XMLNFECANCELAMENTO = :X WHERE NUMTRANSACAO = :N");
  doc.ParamByName("X").SetAsString(sample::InvoiceCancellationXml(cancelled));
  doc.ParamByName("N").SetAsFloat(static_cast<double>(invoice.transaction));
  doc.ExecSQL();

  ASSERT_EQ(RunOnce(), 0) << lastStderr_ << JoinForMessage(Log());
  EXPECT_EQ(Scalar("SELECT COUNT(*) AS N FROM VXINTEGRACAOATEMLOG WHERE TIPOENVIO = "
                   "'AVERBARNFECANCELADA' AND CODERROATEM IS NULL"),
            1);
  const auto ledger = simulator_->Ledger();
  ASSERT_EQ(ledger.size(), 2u);
  EXPECT_EQ(ledger[1].Operation, "averbaNFe");
  EXPECT_EQ(ledger[1].Chave, invoice.accessKey);
  EXPECT_EQ(QueueSize(), 0);
  // A third cycle finds both kinds recorded and sends nothing.
  ASSERT_EQ(RunOnce(), 0);
  EXPECT_EQ(simulator_->Ledger().size(), 2u);
}

TEST_P(EndToEnd, ARefusedDocumentIsQueuedAndSentAgainInTheNextCycle) {
  options_.transportShare = 0.0;
  const auto summary = Generate(2);
  Configure();
  const sample::Document& refused = summary.documents[1];
  db::Query broken(*session);
  broken.SQL().Add("UPDATE VXDOCELETRONICO SET XMLNFE = :X WHERE NUMTRANSACAO = :N");
  broken.ParamByName("X").SetAsString("<nfeProc><NFe>sem fim");
  broken.ParamByName("N").SetAsFloat(static_cast<double>(refused.transaction));
  broken.ExecSQL();

  ASSERT_EQ(RunOnce(), 0) << lastStderr_ << JoinForMessage(Log());
  EXPECT_EQ(LogRows(true), 1);
  EXPECT_EQ(LogRows(false), 1);
  EXPECT_EQ(QueueSize(), 0) << "a refused item leaves the queue";

  // Mended in the ERP: the next cycle lists, queues and sends it again.
  db::Query mended(*session);
  mended.SQL().Add("UPDATE VXDOCELETRONICO SET XMLNFE = :X WHERE NUMTRANSACAO = :N");
  mended.ParamByName("X").SetAsString(sample::InvoiceXml(refused));
  mended.ParamByName("N").SetAsFloat(static_cast<double>(refused.transaction));
  mended.ExecSQL();
  ASSERT_EQ(RunOnce(), 0) << lastStderr_ << JoinForMessage(Log());
  EXPECT_EQ(LogRows(false), 2);
  EXPECT_EQ(WrittenBack(), 2);
  EXPECT_EQ(CallsPerKey()[refused.accessKey], 1) << "the broken text has no key";
  EXPECT_EQ(CallsPerKey()[summary.documents[0].accessKey], 1) << "the endorsed one is not resent";
}

TEST_P(EndToEnd, AtmUnreachableMidPassKeepsWhatWasEndorsed) {
  simulator_->Stop();
  StartSimulator(std::chrono::milliseconds(150));
  // Enough documents that the pass, with its calls in flight four at a time,
  // is still far from its end when AT&M goes away.
  const auto summary = Generate(40);
  Configure();
  SetLastSync("2020-01-01 00:00:00");

  test::ServiceProcess service({"--spool", spool_.string(), "--once", "--atm-timeout", "5"});
  ASSERT_TRUE(test::WaitUntil([&] { return simulator_->Ledger().size() >= 3; }))
      << JoinForMessage(Log());
  simulator_->Stop();  // AT&M goes away in the middle of the pass
  EXPECT_EQ(service.Wait(std::chrono::seconds(60)), 2) << service.Stderr();

  const auto log = Log();
  const auto failure = std::find_if(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("Erro ao processar fila. Motivo: proc.Processar; >> ", 0) == 0;
  });
  ASSERT_NE(failure, log.end()) << JoinForMessage(log);
  EXPECT_NE(failure->find("Erro de conexão com WebService. Mensagem retornada: "),
            std::string::npos)
      << *failure;
  EXPECT_EQ(LastSync(), DateTime::ParseIso("2020-01-01 00:00:00"));

  // What AT&M answered before it went away stays recorded and written back.
  std::set<std::string> answered;
  for (const auto& entry : simulator_->Ledger()) {
    if (entry.Outcome == "Averbado") {
      answered.insert(entry.Chave);
    }
  }
  const std::int64_t recorded = LogRows(false);
  EXPECT_GE(recorded, 2);
  EXPECT_LE(recorded, static_cast<std::int64_t>(answered.size()));
  EXPECT_EQ(WrittenBack(), recorded);
  EXPECT_EQ(QueueSize(), static_cast<std::int64_t>(summary.documents.size()) - recorded);

  // AT&M is back (at another address): the rest is sent, nothing twice.
  StartSimulator();
  Configure();
  ASSERT_EQ(RunOnce(), 0) << lastStderr_ << JoinForMessage(Log());
  EXPECT_EQ(QueueSize(), 0);
  EXPECT_EQ(LogRows(false), static_cast<std::int64_t>(summary.documents.size()));
  std::int64_t resent = 0;
  for (const auto& entry : simulator_->Ledger()) {
    resent += answered.count(entry.Chave) ? 1 : 0;
  }
  // At most the one call whose answer was cut off by the outage is repeated.
  EXPECT_LE(resent, static_cast<std::int64_t>(answered.size()) - recorded);
  EXPECT_GT(LastSync(), DateTime::ParseIso("2020-01-01 00:00:00"));
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// A slow AT&M keeps a real cycle running while the timer goes on ticking and
// a stop arrives.
TEST_P(EndToEnd, TicksDuringACycleAndAStopLetItRunToItsEnd) {
  simulator_->Stop();
  StartSimulator(std::chrono::milliseconds(250));
  Generate(6);
  Configure();
  const std::string tick = "04 Principal => if not processando then Processar;";

  test::ServiceProcess service({"--spool", spool_.string(), "--minute-ms", "100"});
  ASSERT_TRUE(test::WaitUntil([&] {
    const auto log = Log();
    const std::size_t pass = Find(log, "03 Principal => ProcessarFila;");
    return pass != std::string::npos && Count({log.begin() + pass, log.end()}, tick) >= 2;
  })) << JoinForMessage(Log());
  service.Signal(SIGTERM);
  EXPECT_EQ(service.Wait(std::chrono::seconds(60)), 0) << service.Stderr();

  const auto log = Log();
  EXPECT_EQ(Count(log, "Criando objetos do banco de dados"), 1u) << JoinForMessage(log);
  const std::size_t pass = Find(log, "03 Principal => ProcessarFila;");
  const std::size_t stop = Find(log, "ServiceStop");
  const std::size_t end = Find(log, "Processamento da fila finalizada");
  ASSERT_NE(stop, std::string::npos);
  ASSERT_NE(end, std::string::npos) << JoinForMessage(log);
  EXPECT_LT(pass, stop);
  EXPECT_LT(stop, end) << "the cycle ran to its end after the stop";
  // Inside the cycle only tick lines came from the timer.
  for (std::size_t i = pass + 1; i < end; ++i) {
    if (log[i] != "ServiceStop" && log[i] != "03.01 Principal => ProcessarFila;") {
      EXPECT_EQ(log[i], tick) << JoinForMessage(log);
    }
  }
  EXPECT_EQ(log.back(), "ServiceDestroy");
  EXPECT_EQ(QueueSize(), 0);
  EXPECT_EQ(LogRows(false), 6);
}

}  // namespace
}  // namespace vx
