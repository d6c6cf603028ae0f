// The search dialog's grid over 100,000 found rows: reading them into the
// search dataset once (the search itself, on SQLite), then what a view asks
// of the model at random rows and for the window after a jump to the last
// row, and a real QTableView painted after the jump (offscreen platform
// unless QT_QPA_PLATFORM says otherwise). The rows stay in memory and are
// read by position, so after the search there is nothing left to load.

#include "GradeComum.h"
#include "ui/ModeloPesquisa.h"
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

namespace {

using vx::db::Session;
using vx::framework::TDataSetPesquisa;
using vx::ui::TModeloPesquisa;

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

void BM_PesquisaLinhasAleatorias(benchmark::State& state) {
  TModeloPesquisa modelo;
  modelo.Configurar(&Encontrados(), {}, true);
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
  TModeloPesquisa modelo;
  modelo.Configurar(&Encontrados(), {}, true);
  for (auto _ : state) {
    vx::bench::PintarJanelaDoFim(modelo);
  }
  state.counters["window_rows"] = kJanela;
}
BENCHMARK(BM_PesquisaJanelaAposSaltoAoFim)->Unit(benchmark::kMicrosecond);

void BM_PesquisaGradeRealSaltoAoFimEPintura(benchmark::State& state) {
  TModeloPesquisa modelo;
  modelo.Configurar(&Encontrados(), {}, true);
  vx::bench::SaltarEPintarGrade(state, modelo);
}
BENCHMARK(BM_PesquisaGradeRealSaltoAoFimEPintura)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return vx::bench::ExecutarBenchmarks(argc, argv);
}
