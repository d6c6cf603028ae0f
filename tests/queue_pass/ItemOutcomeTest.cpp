// Failures that belong to one document are that document's outcome: a log
// row with an error code of ours, the item leaves the queue and the pass goes
// on. Odd but readable answers are recorded for what they say.

#include "QueuePassSupport.h"

#include "vxframework/platform/Text.h"

#include <chrono>
#include <thread>

namespace vx::test {
namespace {

double Num(const sample::Document& d) {
  return static_cast<double>(d.transaction);
}

class ItemOutcomeTest : public QueuePassTest {
 protected:
  // Puts a control character (which XML 1.0 cannot carry) into the NF-e's XML.
  void EstragarXml(double numTransVenda) {
    ExecParam("UPDATE VXDOCELETRONICO SET XMLNFE = :TEXTO WHERE NUMTRANSACAO = :NUMTRANSVENDA",
              numTransVenda, std::string("<NFe><infNFe>\x01</infNFe></NFe>"));
  }
};

TEST_P(ItemOutcomeTest, ADocumentThatFailsOnEveryCallDoesNotHoldTheQueue) {
  const sample::Summary nf = Gerar(4, false, false);
  const std::vector<sample::Document>& d = nf.documents;
  EstragarXml(Num(d[0]));
  CodigoAtem("3", "FAULT");  // AT&M answers this branch's documents with a SOAP fault
  ExecParam("UPDATE VXNFSAID SET CODFILIAL = '3' WHERE NUMTRANSVENDA = :NUMTRANSVENDA", Num(d[1]));

  // Two cycles: the failing documents are queued again (as the listing does
  // while they are inside its window) and fail again; the healthy ones
  // behind them go through on the first.
  for (int ciclo = 1; ciclo <= 2; ++ciclo) {
    SCOPED_TRACE(ciclo);
    for (const sample::Document& doc : d) {
      Enfileirar(Num(doc), "AVERBARNFE");
    }
    ASSERT_NO_THROW(Processar());
    for (const sample::Document& doc : d) {
      EXPECT_FALSE(NaFila(Num(doc), "AVERBARNFE")) << doc.transaction;
    }
    const std::vector<LinhaLog> local = Logs(Num(d[0]));
    ASSERT_EQ(local.size(), static_cast<std::size_t>(ciclo));
    EXPECT_EQ(local.back().CodErroAtem, "L01");
    EXPECT_TRUE(local.back().DescricaoErroAtem.starts_with("Documento recusado antes do envio: "))
        << local.back().DescricaoErroAtem;
    EXPECT_EQ(local.back().DescricaoErroAtem.find("conexão"), std::string::npos);
    EXPECT_TRUE(local.back().XmlRetorno.empty());  // nothing was answered
    const std::vector<LinhaLog> falha = Logs(Num(d[1]));
    ASSERT_EQ(falha.size(), static_cast<std::size_t>(ciclo));
    EXPECT_EQ(falha.back().CodErroAtem, "L03");
    EXPECT_EQ(falha.back().DescricaoErroAtem, "Falha SOAP do AT&M: Falha simulada do serviço AT&M");
    EXPECT_NE(falha.back().XmlRetorno.find("Fault"), std::string::npos);
    for (int i : {2, 3}) {
      EXPECT_EQ(Logs(Num(d[i])).size(), 1U);
      EXPECT_TRUE(SeguroDe(Num(d[i])).Preenchido);
    }  // Counted as ours: L01 without a call, L03 with one; the endorsed ones
    // are endorsed on the first pass and found endorsed on the second.
    EXPECT_EQ(resultado.recusadosNossos, 2U);
    EXPECT_EQ(resultado.recusadosAtem, 0U);
    EXPECT_EQ(resultado.averbados, ciclo == 1 ? 2U : 0U);
    EXPECT_EQ(resultado.jaAverbados, ciclo == 1 ? 0U : 2U);
    EXPECT_EQ(resultado.duracoesDasChamadas.size(), ciclo == 1 ? 3U : 1U);
    EXPECT_EQ(resultado.NaFila(), 0U);
  }
  EXPECT_EQ(ChamadasDe(d[0].accessKey), 0);
  EXPECT_FALSE(std::filesystem::exists(Request(Num(d[0]))));
  EXPECT_EQ(ChamadasDe(d[2].accessKey), 1);  // endorsed once, not again
  EXPECT_EQ(ChamadasDe(d[3].accessKey), 1);
  EXPECT_TRUE(errosDoPasse.empty());
}

// What the simulator answers for a branch code, and what the pass records.
struct RespostaEstranha {
  std::string CodAtem;
  std::string CodErro;  // "NULL": accepted
  std::string Descricao;
  bool SeguroGravado;
  std::string NomeSeguradora;  // when written
};

TEST_P(ItemOutcomeTest, OddAnswersAreRecordedForWhatTheySay) {
  const std::string nome = "Seguradora Simulação de Cargas S.A.";
  const std::vector<RespostaEstranha> casos = {
      {"ODD", "NULL", "", true, nome},
      {"EMPTY", "L02", "Resposta do AT&M sem Erros nem Averbado", false, ""},
      {"ECHO", "L03",
       "Falha SOAP do AT&M: Requisição recusada: usuario=transportadora senha=******** codatm=ECHO",
       false, ""},
      {"ECHOERR", "012", "Senha ******** inválida para o usuário transportadora", false, ""},
      {"LATIN1", "NULL", "", true, nome},
      {"LATIN1NODECL", "NULL", "", true, nome},
      {"LATIN1ASUTF8", "NULL", "", true, nome},
  };
  const sample::Summary nf = Gerar(static_cast<int>(casos.size()), false, false);
  for (std::size_t i = 0; i < casos.size(); ++i) {
    const RespostaEstranha& c = casos[i];
    SCOPED_TRACE(c.CodAtem);
    const double num = Num(nf.documents[i]);
    CodigoAtem("1", c.CodAtem);
    CodigoAtem("2", c.CodAtem);
    Exec("DELETE FROM VXINTEGRACAOATEMFILA");
    Enfileirar(num, "AVERBARNFE");
    ASSERT_NO_THROW(Processar());
    // Counted by who decided: AT&M's codes, ours (L...), or endorsed.
    const bool nosso = c.CodErro.starts_with("L");
    EXPECT_EQ(resultado.averbados, c.CodErro == "NULL" ? 1U : 0U);
    EXPECT_EQ(resultado.recusadosNossos, nosso ? 1U : 0U);
    EXPECT_EQ(resultado.recusadosAtem, c.CodErro != "NULL" && !nosso ? 1U : 0U);
    EXPECT_EQ(resultado.duracoesDasChamadas.size(), 1U);

    EXPECT_FALSE(NaFila(num, "AVERBARNFE"));
    const std::vector<LinhaLog> logs = Logs(num);
    ASSERT_EQ(logs.size(), 1U);
    EXPECT_EQ(logs[0].CodErroAtem, c.CodErro);
    if (c.CodErro != "NULL") {
      EXPECT_EQ(logs[0].DescricaoErroAtem, c.Descricao);
    }
    // The raw answer is kept, readable and without the password.
    if (!c.CodAtem.starts_with("LATIN1")) {
      EXPECT_EQ(logs[0].XmlRetorno, RespostaLogada(num));
    }
    EXPECT_EQ(logs[0].XmlRetorno.find("segredo"), std::string::npos);
    EXPECT_EQ(logs[0].XmlRetorno.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_NE(logs[0].XmlRetorno.find("Envelope"), std::string::npos);
    const Seguro seguro = SeguroDe(num);
    EXPECT_EQ(seguro.Preenchido, c.SeguroGravado);
    if (c.SeguroGravado) {
      EXPECT_EQ(seguro.NomeSeguradora, c.NomeSeguradora);
      EXPECT_NE(logs[0].XmlRetorno.find(c.NomeSeguradora), std::string::npos);
    }
    // An accepted document is not sent again.
    Enfileirar(num, "AVERBARNFE");
    ASSERT_NO_THROW(Processar());
    int chamadas = 0;
    for (const sim::LedgerEntry& e : simulador->Ledger()) {
      chamadas += e.CodAtm == c.CodAtem ? 1 : 0;
    }
    EXPECT_EQ(chamadas, c.CodErro == "NULL" ? 1 : 2);
  }
  // The Latin-1 answers' files keep the bytes as they came.
  const std::string latin1 = LerArquivo(Response(Num(nf.documents[4])));
  EXPECT_NE(latin1.find("Simula\xE7\xE3o"), std::string::npos);
  EXPECT_NE(latin1.find("encoding=\"ISO-8859-1\""), std::string::npos);
  EXPECT_EQ(LerArquivo(Response(Num(nf.documents[2]))).find("segredo"), std::string::npos);
}

// Insurer data that does not fit the invoice header never costs the record of
// the endorsement: the log row and the queue removal stand on their own.
TEST_P(ItemOutcomeTest, InsurerDataThatDoesNotFitIsCutOrLeftOutAndThePassGoesOn) {
  const sample::Summary nf = Gerar(3, false, false);
  const std::vector<sample::Document>& d = nf.documents;
  ExecParam("UPDATE VXNFSAID SET CODFILIAL = '3' WHERE NUMTRANSVENDA = :NUMTRANSVENDA", Num(d[0]));
  ExecParam("UPDATE VXNFSAID SET CODFILIAL = '4' WHERE NUMTRANSVENDA = :NUMTRANSVENDA", Num(d[1]));
  CodigoAtem("3", "BIGDATA");
  CodigoAtem("4", "HUGEVALUE");
  for (const sample::Document& doc : d) {
    Enfileirar(Num(doc), "AVERBARNFE");
  }
  ASSERT_NO_THROW(Processar());

  for (const sample::Document& doc : d) {
    SCOPED_TRACE(doc.transaction);
    EXPECT_FALSE(NaFila(Num(doc), "AVERBARNFE"));
    ASSERT_EQ(Logs(Num(doc)).size(), 1U);
    EXPECT_EQ(Logs(Num(doc))[0].CodErroAtem, "NULL");
  }
  const Seguro grande = SeguroDe(Num(d[0]));
  ASSERT_TRUE(grande.Preenchido);
  EXPECT_EQ(Utf8Length(grande.NomeSeguradora), 200U);
  EXPECT_TRUE(grande.NomeSeguradora.starts_with("Seguradora Simulação de Cargas S.A. Proteção"));
  EXPECT_EQ(grande.CNPJSeguradora, "11222333000181112223");

  const Seguro enorme = SeguroDe(Num(d[1]));
  if (IsPostgreSql()) {
    // NUMERIC(18,2) cannot hold 1e20: none of the five columns is written,
    // and the cycle's log gets the error.
    EXPECT_FALSE(enorme.Preenchido);
    EXPECT_TRUE(enorme.NomeSeguradora.empty());
    ASSERT_EQ(errosDoPasse.size(), 1U);
    EXPECT_TRUE(errosDoPasse[0].starts_with("Erro ao salvar o Seguro. Mensagem do erro: "))
        << errosDoPasse[0];
  } else {
    // SQLite keeps whatever number it is given.
    EXPECT_TRUE(enorme.Preenchido);
    EXPECT_TRUE(errosDoPasse.empty());
  }
  EXPECT_TRUE(SeguroDe(Num(d[2])).Preenchido);

  // Queued again, nothing is sent twice.
  for (const sample::Document& doc : d) {
    Enfileirar(Num(doc), "AVERBARNFE");
  }
  ASSERT_NO_THROW(Processar());
  for (const sample::Document& doc : d) {
    EXPECT_EQ(ChamadasDe(doc.accessKey), 1);
  }
}

// Each item commits its own outcome: inside a transaction of the caller the
// first item would commit the caller's work as well.
TEST_P(ItemOutcomeTest, RefusesToRunInsideTheCallersTransaction) {
  const sample::Summary nf = Gerar(1, false, false);
  const double num = Num(nf.documents[0]);
  Enfileirar(num, "AVERBARNFE");
  session->StartTransaction();
  GravarLog(num, "AVERBARCTE", "999");  // the caller's own uncommitted work
  ASSERT_TRUE(session->InTransaction());
  try {
    Processar();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("proc.Processar; >> ")) << e.what();
    EXPECT_NE(std::string(e.what()).find("transação aberta"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(session->InTransaction());
  EXPECT_TRUE(Logs(num).empty());  // the caller's row is still not committed
  EXPECT_TRUE(simulador->Ledger().empty());
  session->Rollback();
  EXPECT_TRUE(NaFila(num, "AVERBARNFE"));
}

VX_INSTANTIATE_ENGINE_TESTS(ItemOutcomeTest);

// Another writer holding SQLite's lock while an answer comes back: the item's
// writes wait for it instead of dropping what AT&M answered.
class SqliteLockTest : public QueuePassTest {};

TEST_P(SqliteLockTest, AnotherWriterHoldingTheLockDoesNotDropAnAnswer) {
  if (!IsSqlite()) {
    GTEST_SKIP() << "the write lock of a whole database file is SQLite's";
  }
  const sample::Summary nf = Gerar(3, false, false);
  for (const sample::Document& doc : nf.documents) {
    Enfileirar(Num(doc), "AVERBARNFE");
  }
  std::unique_ptr<db::Session> outro = NewSession();
  outro->StartTransaction();  // takes the write lock at once
  std::thread liberar([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    outro->Commit();
  });
  ASSERT_NO_THROW(Processar());
  liberar.join();
  for (const sample::Document& doc : nf.documents) {
    EXPECT_FALSE(NaFila(Num(doc), "AVERBARNFE"));
    EXPECT_EQ(Logs(Num(doc)).size(), 1U);
    EXPECT_EQ(ChamadasDe(doc.accessKey), 1);
  }
}

VX_INSTANTIATE_ENGINE_TESTS(SqliteLockTest);

}  // namespace
}  // namespace vx::test
