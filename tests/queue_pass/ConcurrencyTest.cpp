// Several AT&M calls in flight at once record what one call at a time
// records; a failure with calls in flight still records every answer that
// arrived; one transaction number never has two calls in flight.

#include "QueuePassSupport.h"

#include <algorithm>
#include <map>
#include <set>

namespace vx::test {
namespace {

// Transaction numbers are passed to the queue and log helpers as doubles, so each document's
// number is converted once here.
double Num(const sample::Document& d) {
  return static_cast<double>(d.transaction);
}

// The time of the endorsement, which differs between two passes, left out.
std::string SemHorario(std::string texto) {
  // Each dhAverbacao element's text becomes "*", so "<dhAverbacao>x</dhAverbacao>" reads
  // "<dhAverbacao>*</dhAverbacao>". The next search starts at pos + 1, which skips the element
  // just masked, and an opening tag with no closing tag ends the loop.
  const std::string abre = "<dhAverbacao>";
  for (std::size_t pos = texto.find(abre); pos != std::string::npos;
       pos = texto.find(abre, pos + 1)) {
    const std::size_t fim = texto.find("</dhAverbacao>", pos);
    if (fim == std::string::npos) {
      break;
    }
    // The length fim - pos - abre.size() spans exactly the text between the two tags, so both tags
    // stay in place.
    texto.replace(pos + abre.size(), fim - pos - abre.size(), "*");
  }
  return texto;
}

// What a pass leaves behind, in a form two passes can be compared by.
struct Retrato {
  // There is one line per log row, with its fields joined by "|". The lines are sorted, so the
  // order in which calls finished does not count.
  std::vector<std::string> Logs;
  // This list is not sorted. It follows the order of the numbers passed in, which is the same in
  // both passes.
  std::vector<std::string> Seguros;
  std::vector<std::string> Fila;
  // The map is keyed by file name, so the comparison does not depend on the order the directory is
  // read in.
  std::map<std::string, std::string> Arquivos;
  // The pass's errors are copied in the order they were recorded, and that order is compared as
  // well.
  std::vector<std::string> Erros;
  // The defaulted comparison checks all five members, so one differing field makes two snapshots
  // unequal.
  bool operator==(const Retrato&) const = default;
};

class ConcurrencyTest : public QueuePassTest {
 protected:
  // An AT&M that answers after `latencia`, like a real one far away.
  void Latencia(std::chrono::milliseconds latencia) {
    sim::SimulatorOptions opcoes;
    opcoes.Latency = latencia;
    // Each call builds a new simulator with the given latency, and Endereco points the pass at it.
    // It must run before Processar.
    lento = std::make_unique<sim::AtmSimulator>(opcoes);
    lento->Start();
    Endereco(lento->WsdlUrl());
  }

  // The snapshot reads rows by transaction number for logs and insurer data. The queue table and
  // the spool folder are read whole, so leftovers from any number are caught.
  Retrato Retratar(const std::vector<double>& numeros) {
    Retrato r;
    for (const double num : numeros) {
      for (const LinhaLog& l : Logs(num)) {
        r.Logs.push_back(TAtemWebService::TextoDoNumero(num) + "|" + l.TipoEnvio + "|" +
                         l.CodErroAtem + "|" + l.DescricaoErroAtem + "|" + l.CodFilial + "|" +
                         SemHorario(l.XmlRetorno));
      }
      const Seguro s = SeguroDe(num);
      r.Seguros.push_back(s.NumeroAverbacao + "|" + s.NumApolice + "|" + s.CNPJSeguradora + "|" +
                          s.NomeSeguradora + "|" + std::to_string(s.ValorAverbado));
    }
    std::sort(r.Logs.begin(), r.Logs.end());
    db::Query q(*leitor);
    q.SQL().Add("SELECT NUMTRANSVENDA, TIPOENVIO FROM VXINTEGRACAOATEMFILA");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      r.Fila.push_back(q.FieldByName("NUMTRANSVENDA").AsString() + "|" +
                       q.FieldByName("TIPOENVIO").AsString());
    }
    std::sort(r.Fila.begin(), r.Fila.end());
    // The folder is created only when a file is written, so a pass that wrote none leaves it
    // absent.
    const std::filesystem::path pasta = spool->Path() / "ATEM";
    if (std::filesystem::exists(pasta)) {
      for (const auto& f : std::filesystem::directory_iterator(pasta)) {
        r.Arquivos[f.path().filename().string()] = SemHorario(LerArquivo(f.path()));
      }
    }
    r.Erros = errosDoPasse;
    return r;
  }

  std::unique_ptr<sim::AtmSimulator> lento;
};

TEST_P(ConcurrencyTest, ConcurrentPassRecordsWhatOneCallAtATimeRecords) {
  Latencia(std::chrono::milliseconds(20));
  const sample::Summary emitidas = Gerar(6, false, false);
  const sample::Summary canceladas = Gerar(2, false, true);
  const std::vector<sample::Document>& d = emitidas.documents;
  const std::vector<sample::Document>& c = canceladas.documents;
  ExecParam("UPDATE VXDOCELETRONICO SET XMLNFE = :TEXTO WHERE NUMTRANSACAO = :NUMTRANSVENDA",
            Num(d[1]), std::string("<NFe>\x02</NFe>"));  // refused before sending
  CodigoAtem("3", "FAULT");
  CodigoAtem("4", "EMPTY");
  CodigoAtem("5", "HUGEVALUE");  // write-back refused on PostgreSQL: an error line
  // Branches 3, 4 and 5 send d[2], d[3] and d[5] to the FAULT, EMPTY and HUGEVALUE answers.
  ExecParam("UPDATE VXNFSAID SET CODFILIAL = '3' WHERE NUMTRANSVENDA = :NUMTRANSVENDA", Num(d[2]));
  ExecParam("UPDATE VXNFSAID SET CODFILIAL = '4' WHERE NUMTRANSVENDA = :NUMTRANSVENDA", Num(d[3]));
  ExecParam("UPDATE VXNFSAID SET CODFILIAL = '5' WHERE NUMTRANSVENDA = :NUMTRANSVENDA", Num(d[5]));

  // This holds the six issued numbers followed by the two cancelled ones, eight in all.
  std::vector<double> numeros;
  for (const auto* docs : {&d, &c}) {
    for (const sample::Document& doc : *docs) {
      numeros.push_back(Num(doc));
    }
  }
  // Both passes must start from the same rows, insurer columns, spool files and error list, or the
  // snapshots could differ for reasons other than concurrency.
  const auto montar = [&] {
    Exec("DELETE FROM VXINTEGRACAOATEMLOG");
    Exec("DELETE FROM VXINTEGRACAOATEMFILA");
    Exec(
        "UPDATE VXNFSAID SET NUMEROAVERBACAO = NULL, NUMEROAPOLICE = NULL, CNPJSEGURADORA = NULL,"
        " NOMESEGURADORA = NULL, VLRAVERBACAO = NULL");
    std::filesystem::remove_all(spool->Path() / "ATEM");
    errosDoPasse.clear();
    GravarLog(Num(d[4]), "AVERBARNFE", "");  // endorsed before: removed without a call
    for (const sample::Document& doc : d) {
      Enfileirar(Num(doc), "AVERBARNFE");
    }
    // An NF-e and its cancellation: one number, two items.
    Enfileirar(Num(c[0]), "AVERBARNFE");
    Enfileirar(Num(c[0]), "AVERBARNFECANCELADA");
    Enfileirar(Num(c[1]), "AVERBARNFECANCELADA");
  };

  montar();
  // A width of 1 gives the reference pass, which the concurrent pass with width 8 must match.
  Simultaneas(1);
  ASSERT_NO_THROW(Processar());
  const Retrato umAUm = Retratar(numeros);
  // A multiset keeps duplicates, so a call sent twice changes the count and fails the comparison.
  std::multiset<std::string> chamadasUmAUm;
  for (const sim::LedgerEntry& e : lento->Ledger()) {
    chamadasUmAUm.insert(e.CodAtm + "|" + e.Chave + "|" + e.Operation + "|" + e.Outcome);
  }

  montar();
  // The reference calls were already copied, so clearing the ledger leaves only the concurrent
  // pass's calls to compare.
  lento->ResetLedger();
  Simultaneas(8);
  ASSERT_NO_THROW(Processar());
  const Retrato juntas = Retratar(numeros);

  EXPECT_EQ(juntas.Logs, umAUm.Logs);
  EXPECT_EQ(juntas.Seguros, umAUm.Seguros);
  EXPECT_EQ(juntas.Fila, umAUm.Fila);
  EXPECT_EQ(juntas.Erros, umAUm.Erros);
  EXPECT_EQ(juntas.Arquivos, umAUm.Arquivos);
  // The same calls: nothing sent twice, nothing left out.
  const auto chamadas = [&] {
    std::multiset<std::string> feitas;
    for (const sim::LedgerEntry& e : lento->Ledger()) {
      feitas.insert(e.CodAtm + "|" + e.Chave + "|" + e.Operation + "|" + e.Outcome);
    }
    return feitas;
  };
  EXPECT_EQ(chamadas(), chamadasUmAUm);
  EXPECT_EQ(umAUm.Logs.size(), 9U);  // every item but the one endorsed before
}

TEST_P(ConcurrencyTest, TransportFailureWithCallsInFlightRecordsEveryAnswerThatArrived) {
  Latencia(std::chrono::milliseconds(100));
  Simultaneas(4);
  const sample::Summary nf = Gerar(8, false, false);
  const std::vector<sample::Document>& d = nf.documents;
  CodigoAtem("3", "DROP");  // the connection of this call is dropped
  ExecParam("UPDATE VXNFSAID SET CODFILIAL = '3' WHERE NUMTRANSVENDA = :NUMTRANSVENDA", Num(d[1]));
  for (const sample::Document& doc : d) {
    Enfileirar(Num(doc), "AVERBARNFE");
  }
  try {
    Processar();
    FAIL() << "the pass should end with the transport failure";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with(
        "proc.Processar; >> Erro de conexão com WebService. Mensagem retornada: "))
        << e.what();
  }
  std::map<std::string, int> enviados;
  for (const sim::LedgerEntry& e : lento->Ledger()) {
    // The dropped call is counted under d[1]'s transaction number instead of its Chave.
    ++enviados[e.CodAtm == "DROP" ? std::to_string(d[1].transaction) : e.Chave];
  }
  // Calls were in flight beside the failing one, and none started after it.
  EXPECT_GE(lento->Ledger().size(), 4U);
  EXPECT_LT(lento->Ledger().size(), d.size());
  for (const sample::Document& doc : d) {
    SCOPED_TRACE(doc.transaction);
    const bool falhou = doc.transaction == d[1].transaction;
    const bool enviado =
        enviados.contains(falhou ? std::to_string(doc.transaction) : doc.accessKey);
    // No document is sent more than once, whether it was endorsed or dropped.
    EXPECT_LE(enviados[falhou ? std::to_string(doc.transaction) : doc.accessKey], 1);
    // A document whose call arrived has its row, its insurer data and its queue removal. Every
    // other document, including the dropped one, stays queued with no log.
    if (enviado && !falhou) {
      // AT&M endorsed it: that is on record.
      EXPECT_FALSE(NaFila(Num(doc), "AVERBARNFE"));
      EXPECT_EQ(Logs(Num(doc)).size(), 1U);
      EXPECT_TRUE(SeguroDe(Num(doc)).Preenchido);
    } else {
      EXPECT_TRUE(NaFila(Num(doc), "AVERBARNFE"));
      EXPECT_TRUE(Logs(Num(doc)).empty());
    }
  }
  // This confirms that the failing call did reach the simulator.
  EXPECT_TRUE(enviados.contains(std::to_string(d[1].transaction)));
}

TEST_P(ConcurrencyTest, OneTransactionNumberNeverHasTwoCallsInFlight) {
  // The scripted service answers every request after 50 ms with the same endorsed response.
  AtmRoteirizado atm;
  atm.Atraso(std::chrono::milliseconds(50));
  atm.Responder(
      "<Response><Numero>1</Numero><Averbado><dhAverbacao>2024-03-05T10:20:30-03:00"
      "</dhAverbacao><Protocolo>1</Protocolo><DadosSeguro><NumeroAverbacao>AV</NumeroAverbacao>"
      "</DadosSeguro></Averbado></Response>");
  Endereco(atm.WsdlUrl());
  Simultaneas(8);
  const sample::Summary outras = Gerar(6, false, false);
  const sample::Summary canceladas = Gerar(1, false, true);
  // The cancelled document's number gets two items, queued first and last with the six others in
  // between. Branch 9 routes both items to UMSO.
  const double num = Num(canceladas.documents[0]);
  ExecParam("UPDATE VXNFSAID SET CODFILIAL = '9' WHERE NUMTRANSVENDA = :NUMTRANSVENDA", num);
  CodigoAtem("9", "UMSO");
  Enfileirar(num, "AVERBARNFE");
  for (const sample::Document& doc : outras.documents) {
    Enfileirar(Num(doc), "AVERBARNFE");
  }
  Enfileirar(num, "AVERBARNFECANCELADA");
  ASSERT_NO_THROW(Processar());
  // Eight requests means the six others plus both items of num.
  EXPECT_EQ(atm.SoapRequests(), 8);
  // Calls did overlap overall, yet UMSO never had two at once, so the two items of one number went
  // out one after the other.
  EXPECT_GE(atm.MaximoEmVoo(), 2);
  EXPECT_EQ(atm.MaximoEmVoo("UMSO"), 1);
  EXPECT_FALSE(NaFila(num, "AVERBARNFE"));
  EXPECT_FALSE(NaFila(num, "AVERBARNFECANCELADA"));
  // Each of the number's two items leaves its own log row.
  EXPECT_EQ(Logs(num).size(), 2U);
}

// The macro runs each test once for every engine it instantiates.
VX_INSTANTIATE_ENGINE_TESTS(ConcurrencyTest);

}  // namespace
}  // namespace vx::test
