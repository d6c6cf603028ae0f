#pragma once

// Printing of a search grid: the rows a model shows (through its filter, in
// its order), with the column captions repeated at the top of every page and
// the report's title above them. The print preview of the search dialog draws
// its pages with this.

#include <QString>
#include <QVector>

class QAbstractItemModel;
class QPagedPaintDevice;
class QPainter;

namespace vx::ui {

// One printed page: the rows [Inicio, Inicio + Linhas) of the model.
struct TPaginaGrade {
  int Inicio = 0;
  int Linhas = 0;
  bool operator==(const TPaginaGrade&) const = default;
};

// How the rows of a grid fall on pages of `alturaPagina` pixels, each page
// starting with a band of `alturaCabecalho` pixels (title and captions) and
// holding whole rows of `alturaLinha` pixels; at least one row a page. An
// empty grid prints one page with the captions only.
QVector<TPaginaGrade> PaginarGrade(int linhas, int alturaLinha, int alturaCabecalho,
                                   int alturaPagina);

struct TOpcoesImpressaoGrade {
  QString Titulo;
  // Relative widths of the model's columns (the grid's widths on screen);
  // missing or non-positive entries share the page width evenly.
  QVector<int> Larguras;
};

// Draws every page of the grid onto the device (a printer, a PDF writer),
// starting a new page between pages; returns the number of pages drawn.
int ImprimirGrade(QPagedPaintDevice& dispositivo, const QAbstractItemModel& modelo,
                  const TOpcoesImpressaoGrade& opcoes);

}  // namespace vx::ui
