// The enqueue run against the way it first worked, one candidate at a time:
// on the same documents, queue and trace file, both leave the same queue
// rows, the same trace bytes (every line timed by a clock that moves at
// each reading, so a line stamped at another moment shows), the same
// progress steps and the same error, whether the run succeeds or fails in
// the middle. And what a run costs in statements.

#include "FilaTestSupport.h"
#include "queue/AtemAverbacaoEnvioService.h"
#include "queue/AtemFilaModel.h"
#include "queue/AtemFilaRepository.h"
#include "vxframework/db/Transaction.h"
#include "vxframework/platform/Clock.h"
#include "vxframework/platform/Evolucao.h"
#include "vxframework/platform/LogFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::test {
namespace {

namespace fs = std::filesystem;

const std::string kErroFila = std::string("Mensagem ao usuário: Erro ao gravar fila.") + '\r' +
                              "Mensagem ao desenvolvedor: Erro ao executar método "
                              "TAtemAverbacaoEnvioService.EnviarParaFila >> ";
const std::string kLinhaAntiga = "10:00:00:linha antiga\r\n";
const DateTime kAntes{2001, 2, 3, 10, 0, 0, 0};  // inclusion date of the rows queued before

// A clock one second further at each reading.
class RelogioQueAnda : public Clock {
 public:
  DateTime Now() const override {
    return DateTime{2024, 3, 15, 9, 0, 0, 0}.AddSeconds(leituras_++);
  }

 private:
  mutable std::atomic<long long> leituras_{0};
};

std::string Ler(const fs::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(entrada), {});
}

// The progress calls, each with the size the trace file had at that moment.
// At the step `apagarNoPasso` (from 1; 0: never) the trace's folder goes.
class EvolucaoQueLe : public TEvolucao {
 public:
  EvolucaoQueLe(fs::path arquivo, int apagarNoPasso)
      : arquivo_(std::move(arquivo)), apagarNoPasso_(apagarNoPasso) {}
  void SetMin(int value) override { Anotar("min " + std::to_string(value)); }
  void SetMax(int value) override { Anotar("max " + std::to_string(value)); }
  void SetPosition(int value) override { Anotar("pos " + std::to_string(value)); }
  void StepBy(int delta) override {
    Anotar("step " + std::to_string(delta));
    if (++passos_ == apagarNoPasso_) {
      fs::remove_all(arquivo_.parent_path());
    }
  }
  std::vector<std::string> chamadas;

 private:
  void Anotar(const std::string& chamada) {
    chamadas.push_back(chamada + " @" + std::to_string(Ler(arquivo_).size()));
  }
  fs::path arquivo_;
  int apagarNoPasso_;
  int passos_ = 0;
};

// A row queued before the run. No number or no kind: NULL.
struct ItemAntigo {
  std::optional<double> numero;
  std::optional<std::string> tipo;
};

// What a run left behind.
struct Resultado {
  std::string erro;
  bool emTransacao = false;
  std::vector<std::string> fila;  // "number:kind:antes|nova", sorted
  std::string rastro;
  std::vector<std::string> evolucao;
};

class RodadaTest : public FilaEngineTest {
 protected:
  void SetUp() override {
    FilaEngineTest::SetUp();
    std::random_device aleatorio;
    pasta = fs::temp_directory_path() / ("vx-rodada-" + std::to_string(aleatorio()));
    fs::create_directories(pasta);
    filtro.SetSincronizar(true);
  }

  void TearDown() override {
    std::error_code ignorado;
    fs::remove_all(pasta, ignorado);
    FilaEngineTest::TearDown();
  }

  static Doc Documento(std::int64_t trans, const std::string& especie, std::optional<int> situacao,
                       bool cancelada, const DateTime& saida) {
    Doc d;
    d.trans = trans;
    d.especie = especie;
    d.situacao = situacao;
    d.cancel = cancelada ? std::optional<DateTime>(saida) : std::nullopt;
    d.saida = saida;
    return d;
  }

  // Issued and cancelled documents of both kinds, some that get no kind,
  // and a queue that already holds some of their pairs, a pair of another
  // kind of the same number, a number not listed and rows without a number
  // or a kind.
  void DocumentosMistos() {
    const DateTime ontem = hoje.AddDays(-1);
    Inserir(Documento(1, "NF", 100, false, hoje));
    Inserir(Documento(2, "NF", 101, true, ontem));   // queued as AVERBARNFE before its cancellation
    Inserir(Documento(3, "CO", 100, false, ontem));  // queued already
    Inserir(Documento(4, "CO", 101, true, hoje));
    Inserir(Documento(5, "NF", 100, true, hoje));            // cancellation not approved: no kind
    Inserir(Documento(6, "CO", 101, false, hoje));           // no kind
    Inserir(Documento(7, "NF", std::nullopt, false, hoje));  // no kind
    Inserir(Documento(8, "NF", 101, true, hoje));            // queued already
    Inserir(Documento(9, "CO", 100, false, hoje));
    Inserir(Documento(9999999999, "NF", 100, false, ontem));
    antigos = {{2, "AVERBARNFE"},
               {3, "AVERBARCTE"},
               {8, "AVERBARNFECANCELADA"},
               {42, "AVERBARNFE"},
               {std::nullopt, "AVERBARCTE"},
               {1, std::nullopt}};
  }

  // The queue table (created where missing) with exactly the rows queued
  // before, the physical table named when the queue is reached through a
  // view.
  void RestaurarFila(const std::string& tabela = "VXINTEGRACAOATEMFILA", bool criar = true) {
    if (criar) {
      CriarTabelaFila(*session);
    }
    Exec("DELETE FROM " + tabela);
    for (const ItemAntigo& item : antigos) {
      db::Query q(*session);
      q.SQL().Add("INSERT INTO " + tabela + " (NUMTRANSVENDA, TIPOENVIO, DTINCLUSAO)");
      q.SQL().Add("VALUES (:N, :T, :D)");
      if (item.numero) {
        q.ParamByName("N").SetAsFloat(*item.numero);
      }
      q.ParamByName("T").SetAsString(item.tipo.value_or(""));
      q.ParamByName("D").SetAsDateTime(kAntes);
      q.ExecSQL();
    }
  }

  // The run as it first worked: every trace line written at once, a queue
  // repository (with its table check) for each candidate that gets a kind,
  // the pair looked up in the table and saved when missing.
  void RodadaUmPorUm(const fs::path& arquivo, const Clock& relogio, TEvolucao* evolucao) {
    const LogFile rastro([arquivo](const DateTime&) { return arquivo; }, relogio);
    TAtemAverbacaoEnvioRepository envio(*session, filtro);
    std::unique_ptr<db::MemTable> vcds;
    try {
      vcds = envio.Listar();
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("vcds := envioRepository.Listar; ") + e.what());
    }
    if (vcds->IsEmpty()) {
      return;
    }
    if (evolucao != nullptr) {
      evolucao->SetMin(0);
      evolucao->SetMax(static_cast<int>(vcds->RecordCount()));
      evolucao->SetPosition(0);
    }
    struct Regra {
      const char* especie;
      int situacao;
      const char* cancelada;
      const char* tipo;
    };
    const Regra regras[] = {{"NF", 100, "N", "AVERBARNFE"},
                            {"NF", 101, "S", "AVERBARNFECANCELADA"},
                            {"CO", 100, "N", "AVERBARCTE"},
                            {"CO", 101, "S", "AVERBARCTECANCELADO"}};
    try {
      db::Transaction transacao(*session);
      TAtemFilaModel item;
      for (vcds->First(); !vcds->Eof(); vcds->Next()) {
        rastro.Write("Mudando o tido averbação: ");
        const std::string especie = vcds->FieldByName("ESPECIE").AsString();
        const std::string cancelada = vcds->FieldByName("CANCELADA").AsString();
        const std::int64_t situacao =
            vcds->FieldByName(especie == "CO" ? "SITUACAOCTE" : "SITUACAONFE").AsInteger();
        bool alterado = false;
        for (const Regra& regra : regras) {
          if (especie == regra.especie && situacao == regra.situacao &&
              cancelada == regra.cancelada) {
            rastro.Write("Mudando o tido averbação: " + especie +
                         " sit: " + std::to_string(situacao));
            alterado = true;
            item.SetNumTransVenda(vcds->FieldByName("NUMTRANSVENDA").AsFloat());
            item.SetTipoEnvio(regra.tipo);
            break;
          }
        }
        if (alterado) {
          TAtemFilaRepository fila(*session);
          char numero[64];
          std::snprintf(numero, sizeof numero, "%.0f", item.NumTransVenda());
          rastro.Write(std::string("buscando numtranvenda para salvar ") + numero);
          if (!fila.Buscar(item.NumTransVenda(), item.TipoEnvio())) {
            fila.Salvar(item);
          }
        }
        if (evolucao != nullptr) {
          evolucao->StepBy(1);
        }
      }
      transacao.Commit();
    } catch (const std::exception& e) {
      throw std::runtime_error(kErroFila + e.what());
    }
  }

  struct Opcoes {
    std::function<void()> preparar;               // brings the queue to its state before the run
    std::string tabela = "VXINTEGRACAOATEMFILA";  // where the rows land
    bool rastroSemPasta = false;
    bool evolucao = false;
    int apagarPastaNoPasso = 0;  // see EvolucaoQueLe
    bool transacaoDoChamador = false;
    bool chamadorConfirmaMesmoComErro = false;
  };

  Resultado Rodar(const Opcoes& opcoes, bool umPorUm) {
    opcoes.preparar();
    const fs::path dir = pasta / "rastro";
    const fs::path arquivo = dir / "5914_log.txt";
    fs::remove_all(dir);
    if (!opcoes.rastroSemPasta) {
      fs::create_directories(dir);
      std::ofstream(arquivo, std::ios::binary) << kLinhaAntiga;
    }
    RelogioQueAnda relogio;
    EvolucaoQueLe evolucao(arquivo, opcoes.apagarPastaNoPasso);
    TEvolucao* indicador = opcoes.evolucao ? &evolucao : nullptr;
    if (opcoes.transacaoDoChamador) {
      session->StartTransaction();
    }
    Resultado r;
    try {
      if (umPorUm) {
        RodadaUmPorUm(arquivo, relogio, indicador);
      } else {
        TAtemAverbacaoEnvioService servico(filtro, *session, indicador, arquivo, relogio);
        servico.EnviarParaFila();
      }
    } catch (const std::runtime_error& e) {
      r.erro = e.what();
    }
    r.emTransacao = session->InTransaction();
    if (opcoes.transacaoDoChamador && session->InTransaction()) {
      if (r.erro.empty() || opcoes.chamadorConfirmaMesmoComErro) {
        session->Commit();
      } else {
        session->Rollback();
      }
    }
    r.fila = Fila(opcoes.tabela);
    r.rastro = fs::exists(arquivo) ? Ler(arquivo) : "(nenhum)";
    r.evolucao = evolucao.chamadas;
    return r;
  }

  // The committed rows, read by another session.
  std::vector<std::string> Fila(const std::string& tabela) {
    auto outra = NewSession();
    db::Query q(*outra);
    q.SQL().Add("SELECT NUMTRANSVENDA, TIPOENVIO, DTINCLUSAO FROM " + tabela);
    try {
      q.Open();
    } catch (const std::exception& e) {
      return {std::string("(ilegível) ") + e.what()};
    }
    std::vector<std::string> fila;
    for (q.First(); !q.Eof(); q.Next()) {
      const std::string data = q.FieldByName("DTINCLUSAO").AsString();
      fila.push_back(q.FieldByName("NUMTRANSVENDA").AsString() + ":" +
                     q.FieldByName("TIPOENVIO").AsString() + ":" +
                     (data.starts_with("2001-02-03") ? "antes"
                      : data.empty()                 ? "nula"
                                                     : "nova"));
    }
    std::sort(fila.begin(), fila.end());
    return fila;
  }

  // Runs the service and the one-by-one run from the same state and
  // expects the same outcome; returns it.
  Resultado ConferirIgual(const Opcoes& opcoes) {
    const Resultado umPorUm = Rodar(opcoes, true);
    const Resultado servico = Rodar(opcoes, false);
    EXPECT_EQ(servico.erro, umPorUm.erro);
    EXPECT_EQ(servico.emTransacao, umPorUm.emTransacao);
    EXPECT_EQ(servico.fila, umPorUm.fila);
    EXPECT_EQ(servico.rastro, umPorUm.rastro);
    EXPECT_EQ(servico.evolucao, umPorUm.evolucao);
    ConferirMesmoDia();
    return servico;
  }

  void CriarRecusaAPartirDe(int linhas) {
    const std::string n = std::to_string(linhas);
    if (IsPostgreSql()) {
      Exec(
          "CREATE FUNCTION VX_RECUSA() RETURNS TRIGGER AS $$ BEGIN "
          "IF (SELECT COUNT(*) FROM VXINTEGRACAOATEMFILA) >= " +
          n + " THEN RAISE EXCEPTION 'inclusao recusada'; END IF; RETURN NEW; END $$ " +
          "LANGUAGE plpgsql");
      Exec(
          "CREATE TRIGGER VX_RECUSA BEFORE INSERT ON VXINTEGRACAOATEMFILA "
          "FOR EACH ROW EXECUTE FUNCTION VX_RECUSA()");
    } else {
      Exec(
          "CREATE TRIGGER VX_RECUSA BEFORE INSERT ON VXINTEGRACAOATEMFILA "
          "WHEN (SELECT COUNT(*) FROM VXINTEGRACAOATEMFILA) >= " +
          n + " BEGIN SELECT RAISE(ABORT, 'inclusao recusada'); END");
    }
  }

  TAtemAverbacaoFiltroModel filtro;
  std::vector<ItemAntigo> antigos;
  fs::path pasta;
};

// Queued and new pairs of every kind, documents without a kind: the same
// rows (a pair already queued is not added again, a second kind of a queued
// number is) and the same trace, appended to the older lines.
TEST_P(RodadaTest, MistaIgualAUmPorUm) {
  DocumentosMistos();
  const Resultado r = ConferirIgual({[this] { RestaurarFila(); }});
  EXPECT_EQ(r.erro, "");
  EXPECT_EQ(r.fila, (std::vector<std::string>{
                        "1::antes", "1:AVERBARNFE:nova", "2:AVERBARNFE:antes",
                        "2:AVERBARNFECANCELADA:nova", "3:AVERBARCTE:antes", "42:AVERBARNFE:antes",
                        "4:AVERBARCTECANCELADO:nova", "8:AVERBARNFECANCELADA:antes",
                        "9999999999:AVERBARNFE:nova", "9:AVERBARCTE:nova", ":AVERBARCTE:antes"}));
  EXPECT_TRUE(r.rastro.starts_with(kLinhaAntiga + "09:00:00:Mudando o tido averbação: \r\n"))
      << r.rastro;
}

// With a progress indicator, each step finds the trace holding the lines of
// every candidate before it, as when each line was written at once.
TEST_P(RodadaTest, ComIndicadorDeProgressoIgualAUmPorUm) {
  DocumentosMistos();
  Opcoes opcoes{[this] { RestaurarFila(); }};
  opcoes.evolucao = true;
  const Resultado r = ConferirIgual(opcoes);
  std::size_t candidatos = 0;
  for (std::size_t i = r.rastro.find("Mudando o tido averbação: \r\n"); i != std::string::npos;
       i = r.rastro.find("Mudando o tido averbação: \r\n", i + 1)) {
    ++candidatos;
  }
  EXPECT_GT(candidatos, 5u);
  EXPECT_EQ(std::count_if(r.evolucao.begin(), r.evolucao.end(),
                          [](const std::string& c) { return c.starts_with("step"); }),
            static_cast<std::ptrdiff_t>(candidatos));
}

// Rows the look-up in memory could read otherwise than the table (a kind in
// other letters or with a blank, a number with a fraction): the run looks
// each pair up in the table and ends as the one-by-one run does.
TEST_P(RodadaTest, FilaComLinhasForaDoComumIgualAUmPorUm) {
  DocumentosMistos();
  antigos.push_back({1, "averbarnfe"});
  antigos.push_back({9, "AVERBARCTE "});
  antigos.push_back({4.5, "AVERBARCTECANCELADO"});
  const Resultado r = ConferirIgual({[this] { RestaurarFila(); }});
  EXPECT_EQ(r.erro, "");
  EXPECT_NE(std::find(r.fila.begin(), r.fila.end(), "9:AVERBARCTE:nova"), r.fila.end());
}

// A run inside the caller's transaction leaves it open with the same rows.
TEST_P(RodadaTest, NaTransacaoDoChamadorIgualAUmPorUm) {
  DocumentosMistos();
  Opcoes opcoes{[this] { RestaurarFila(); }};
  opcoes.transacaoDoChamador = true;
  const Resultado r = ConferirIgual(opcoes);
  EXPECT_TRUE(r.emTransacao);
  EXPECT_EQ(r.erro, "");
}

// The trace becomes impossible to write in the middle of a run inside the
// caller's transaction (its folder goes at the fourth progress step), and
// the caller commits all the same: the trace ends where the one-by-one
// run's ends, and the transaction holds the same items, those of the
// candidates before the line that failed.
TEST_P(RodadaTest, RastroQueFalhaNoMeioNaTransacaoDoChamadorIgualAUmPorUm) {
  DocumentosMistos();
  Opcoes opcoes{[this] { RestaurarFila(); }};
  opcoes.evolucao = true;
  opcoes.apagarPastaNoPasso = 4;
  opcoes.transacaoDoChamador = true;
  opcoes.chamadorConfirmaMesmoComErro = true;
  const Resultado r = ConferirIgual(opcoes);
  EXPECT_TRUE(r.erro.starts_with(kErroFila + "Não foi possível gravar o arquivo ")) << r.erro;
  EXPECT_EQ(r.rastro, "(nenhum)");
  EXPECT_EQ(std::count_if(r.evolucao.begin(), r.evolucao.end(),
                          [](const std::string& c) { return c.starts_with("step"); }),
            4);
}

// The queue table missing: the run creates it and fills it.
TEST_P(RodadaTest, SemTabelaDaFilaIgualAUmPorUm) {
  DocumentosMistos();
  antigos.clear();
  const Resultado r =
      ConferirIgual({[this] { Exec("DROP TABLE IF EXISTS VXINTEGRACAOATEMFILA"); }});
  EXPECT_EQ(r.erro, "");
  EXPECT_EQ(r.fila.size(), 7u);
}

// An insert refused in the middle (the third new pair): no row of the run
// stays, the trace ends where the one-by-one run's ends, with the same
// error.
TEST_P(RodadaTest, FalhaNoMeioIgualAUmPorUm) {
  DocumentosMistos();
  RestaurarFila();
  CriarRecusaAPartirDe(static_cast<int>(antigos.size()) + 2);
  const Resultado r = ConferirIgual({[this] { RestaurarFila(); }});
  EXPECT_TRUE(r.erro.starts_with(kErroFila + "TAtemFilaRepository.Salvar >> ")) << r.erro;
  EXPECT_NE(r.erro.find("inclusao recusada"), std::string::npos) << r.erro;
  EXPECT_FALSE(r.emTransacao);
  EXPECT_EQ(std::count_if(r.fila.begin(), r.fila.end(),
                          [](const std::string& item) { return item.ends_with(":nova"); }),
            0);
  EXPECT_EQ(r.fila.size(), antigos.size());
}

// The trace cannot be written: the run fails at its first line, queues
// nothing and creates nothing.
TEST_P(RodadaTest, RastroSemPastaIgualAUmPorUm) {
  DocumentosMistos();
  Opcoes opcoes{[this] { RestaurarFila(); }};
  opcoes.rastroSemPasta = true;
  const Resultado r = ConferirIgual(opcoes);
  EXPECT_TRUE(r.erro.starts_with(kErroFila + "Não foi possível gravar o arquivo ")) << r.erro;
  EXPECT_EQ(r.rastro, "(nenhum)");
  EXPECT_EQ(r.fila.size(), antigos.size());
}

// A queue the look-up cannot read (a view without its columns in the
// table's place): the run fails with the look-up's own message.
TEST_P(RodadaTest, FilaIlegivelIgualAUmPorUm) {
  DocumentosMistos();
  antigos.clear();
  Exec("CREATE VIEW VXINTEGRACAOATEMFILA AS SELECT 1 AS X");
  Opcoes opcoes{[] {}};
  const Resultado r = ConferirIgual(opcoes);
  EXPECT_TRUE(r.erro.starts_with(kErroFila + "TAtemFilaRepository.Buscar >> ")) << r.erro;
}

// A row that cannot be read back once inserted (here number 77): Salvar's
// read-back fails as before, and nothing stays.
TEST_P(RodadaTest, LeituraDeVoltaQueFalhaIgualAUmPorUm) {
  DocumentosMistos();
  Inserir(Documento(77, "NF", 100, false, hoje));
  std::string tabela = "VXINTEGRACAOATEMFILA";
  RestaurarFila();
  if (IsSqlite()) {
    Exec(
        "CREATE TRIGGER FILA_ESTRAGADA AFTER INSERT ON VXINTEGRACAOATEMFILA "
        "WHEN NEW.NUMTRANSVENDA = 77 BEGIN "
        "UPDATE VXINTEGRACAOATEMFILA SET DTINCLUSAO = 'estragada' WHERE rowid = NEW.rowid; END");
  } else {
    // Reading a row of number 77 through the view divides by zero.
    Exec("ALTER TABLE VXINTEGRACAOATEMFILA RENAME TO FILABASE");
    Exec(
        "CREATE VIEW VXINTEGRACAOATEMFILA AS SELECT NUMTRANSVENDA, TIPOENVIO, DTINCLUSAO "
        "FROM FILABASE WHERE 1 / (CASE WHEN NUMTRANSVENDA = 77 THEN 0 ELSE 1 END) = 1");
    tabela = "FILABASE";
  }
  Opcoes opcoes{[this, tabela] { RestaurarFila(tabela, false); }};
  opcoes.tabela = tabela;
  const Resultado r = ConferirIgual(opcoes);
  EXPECT_TRUE(r.erro.starts_with(kErroFila + "TAtemFilaRepository.Salvar >> ")) << r.erro;
  EXPECT_NE(r.erro.find("TAtemFilaRepository.Buscar >> "), std::string::npos) << r.erro;
}

// SQLite keeps any text in a date column: a queued row whose inclusion date
// cannot be read fails the look-up that finds it, as before.
TEST_P(RodadaTest, DataDeInclusaoIlegivelIgualAUmPorUm) {
  if (!IsSqlite()) {
    GTEST_SKIP() << "PostgreSQL keeps only dates in a date column";
  }
  DocumentosMistos();
  const Resultado r = ConferirIgual({[this] {
    RestaurarFila();
    Exec("UPDATE VXINTEGRACAOATEMFILA SET DTINCLUSAO = 'estragada' WHERE NUMTRANSVENDA = 3");
  }});
  EXPECT_TRUE(r.erro.starts_with(kErroFila + "TAtemFilaRepository.Buscar >> ")) << r.erro;
  EXPECT_NE(r.erro.find("estragada"), std::string::npos) << r.erro;
}

// A clock one second further for every statement the session has run.
class RelogioDosComandos : public Clock {
 public:
  explicit RelogioDosComandos(const db::Session& session) : session_(session) {}
  DateTime Now() const override {
    return DateTime{2024, 3, 15, 9, 0, 0, 0}.AddSeconds(
        static_cast<long long>(session_.Counts().executed));
  }

 private:
  const db::Session& session_;
};

// A line carries the time it was produced, not the time it was written: by
// a clock that moves with every statement, the look-up lines of the items
// after a batch's insert (one statement) are later than those before it,
// although the lines are written together at the end of the run.
TEST_P(RodadaTest, LinhaComAHoraEmQueFoiProduzida) {
  const std::size_t lote = TAtemFilaRepository::kItensPorLote;
  const int documentos = static_cast<int>(2 * lote + 5);
  for (int i = 1; i <= documentos; ++i) {
    Inserir(Documento(i, "NF", 100, false, hoje));
  }
  CriarTabelaFila(*session);
  const fs::path arquivo = pasta / "5914_log.txt";
  const RelogioDosComandos relogio(*session);
  TAtemAverbacaoEnvioService servico(filtro, *session, nullptr, arquivo, relogio);
  servico.EnviarParaFila();
  ConferirMesmoDia();
  std::vector<std::string> horas;
  const std::string texto = Ler(arquivo);
  for (std::size_t inicio = 0; inicio < texto.size();) {
    const std::size_t fim = texto.find("\r\n", inicio);
    ASSERT_NE(fim, std::string::npos);
    if (texto.compare(inicio + 9, 34, "buscando numtranvenda para salvar ") == 0) {
      horas.push_back(texto.substr(inicio, 8));
    }
    inicio = fim + 2;
  }
  ASSERT_EQ(horas.size(), static_cast<std::size_t>(documentos));
  for (std::size_t i = 1; i < horas.size(); ++i) {
    SCOPED_TRACE(i);
    if (i % lote == 0) {
      EXPECT_LT(horas[i - 1], horas[i]) << "a batch went in between";
    } else {
      EXPECT_LE(horas[i - 1], horas[i]);
    }
  }
}

// What a run costs in statements: the listing, one check of the queue table
// and one read of its pairs, then nothing for a pair queued already, one
// insert for each batch of missing ones, and one more read of the queue that
// checks the items inserted. Inside a caller's transaction each item is
// inserted and read back on its own.
TEST_P(RodadaTest, CustoEmComandos) {
  CriarTabelaFila(*session);
  const fs::path arquivo = pasta / "5914_log.txt";
  const auto rodar = [&] {
    const std::uint64_t antes = session->Counts().executed;
    TAtemAverbacaoEnvioService servico(filtro, *session, nullptr, arquivo);
    servico.EnviarParaFila();
    return session->Counts().executed - antes;
  };
  for (int i = 1; i <= 20; ++i) {
    Inserir(Documento(i, i % 2 == 0 ? "CO" : "NF", 100, false, hoje));
  }
  const std::uint64_t vinteNovos = rodar();
  for (int i = 21; i <= 40; ++i) {
    Inserir(Documento(i, i % 2 == 0 ? "NF" : "CO", 101, true, hoje));
  }
  const std::uint64_t vinteNovosEVinteNaFila = rodar();
  const std::uint64_t quarentaNaFila = rodar();
  ConferirMesmoDia();
  EXPECT_EQ(vinteNovosEVinteNaFila, vinteNovos);
  EXPECT_EQ(vinteNovos - quarentaNaFila, 1u + 1);
  EXPECT_LE(quarentaNaFila, 6u);
  EXPECT_EQ(Contar("SELECT COUNT(*) AS N FROM VXINTEGRACAOATEMFILA"), 40);

  Exec("DELETE FROM VXINTEGRACAOATEMFILA WHERE NUMTRANSVENDA > 20");
  session->StartTransaction();
  const std::uint64_t vinteNovosNaTransacaoDoChamador = rodar();
  session->Commit();
  EXPECT_EQ(vinteNovosNaTransacaoDoChamador - quarentaNaFila, 2u * 20);
  EXPECT_EQ(Contar("SELECT COUNT(*) AS N FROM VXINTEGRACAOATEMFILA"), 40);
}

// More new pairs than a batch holds: one insert per batch, every pair once,
// in the order of the listing's one-by-one run.
TEST_P(RodadaTest, LotesDeInclusao) {
  CriarTabelaFila(*session);
  const std::size_t lote = TAtemFilaRepository::kItensPorLote;
  const int novos = static_cast<int>(2 * lote + 7);
  for (int i = 1; i <= novos; ++i) {
    Inserir(Documento(i, i % 3 == 0 ? "CO" : "NF", 100, false, hoje));
  }
  const fs::path arquivo = pasta / "5914_log.txt";
  const std::uint64_t antes = session->Counts().executed;
  TAtemAverbacaoEnvioService servico(filtro, *session, nullptr, arquivo);
  servico.EnviarParaFila();
  const std::uint64_t comNovos = session->Counts().executed - antes;
  EXPECT_EQ(servico.Resultado().enfileirados, static_cast<std::size_t>(novos));
  EXPECT_EQ(Contar("SELECT COUNT(*) AS N FROM VXINTEGRACAOATEMFILA"), novos);
  EXPECT_EQ(Contar("SELECT COUNT(*) AS N FROM (SELECT DISTINCT NUMTRANSVENDA, TIPOENVIO FROM "
                   "VXINTEGRACAOATEMFILA) P"),
            novos);
  EXPECT_EQ(Contar("SELECT COUNT(*) AS N FROM VXINTEGRACAOATEMFILA WHERE DTINCLUSAO IS NULL"), 0);

  const std::uint64_t antesDeNovo = session->Counts().executed;
  TAtemAverbacaoEnvioService(filtro, *session, nullptr, arquivo).EnviarParaFila();
  const std::uint64_t semNovos = session->Counts().executed - antesDeNovo;
  // Three batches and the read that checks them.
  EXPECT_EQ(comNovos - semNovos, 3u + 1);
  ConferirMesmoDia();
}

// Batches, with an insert refused in the second one: as the one-by-one run,
// nothing of the run stays (the first batch included) and the error is the
// one-by-one run's, at the same candidate.
TEST_P(RodadaTest, FalhaNoSegundoLoteIgualAUmPorUm) {
  const int novos = static_cast<int>(2 * TAtemFilaRepository::kItensPorLote + 7);
  for (int i = 1; i <= novos; ++i) {
    Inserir(Documento(i, "NF", 100, false, hoje));
  }
  antigos = {{100000, "AVERBARNFE"}};
  RestaurarFila();
  CriarRecusaAPartirDe(static_cast<int>(TAtemFilaRepository::kItensPorLote) + 50);
  const Resultado r = ConferirIgual({[this] { RestaurarFila(); }});
  EXPECT_TRUE(r.erro.starts_with(kErroFila + "TAtemFilaRepository.Salvar >> ")) << r.erro;
  EXPECT_NE(r.erro.find("inclusao recusada"), std::string::npos) << r.erro;
  EXPECT_EQ(r.fila.size(), antigos.size());
}

TEST(FilaSql, LoteEmUmComandoPorMotor) {
  const auto oracle = TAtemFilaRepository::SqlSalvarLote(db::Dialect(db::Dialect::Kind::Oracle), 2);
  EXPECT_EQ(oracle, (std::vector<std::string>{
                        "INSERT ALL",
                        "  INTO VXINTEGRACAOATEMFILA(NUMTRANSVENDA, TIPOENVIO, DTINCLUSAO)",
                        "  VALUES(:NUMTRANSVENDA0, :TIPOENVIO0, SYSDATE)",
                        "  INTO VXINTEGRACAOATEMFILA(NUMTRANSVENDA, TIPOENVIO, DTINCLUSAO)",
                        "  VALUES(:NUMTRANSVENDA1, :TIPOENVIO1, SYSDATE)",
                        "SELECT 1 FROM DUAL",
                    }));
  const db::Dialect pg(db::Dialect::Kind::PostgreSql);
  EXPECT_EQ(TAtemFilaRepository::SqlSalvarLote(pg, 2),
            (std::vector<std::string>{
                "INSERT INTO VXINTEGRACAOATEMFILA(NUMTRANSVENDA, TIPOENVIO, DTINCLUSAO)",
                "VALUES(:NUMTRANSVENDA0, :TIPOENVIO0, " + pg.CurrentDateTime() + ")",
                "     ,(:NUMTRANSVENDA1, :TIPOENVIO1, " + pg.CurrentDateTime() + ")",
            }));
}

VX_INSTANTIATE_ENGINE_TESTS(RodadaTest);

}  // namespace
}  // namespace vx::test
