// A call whose kept-alive connection is reset after the request went out and
// before any answer: the server may have acted on it, so it is not sent again
// behind the pass's back; the pass ends with the connection error and the
// item stays queued for a later pass, where sending it again shows.

#include "QueuePassSupport.h"

namespace vx::test {
namespace {

double Num(const sample::Document& d) {
  return static_cast<double>(d.transaction);
}

class ConnectionResetTest : public QueuePassTest {};

TEST_P(ConnectionResetTest, ResetBeforeTheAnswerEndsThePassWithoutSendingTheCallAgain) {
  Simultaneas(1);  // the calls before the reset share one kept-alive connection
  const sample::Summary nf = Gerar(3, false, false);
  const std::vector<sample::Document>& d = nf.documents;
  CodigoAtem("3", "RESET");  // the simulator resets the connection for this code
  ExecParam("UPDATE VXNFSAID SET CODFILIAL = '3' WHERE NUMTRANSVENDA = :NUMTRANSVENDA", Num(d[2]));
  for (const sample::Document& doc : d) {
    Enfileirar(Num(doc), "AVERBARNFE");
  }

  try {
    Processar();
    FAIL() << "the pass should end with the connection error";
  } catch (const std::runtime_error& e) {
    const std::string mensagem = e.what();
    EXPECT_TRUE(mensagem.starts_with(
        "proc.Processar; >> Erro de conexão com WebService. Mensagem retornada: "))
        << mensagem;
    EXPECT_NE(mensagem.find("a chamada não foi repetida"), std::string::npos) << mensagem;
  }
  const std::vector<sim::LedgerEntry> razao = simulador->Ledger();
  ASSERT_EQ(razao.size(), 3U);
  EXPECT_EQ(razao[2].Outcome, "RESET");
  // The reset call went out on the connection the first two used.
  EXPECT_EQ(razao[2].RemotePort, razao[0].RemotePort);
  EXPECT_EQ(razao[1].RemotePort, razao[0].RemotePort);
  for (int i : {0, 1}) {
    EXPECT_FALSE(NaFila(Num(d[i]), "AVERBARNFE"));
    EXPECT_EQ(Logs(Num(d[i])).size(), 1U);
  }
  EXPECT_TRUE(NaFila(Num(d[2]), "AVERBARNFE"));
  EXPECT_TRUE(Logs(Num(d[2])).empty());
  EXPECT_FALSE(SeguroDe(Num(d[2])).Preenchido);

  // The next pass sends it again, in the open, and records the answer.
  CodigoAtem("3", "ATM3");
  ASSERT_NO_THROW(Processar());
  EXPECT_EQ(simulador->Ledger().size(), 4U);
  EXPECT_EQ(ChamadasDe(d[2].accessKey), 1);
  EXPECT_FALSE(NaFila(Num(d[2]), "AVERBARNFE"));
  EXPECT_TRUE(SeguroDe(Num(d[2])).Preenchido);
}

TEST_P(ConnectionResetTest, WithCallsInFlightOnlyTheResetCallFailsAndNoneIsSentTwice) {
  Simultaneas(4);
  const sample::Summary nf = Gerar(8, false, false);
  const std::vector<sample::Document>& d = nf.documents;
  // A first pass opens the kept-alive connections.
  Enfileirar(Num(d[0]), "AVERBARNFE");
  Enfileirar(Num(d[1]), "AVERBARNFE");
  ASSERT_NO_THROW(Processar());
  simulador->ResetLedger();

  CodigoAtem("3", "RESET");
  ExecParam("UPDATE VXNFSAID SET CODFILIAL = '3' WHERE NUMTRANSVENDA = :NUMTRANSVENDA", Num(d[3]));
  for (std::size_t i = 2; i < d.size(); ++i) {
    Enfileirar(Num(d[i]), "AVERBARNFE");
  }
  EXPECT_THROW(Processar(), std::runtime_error);
  int resets = 0;
  std::map<std::string, int> porChave;
  for (const sim::LedgerEntry& e : simulador->Ledger()) {
    resets += e.CodAtm == "RESET" ? 1 : 0;
    if (e.CodAtm != "RESET") {
      ++porChave[e.Chave];
    }
  }
  EXPECT_EQ(resets, 1);
  for (const auto& [chave, vezes] : porChave) {
    EXPECT_EQ(vezes, 1) << chave;
  }
  EXPECT_TRUE(NaFila(Num(d[3]), "AVERBARNFE"));
  EXPECT_TRUE(Logs(Num(d[3])).empty());
}

VX_INSTANTIATE_ENGINE_TESTS(ConnectionResetTest);

}  // namespace
}  // namespace vx::test
