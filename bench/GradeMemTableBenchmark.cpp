// A grid over a 100,000-row in-memory table: what the view asks of the model
// when it shows rows picked at random, and the visible window after a jump to
// the last row, through the model alone and through a real QTableView (on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise) painted after the
// jump. The goal: a window is ready well within one frame (16 ms), so the
// grid scrolls without a loading delay; there is nothing to load, the rows
// stay in memory and are read by position.

#include "GradeComum.h"
#include "ui/ModeloMemTable.h"
#include "vxframework/db/MemTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

using vx::DateTime;
using vx::db::FieldType;
using vx::db::MemTable;
using vx::db::Value;
using vx::ui::TModeloMemTable;

using vx::bench::kJanela;
using vx::bench::PintarCelula;
using vx::bench::PintarJanelaDoFim;

constexpr int kLinhas = 100'000;

MemTable Documentos(int linhas) {
  MemTable tabela({{"NUMERO", FieldType::Integer},
                   {"SERIE", FieldType::String},
                   {"EMISSAO", FieldType::DateTime},
                   {"VALOR", FieldType::Float},
                   {"DESTINATARIO", FieldType::String},
                   {"SITUACAO", FieldType::String},
                   {"SELECIONADO", FieldType::String}},
                  {});
  std::mt19937 gerador(5914);
  std::uniform_real_distribution<double> valor(10.0, 250'000.0);
  for (int i = 0; i < linhas; ++i) {
    DateTime emissao;
    emissao.year = 2026;
    emissao.month = 1 + i % 12;
    emissao.day = 1 + i % 28;
    emissao.hour = i % 24;
    emissao.minute = i % 60;
    tabela.AppendRow({std::int64_t{i + 1}, std::string("1"), emissao, valor(gerador),
                      "Destinatário " + std::to_string(i % 997),
                      std::string(i % 7 == 0 ? "CANCELADA" : "AUTORIZADA"),
                      std::string(i % 5 == 0 ? "S" : "N")});
  }
  return tabela;
}

MemTable& Tabela() {
  static MemTable tabela = Documentos(kLinhas);
  return tabela;
}

void BM_Montar100kLinhas(benchmark::State& state) {
  for (auto _ : state) {
    MemTable tabela = Documentos(kLinhas);
    benchmark::DoNotOptimize(tabela.RecordCount());
  }
}
BENCHMARK(BM_Montar100kLinhas)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LinhasAleatorias(benchmark::State& state) {
  TModeloMemTable modelo(Tabela());
  modelo.SetColunaMarca("SELECIONADO", std::string("S"), std::string("N"));
  std::mt19937 gerador(1);
  std::uniform_int_distribution<int> linha(0, modelo.rowCount() - 1);
  for (auto _ : state) {
    const int r = linha(gerador);
    for (int c = 0; c < modelo.columnCount(); ++c)
      PintarCelula(modelo, modelo.index(r, c));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["rows"] = kLinhas;
}
BENCHMARK(BM_LinhasAleatorias)->Unit(benchmark::kMicrosecond);

void BM_JanelaAposSaltoAoFim(benchmark::State& state) {
  TModeloMemTable modelo(Tabela());
  modelo.SetColunaMarca("SELECIONADO", std::string("S"), std::string("N"));
  for (auto _ : state) {
    PintarJanelaDoFim(modelo);
  }
  state.counters["window_rows"] = kJanela;
}
BENCHMARK(BM_JanelaAposSaltoAoFim)->Unit(benchmark::kMicrosecond);

void BM_JanelaOrdenadaAposSaltoAoFim(benchmark::State& state) {
  TModeloMemTable modelo(Tabela());
  QSortFilterProxyModel ordenado;
  ordenado.setSourceModel(&modelo);
  ordenado.setSortRole(TModeloMemTable::PapelOrdenacao);
  ordenado.sort(3, Qt::DescendingOrder);  // by value
  for (auto _ : state) {
    PintarJanelaDoFim(ordenado);
  }
}
BENCHMARK(BM_JanelaOrdenadaAposSaltoAoFim)->Unit(benchmark::kMicrosecond);

void BM_OrdenarPorValor(benchmark::State& state) {
  TModeloMemTable modelo(Tabela());
  for (auto _ : state) {
    QSortFilterProxyModel ordenado;
    ordenado.setSourceModel(&modelo);
    ordenado.setSortRole(TModeloMemTable::PapelOrdenacao);
    ordenado.sort(3, Qt::AscendingOrder);
    benchmark::DoNotOptimize(ordenado.rowCount());
  }
}
BENCHMARK(BM_OrdenarPorValor)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GradeRealSaltoAoFimEPintura(benchmark::State& state) {
  TModeloMemTable modelo(Tabela());
  modelo.SetColunaMarca("SELECIONADO", std::string("S"), std::string("N"));
  vx::bench::SaltarEPintarGrade(state, modelo);
}
BENCHMARK(BM_GradeRealSaltoAoFimEPintura)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return vx::bench::ExecutarBenchmarks(argc, argv);
}
