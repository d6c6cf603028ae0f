// The enqueue run on real databases: the kind of each candidate, the pair
// look-up, the one transaction, the failures and the trace file.

#include "FilaTestSupport.h"
#include "queue/AtemAverbacaoEnvioService.h"
#include "queue/AtemAverbacaoFiltrosRepository.h"
#include "queue/AtemFilaModel.h"
#include "queue/AtemFilaRepository.h"
#include "vxframework/platform/Evolucao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::test {
namespace {

namespace fs = std::filesystem;

const std::string kMudando = "Mudando o tido averbação: ";
const std::string kBuscando = "buscando numtranvenda para salvar ";
const std::string kErroFila = std::string("Mensagem ao usuário: Erro ao gravar fila.") + '\r' +
                              "Mensagem ao desenvolvedor: Erro ao executar método "
                              "TAtemAverbacaoEnvioService.EnviarParaFila >> ";

class EvolucaoGravada : public TEvolucao {
 public:
  void SetMin(int value) override { chamadas.push_back("min " + std::to_string(value)); }
  void SetMax(int value) override { chamadas.push_back("max " + std::to_string(value)); }
  void SetPosition(int value) override { chamadas.push_back("pos " + std::to_string(value)); }
  void StepBy(int delta) override { chamadas.push_back("step " + std::to_string(delta)); }
  std::vector<std::string> chamadas;
};

class EnvioServiceTest : public FilaEngineTest {
 protected:
  void SetUp() override {
    FilaEngineTest::SetUp();
    std::random_device aleatorio;
    pasta = fs::temp_directory_path() / ("vx-fila-" + std::to_string(aleatorio()));
    fs::create_directories(pasta);
    rastro = pasta / "5914_log.txt";
    filtro.SetSincronizar(true);
  }

  void TearDown() override {
    std::error_code ignorado;
    fs::remove_all(pasta, ignorado);
    FilaEngineTest::TearDown();
  }

  void Enviar(TEvolucao* evolucao = nullptr) {
    TAtemAverbacaoEnvioService servico(filtro, *session, evolucao, rastro);
    servico.EnviarParaFila();
  }

  std::string EnviarComErro() {
    try {
      Enviar();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    ADD_FAILURE() << "no error";
    return {};
  }

  // The queue as "transaction:KIND", read by another session (so only what
  // was committed shows).
  std::multiset<std::string> FilaConfirmada() {
    auto outra = NewSession();
    TAtemFilaRepository fila(*outra);
    const auto tabela = fila.Listar();
    std::multiset<std::string> itens;
    for (tabela->First(); !tabela->Eof(); tabela->Next()) {
      itens.insert(std::to_string(tabela->FieldByName("NUMTRANSVENDA").AsInteger()) + ":" +
                   tabela->FieldByName("TIPOENVIO").AsString());
    }
    return itens;
  }

  std::string ConteudoDoRastro() const {
    std::ifstream arquivo(rastro, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(arquivo), {});
  }

  // The trace's messages, without their time of day, after checking that
  // every line is "HH:MM:SS:" + message + CR LF.
  std::vector<std::string> Mensagens() const {
    const std::string texto = ConteudoDoRastro();
    std::vector<std::string> mensagens;
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
      const std::size_t fim = texto.find("\r\n", inicio);
      EXPECT_NE(fim, std::string::npos) << "last line without CR LF";
      if (fim == std::string::npos) {
        break;
      }
      const std::string linha = texto.substr(inicio, fim - inicio);
      const bool hora = linha.size() >= 9 && linha[2] == ':' && linha[5] == ':' &&
                        linha[8] == ':' &&
                        std::all_of(linha.begin(), linha.begin() + 8,
                                    [](char c) { return c == ':' || (c >= '0' && c <= '9'); });
      EXPECT_TRUE(hora) << linha;
      mensagens.push_back(hora ? linha.substr(9) : linha);
      inicio = fim + 2;
    }
    return mensagens;
  }

  // The trace cut into one group per candidate, each beginning with the
  // plain "Mudando o tido averbação: " line; sorted, since the candidates
  // come in the database's order.
  std::multiset<std::vector<std::string>> Grupos() const {
    std::multiset<std::vector<std::string>> grupos;
    std::vector<std::string> atual;
    for (const auto& m : Mensagens()) {
      if (m == kMudando && !atual.empty()) {
        grupos.insert(atual);
        atual.clear();
      }
      EXPECT_TRUE(!atual.empty() || m == kMudando) << "line before any candidate: " << m;
      atual.push_back(m);
    }
    if (!atual.empty()) {
      grupos.insert(atual);
    }
    return grupos;
  }

  void CriarRecusaDaQuintaInclusao() {
    TAtemFilaRepository criarTabela(*session);
    if (IsPostgreSql()) {
      Exec(
          "CREATE FUNCTION VX_RECUSA_QUINTA() RETURNS TRIGGER AS $$ BEGIN "
          "IF (SELECT COUNT(*) FROM VXINTEGRACAOATEMFILA) >= 4 THEN "
          "RAISE EXCEPTION 'quinta inclusao recusada'; END IF; RETURN NEW; END $$ "
          "LANGUAGE plpgsql");
      Exec(
          "CREATE TRIGGER VX_RECUSA_QUINTA BEFORE INSERT ON VXINTEGRACAOATEMFILA "
          "FOR EACH ROW EXECUTE FUNCTION VX_RECUSA_QUINTA()");
    } else {
      Exec(
          "CREATE TRIGGER VX_RECUSA_QUINTA BEFORE INSERT ON VXINTEGRACAOATEMFILA "
          "WHEN (SELECT COUNT(*) FROM VXINTEGRACAOATEMFILA) >= 4 "
          "BEGIN SELECT RAISE(ABORT, 'quinta inclusao recusada'); END");
    }
  }

  static Doc Documento(std::int64_t trans, const std::string& especie, std::optional<int> situacao,
                       std::optional<DateTime> cancel, const DateTime& saida) {
    Doc d;
    d.trans = trans;
    d.especie = especie;
    d.situacao = situacao;
    d.cancel = cancel;
    d.saida = saida;
    return d;
  }

  TAtemAverbacaoFiltroModel filtro;
  fs::path pasta;
  fs::path rastro;
};

// The kind of each candidate by kind, status and CANCELADA; any other
// combination gets no item, only its first trace line.
TEST_P(EnvioServiceTest, TabelaDeTipos) {
  struct Caso {
    std::int64_t trans;
    const char* especie;
    std::optional<int> situacao;
    bool cancelada;
    const char* tipo;   // nullptr: no item
    const char* linha;  // the kind's trace line
  };
  const std::vector<Caso> casos = {
      {1, "NF", 100, false, "AVERBARNFE", "Mudando o tido averbação: NF sit: 100"},
      {2, "NF", 101, true, "AVERBARNFECANCELADA", "Mudando o tido averbação: NF sit: 101"},
      {3, "CO", 100, false, "AVERBARCTE", "Mudando o tido averbação: CO sit: 100"},
      {4, "CO", 101, true, "AVERBARCTECANCELADO", "Mudando o tido averbação: CO sit: 101"},
      {5, "NF", 100, true, nullptr, nullptr},  // cancelled, cancellation not approved yet
      {6, "CO", 101, false, nullptr, nullptr},
      {7, "NF", std::nullopt, false, nullptr, nullptr},
      {8, "NF", 135, false, nullptr, nullptr},
      {9, "NF", 101, false, nullptr, nullptr},
      {10, "CO", 100, true, nullptr, nullptr},
      {11, "CO", std::nullopt, true, nullptr, nullptr},
      {9999999999, "NF", 100, false, "AVERBARNFE", "Mudando o tido averbação: NF sit: 100"},
  };
  std::multiset<std::string> fila;
  std::multiset<std::vector<std::string>> grupos;
  for (const Caso& c : casos) {
    Inserir(Documento(c.trans, c.especie, c.situacao,
                      c.cancelada ? std::optional<DateTime>(hoje) : std::nullopt,
                      hoje.AddDays(-1)));
    if (c.tipo == nullptr) {
      grupos.insert({kMudando});
      continue;
    }
    fila.insert(std::to_string(c.trans) + ":" + c.tipo);
    grupos.insert({kMudando, c.linha, kBuscando + std::to_string(c.trans)});
  }
  Enviar();
  ConferirMesmoDia();
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(FilaConfirmada(), fila);
  EXPECT_EQ(Grupos(), grupos);
}

// The kinds are exact texts: another kind gets no item even when listed.
TEST_P(EnvioServiceTest, OutraEspecieListadaSemItem) {
  filtro.SetTipoAverbacaoNfe("N");
  filtro.SetTipoAverbacaoCte("N");
  Inserir(Documento(1, "XX", 100, std::nullopt, hoje));
  Inserir(Documento(2, "nf", 100, std::nullopt, hoje));
  Enviar();
  EXPECT_TRUE(FilaConfirmada().empty());
  EXPECT_EQ(Grupos(), (std::multiset<std::vector<std::string>>{{kMudando}, {kMudando}}));
}

// An item already queued is not inserted again, but its trace lines are
// written; a second run adds nothing.
TEST_P(EnvioServiceTest, JaNaFilaNaoEInseridoDeNovo) {
  {
    TAtemFilaRepository fila(*session);
    fila.Salvar(TAtemFilaModel({}, 3, "AVERBARCTE"));
  }
  Inserir(Documento(3, "CO", 100, std::nullopt, hoje));
  Inserir(Documento(4, "NF", 100, std::nullopt, hoje));
  Enviar();
  const std::multiset<std::string> esperada = {"3:AVERBARCTE", "4:AVERBARNFE"};
  EXPECT_EQ(FilaConfirmada(), esperada);
  const std::vector<std::string> grupo3 = {kMudando, "Mudando o tido averbação: CO sit: 100",
                                           kBuscando + "3"};
  const std::vector<std::string> grupo4 = {kMudando, "Mudando o tido averbação: NF sit: 100",
                                           kBuscando + "4"};
  EXPECT_EQ(Grupos(), (std::multiset<std::vector<std::string>>{grupo3, grupo4}));

  Enviar();
  ConferirMesmoDia();
  EXPECT_EQ(FilaConfirmada(), esperada);
  EXPECT_EQ(Grupos(), (std::multiset<std::vector<std::string>>{grupo3, grupo4, grupo3, grupo4}));
}

// An invoice queued for endorsement and cancelled before it was sent waits
// under both kinds.
TEST_P(EnvioServiceTest, CanceladaDepoisDeNaFilaGanhaSegundoTipo) {
  Inserir(Documento(1, "NF", 100, std::nullopt, hoje.AddDays(-1)));
  Enviar();
  EXPECT_EQ(FilaConfirmada(), (std::multiset<std::string>{"1:AVERBARNFE"}));
  Exec("UPDATE VXNFSAID SET SITUACAONFE = 101, DTCANCEL = DTSAIDA WHERE NUMTRANSVENDA = 1");
  Enviar();
  ConferirMesmoDia();
  EXPECT_EQ(FilaConfirmada(),
            (std::multiset<std::string>{"1:AVERBARNFE", "1:AVERBARNFECANCELADA"}));
}

// Nothing to list: no transaction, no trace line, no file.
TEST_P(EnvioServiceTest, ListagemVaziaNaoTocaEmNada) {
  Inserir(Documento(1, "NF", 100, std::nullopt, hoje.AddDays(-5)));  // outside the window
  EvolucaoGravada evolucao;
  Enviar(&evolucao);
  EXPECT_FALSE(session->InTransaction());
  EXPECT_FALSE(fs::exists(rastro));
  EXPECT_TRUE(evolucao.chamadas.empty());

  // A caller's open transaction is neither used nor ended.
  session->StartTransaction();
  Enviar();
  EXPECT_TRUE(session->InTransaction());
  session->Rollback();
  EXPECT_FALSE(fs::exists(rastro));
}

// A failure on the fifth insert leaves none of the first four.
TEST_P(EnvioServiceTest, FalhaNaQuintaInclusaoDesfazTudo) {
  CriarRecusaDaQuintaInclusao();
  for (int i = 1; i <= 6; ++i) {
    Inserir(Documento(i, i % 2 == 0 ? "CO" : "NF", 100, std::nullopt, hoje));
  }
  const std::string erro = EnviarComErro();
  EXPECT_EQ(erro.substr(0, kErroFila.size()), kErroFila) << erro;
  EXPECT_NE(erro.find("TAtemFilaRepository.Salvar >> "), std::string::npos) << erro;
  EXPECT_NE(erro.find("quinta inclusao recusada"), std::string::npos) << erro;
  EXPECT_FALSE(session->InTransaction());
  EXPECT_TRUE(FilaConfirmada().empty());
  // Five candidates were looked at before the failure ended the run.
  const std::vector<std::string> mensagens = Mensagens();
  EXPECT_EQ(std::count(mensagens.begin(), mensagens.end(), kMudando), 5);
}

// Inside a transaction the caller opened, the run neither commits nor rolls
// back: the caller's work and the queued items stay the caller's to settle.
TEST_P(EnvioServiceTest, TransacaoDoChamadorFicaComOChamador) {
  Inserir(Documento(1, "NF", 100, std::nullopt, hoje));
  session->StartTransaction();
  Inserir(Documento(2, "CO", 100, std::nullopt, hoje));  // the caller's own work
  Enviar();
  ConferirMesmoDia();
  EXPECT_TRUE(session->InTransaction());
  session->Commit();
  EXPECT_EQ(FilaConfirmada(), (std::multiset<std::string>{"1:AVERBARNFE", "2:AVERBARCTE"}));
  auto outra = NewSession();
  db::Query q(*outra);
  q.SQL().Add("SELECT COUNT(*) AS N FROM VXNFSAID WHERE NUMTRANSVENDA = 2");
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 1);
}

// ...and a failing run leaves the caller's transaction for the caller to
// roll back, which takes the queued items with it.
TEST_P(EnvioServiceTest, FalhaDeixaATransacaoDoChamadorComOChamador) {
  CriarRecusaDaQuintaInclusao();
  for (int i = 1; i <= 5; ++i) {
    Inserir(Documento(i, "NF", 100, std::nullopt, hoje));
  }
  session->StartTransaction();
  Inserir(Documento(9, "CO", 100, std::nullopt, hoje.AddDays(-20)));
  const std::string erro = EnviarComErro();
  EXPECT_EQ(erro.substr(0, kErroFila.size()), kErroFila) << erro;
  EXPECT_TRUE(session->InTransaction());
  session->Rollback();
  EXPECT_EQ(Contar("SELECT COUNT(*) AS N FROM VXNFSAID WHERE NUMTRANSVENDA = 9"), 0);
  EXPECT_TRUE(FilaConfirmada().empty());
}

TEST_P(EnvioServiceTest, IndicadorDeProgresso) {
  Inserir(Documento(1, "NF", 100, std::nullopt, hoje));
  Inserir(Documento(2, "NF", 135, std::nullopt, hoje));  // no kind: still a step
  Inserir(Documento(3, "CO", 100, std::nullopt, hoje));
  EvolucaoGravada evolucao;
  Enviar(&evolucao);
  ConferirMesmoDia();
  EXPECT_EQ(evolucao.chamadas,
            (std::vector<std::string>{"min 0", "max 3", "pos 0", "step 1", "step 1", "step 1"}));
}

TEST_P(EnvioServiceTest, FalhaDaListagem) {
  Inserir(Documento(1, "NF", 100, std::nullopt, hoje));
  Exec("DROP TABLE VXCARREG");
  const std::string erro = EnviarComErro();
  const std::string esperado =
      "vcds := envioRepository.Listar; Não foi possível criar o ClientDataSet (Result := "
      "TClientDataSetoraquery.Create(vQuery).ClientDataSet).Erro ocorrido no método "
      "TClientDataSetOraQuery.Configurar. Motivo: ";
  EXPECT_EQ(erro.substr(0, esperado.size()), esperado) << erro;
  EXPECT_FALSE(session->InTransaction());
  EXPECT_FALSE(fs::exists(rastro));
}

// A vehicle code that is not a number stops the run before any statement.
TEST_P(EnvioServiceTest, CodigoDeVeiculoInvalido) {
  Inserir(Documento(1, "NF", 100, std::nullopt, hoje));
  filtro.SetVeiculoId("101) OR (1=1");
  const std::string erro = EnviarComErro();
  const std::string esperado =
      "vcds := envioRepository.Listar; Filtro de averbação com código de veículo inválido: "
      "'101) OR (1=1'";
  EXPECT_EQ(erro.substr(0, esperado.size()), esperado) << erro;
  EXPECT_TRUE(FilaConfirmada().empty());
  EXPECT_FALSE(fs::exists(rastro));
}

// A decimal CFOP in the saved filter ("5.102", alone or beside whole codes)
// is a number like any other: the run queues the documents of the window as
// with whole codes (the CFOP lines never narrow the listing). A text that is
// not a number still stops the run before any statement, naming the value.
TEST_P(EnvioServiceTest, CfopDecimalEnfileiraOsDocumentos) {
  Doc nf = Documento(1, "NF", 100, std::nullopt, hoje);
  nf.linhas = {{5102, "S"}};
  Doc co = Documento(2, "CO", 100, std::nullopt, hoje.AddDays(-1));
  co.linhas = {{5353, "S"}};
  Doc coCancelado = Documento(3, "CO", 101, hoje, hoje.AddDays(-1));
  coCancelado.linhas = {{5102, "S"}};
  Doc nfCancelada = Documento(4, "NF", 101, hoje, hoje);
  nfCancelada.linhas = {{6108, "S"}};
  for (const Doc& d : {nf, co, coCancelado, nfCancelada}) {
    Inserir(d);
  }
  TAtemFilaRepository criarTabela(*session);
  const std::multiset<std::string> todos = {"1:AVERBARNFE", "2:AVERBARCTE", "3:AVERBARCTECANCELADO",
                                            "4:AVERBARNFECANCELADA"};
  struct Caso {
    const char* id;
    const char* descricao;
    const char* recusado;  // nullptr: accepted
  };
  for (const Caso& caso :
       {Caso{"5.102", "", nullptr}, Caso{"MULTIPLOS", "5102,5.102", nullptr},
        Caso{"MULTIPLOS", " 5.102 , 6.108 ", nullptr}, Caso{"cinco", "", "cinco"},
        Caso{"MULTIPLOS", "5102,5.1.02", "5.1.02"}}) {
    SCOPED_TRACE(std::string(caso.id) + " " + caso.descricao);
    Exec("DELETE FROM VXINTEGRACAOATEMFILA");
    filtro.SetCfopId(caso.id);
    filtro.SetCfopDescricao(caso.descricao);
    if (caso.recusado == nullptr) {
      Enviar();
      EXPECT_EQ(FilaConfirmada(), todos);
      continue;
    }
    const std::string erro = EnviarComErro();
    EXPECT_EQ(erro, std::string("vcds := envioRepository.Listar; Filtro de averbação com código "
                                "de CFOP inválido: '") +
                        caso.recusado + "'. Informe códigos numéricos separados por vírgula.");
    EXPECT_FALSE(session->InTransaction());
    EXPECT_TRUE(FilaConfirmada().empty());
  }
  ConferirMesmoDia();
}

// The trace cannot be written (its folder is missing): the run fails and
// rolls back like any other failure inside it.
TEST_P(EnvioServiceTest, RastroSemPastaDesfazARodada) {
  Inserir(Documento(1, "NF", 100, std::nullopt, hoje));
  rastro = pasta / "nao-existe" / "5914_log.txt";
  const std::string erro = EnviarComErro();
  EXPECT_EQ(erro.substr(0, kErroFila.size()), kErroFila) << erro;
  EXPECT_FALSE(session->InTransaction());
  EXPECT_TRUE(FilaConfirmada().empty());
  EXPECT_FALSE(fs::exists(pasta / "nao-existe"));
}

// The trace grows: earlier lines stay, each new line is time + ":" +
// message + CR LF.
TEST_P(EnvioServiceTest, RastroAcrescentaLinhas) {
  {
    std::ofstream antigo(rastro, std::ios::binary);
    antigo << "10:00:00:linha antiga\r\n";
  }
  Inserir(Documento(77, "CO", 101, hoje, hoje.AddDays(-3)));
  Enviar();
  ConferirMesmoDia();
  const std::vector<std::string> mensagens = Mensagens();
  EXPECT_EQ(mensagens,
            (std::vector<std::string>{"linha antiga", kMudando,
                                      "Mudando o tido averbação: CO sit: 101", kBuscando + "77"}));
  EXPECT_EQ(ConteudoDoRastro().substr(0, 23), "10:00:00:linha antiga\r\n");
}

TEST_P(EnvioServiceTest, SalvarFiltrosInsereDepoisAtualiza) {
  TAtemAverbacaoFiltroModel tela;
  tela.SetFilialId("MULTIPLOS");
  tela.SetFilialDescricao("1,2,5");
  tela.SetNumCarFinal(500);
  {
    TAtemAverbacaoEnvioService servico(tela, *session, rastro);
    servico.SalvarFiltros();
  }
  TAtemAverbacaoFiltrosRepository repositorio(*session);
  auto salvo = repositorio.Buscar();
  ASSERT_NE(salvo, nullptr);
  EXPECT_EQ(salvo->FilialDescricao(), "1,2,5");
  EXPECT_EQ(salvo->NumCarFinal(), 500.0);

  tela.SetFilialId("3");
  tela.SetTipoAverbacaoCte("N");
  {
    TAtemAverbacaoEnvioService servico(tela, *session, rastro);
    servico.SalvarFiltros();
  }
  salvo = repositorio.Buscar();
  ASSERT_NE(salvo, nullptr);
  EXPECT_EQ(salvo->FilialId(), "3");
  EXPECT_EQ(salvo->TipoAverbacaoCte(), "N");
  EXPECT_EQ(Contar("SELECT COUNT(*) AS N FROM VXINTEGRACAOATEMFILTROAVERBAC"), 1);
  EXPECT_FALSE(fs::exists(rastro));
}

// The sample generator's documents, end to end: the queue holds exactly the
// documents that fit the filter, each under the kind its state asks for.
TEST_P(EnvioServiceTest, DocumentosDeExemploNaFila) {
  sample::Options options;
  options.count = 60;
  options.seed = 11;
  options.today = hoje;
  options.cancelledShare = 0.25;
  const sample::Summary resumo = sample::GenerateDocuments(*session, options);
  filtro.SetFilialId("MULTIPLOS");
  filtro.SetFilialDescricao("1,2,4");
  filtro.SetVeiculoId("MULTIPLOS");
  filtro.SetVeiculoDescricao("101,102,103");
  filtro.SetFreteDespachoTerceiros("N");
  filtro.SetFreteDespachoRemetente("N");
  filtro.SetFreteDespachoDestinatario("N");
  filtro.SetFreteDespachoSemTransporte("N");

  std::multiset<std::string> esperada;
  for (const sample::Document& d : resumo.documents) {
    using R = sample::OutsideReason;
    if (d.reason != R::None && d.reason != R::BranchWithoutAtmCode && d.reason != R::OtherCfop &&
        d.reason != R::SimpleRemittance) {
      continue;
    }
    const char* tipo = d.kind == "NF" ? (d.cancelled ? "AVERBARNFECANCELADA" : "AVERBARNFE")
                                      : (d.cancelled ? "AVERBARCTECANCELADO" : "AVERBARCTE");
    esperada.insert(std::to_string(d.transaction) + ":" + tipo);
  }
  ASSERT_GT(esperada.size(), 20u);
  Enviar();
  ConferirMesmoDia();
  EXPECT_EQ(FilaConfirmada(), esperada);
}

VX_INSTANTIATE_ENGINE_TESTS(EnvioServiceTest);

}  // namespace
}  // namespace vx::test
