// Every outcome a queue row can have in one pass, against the AT&M simulator
// over HTTP on loopback.

#include "QueuePassSupport.h"

#include <map>

namespace vx::test {
namespace {

// Expected log effect of one pass for a case. With Nenhum no new row is expected. With SemCodigo
// one new row is expected whose error code reads back as the text "NULL". With ComCodigo one new
// row is expected whose code equals Esperado::Codigo.
enum class Log { Nenhum, SemCodigo, ComCodigo };

// One row of the case table below: the queue key (Num, Tipo) and the state that key must be in
// after a single Processar pass. A non-empty Operacao also means the case counts as one simulator
// call and leaves a request file.
struct Esperado {
  std::string Nome;
  double Num;
  std::string Tipo;
  Log NovoLog;           // the row this pass adds to the log, if any
  std::string Codigo;    // its error code, with ComCodigo
  bool Seguro;           // insurer's data written into the header
  bool Fica;             // still queued after the pass
  std::string Operacao;  // the AT&M operation called; empty: no call
};

// Access key of the summary's first document; the summary must hold at least one document.
std::string Chave(const sample::Summary& s) {
  return s.documents.front().accessKey;
}

class RowOutcomeTest : public QueuePassTest {};

TEST_P(RowOutcomeTest, EachSituationEndsInItsState) {
  const sample::Summary nf = Gerar(9, false, false);
  const sample::Summary nfc = Gerar(1, false, true);
  const sample::Summary cte = Gerar(2, true, false);
  const sample::Summary ctec = Gerar(1, true, true);
  // The lambda below indexes nf.documents without a bounds check, so this assertion guards n(0) to
  // n(8).
  ASSERT_EQ(nf.documents.size(), 9U);
  const auto n = [&](int i) { return static_cast<double>(nf.documents[i].transaction); };
  const double nNfc = static_cast<double>(nfc.documents[0].transaction);
  const double nCte = static_cast<double>(cte.documents[0].transaction);
  const double nCtec = static_cast<double>(ctec.documents[0].transaction);
  // The second generated CT-e is queued below under the cancelled CT-e type. Its case expects an
  // averbaCTe call refused with code 001 and no insurance data.
  const double nCteSemXml = static_cast<double>(cte.documents[1].transaction);
  // Only a queue row is set up for this number here; its case expects the row to stay queued with
  // no call.
  const double semCabecalho = 9999999;

  // Each step below prepares one case of the table: a negative load number, a NULL load number
  // (expected to count as 0), a branch with no AT&M code and a deleted electronic document.
  ExecParam("UPDATE VXNFSAID SET NUMCAR = -1 WHERE NUMTRANSVENDA = :NUMTRANSVENDA", n(1));
  ExecParam("UPDATE VXNFSAID SET NUMCAR = NULL WHERE NUMTRANSVENDA = :NUMTRANSVENDA", n(2));
  ExecParam("UPDATE VXNFSAID SET CODFILIAL = '4' WHERE NUMTRANSVENDA = :NUMTRANSVENDA", n(3));
  ExecParam("DELETE FROM VXDOCELETRONICO WHERE NUMTRANSACAO = :NUMTRANSVENDA", n(4));
  // n(5) gets one earlier row with an empty code, so the "já averbado" case expects removal
  // without a call. n(6) gets that row plus a later one with code "010", and its case still
  // expects a call.
  GravarLog(n(5), "AVERBARNFE", "");
  GravarLog(n(6), "AVERBARNFE", "");
  GravarLog(n(6), "AVERBARNFE", "010");
  // The case for n(8) expects this XML to be refused by AT&M with code 002.
  ExecParam("UPDATE VXDOCELETRONICO SET XMLNFE = '<nada/>' WHERE NUMTRANSACAO = :NUMTRANSVENDA",
            n(8));

  // Of these 15 cases, 8 expect a call, 5 expect removal without a call and 2 expect to stay
  // queued. n(7) appears twice, under an unknown type and a lower-case type, so the lower-case
  // spelling also counts as unknown.
  const std::vector<Esperado> casos = {
      {"aceito com dados", n(0), "AVERBARNFE", Log::SemCodigo, "", true, false, "averbaNFe"},
      {"carga negativa", n(1), "AVERBARNFE", Log::Nenhum, "", false, true, ""},
      {"carga nula conta 0", n(2), "AVERBARNFE", Log::SemCodigo, "", true, false, "averbaNFe"},
      {"filial sem código AT&M", n(3), "AVERBARNFE", Log::Nenhum, "", false, false, ""},
      {"sem documento", n(4), "AVERBARNFE", Log::Nenhum, "", false, false, ""},
      {"já averbado", n(5), "AVERBARNFE", Log::Nenhum, "", false, false, ""},
      {"averbado e recusado", n(6), "AVERBARNFE", Log::SemCodigo, "", true, false, "averbaNFe"},
      {"tipo desconhecido", n(7), "AVERBARNFECANCELADO", Log::Nenhum, "", false, false, ""},
      {"tipo em minúsculas", n(7), "averbarnfe", Log::Nenhum, "", false, false, ""},
      {"recusado pela AT&M", n(8), "AVERBARNFE", Log::ComCodigo, "002", false, false, "averbaNFe"},
      {"NF-e cancelada", nNfc, "AVERBARNFECANCELADA", Log::SemCodigo, "", true, false, "averbaNFe"},
      {"CT-e", nCte, "AVERBARCTE", Log::SemCodigo, "", true, false, "averbaCTe"},
      {"CT-e cancelado", nCtec, "AVERBARCTECANCELADO", Log::SemCodigo, "", true, false,
       "averbaCTe"},
      {"XML do tipo vazio", nCteSemXml, "AVERBARCTECANCELADO", Log::ComCodigo, "001", false, false,
       "averbaCTe"},
      {"sem cabeçalho", semCabecalho, "AVERBARNFE", Log::Nenhum, "", false, true, ""},
  };
  // Log count per transaction before the pass. n(7) is written twice, but only n(5) is checked
  // afterwards.
  std::map<double, std::size_t> logsAntes;
  for (const Esperado& c : casos) {
    Enfileirar(c.Num, c.Tipo);
    logsAntes[c.Num] = Logs(c.Num).size();
  }

  EvolucaoGravada evolucao;
  ASSERT_NO_THROW(Processar(&evolucao));

  int chamadas = 0;
  for (const Esperado& c : casos) {
    SCOPED_TRACE(c.Nome);
    // The table gives 8 calls: the six accepted cases and the two refused by AT&M.
    chamadas += c.Operacao.empty() ? 0 : 1;
    EXPECT_EQ(NaFila(c.Num, c.Tipo), c.Fica);
    std::vector<LinhaLog> novos;
    for (const LinhaLog& l : Logs(c.Num)) {
      // Only rows of this case's type count. Rows whose answer is "<anterior/>" are skipped, so
      // they are not taken for rows added by this pass.
      if (l.TipoEnvio == c.Tipo && l.XmlRetorno != "<anterior/>") {
        novos.push_back(l);
      }
    }
    if (c.NovoLog == Log::Nenhum) {
      EXPECT_TRUE(novos.empty());
    } else {
      ASSERT_EQ(novos.size(), 1U);
      EXPECT_EQ(novos[0].CodErroAtem, c.NovoLog == Log::SemCodigo ? "NULL" : c.Codigo);
      // For example, "averbaNFe" must appear in the logged answer as "averbaNFeResponse".
      EXPECT_NE(novos[0].XmlRetorno.find(c.Operacao + "Response"), std::string::npos);
      EXPECT_EQ(novos[0].XmlRetorno, RespostaLogada(c.Num));
    }
    EXPECT_EQ(SeguroDe(c.Num).Preenchido, c.Seguro);
    // A request file exists exactly for the cases that expect a call.
    EXPECT_EQ(std::filesystem::exists(Request(c.Num)), !c.Operacao.empty());
  }
  // The already-done row adds no log row of any type, not only of its own type.
  EXPECT_EQ(Logs(n(5)).size(), logsAntes[n(5)]);

  // The simulator saw each call, one description fetch for the whole pass.
  const std::vector<sim::LedgerEntry> ledger = simulador->Ledger();
  EXPECT_EQ(static_cast<int>(ledger.size()), chamadas);
  EXPECT_EQ(simulador->SoapRequests(), chamadas);
  EXPECT_EQ(simulador->WsdlRequests(), 1);
  // The accepted NF-e, cancelled NF-e and cancelled CT-e keys were each sent exactly once.
  EXPECT_EQ(ChamadasDe(nf.documents[0].accessKey), 1);
  EXPECT_EQ(ChamadasDe(Chave(nfc)), 1);
  EXPECT_EQ(ChamadasDe(Chave(ctec)), 1);
  for (const sim::LedgerEntry& e : ledger) {
    // Entries for either CT-e key, or with an empty key and outcome "Erro 001" (the empty-XML
    // case), must be averbaCTe. All other entries must be averbaNFe.
    EXPECT_EQ(e.Operation, e.Chave == Chave(cte) || e.Chave == Chave(ctec) ||
                                   (e.Chave.empty() && e.Outcome == "Erro 001")
                               ? "averbaCTe"
                               : "averbaNFe");
  }

  // The pass's own counts: each row once, by what came of it.
  const TAtemWebService::TResultado& r = resultado;
  EXPECT_TRUE(r.filaLida);
  EXPECT_EQ(r.itensNaFila, casos.size());
  // From the table: 6 accepted, 2 AT&M refusals (002 and 001), 1 branch without a code, 1 without
  // a document, 1 already done and 2 unknown types.
  EXPECT_EQ(r.averbados, 6U);
  EXPECT_EQ(r.recusadosAtem, 2U);
  EXPECT_EQ(r.recusadosNossos, 0U);
  EXPECT_EQ(r.semResultado, 0U);
  EXPECT_EQ(r.semCabecalho, 0U);  // without VXNFSAID the load check keeps the row
  EXPECT_EQ(r.semCodigoAtem, 1U);
  EXPECT_EQ(r.semDocumento, 1U);
  EXPECT_EQ(r.jaAverbados, 1U);
  EXPECT_EQ(r.tipoDesconhecido, 2U);
  // The 5 cases the table expects removed without a call: branch, document, already done and the
  // two unknown types.
  EXPECT_EQ(r.RemovidosSemEnvio(), 5U);
  EXPECT_EQ(r.falhas, 0U);
  EXPECT_EQ(r.NaFila(), 2U);  // the negative load number and the missing header
  EXPECT_EQ(r.duracoesDasChamadas.size(), static_cast<std::size_t>(chamadas));
  // Every recorded call took between 0 and 120 seconds.
  for (const double segundos : r.duracoesDasChamadas) {
    EXPECT_GE(segundos, 0.0);
    EXPECT_LT(segundos, 120.0);
  }

  // Progress goes from 0 to the number of queued rows and ends at that maximum.
  EXPECT_EQ(evolucao.Min, 0);
  EXPECT_EQ(evolucao.Max, static_cast<int>(casos.size()));
  EXPECT_EQ(evolucao.Posicao, static_cast<int>(casos.size()));

  // A second pass calls nobody again: what was done is committed.
  ASSERT_NO_THROW(Processar());
  EXPECT_EQ(simulador->Ledger().size(), ledger.size());
  // Only the two kept rows are read again. None is removed or sent, and no service description is
  // fetched again.
  EXPECT_EQ(resultado.itensNaFila, 2U);
  EXPECT_EQ(resultado.removidos, 0U);
  EXPECT_EQ(resultado.NaFila(), 2U);
  EXPECT_TRUE(resultado.duracoesDasChamadas.empty());
  EXPECT_EQ(simulador->WsdlRequests(), 1);
  EXPECT_TRUE(NaFila(n(1), "AVERBARNFE"));
  EXPECT_TRUE(NaFila(semCabecalho, "AVERBARNFE"));
}

TEST_P(RowOutcomeTest, WriteBackCarriesTheFirstInsuranceDataOfTheAnswer) {
  const sample::Summary nf = Gerar(1, false, false);
  const sample::Summary nfc = Gerar(1, false, true);
  const sample::Summary cte = Gerar(1, true, false);
  for (const sample::Summary* s : {&nf, &nfc, &cte}) {
    const sample::Document& d = s->documents[0];
    // The type follows the document: kind "CO" is a CT-e, otherwise a cancelled document is a
    // cancelled NF-e, otherwise a plain NF-e.
    Enfileirar(static_cast<double>(d.transaction), d.kind == "CO" ? "AVERBARCTE"
                                                   : d.cancelled  ? "AVERBARNFECANCELADA"
                                                                  : "AVERBARNFE");
  }
  ASSERT_NO_THROW(Processar());

  for (const sample::Summary* s : {&nf, &nfc, &cte}) {
    const sample::Document& d = s->documents[0];
    SCOPED_TRACE(d.transaction);
    const Seguro seguro = SeguroDe(static_cast<double>(d.transaction));
    // The expected AT&M code depends on the branch: "1" gives ATM1, any other gives ATM2.
    const std::string codAtem = d.branch == "1" ? "ATM1" : "ATM2";
    // The averbação number is the access key plus "02" for a cancellation or "01" otherwise.
    EXPECT_EQ(seguro.NumeroAverbacao, d.accessKey + (d.cancelled ? "02" : "01"));
    EXPECT_EQ(seguro.NumApolice, "APL-" + codAtem);
    EXPECT_EQ(seguro.CNPJSeguradora, "11222333000181");
    EXPECT_EQ(seguro.NomeSeguradora, "Seguradora Simulação de Cargas S.A.");
    // A cancellation event carries no value: AT&M gives none back.
    EXPECT_DOUBLE_EQ(seguro.ValorAverbado,
                     d.cancelled ? 0.0 : static_cast<double>(d.totalCents) / 100.0);

    const std::vector<LinhaLog> logs = Logs(static_cast<double>(d.transaction));
    ASSERT_EQ(logs.size(), 1U);
    EXPECT_EQ(logs[0].CodFilial, d.branch);
    EXPECT_EQ(logs[0].CodErroAtem, "NULL");

    // The exchange files: the request as sent (password masked), the answer
    // as logged.
    const std::string request = LerArquivo(Request(static_cast<double>(d.transaction)));
    // The request carries the branch's AT&M code and the configured user, but never the password
    // text "segredo".
    EXPECT_NE(request.find("<codatm>" + codAtem + "</codatm>"), std::string::npos);
    EXPECT_NE(request.find("<usuario>transportadora</usuario>"), std::string::npos);
    EXPECT_EQ(request.find("segredo"), std::string::npos);
    // Cancellation is tested first, so a cancelled document expects procEvento whatever its kind.
    EXPECT_NE(request.find(d.cancelled      ? "procEvento"
                           : d.kind == "CO" ? "cteProc"
                                            : "nfeProc"),
              std::string::npos);
    EXPECT_EQ(logs[0].XmlRetorno, RespostaLogada(static_cast<double>(d.transaction)));
  }
}

TEST_P(RowOutcomeTest, NothingHappensWithoutConfigurationOrQueue) {
  const sample::Summary nf = Gerar(1, false, false);
  const double num = static_cast<double>(nf.documents[0].transaction);

  // With an empty queue the pass reads the queue but fetches no service description.
  ASSERT_NO_THROW(Processar());  // empty queue
  EXPECT_EQ(simulador->WsdlRequests(), 0);
  EXPECT_TRUE(resultado.filaLida);
  EXPECT_EQ(resultado.NaFila(), 0U);

  Enfileirar(num, "AVERBARNFE");
  // With the configuration deleted, the queued row must survive untouched, no log is written and
  // no request is sent.
  Exec("DELETE FROM VXINTEGRACAOATEMCONFIG");
  ASSERT_NO_THROW(Processar());
  EXPECT_TRUE(NaFila(num, "AVERBARNFE"));
  EXPECT_TRUE(Logs(num).empty());
  EXPECT_EQ(simulador->WsdlRequests(), 0);
  EXPECT_EQ(simulador->SoapRequests(), 0);
  EXPECT_FALSE(resultado.filaLida) << "without configuration the queue is not read";
}

VX_INSTANTIATE_ENGINE_TESTS(RowOutcomeTest);

}  // namespace
}  // namespace vx::test
