#include "CamposDesk.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace vx::desk {

namespace {

// The base of every colour group (active, inactive, disabled) as the
// window's: the look of a control that shows but does not take input.
void BaseDaJanela(QWidget& campo) {
  QPalette cores = campo.palette();
  for (const auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    cores.setColor(grupo, QPalette::Base, cores.color(grupo, QPalette::Window));
  }
  campo.setPalette(cores);
}

}  // namespace

void AparenciaSomenteLeitura(QLineEdit& campo, bool somenteLeitura) {
  campo.setReadOnly(somenteLeitura);
  if (somenteLeitura) {
    BaseDaJanela(campo);
  } else {
    // Back to the palette the field inherits.
    campo.setPalette(QPalette());
  }
}

void AparenciaSomenteLeitura(QAbstractScrollArea& area) {
  BaseDaJanela(area);
  BaseDaJanela(*area.viewport());
}

void LarguraDigitos(QLineEdit& campo, int digitos) {
  campo.setMaxLength(digitos);
  const QFontMetrics medida(campo.font());
  // The widest digit, so any number of that many digits fits whole.
  int digito = 0;
  for (char c = '0'; c <= '9'; ++c) {
    digito = std::max(digito, medida.horizontalAdvance(QChar(c)));
  }
  const QMargins margens = campo.textMargins();
  // Half a digit of air after the last one, QLineEdit's own inner margin
  // (2 pixels a side) and its cursor.
  const int texto = digito * digitos + digito / 2 + margens.left() + margens.right() + 2 * 2 + 1;
  QStyleOptionFrame opcao;
  opcao.initFrom(&campo);
  opcao.rect = campo.contentsRect();
  opcao.lineWidth = campo.hasFrame()
                        ? campo.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, &campo)
                        : 0;
  opcao.midLineWidth = 0;
  opcao.state |= QStyle::State_Sunken;
  opcao.features = QStyleOptionFrame::None;
  const QSize tamanho = campo.style()->sizeFromContents(QStyle::CT_LineEdit, &opcao,
                                                        QSize(texto, medida.height()), &campo);
  campo.setFixedWidth(tamanho.width());
}

}  // namespace vx::desk
