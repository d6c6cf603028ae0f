// TRelatorio::ImprimirMemo: a memo's lines printed as plain text, one line
// per printed line (a line wider than the page is cut at its edge), pages
// filled from the top of the printable area.

#include "vxframework/reports/Relatorio.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QStringList>
#include <QTextDocument>
#include <QTextEdit>

#include <stdexcept>

namespace vx::framework {

namespace {

// The memo's lines: its text split at the line ends, the empty line after
// a final line end not counted.
QStringList LinhasDoMemo(const QString& texto) {
  QStringList linhas = texto.split(QLatin1Char('\n'));
  if (linhas.size() > 1 && linhas.back().isEmpty()) {
    linhas.removeLast();
  }
  return linhas;
}

void ImprimirLinhas(QPrinter& impressora, const QStringList& linhas, const QFont& fonte) {
  QPainter pintor;
  if (!pintor.begin(&impressora)) {
    throw std::runtime_error("Não foi possível iniciar a impressão em " +
                             impressora.printerName().toStdString());
  }
  pintor.setFont(fonte);
  const QFontMetricsF medidas(pintor.font(), pintor.device());
  const double alturaPagina = impressora.pageRect(QPrinter::DevicePixel).height();
  double base = medidas.ascent();
  bool paginaVazia = true;
  for (const QString& linha : linhas) {
    if (!paginaVazia && base + medidas.descent() > alturaPagina) {
      if (!impressora.newPage()) {
        throw std::runtime_error("Não foi possível começar uma nova página na impressão");
      }
      base = medidas.ascent();
    }
    pintor.drawText(QPointF(0, base), linha);
    base += medidas.lineSpacing();
    paginaVazia = false;
  }
  if (!pintor.end()) {
    throw std::runtime_error("Não foi possível concluir a impressão");
  }
}

}  // namespace

std::unique_ptr<QPrinter> TRelatorio::CriarImpressora() const {
  std::unique_ptr<QPrinter> impressora = fFabricaImpressora
                                             ? fFabricaImpressora()
                                             : std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (!impressora) {
    throw std::runtime_error("Nenhuma impressora disponível");
  }
  return impressora;
}

void TRelatorio::ImprimirMemo(const QPlainTextEdit& Memo) {
  ImprimirLinhas(*CriarImpressora(), LinhasDoMemo(Memo.toPlainText()), Memo.font());
}

void TRelatorio::ImprimirMemo(const QTextEdit& Memo) {
  ImprimirLinhas(*CriarImpressora(), LinhasDoMemo(Memo.toPlainText()),
                 Memo.document()->defaultFont());
}

}  // namespace vx::framework
