/*
 * Prints a model as a table on a paged device. Rows are split into pages by how many row heights
 * fit under the title and the header line. Column edges are proportional to the requested widths.
 * Every page repeats the title and the column headers before its rows.
 */
#include "ui/ImpressaoGrade.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace vx::ui {

// The row count per page is never below 1, and a zero row height counts as 1. Page 1000, header 50
// and row 20 give 47 rows per page, so 100 rows make pages (0,47), (47,47) and (94,6). No rows
// still yields one empty page.
QVector<TPaginaGrade> PaginarGrade(int linhas, int alturaLinha, int alturaCabecalho,
                                   int alturaPagina) {
  const int porPagina = std::max(1, (alturaPagina - alturaCabecalho) / std::max(1, alturaLinha));
  QVector<TPaginaGrade> paginas;
  if (linhas <= 0) {
    paginas.push_back({0, 0});
    return paginas;
  }
  for (int inicio = 0; inicio < linhas; inicio += porPagina) {
    paginas.push_back({inicio, std::min(porPagina, linhas - inicio)});
  }
  return paginas;
}

namespace {

// Left edges of the columns across `largura` pixels, plus the right edge.
QVector<int> BordasColunas(const QVector<int>& larguras, int colunas, int largura) {
  QVector<int> pesos(colunas, 0);
  int total = 0;
  int definidos = 0;
  for (int c = 0; c < colunas; ++c) {
    if (c < larguras.size() && larguras[c] > 0) {
      pesos[c] = larguras[c];
      total += larguras[c];
      ++definidos;
    }
  }
  // Columns without a width take the mean of the others (or 1 each).
  const int padrao = definidos > 0 ? std::max(1, total / definidos) : 1;
  for (int c = 0; c < colunas; ++c) {
    if (pesos[c] == 0) {
      pesos[c] = padrao;
      total += padrao;
    }
  }
  QVector<int> bordas(colunas + 1, 0);
  long long acumulado = 0;
  for (int c = 0; c < colunas; ++c) {
    acumulado += pesos[c];
    // The running sum is a long long so that acumulado times largura cannot overflow. The last
    // edge equals largura exactly.
    bordas[c + 1] = static_cast<int>(acumulado * largura / std::max(1, total));
  }
  return bordas;
}

// A check column prints "[X]" or "[ ]" before its text. Anything but Qt::Checked, partial
// included, prints "[ ]".
QString TextoCelula(const QAbstractItemModel& modelo, int linha, int coluna) {
  const QModelIndex indice = modelo.index(linha, coluna);
  const QVariant marcado = modelo.data(indice, Qt::CheckStateRole);
  QString texto = modelo.data(indice, Qt::DisplayRole).toString();
  if (marcado.isValid()) {
    const QString caixa =
        marcado.toInt() == Qt::Checked ? QStringLiteral("[X]") : QStringLiteral("[ ]");
    texto = texto.isEmpty() ? caixa : caixa + QLatin1Char(' ') + texto;
  }
  return texto;
}

}  // namespace

int ImprimirGrade(QPagedPaintDevice& dispositivo, const QAbstractItemModel& modelo,
                  const TOpcoesImpressaoGrade& opcoes) {
  QPainter pintor(&dispositivo);
  // If painting cannot start, it returns 0 without drawing.
  if (!pintor.isActive()) {
    return 0;
  }
  const QRect area(0, 0, dispositivo.width(), dispositivo.height());
  QFont fonte = pintor.font();
  QFont fonteNegrito = fonte;
  fonteNegrito.setBold(true);
  QFont fonteTitulo = fonteNegrito;
  fonteTitulo.setPointSizeF(fonte.pointSizeF() * 1.4);

  // Metrics are taken against the device, so heights are in device pixels. The header adds a row
  // height plus 2 for the rule.
  const int alturaLinha = QFontMetrics(fonte, &dispositivo).height() + 4;
  const int alturaTitulo = QFontMetrics(fonteTitulo, &dispositivo).height() + 8;
  const int alturaCabecalho = alturaTitulo + alturaLinha + 2;
  const int colunas = modelo.columnCount();
  const QVector<int> bordas = BordasColunas(opcoes.Larguras, colunas, area.width());
  const QVector<TPaginaGrade> paginas =
      PaginarGrade(modelo.rowCount(), alturaLinha, alturaCabecalho, area.height());

  for (int p = 0; p < paginas.size(); ++p) {
    if (p > 0) {
      dispositivo.newPage();
    }
    pintor.setFont(fonteTitulo);
    pintor.drawText(QRect(area.left(), area.top(), area.width(), alturaTitulo),
                    Qt::AlignLeft | Qt::AlignVCenter, opcoes.Titulo);
    int y = area.top() + alturaTitulo;
    pintor.setFont(fonteNegrito);
    for (int c = 0; c < colunas; ++c) {
      const QRect celula(bordas[c] + 2, y, bordas[c + 1] - bordas[c] - 4, alturaLinha);
      pintor.drawText(celula, Qt::AlignLeft | Qt::AlignVCenter,
                      modelo.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    y += alturaLinha;
    pintor.drawLine(area.left(), y, area.right(), y);
    y += 2;
    const TPaginaGrade& pagina = paginas[p];
    for (int linha = pagina.Inicio; linha < pagina.Inicio + pagina.Linhas; ++linha) {
      for (int c = 0; c < colunas; ++c) {
        const QVariant fonteCelula = modelo.data(modelo.index(linha, c), Qt::FontRole);
        pintor.setFont(fonteCelula.isValid() && qvariant_cast<QFont>(fonteCelula).bold()
                           ? fonteNegrito
                           : fonte);
        const QVariant alinhamento = modelo.data(modelo.index(linha, c), Qt::TextAlignmentRole);
        const int flags =
            alinhamento.isValid() ? alinhamento.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
        // Cells are inset 2 px on each side. Text keeps the model's bold and alignment and is
        // elided to fit the cell.
        const QRect celula(bordas[c] + 2, y, bordas[c + 1] - bordas[c] - 4, alturaLinha);
        pintor.drawText(celula, flags,
                        pintor.fontMetrics().elidedText(TextoCelula(modelo, linha, c),
                                                        Qt::ElideRight, celula.width()));
      }
      y += alturaLinha;
    }
  }
  // The page count, which is 1 for an empty model.
  return paginas.size();
}

}  // namespace vx::ui
