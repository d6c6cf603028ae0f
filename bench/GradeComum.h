#pragma once
// What the grid benchmarks share: what a view asks of one cell while painting
// it, the window after a jump to the last row, a real QTableView jumping and
// painting, and a main that starts a QApplication (offscreen unless
// QT_QPA_PLATFORM says otherwise).

#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>
#include <QtGlobal>

#include <benchmark/benchmark.h>

namespace vx::bench {

constexpr int kJanela = 40;  // rows a grid shows at once

inline void PintarCelula(const QAbstractItemModel& modelo, const QModelIndex& indice) {
  for (int papel : {int(Qt::DisplayRole), int(Qt::FontRole), int(Qt::TextAlignmentRole),
                    int(Qt::BackgroundRole), int(Qt::ForegroundRole), int(Qt::CheckStateRole)}) {
    benchmark::DoNotOptimize(modelo.data(indice, papel));
  }
}

// The jump from the top to the last window, as Ctrl+End does.
inline void PintarJanelaDoFim(const QAbstractItemModel& modelo) {
  for (int r = modelo.rowCount() - kJanela; r < modelo.rowCount(); ++r) {
    for (int c = 0; c < modelo.columnCount(); ++c)
      PintarCelula(modelo, modelo.index(r, c));
  }
}

// A real view over the model, jumping between both ends and painted each time.
inline void SaltarEPintarGrade(benchmark::State& state, QAbstractItemModel& modelo) {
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

inline int ExecutarBenchmarks(int argc, char** argv) {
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

}  // namespace vx::bench
