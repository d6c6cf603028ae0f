/*
 * Checks that ParaQt and DeQt carry UTF-8 text into a QString and back unchanged, and that
 * accented letters arrive as one unit each.
 */
#include "ui/TextoQt.h"

#include <gtest/gtest.h>

#include <string>

namespace vx::ui {
namespace {

struct CasoTexto {
  std::string utf8;
  int caracteres;  // as QString counts them (UTF-16 units)
};

class TextoQtTest : public testing::TestWithParam<CasoTexto> {};

TEST_P(TextoQtTest, IdaEVoltaPreservaOTexto) {
  const CasoTexto& caso = GetParam();
  const QString qt = ParaQt(caso.utf8);
  EXPECT_EQ(qt.size(), caso.caracteres);
  EXPECT_EQ(DeQt(qt), caso.utf8);
}

// The NUL case is built with an explicit length of 3 so that its middle byte survives. The last
// case turns four bytes into two UTF-16 units.
INSTANTIATE_TEST_SUITE_P(Textos, TextoQtTest,
                         testing::Values(CasoTexto{"", 0}, CasoTexto{"Averbação", 9},
                                         CasoTexto{"ÇÃÕÉ", 4}, CasoTexto{std::string("a\0b", 3), 3},
                                         CasoTexto{"\xF0\x9F\x93\xA6", 2}));

TEST(TextoQt, AcentosChegamComoLetrasUnicas) {
  const QString qt = ParaQt("Configuração");
  EXPECT_EQ(qt.at(9), QChar(0x00E7));
  EXPECT_EQ(qt.at(10), QChar(0x00E3));
}

}  // namespace
}  // namespace vx::ui
