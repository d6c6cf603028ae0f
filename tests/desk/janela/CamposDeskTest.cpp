// The desk's field looks, apart from any page: a number field as wide as its
// digits at any font, and the read-only look put on and taken off.

#include "CamposDesk.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace vx::test {
namespace {

// A line edit whose cursor rectangle the test can read.
class TCampo : public QLineEdit {
 public:
  using QLineEdit::cursorRect;
};

struct CasoLargura {
  int pontos;
  int digitos;
};

class LarguraDigitosTest : public testing::TestWithParam<CasoLargura> {};

TEST_P(LarguraDigitosTest, CabeOMaiorNumeroSemSobrarLinha) {
  const CasoLargura caso = GetParam();
  TCampo campo;
  QFont fonte = campo.font();
  fonte.setPointSize(caso.pontos);
  campo.setFont(fonte);
  desk::LarguraDigitos(campo, caso.digitos);
  EXPECT_EQ(campo.maxLength(), caso.digitos);
  EXPECT_EQ(campo.minimumWidth(), campo.maximumWidth());

  // The widest number of that many digits, typed, shows whole: its text
  // ends inside the field and the field did not scroll it.
  const QFontMetrics medida(fonte);
  int maisLargo = 0;
  QChar digitoLargo('0');
  for (char c = '0'; c <= '9'; ++c) {
    if (medida.horizontalAdvance(QChar(c)) > maisLargo) {
      maisLargo = medida.horizontalAdvance(QChar(c));
      digitoLargo = QChar(c);
    }
  }
  const QString numero(caso.digitos, digitoLargo);
  campo.setText(numero);
  campo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&campo));
  campo.setCursorPosition(0);
  EXPECT_LT(campo.cursorRect().left() + medida.horizontalAdvance(numero), campo.width())
      << "the number does not fit";
  campo.setCursorPosition(numero.size());
  const int fimSemRolar = campo.cursorRect().center().x();
  campo.setCursorPosition(0);
  EXPECT_EQ(campo.cursorRect().center().x() + medida.horizontalAdvance(numero), fimSemRolar)
      << "the field scrolled its text";
  // No more than two digits of air beyond the text and the frame.
  EXPECT_LE(campo.width(), medida.horizontalAdvance(numero) + 2 * maisLargo + 16);
  campo.hide();
}

INSTANTIATE_TEST_SUITE_P(Fontes, LarguraDigitosTest,
                         testing::Values(CasoLargura{9, 1}, CasoLargura{9, 6}, CasoLargura{9, 10},
                                         CasoLargura{14, 10}, CasoLargura{20, 4},
                                         CasoLargura{20, 10}));

TEST(AparenciaSomenteLeitura, FundoDaJanelaAoSomenteLeituraEBrancoDeVolta) {
  QLineEdit campo;
  const QColor branco = campo.palette().color(QPalette::Base);
  const QColor janela = campo.palette().color(QPalette::Window);
  ASSERT_NE(branco, janela);
  desk::AparenciaSomenteLeitura(campo);
  EXPECT_TRUE(campo.isReadOnly());
  for (const auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    EXPECT_EQ(campo.palette().color(grupo, QPalette::Base),
              campo.palette().color(grupo, QPalette::Window));
  }
  desk::AparenciaSomenteLeitura(campo, false);
  EXPECT_FALSE(campo.isReadOnly());
  EXPECT_EQ(campo.palette().color(QPalette::Base), branco);

  QPlainTextEdit texto;
  desk::AparenciaSomenteLeitura(texto);
  EXPECT_EQ(texto.viewport()->palette().color(QPalette::Base),
            texto.palette().color(QPalette::Window));
}

}  // namespace
}  // namespace vx::test
