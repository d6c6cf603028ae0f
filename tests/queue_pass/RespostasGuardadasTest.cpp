// An answer AT&M has given is never lost, nor asked for again, because of a
// failure of ours: it is kept before the item's writes and recorded by the
// next pass when they could not be made.

#include "QueuePassSupport.h"

#include "atm/RespostasGuardadas.h"
#include "schema/AtemConfiguracaoModel.h"
#include "schema/AtemConfiguracaoRepository.h"

#include <sys/stat.h>

#include <atomic>
#include <thread>

namespace vx::test {
namespace {

double Num(const sample::Document& d) {
  return static_cast<double>(d.transaction);
}

std::vector<std::filesystem::path> Arquivos(const std::filesystem::path& pasta) {
  std::vector<std::filesystem::path> arquivos;
  std::error_code erro;
  for (const auto& e : std::filesystem::directory_iterator(pasta, erro)) {
    arquivos.push_back(e.path());
  }
  return arquivos;
}

unsigned Modo(const std::filesystem::path& caminho) {
  struct stat st {};
  EXPECT_EQ(::stat(caminho.c_str(), &st), 0) << caminho;
  return st.st_mode & 07777;
}

TEST(RespostasGuardadas, GuardaListaERemove) {
  PastaTemporaria pasta;
  TRespostasGuardadas guardadas(pasta.Path() / "PENDENTES");
  EXPECT_TRUE(guardadas.Listar().respostas.empty());  // no folder yet

  const auto a = guardadas.Guardar(1234567890, "AVERBARNFE", "1", "<a/>\r\nlinha 2\r\n");
  const auto b = guardadas.Guardar(77, "AVERBARCTECANCELADO", "", "");
  EXPECT_EQ(a.filename(), "atem_resposta_1234567890_AVERBARNFE.txt");
  EXPECT_EQ(Modo(a), 0600U);
  EXPECT_EQ(Modo(guardadas.Pasta()), 0700U);

  const TRespostasGuardadas::TLeitura leitura = guardadas.Listar();
  EXPECT_TRUE(leitura.erros.empty());
  ASSERT_EQ(leitura.respostas.size(), 2U);
  const auto& r = leitura.respostas[0].arquivo == a ? leitura.respostas[0] : leitura.respostas[1];
  EXPECT_DOUBLE_EQ(r.numTransVenda, 1234567890);
  EXPECT_EQ(r.tipoEnvio, "AVERBARNFE");
  EXPECT_EQ(r.codFilial, "1");
  EXPECT_EQ(r.texto, "<a/>\r\nlinha 2\r\n");  // byte for byte

  guardadas.Remover(a);
  guardadas.Remover(a);  // already gone: nothing to do
  ASSERT_EQ(guardadas.Listar().respostas.size(), 1U);
  EXPECT_EQ(guardadas.Listar().respostas[0].arquivo, b);
}

TEST(RespostasGuardadas, UmArquivoIlegivelFicaENaoEscondeOsOutros) {
  PastaTemporaria pasta;
  TRespostasGuardadas guardadas(pasta.Path());
  guardadas.Guardar(5, "AVERBARNFE", "1", "<ok/>");
  std::ofstream(pasta.Path() / "atem_resposta_6_AVERBARNFE.txt") << "sem cabecalho";
  std::ofstream(pasta.Path() / "atem_resposta_7_AVERBARNFE.txt.tmp") << "meio gravado";
  const TRespostasGuardadas::TLeitura leitura = guardadas.Listar();
  ASSERT_EQ(leitura.respostas.size(), 1U);
  EXPECT_DOUBLE_EQ(leitura.respostas[0].numTransVenda, 5);
  ASSERT_EQ(leitura.erros.size(), 1U);
  EXPECT_NE(leitura.erros[0].find("atem_resposta_6_AVERBARNFE.txt"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(pasta.Path() / "atem_resposta_6_AVERBARNFE.txt"));
}

TEST(RespostasGuardadas, CabecalhoComQuebraDeLinhaERecusado) {
  PastaTemporaria pasta;
  TRespostasGuardadas guardadas(pasta.Path());
  EXPECT_THROW(guardadas.Guardar(5, "AVERBARNFE", "1\nNUMTRANSVENDA=9", "<a/>"),
               std::runtime_error);
  EXPECT_THROW(guardadas.Guardar(5, "../AVERBARNFE", "1", "<a/>"), std::runtime_error);
  EXPECT_TRUE(guardadas.Listar().respostas.empty());
}

class RespostasGuardadasTest : public QueuePassTest {
 protected:
  std::filesystem::path Pasta() const { return dm->PastaRespostasGuardadas(); }

  // Makes the pass's writes impossible until Liberar: on SQLite another
  // connection holds the write lock past the pass's (shortened) busy
  // timeout; on PostgreSQL the pass's session is lost while it waits for a
  // row another session holds.
  void Bloquear(double numTransVenda) {
    bloqueio = NewSession();
    if (IsSqlite()) {
      Exec("PRAGMA busy_timeout = 20");
      bloqueio->StartTransaction();
      db::Query q(*bloqueio);
      q.SQL().Add("UPDATE VXINTEGRACAOATEMCONFIG SET INTERVALOSINCRONISMO = 5");
      q.ExecSQL();
      return;
    }
    bloqueio->StartTransaction();
    db::Query q(*bloqueio);
    q.SQL().Add("SELECT NUMTRANSVENDA FROM VXINTEGRACAOATEMFILA");
    q.SQL().Add(" WHERE NUMTRANSVENDA = :NUMTRANSVENDA FOR UPDATE");
    q.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
    q.Open();
    // The pass's backend is ended once it waits for that row.
    carrasco = std::thread([this] {
      const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!parar && std::chrono::steady_clock::now() < fim) {
        db::Query t(*leitor);
        t.SQL().Add("SELECT COUNT(*) AS N FROM (SELECT pg_terminate_backend(pid) AS T");
        t.SQL().Add("  FROM pg_stat_activity WHERE datname = current_database()");
        t.SQL().Add("   AND wait_event_type = 'Lock' AND pid <> pg_backend_pid()) X");
        t.Open();
        if (t.FieldByName("N").AsInteger() > 0) {
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }

  void Liberar() {
    parar = true;
    if (carrasco.joinable()) {
      carrasco.join();
    }
    if (bloqueio) {
      bloqueio->Rollback();
      bloqueio.reset();
    }
    if (IsSqlite()) {
      Exec("PRAGMA busy_timeout = 5000");
    } else {
      session = NewSession();  // the lost one connected again
    }
  }

  void TearDown() override {
    parar = true;
    if (carrasco.joinable()) {
      carrasco.join();
    }
    bloqueio.reset();
    QueuePassTest::TearDown();
  }

  std::unique_ptr<db::Session> bloqueio;
  std::thread carrasco;
  std::atomic<bool> parar{false};
};

TEST_P(RespostasGuardadasTest, UmaRespostaCujasGravacoesFalhamERegistradaSemNovaChamada) {
  const sample::Summary nf = Gerar(3, false, false);
  for (const sample::Document& d : nf.documents) {
    Enfileirar(Num(d), "AVERBARNFE");
  }
  Simultaneas(1);
  Bloquear(Num(nf.documents[0]));
  EXPECT_ANY_THROW(Processar());
  Liberar();

  // AT&M answered the first document; nothing of it is in the database yet,
  // and its answer is kept, masked, readable by the service's user only.
  ASSERT_EQ(simulador->SoapRequests(), 1);
  EXPECT_TRUE(Logs(Num(nf.documents[0])).empty());
  EXPECT_TRUE(NaFila(Num(nf.documents[0]), "AVERBARNFE"));
  const std::vector<std::filesystem::path> guardadas = Arquivos(Pasta());
  ASSERT_EQ(guardadas.size(), 1U);
  EXPECT_EQ(guardadas[0].filename(),
            TRespostasGuardadas::NomeDoArquivo(Num(nf.documents[0]), "AVERBARNFE"));
  EXPECT_EQ(Modo(guardadas[0]), 0600U);
  const std::string guardada = LerArquivo(guardadas[0]);
  EXPECT_NE(guardada.find("Averbado"), std::string::npos);
  EXPECT_EQ(guardada.find("segredo"), std::string::npos);

  // The next pass records it first, as if it had just arrived, and asks
  // AT&M only for the documents that had no answer.
  ASSERT_NO_THROW(Processar());
  EXPECT_EQ(simulador->SoapRequests(), 3);
  EXPECT_EQ(resultado.guardadasRegistradas, 1U);
  EXPECT_EQ(resultado.averbados, 3U);
  for (const sample::Document& d : nf.documents) {
    SCOPED_TRACE(d.transaction);
    const std::vector<LinhaLog> logs = Logs(Num(d));
    ASSERT_EQ(logs.size(), 1U);
    EXPECT_EQ(logs[0].CodErroAtem, "NULL");
    EXPECT_EQ(logs[0].CodFilial, d.branch);
    EXPECT_TRUE(SeguroDe(Num(d)).Preenchido);
    EXPECT_FALSE(NaFila(Num(d), "AVERBARNFE"));
  }
  // Exactly the answer that came, as the answer file has it.
  EXPECT_EQ(Logs(Num(nf.documents[0]))[0].XmlRetorno, guardada.substr(guardada.find("\n\n") + 2));
  EXPECT_TRUE(Arquivos(Pasta()).empty());
  EXPECT_TRUE(errosDoPasse.empty());
}

// A kept answer that cannot be recorded stays kept, with one error line per
// pass, and its document is not sent again meanwhile.
TEST_P(RespostasGuardadasTest, UmaRespostaGuardadaQueNaoSeRegistraFicaEOItemNaoEEnviado) {
  const sample::Summary nf = Gerar(2, false, false);
  const double num = Num(nf.documents[0]);
  Enfileirar(num, "AVERBARNFE");
  Enfileirar(Num(nf.documents[1]), "AVERBARNFE");
  TRespostasGuardadas guardadas(Pasta());
  std::filesystem::create_directories(Pasta().parent_path());
  const auto arquivo = guardadas.Guardar(num, "AVERBARNFE", "1", "isto não é uma resposta");

  for (int passe = 1; passe <= 2; ++passe) {
    SCOPED_TRACE(passe);
    errosDoPasse.clear();
    ASSERT_NO_THROW(Processar());
    ASSERT_EQ(errosDoPasse.size(), 1U);
    EXPECT_TRUE(errosDoPasse[0].starts_with("Respostas do AT&M guardadas em ")) << errosDoPasse[0];
    EXPECT_NE(errosDoPasse[0].find(arquivo.string()), std::string::npos);
    EXPECT_EQ(resultado.guardadasPendentes, 1U);
    EXPECT_TRUE(NaFila(num, "AVERBARNFE"));
    EXPECT_TRUE(Logs(num).empty());
    EXPECT_TRUE(std::filesystem::exists(arquivo));
    EXPECT_EQ(simulador->SoapRequests(), 1);  // only the other document
  }
}

// Killed between the commit and the removal of the file: the answer is on
// record already and is not recorded twice.
TEST_P(RespostasGuardadasTest, UmaRespostaJaRegistradaNaoERegistradaDeNovo) {
  const sample::Summary nf = Gerar(1, false, false);
  const double num = Num(nf.documents[0]);
  Enfileirar(num, "AVERBARNFE");
  ASSERT_NO_THROW(Processar());
  ASSERT_EQ(Logs(num).size(), 1U);
  TRespostasGuardadas guardadas(Pasta());
  const auto arquivo =
      guardadas.Guardar(num, "AVERBARNFE", nf.documents[0].branch, Logs(num)[0].XmlRetorno);

  ASSERT_NO_THROW(Processar());
  EXPECT_EQ(Logs(num).size(), 1U);
  EXPECT_FALSE(std::filesystem::exists(arquivo));
  EXPECT_EQ(resultado.guardadasRegistradas, 0U);
  EXPECT_EQ(simulador->SoapRequests(), 1);
}

// AT&M's answers carry no DOCTYPE: such an answer is refused as the item's
// outcome, kept raw in the log, and nothing of it is written back.
TEST_P(RespostasGuardadasTest, UmaRespostaComDoctypeERecusadaENadaVoltaParaANota) {
  simulador->InjectFault(sim::Fault::Doctype, 2);
  const sample::Summary nf = Gerar(2, false, false);
  for (const sample::Document& d : nf.documents) {
    Enfileirar(Num(d), "AVERBARNFE");
  }
  ASSERT_NO_THROW(Processar());
  EXPECT_EQ(resultado.recusadosNossos, 2U);
  for (const sample::Document& d : nf.documents) {
    const std::vector<LinhaLog> logs = Logs(Num(d));
    ASSERT_EQ(logs.size(), 1U);
    EXPECT_EQ(logs[0].CodErroAtem, "L04");
    EXPECT_EQ(logs[0].DescricaoErroAtem,
              "Resposta do AT&M recusada: traz uma declaração de tipo de documento (DOCTYPE)");
    EXPECT_NE(logs[0].XmlRetorno.find("<!DOCTYPE"), std::string::npos);
    EXPECT_FALSE(SeguroDe(Num(d)).Preenchido);
    EXPECT_FALSE(NaFila(Num(d), "AVERBARNFE"));
  }
  EXPECT_TRUE(Arquivos(Pasta()).empty());
}

// The password in the odd spellings an echoing refusal may use never reaches
// the answer file or the stored answer; a password equal to the insurer's
// endorsement number does not spoil the write-back.
TEST_P(RespostasGuardadasTest, ASenhaNaoApareceEmNenhumaEscritaEOSeguroFicaInteiro) {
  const std::string senha = "AV\"1'x";
  {
    TAtemConfiguracaoRepository config(*session);
    std::unique_ptr<TAtemConfiguracaoModel> modelo = config.Buscar();
    modelo->SetSenhaWebService(senha);
    config.Atualizar(*modelo);
  }
  AtmRoteirizado atm;
  Endereco(atm.WsdlUrl());
  atm.Responder(
      "<return><Averbado><DadosSeguro><NumeroAverbacao>AV&quot;1'x</NumeroAverbacao>"
      "<NumApolice>APL</NumApolice><CNPJSeguradora>11222333000181</CNPJSeguradora>"
      "<NomeSeguradora>S</NomeSeguradora><ValorAverbado>1.5</ValorAverbado></DadosSeguro>"
      "</Averbado><Infos><Info><Descricao>eco AV&quot;1&#x27;x AV&amp;quot;1&amp;#39;x "
      "AV&#34;1&apos;x</Descricao></Info></Infos></return>");
  const sample::Summary nf = Gerar(1, false, false);
  const double num = Num(nf.documents[0]);
  Enfileirar(num, "AVERBARNFE");
  ASSERT_NO_THROW(Processar());

  const std::vector<LinhaLog> logs = Logs(num);
  ASSERT_EQ(logs.size(), 1U);
  for (const std::string& escrito : {logs[0].XmlRetorno, LerArquivo(Response(num))}) {
    EXPECT_NE(escrito.find("eco ******** ******** ********"), std::string::npos) << escrito;
    EXPECT_NE(escrito.find("<NumeroAverbacao>AV&quot;1'x</NumeroAverbacao>"), std::string::npos);
  }
  EXPECT_EQ(SeguroDe(num).NumeroAverbacao, senha);
}

VX_INSTANTIATE_ENGINE_TESTS(RespostasGuardadasTest);

}  // namespace
}  // namespace vx::test
