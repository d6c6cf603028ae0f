// A grid over a 100,000-row in-memory table: what the view asks of the model
// when it shows rows picked at random, and the visible window after a jump to
// the last row, through the model alone and through a real QTableView (on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise) painted after the
// jump. The goal: a window is ready well within one frame (16 ms), so the
// grid scrolls without a loading delay; there is nothing to load, the rows
// stay in memory and are read by position.

#include "db/MemTable.h"
#include "ui/ModeloMemTable.h"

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

constexpr int kLinhas = 100'000;
constexpr int kJanela = 40;  // rows a grid shows at once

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

// What a view asks of one cell while painting it.
void PintarCelula(const QAbstractItemModel& modelo, const QModelIndex& indice) {
  for (int papel : {int(Qt::DisplayRole), int(Qt::FontRole), int(Qt::TextAlignmentRole),
                    int(Qt::BackgroundRole), int(Qt::ForegroundRole), int(Qt::CheckStateRole)}) {
    benchmark::DoNotOptimize(modelo.data(indice, papel));
  }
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
    // The jump: from the top to the last window, as Ctrl+End does.
    for (int r = modelo.rowCount() - kJanela; r < modelo.rowCount(); ++r) {
      for (int c = 0; c < modelo.columnCount(); ++c)
        PintarCelula(modelo, modelo.index(r, c));
    }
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
    for (int r = ordenado.rowCount() - kJanela; r < ordenado.rowCount(); ++r) {
      for (int c = 0; c < ordenado.columnCount(); ++c)
        PintarCelula(ordenado, ordenado.index(r, c));
    }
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
  QTableView grade;
  grade.resize(900, 700);
  grade.setModel(&modelo);
  grade.show();
  bool noFim = false;
  for (auto _ : state) {
    if (noFim) {
      grade.scrollToTop();
    } else {
      grade.scrollToBottom();
    }
    noFim = !noFim;
    benchmark::DoNotOptimize(grade.viewport()->grab());
  }
  state.counters["rows"] = modelo.rowCount();
}
BENCHMARK(BM_GradeRealSaltoAoFimEPintura)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication aplicacao(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
