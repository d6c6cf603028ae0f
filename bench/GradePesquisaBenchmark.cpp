// The search dialog's grid over 100,000 found rows: reading them into the
// search dataset once (the search itself, on SQLite), the grid taking them
// after a search (the dialog lends the model the dataset's own table, the
// ticks staying the dataset's: nothing is copied), then what a view asks of
// the model at random rows and for the window after a jump to the last row,
// and a real QTableView painted after the jump (offscreen platform unless
// QT_QPA_PLATFORM says otherwise). The rows are read by position in the
// dataset's table, so there is nothing left to load.

#include "GradeComum.h"
#include "ui/ModeloMemTable.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/search/DataSetPesquisa.h"
#include "vxframework/search/DialogoPesquisa.h"

#include <QApplication>
#include <QTableView>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using vx::db::Session;
using vx::framework::TDataSetPesquisa;
using vx::ui::TMarcasPesquisa;
using vx::ui::TModeloMemTable;

using vx::bench::kJanela;
using vx::bench::PintarCelula;

constexpr int kLinhas = 100'000;

// A SQLite database in a scratch file with kLinhas customers.
class Base {
 public:
  Base() {
    arquivo_ = std::filesystem::temp_directory_path() /
               ("bench_pesquisa_" + std::to_string(::getpid()) + ".db");
    sessao_.Connect("sqlite:" + arquivo_.string(), "", "", Session::SqliteFile::CreateIfMissing);
    Executar(
        "CREATE TABLE VXCLIENT (CODCLI INTEGER PRIMARY KEY, CLIENTE VARCHAR(60), "
        "CIDADE VARCHAR(40), LIMITE NUMERIC(12,2))");
    Executar("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " +
             std::to_string(kLinhas) +
             ") INSERT INTO VXCLIENT SELECT I, 'Cliente ' || I, 'Cidade ' || (I % 997), "
             "(I % 1000) * 12.5 FROM N");
  }
  ~Base() {
    sessao_.Disconnect();
    std::error_code ignorado;
    std::filesystem::remove(arquivo_, ignorado);
  }
  Session& Sessao() { return sessao_; }

 private:
  void Executar(std::string texto) {
    vx::db::Query comando(sessao_);
    comando.SQL().Add(std::move(texto));
    comando.ExecSQL();
  }

  std::filesystem::path arquivo_;
  Session sessao_;
};

Base& BaseDados() {
  static Base base;
  return base;
}

std::unique_ptr<TDataSetPesquisa> Pesquisa() {
  auto dados = std::make_unique<TDataSetPesquisa>(BaseDados().Sessao());
  dados->SetSQL({"SELECT 0 SELECIONADO, CODCLI, CLIENTE, CIDADE, LIMITE", "  FROM VXCLIENT",
                 " ORDER BY CODCLI"});
  dados->Open();
  return dados;
}

TDataSetPesquisa& Encontrados() {
  static std::unique_ptr<TDataSetPesquisa> dados = Pesquisa();
  return *dados;
}

void BM_PesquisaLe100kLinhas(benchmark::State& state) {
  for (auto _ : state) {
    auto dados = Pesquisa();
    benchmark::DoNotOptimize(dados->RecordCount());
  }
  state.counters["rows"] = kLinhas;
}
BENCHMARK(BM_PesquisaLe100kLinhas)->Unit(benchmark::kMillisecond)->Iterations(3);

// The grid as the search dialog makes it: every column but SELECIONADO, and
// the check column over the dataset's ticks.
std::unique_ptr<TModeloMemTable> Grade() {
  auto modelo = std::make_unique<TModeloMemTable>();
  std::vector<TModeloMemTable::Coluna> colunas;
  for (const auto& campo : Encontrados().Colunas()) {
    if (!vx::db::SameName(campo.name, TDataSetPesquisa::kCampoSelecionado)) {
      colunas.emplace_back(campo.name);
    }
  }
  modelo->SetColunas(std::move(colunas));
  modelo->SetColunaMarca(std::make_unique<TMarcasPesquisa>(&Encontrados()), "Sel.");
  modelo->Emprestar(&Encontrados().Tabela());
  return modelo;
}

// What the dialog does with the rows after each search: the grid lets go of
// them while the search runs and then reads the dataset's table again.
void BM_PesquisaGradeSobreOsResultados(benchmark::State& state) {
  auto modelo = Grade();
  for (auto _ : state) {
    modelo->Emprestar(nullptr);
    modelo->Emprestar(&Encontrados().Tabela());
    benchmark::DoNotOptimize(modelo->rowCount());
  }
  state.counters["rows"] = kLinhas;
}
BENCHMARK(BM_PesquisaGradeSobreOsResultados)->Unit(benchmark::kMicrosecond);

void BM_PesquisaLinhasAleatorias(benchmark::State& state) {
  auto grade = Grade();
  TModeloMemTable& modelo = *grade;
  std::mt19937 gerador(1);
  std::uniform_int_distribution<int> linha(0, modelo.rowCount() - 1);
  for (auto _ : state) {
    const int r = linha(gerador);
    for (int c = 0; c < modelo.columnCount(); ++c)
      PintarCelula(modelo, modelo.index(r, c));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PesquisaLinhasAleatorias)->Unit(benchmark::kMicrosecond);

void BM_PesquisaJanelaAposSaltoAoFim(benchmark::State& state) {
  auto modelo = Grade();
  for (auto _ : state) {
    vx::bench::PintarJanelaDoFim(*modelo);
  }
  state.counters["window_rows"] = kJanela;
}
BENCHMARK(BM_PesquisaJanelaAposSaltoAoFim)->Unit(benchmark::kMicrosecond);

void BM_PesquisaGradeRealSaltoAoFimEPintura(benchmark::State& state) {
  auto modelo = Grade();
  vx::bench::SaltarEPintarGrade(state, *modelo);
}
BENCHMARK(BM_PesquisaGradeRealSaltoAoFimEPintura)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return vx::bench::ExecutarBenchmarks(argc, argv);
}
