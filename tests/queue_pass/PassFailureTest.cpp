// How a pass ends when something fails, and what of it stays: each item
// done before the failure is committed, the failing item is rolled back as a
// whole and stays queued, the rest is not looked at.

#include "QueuePassSupport.h"

namespace vx::test {
namespace {

constexpr std::string_view kConexao =
    "proc.Processar; >> Erro de conexão com WebService. Mensagem retornada: ";

double Num(const sample::Document& d) {
  return static_cast<double>(d.transaction);
}

class PassFailureTest : public QueuePassTest {};

TEST_P(PassFailureTest, ConnectionFailureOnThirdItemKeepsTheFirstTwo) {
  Simultaneas(1);  // one call at a time: nothing after the failure is sent
  const sample::Summary nf = Gerar(4, false, false);
  const std::vector<sample::Document>& d = nf.documents;
  CodigoAtem("3", "DROP");  // the simulator drops the connection for this code
  ExecParam("UPDATE VXNFSAID SET CODFILIAL = '3' WHERE NUMTRANSVENDA = :NUMTRANSVENDA", Num(d[2]));
  for (const sample::Document& doc : d) {
    Enfileirar(Num(doc), "AVERBARNFE");
  }

  try {
    Processar();
    FAIL() << "the pass should end with the connection error";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with(kConexao)) << e.what();
  }
  EXPECT_FALSE(session->InTransaction());

  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(NaFila(Num(d[i]), "AVERBARNFE"));
    ASSERT_EQ(Logs(Num(d[i])).size(), 1U);
    EXPECT_EQ(Logs(Num(d[i]))[0].CodErroAtem, "NULL");
    EXPECT_EQ(SeguroDe(Num(d[i])).NumeroAverbacao, d[i].accessKey + "01");
    EXPECT_TRUE(std::filesystem::exists(Response(Num(d[i]))));
  }
  EXPECT_TRUE(NaFila(Num(d[2]), "AVERBARNFE"));
  EXPECT_TRUE(Logs(Num(d[2])).empty());
  EXPECT_TRUE(NaFila(Num(d[3]), "AVERBARNFE"));
  EXPECT_FALSE(std::filesystem::exists(Request(Num(d[3]))));
  // What the pass counted before it ended: two endorsed, the dropped call
  // failed (and was timed), the item behind it never reached.
  EXPECT_EQ(resultado.averbados, 2U);
  EXPECT_EQ(resultado.falhas, 1U);
  EXPECT_EQ(resultado.duracoesDasChamadas.size(), 3U);
  EXPECT_EQ(resultado.NaFila(), 2U);

  // Once AT&M answers again, the next pass sends only what is still queued.
  CodigoAtem("3", "ATM3");
  ASSERT_NO_THROW(Processar());
  for (const sample::Document& doc : d) {
    SCOPED_TRACE(doc.transaction);
    EXPECT_EQ(ChamadasDe(doc.accessKey), 1);
    EXPECT_FALSE(NaFila(Num(doc), "AVERBARNFE"));
    EXPECT_EQ(Logs(Num(doc)).size(), 1U);
    EXPECT_TRUE(SeguroDe(Num(doc)).Preenchido);
  }
  int falhas = 0;
  for (const sim::LedgerEntry& e : simulador->Ledger()) {
    falhas += e.CodAtm == "DROP" ? 1 : 0;
  }
  EXPECT_EQ(falhas, 1);
  EXPECT_EQ(simulador->Ledger().size(), 5U);
}

struct FalhaDoServico {
  std::string Nome;
  std::string CodAtem;   // the simulator's fault by code; empty: unreachable address
  std::string Mensagem;  // the client's text after the prefix; empty: any
};

TEST_P(PassFailureTest, EveryServiceFailureNestsUnderTheConnectionMessage) {
  const std::vector<FalhaDoServico> casos = {
      {"HTTP 500 sem envelope", "HTTP500", ""},
      {"página HTML", "HTML", ""},
      {"conexão derrubada", "DROP", ""},
      {"endereço inalcançável", "", ""},
  };
  const sample::Summary nf = Gerar(static_cast<int>(casos.size()), false, false);
  for (std::size_t i = 0; i < casos.size(); ++i) {
    const FalhaDoServico& c = casos[i];
    SCOPED_TRACE(c.Nome);
    const double num = Num(nf.documents[i]);
    Exec("DELETE FROM VXINTEGRACAOATEMFILA");
    Enfileirar(num, "AVERBARNFE");
    if (c.CodAtem.empty()) {
      Endereco("http://127.0.0.1:1/20/index.soap?wsdl");
    } else {
      CodigoAtem("1", c.CodAtem);
      CodigoAtem("2", c.CodAtem);
    }
    try {
      Processar();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      const std::string mensagem = e.what();
      EXPECT_TRUE(mensagem.starts_with(kConexao)) << mensagem;
      EXPECT_GT(mensagem.size(), kConexao.size()) << mensagem;
      if (!c.Mensagem.empty()) {
        EXPECT_EQ(mensagem.substr(kConexao.size()), c.Mensagem);
      }
    }
    EXPECT_TRUE(NaFila(num, "AVERBARNFE"));
    EXPECT_TRUE(Logs(num).empty());
    EXPECT_FALSE(SeguroDe(num).Preenchido);
  }
}

struct FalhaDeGravacao {
  std::string Nome;
  std::string Tabela;
  std::string Evento;  // INSERT, UPDATE, DELETE
  std::string Linha;   // NEW or OLD
  std::string Prefixo;
};

TEST_P(PassFailureTest, AWriteFailureRollsBackOnlyTheItemInProgress) {
  Simultaneas(1);  // one call at a time: nothing after the failure is sent
  const std::vector<FalhaDeGravacao> casos = {
      {"log", "VXINTEGRACAOATEMLOG", "INSERT", "NEW",
       "proc.Processar; >> Erro ao salvar o Log. Mensagem do erro: TAtemLogRepository.Salvar >> "
       "Método TAtemLogRepository.Salvar >>> "},
      {"fila", "VXINTEGRACAOATEMFILA", "DELETE", "OLD",
       "proc.Processar; >> Erro na exclusão da fila. Mensagem do erro: TAtemFilaRepository.Excluir "
       ">> Erro ocorrido no método TAtemFilaRepository.Excluir"},
  };
  if (IsPostgreSql()) {
    Exec(
        "CREATE FUNCTION RECUSAR() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN RAISE EXCEPTION 'recusado pelo teste'; END $$");
  }
  for (const FalhaDeGravacao& c : casos) {
    SCOPED_TRACE(c.Nome);
    const sample::Summary nf = Gerar(3, false, false);
    const std::vector<sample::Document>& d = nf.documents;
    const std::string quando = c.Linha + ".NUMTRANSVENDA = " + std::to_string(d[1].transaction);
    Exec(IsPostgreSql()
             ? "CREATE TRIGGER RECUSAR BEFORE " + c.Evento + " ON " + c.Tabela +
                   " FOR EACH ROW WHEN (" + quando + ") EXECUTE FUNCTION RECUSAR()"
             : "CREATE TRIGGER RECUSAR BEFORE " + c.Evento + " ON " + c.Tabela + " WHEN " + quando +
                   " BEGIN SELECT RAISE(ABORT, 'recusado pelo teste'); END");
    Exec("DELETE FROM VXINTEGRACAOATEMFILA");
    for (const sample::Document& doc : d) {
      Enfileirar(Num(doc), "AVERBARNFE");
    }
    try {
      Processar();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      const std::string mensagem = e.what();
      EXPECT_TRUE(mensagem.starts_with(c.Prefixo)) << mensagem;
      EXPECT_NE(mensagem.find("recusado pelo teste"), std::string::npos) << mensagem;
    }
    EXPECT_FALSE(session->InTransaction());
    Exec(IsPostgreSql() ? "DROP TRIGGER RECUSAR ON " + c.Tabela : "DROP TRIGGER RECUSAR");

    EXPECT_FALSE(NaFila(Num(d[0]), "AVERBARNFE"));
    EXPECT_EQ(Logs(Num(d[0])).size(), 1U);
    EXPECT_TRUE(SeguroDe(Num(d[0])).Preenchido);
    // The failing item: AT&M was called, but nothing of it is kept.
    EXPECT_TRUE(NaFila(Num(d[1]), "AVERBARNFE"));
    EXPECT_TRUE(Logs(Num(d[1])).empty());
    EXPECT_FALSE(SeguroDe(Num(d[1])).Preenchido);
    EXPECT_EQ(ChamadasDe(d[1].accessKey), 1);
    // The rest is not looked at.
    EXPECT_TRUE(NaFila(Num(d[2]), "AVERBARNFE"));
    EXPECT_EQ(ChamadasDe(d[2].accessKey), 0);
  }
}

// The insurer's data that cannot be written never costs the record of what
// AT&M answered: the error goes to the cycle's log and the pass goes on.
TEST_P(PassFailureTest, AWriteBackFailureKeepsTheAnswerAndThePassGoesOn) {
  if (IsPostgreSql()) {
    Exec(
        "CREATE FUNCTION RECUSAR() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN RAISE EXCEPTION 'recusado pelo teste'; END $$");
  }
  const sample::Summary nf = Gerar(3, false, false);
  const std::vector<sample::Document>& d = nf.documents;
  const std::string quando = "NEW.NUMTRANSVENDA = " + std::to_string(d[1].transaction);
  Exec(IsPostgreSql() ? "CREATE TRIGGER RECUSAR BEFORE UPDATE ON VXNFSAID FOR EACH ROW WHEN (" +
                            quando + ") EXECUTE FUNCTION RECUSAR()"
                      : "CREATE TRIGGER RECUSAR BEFORE UPDATE ON VXNFSAID WHEN " + quando +
                            " BEGIN SELECT RAISE(ABORT, 'recusado pelo teste'); END");
  for (const sample::Document& doc : d) {
    Enfileirar(Num(doc), "AVERBARNFE");
  }
  ASSERT_NO_THROW(Processar());
  for (const sample::Document& doc : d) {
    SCOPED_TRACE(doc.transaction);
    EXPECT_FALSE(NaFila(Num(doc), "AVERBARNFE"));
    ASSERT_EQ(Logs(Num(doc)).size(), 1U);
    EXPECT_EQ(Logs(Num(doc))[0].CodErroAtem, "NULL");
    EXPECT_EQ(ChamadasDe(doc.accessKey), 1);
  }
  EXPECT_TRUE(SeguroDe(Num(d[0])).Preenchido);
  EXPECT_FALSE(SeguroDe(Num(d[1])).Preenchido);
  EXPECT_TRUE(SeguroDe(Num(d[2])).Preenchido);
  ASSERT_EQ(errosDoPasse.size(), 1U);
  EXPECT_TRUE(errosDoPasse[0].starts_with(
      "Erro ao salvar o Seguro. Mensagem do erro: Método TAtemSeguraRepository.Atualizar >>> "))
      << errosDoPasse[0];
  EXPECT_NE(errosDoPasse[0].find("recusado pelo teste"), std::string::npos);

  // Not sent again: the log row says it was endorsed.
  Enfileirar(Num(d[1]), "AVERBARNFE");
  ASSERT_NO_THROW(Processar());
  EXPECT_EQ(ChamadasDe(d[1].accessKey), 1);
}

VX_INSTANTIATE_ENGINE_TESTS(PassFailureTest);

}  // namespace
}  // namespace vx::test
