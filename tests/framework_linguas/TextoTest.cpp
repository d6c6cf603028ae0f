// Search keys, the symbols-only test, line marks, parameter filling and the
// framework's Format.

#include "vxframework/services/VXFormatacao.h"
#include "vxframework/services/VXLinguas.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

namespace vx::framework {
namespace {

// One GereTermoPesquisa case: the text passed in and the search key it must produce.
struct CasoTermo {
  std::string texto;
  std::string chave;
};

// Prints only the input text, so a failing parameterised case is named by what was passed in
// instead of gtest's raw byte dump of the struct.
void PrintTo(const CasoTermo& caso, std::ostream* saida) {
  *saida << '"' << caso.texto << '"';
}

class GereTermoPesquisaTest : public ::testing::TestWithParam<CasoTermo> {};

TEST_P(GereTermoPesquisaTest, FormaAChaveDeBusca) {
  EXPECT_EQ(GereTermoPesquisa(GetParam().texto), GetParam().chave);
}

// The cases trace the key rules: pairs of surrounding '#' marks are stripped while two or more
// characters remain between them ("##Salvar##" gives "SALVAR", "#a#" stays), blanks and '&' are
// dropped, trailing colons go while inner ones stay ("Hora: 10:00:" gives "HORA:10:00"), each line
// break becomes "^M", and letters are upper-cased, accented ones included.
INSTANTIATE_TEST_SUITE_P(
    Casos, GereTermoPesquisaTest,
    ::testing::Values(
        CasoTermo{"#Salvar#", "SALVAR"}, CasoTermo{"##Salvar##", "SALVAR"},
        CasoTermo{"#Salvar", "#SALVAR"}, CasoTermo{"#a#", "#a#"}, CasoTermo{"##", "##"},
        CasoTermo{"#", "#"}, CasoTermo{"a", "a"}, CasoTermo{"", ""},
        // One character between the marks counts as one, whatever its bytes.
        CasoTermo{"#é#", "#é#"}, CasoTermo{"#ab#", "AB"}, CasoTermo{"Salvar:", "SALVAR"},
        CasoTermo{"Nome do cliente::", "NOMEDOCLIENTE"}, CasoTermo{":::", ""},
        CasoTermo{"Hora: 10:00:", "HORA:10:00"}, CasoTermo{"&Salvar registro", "SALVARREGISTRO"},
        CasoTermo{"Linha um\r\nLinha dois", "LINHAUM^MLINHADOIS"},
        CasoTermo{"a\rb\r\nc", "A^MB^MC"}, CasoTermo{"Ação de exceção", "AÇÃODEEXCEÇÃO"},
        CasoTermo{"Deseja fechar?", "DESEJAFECHAR?"}, CasoTermo{"#Salvar:#", "SALVAR"}));

struct CasoSimbolos {
  std::string texto;
  bool somenteSimbolos;
};

void PrintTo(const CasoSimbolos& caso, std::ostream* saida) {
  *saida << '"' << caso.texto << '"';
}

class PossuiSomenteSimbolosTest : public ::testing::TestWithParam<CasoSimbolos> {};

TEST_P(PossuiSomenteSimbolosTest, ReconheceTextosSemLetras) {
  EXPECT_EQ(PossuiSomenteSimbolos(GetParam().texto), GetParam().somenteSimbolos)
      << GetParam().texto;
}

// A text counts as symbols only when it is non-empty after trimming, holds no inner blank ("12 05"
// fails) and has no letter; "%s" fails for its 's', and "ß" passes because it is neither A to Z
// nor in the accented table that catches "é", "ÿ" and "æ".
INSTANTIATE_TEST_SUITE_P(
    Casos, PossuiSomenteSimbolosTest,
    ::testing::Values(CasoSimbolos{"12/05", true}, CasoSimbolos{"---", true},
                      CasoSimbolos{"  12/05  ", true}, CasoSimbolos{"1.234,56", true},
                      CasoSimbolos{"(!)", true}, CasoSimbolos{"", false},
                      CasoSimbolos{"   ", false}, CasoSimbolos{"12 05", false},
                      CasoSimbolos{"%s", false}, CasoSimbolos{"é", false}, CasoSimbolos{"Ç", false},
                      CasoSimbolos{"ÿ", false}, CasoSimbolos{"æ", false}, CasoSimbolos{"x", false},
                      // Letters outside the accented table are not letters A to Z.
                      CasoSimbolos{"ß", true}));

// Either case of the mark, "^M" or "^m", becomes a carriage return, while a '^' not followed by M
// stays, so "^^M^" keeps its first and last carets.
TEST(TrocarMarcasLinhaTest, QualquerCaixaViraRetornoDeCarro) {
  EXPECT_EQ(TrocarMarcasLinha("A^MB^mC"), "A\rB\rC");
  EXPECT_EQ(TrocarMarcasLinha("^^M^"), "^\r^");
  EXPECT_EQ(TrocarMarcasLinha("sem marcas"), "sem marcas");
}

// A CR LF pair is one break, but a lone LF or lone CR each count as one, so "\n\r" yields two
// marks.
TEST(MarcarQuebrasLinhaTest, CadaQuebraViraUmaMarca) {
  EXPECT_EQ(MarcarQuebrasLinha("a\r\nb\rc\nd\n\re"), "a^Mb^Mc^Md^M^Me");
}

// Upper-casing covers Latin, Greek and Cyrillic letters in UTF-8; in the second check the invalid
// byte is copied through while the ASCII letters around it are still upper-cased.
TEST(MaiusculasLocalTest, ConheceLetrasAlemDoAscii) {
  EXPECT_EQ(MaiusculasLocal("ação çé ñ ü ÿ ω д"), "AÇÃO ÇÉ Ñ Ü Ÿ Ω Д");
  // Bytes that are not UTF-8 pass unchanged.
  EXPECT_EQ(MaiusculasLocal(std::string("a\xE7z")), std::string("A\xE7Z"));
}

struct CasoParametros {
  std::string texto;
  TParametrosMsg parametros;
  std::string esperado;
};

class PreencherParametrosTest : public ::testing::TestWithParam<CasoParametros> {};

TEST_P(PreencherParametrosTest, PreencheNaOrdem) {
  EXPECT_EQ(PreencherParametros(GetParam().texto, GetParam().parametros), GetParam().esperado);
}

// Each "%s" is filled in order: extra parameters are ignored, missing ones leave "%s", numbers use
// a comma for decimals (2.5 gives "2,5"), and a filled value is never scanned again.
INSTANTIATE_TEST_SUITE_P(Casos, PreencherParametrosTest,
                         ::testing::Values(CasoParametros{"Total: %s", {3, "x"}, "Total: 3"},
                                           CasoParametros{"Total: %s", {}, "Total: %s"},
                                           CasoParametros{"%s e %s", {"a"}, "a e %s"},
                                           CasoParametros{"%s e %s", {"a", "b"}, "a e b"},
                                           CasoParametros{"%s-%s", {2.5, -7}, "2,5--7"},
                                           // A parameter's own "%s" is not filled by the next one.
                                           CasoParametros{"%s e %s", {"%s", "b"}, "%s e b"},
                                           CasoParametros{"sem marcas", {"a"}, "sem marcas"}));

struct CasoFormato {
  std::string formato;
  TParametrosMsg argumentos;
  std::string esperado;
};

void PrintTo(const CasoFormato& caso, std::ostream* saida) {
  *saida << '"' << caso.formato << '"';
}

class FormatarMensagemTest : public ::testing::TestWithParam<CasoFormato> {};

TEST_P(FormatarMensagemTest, FormataComoOFormatDoFramework) {
  EXPECT_EQ(FormatarMensagem(GetParam().formato, GetParam().argumentos), GetParam().esperado);
}

// The cases fix the regional rules: dot for thousands and comma for decimals ("%n" with
// 1234567.891 gives "1.234.567,89"), "%f" defaults to two decimals, "%x" is upper-case, "%.2s"
// cuts a string, "%1:s" picks by index, and a wrong-typed or missing argument or a lone trailing
// '%' leaves the spec as text.
INSTANTIATE_TEST_SUITE_P(
    Casos, FormatarMensagemTest,
    ::testing::Values(CasoFormato{"Valor %d", {5}, "Valor 5"},
                      CasoFormato{"[%5d]", {42}, "[   42]"}, CasoFormato{"[%-5d]", {42}, "[42   ]"},
                      CasoFormato{"%.3d", {7}, "007"}, CasoFormato{"%d", {-7}, "-7"},
                      CasoFormato{"%.2f", {3.14159}, "3,14"}, CasoFormato{"%f", {2}, "2,00"},
                      CasoFormato{"%n", {1234567.891}, "1.234.567,89"},
                      CasoFormato{"%.0n", {-1234}, "-1.234"}, CasoFormato{"%x", {255}, "FF"},
                      CasoFormato{"%s", {2.5}, "2,5"}, CasoFormato{"%s/%s", {"a", 3}, "a/3"},
                      CasoFormato{"%.2s", {"abc"}, "ab"}, CasoFormato{"100%%", {}, "100%"},
                      CasoFormato{"%1:s %0:s", {"a", "b"}, "b a"}, CasoFormato{"%d", {"x"}, "%d"},
                      CasoFormato{"%s %s", {"a"}, "a %s"}, CasoFormato{"fim %", {}, "fim %"}));

TEST(FormatoRegionalTest, DataCurtaNosDoisSentidos) {
  // The regional format is global, so it is saved here and restored at the end; only EXPECT checks
  // come between, so the restore always runs.
  const TFormatoRegional anterior = FormatoRegional();
  EXPECT_EQ(FormatarDataCurta(DateTime{2024, 2, 1}), "01/02/2024");
  // Reading trims blanks, accepts one-digit day and month, checks leap years (29/02 exists in
  // 2024, not in 2023) and rejects a missing part or non-digits.
  EXPECT_EQ(LerDataCurta(" 5/3/2024 "), (DateTime{2024, 3, 5}));
  EXPECT_EQ(LerDataCurta("29/02/2024"), (DateTime{2024, 2, 29}));
  EXPECT_FALSE(LerDataCurta("29/02/2023"));
  EXPECT_FALSE(LerDataCurta("31/04/2024"));
  EXPECT_FALSE(LerDataCurta("12/2024"));
  EXPECT_FALSE(LerDataCurta("ab/cd/efgh"));

  TFormatoRegional americano = anterior;
  americano.DataCurta = "M/d/yy";
  SetFormatoRegional(americano);
  // With "M/d/yy" the month comes first without padding and the year has two digits, and the same
  // pattern reads that text back.
  EXPECT_EQ(FormatarDataCurta(DateTime{2024, 2, 1}), "2/1/24");
  EXPECT_EQ(LerDataCurta("2/1/24"), (DateTime{2024, 2, 1}));
  SetFormatoRegional(anterior);
}

}  // namespace
}  // namespace vx::framework

namespace vx::framework {
namespace {

// An argument index past the list, even one too large for any integer, leaves the spec as text,
// and a huge width is capped so the result is 1024 characters long.
TEST(FormatarMensagemLimitesTest, IndicesELargurasExageradosNaoDerrubam) {
  EXPECT_EQ(FormatarMensagem("%99999999999999999999999:s", {"a"}), "%99999999999999999999999:s");
  EXPECT_EQ(FormatarMensagem("%5:s", {"a"}), "%5:s");
  EXPECT_EQ(FormatarMensagem("%99999999999d", {1}).size(), 1024u);
}

}  // namespace
}  // namespace vx::framework
