// The search edit's rules without a display: the IN clause, the several-rows
// choice, typing, the value and the layout of its sub-components.

#include "vxframework/search/Pesquisar.h"
#include "vxframework/search/RegrasPesquisarEdit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vx::framework {
namespace {

// Splits on every occurrence of separador and keeps empty pieces: "a,,b" gives {"a", "", "b"}, and
// an empty text gives {""}. The last piece uses npos as its length, so it runs to the end.
// separador must not be empty, because find would keep matching at inicio.
std::vector<std::string> Separar(const std::string& texto, const std::string& separador) {
  std::vector<std::string> partes;
  std::size_t inicio = 0;
  while (true) {
    const std::size_t fim = texto.find(separador, inicio);
    partes.push_back(texto.substr(inicio, fim == std::string::npos ? fim : fim - inicio));
    if (fim == std::string::npos) {
      return partes;
    }
    inicio = fim + separador.size();
  }
}

TEST(ClausulaIn, DoisCodigosDeTextoComAnd) {
  TPesquisar pesquisa;
  // The codes are given out of order, "7" before "5", and the clause lists them sorted.
  pesquisa.SetSelecionados(std::vector<std::string>{"7", "5"}, false);
  // With "MULTIPLOS" as the edit text, the clause is built from the picked rows. tpString quotes
  // each code and tpInteger does not. The first true adds the "   AND " prefix.
  EXPECT_EQ(GetClausulaIn(pesquisa, "MULTIPLOS", TTipoEntrada::tpString, "C.CODFILIAL", true, true),
            "   AND (C.CODFILIAL IN ( '5','7' )) ");
  EXPECT_EQ(
      GetClausulaIn(pesquisa, "MULTIPLOS", TTipoEntrada::tpInteger, "C.CODFILIAL", false, true),
      "(C.CODFILIAL IN ( 5,7 )) ");
  // An empty edit text gives no clause at all.
  EXPECT_EQ(GetClausulaIn(pesquisa, "", TTipoEntrada::tpString, "C.CODFILIAL", true, true), "");
}

// 2500 codes: 991 + 991 + 518, in sorted (text) order, joined by OR lines.
TEST(ClausulaIn, GruposDe991) {
  std::string codigos;
  // Codes 2500 down to 1 are joined by "|" with no trailing bar, so sorting is what puts "1"
  // first.
  for (int i = 2500; i >= 1; --i) {
    codigos += std::to_string(i) + (i > 1 ? "|" : "");
  }
  const std::string clausula = MontarClausulaIn(codigos, "P.CODPROD", false, true);
  // 17 characters: "(" plus "P.CODPROD" plus " IN ( " plus the first code "1".
  ASSERT_EQ(clausula.substr(0, 17), "(P.CODPROD IN ( 1");
  ASSERT_EQ(clausula.substr(clausula.size() - 4), " )) ");
  // Dropping the first "(" and the final ") " leaves only the groups, each one ending in " )".
  const std::string corpo = clausula.substr(1, clausula.size() - 3);
  // Groups are joined by a carriage return followed by "    OR ".
  const auto grupos = Separar(corpo, "\r    OR ");
  ASSERT_EQ(grupos.size(), 3u);
  std::vector<std::string> todos;
  std::vector<std::size_t> tamanhos;
  for (const auto& grupo : grupos) {
    const std::string prefixo = "P.CODPROD IN ( ";
    ASSERT_EQ(grupo.substr(0, prefixo.size()), prefixo);
    ASSERT_EQ(grupo.substr(grupo.size() - 2), " )");
    const auto codigosDoGrupo =
        Separar(grupo.substr(prefixo.size(), grupo.size() - prefixo.size() - 2), ",");
    tamanhos.push_back(codigosDoGrupo.size());
    todos.insert(todos.end(), codigosDoGrupo.begin(), codigosDoGrupo.end());
  }
  // 991 + 991 + 518 = 2500: every group is full except the last.
  EXPECT_EQ(tamanhos, (std::vector<std::size_t>{991, 991, 518}));
  ASSERT_EQ(todos.size(), 2500u);
  EXPECT_TRUE(std::is_sorted(todos.begin(), todos.end()));
  EXPECT_EQ(todos[0], "1");
  // In text order "10" follows "1" and comes before "2".
  EXPECT_EQ(todos[1], "10");  // text order
}

// One MontarClausulaIn case: the codes joined by "|", the field, whether the "   AND " prefix is
// added, whether only "|" delimits (espacoDelimita true), and the expected text.
struct CasoIn {
  std::string nome;
  std::string codigos;
  std::string campo;
  bool comAnd;
  bool espacoDelimita;
  std::string esperado;
};

// Lets gtest print a failing case by its name instead of a byte dump of the struct.
void PrintTo(const CasoIn& caso, std::ostream* os) {
  *os << caso.nome;
}

class ClausulaInCasos : public ::testing::TestWithParam<CasoIn> {};

TEST_P(ClausulaInCasos, Monta) {
  const CasoIn& caso = GetParam();
  EXPECT_EQ(MontarClausulaIn(caso.codigos, caso.campo, caso.comAnd, caso.espacoDelimita),
            caso.esperado);
}

// Blank-only input gives no clause, the same as empty input. A code that appears twice is listed
// once. With an empty field only the parenthesised codes stay, "(1,2)", with no inner spaces. The
// last argument names each generated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Casos, ClausulaInCasos,
    ::testing::Values(
        CasoIn{"Vazio", "", "X", true, true, ""}, CasoIn{"SoBrancos", " | |", "X", true, true, ""},
        CasoIn{"DuplicadosUmaVez", "3|1|3|2", "X", false, true, "(X IN ( 1,2,3 )) "},
        // Only "|" splits: a code with a blank stays whole.
        CasoIn{"BrancoNaoSeparaQuandoEstrito", "A B|C", "X", false, true, "(X IN ( A B,C )) "},
        // Otherwise blanks outside double quotes split too.
        CasoIn{"BrancoSeparaSemEstrito", "A B|\"C D\"", "X", false, false, "(X IN ( A,B,C D )) "},
        CasoIn{"CampoVazioSoOsCodigos", "2|1", "", true, true, "   AND (1,2) "}),
    [](const ::testing::TestParamInfo<CasoIn>& caso) { return caso.param.nome; });

TEST(ClausulaIn, CampoVazioDaSoOUltimoGrupo) {
  std::string codigos;
  // 992 four-digit codes, 1000 to 1991, so text order matches numeric order. The first group takes
  // 1000 to 1990 and the second holds only 1991. With an empty field only that last group is
  // returned. The trailing bar adds no code.
  for (int i = 1000; i < 1000 + 992; ++i) {
    codigos += std::to_string(i) + "|";
  }
  EXPECT_EQ(MontarClausulaIn(codigos, "", false, true), "(1991) ");
}

// 1200 rows picked: 1001 entries and the joined codes first; the component
// keeps all 1200.
TEST(EscolhaMultipla, MilEUmaEntradas) {
  TSelecionados selecionados;
  for (int i = 1; i <= 1200; ++i) {
    // Codes 1 to 1200 as int64, each with the name "Cliente <code>".
    selecionados.Campo1.emplace_back(std::int64_t{i});
    selecionados.Campo2.emplace_back("Cliente " + std::to_string(i));
  }
  selecionados.Total = 1200;
  TPesquisar pesquisa;
  pesquisa.SetSelecionados(selecionados);

  // Entry 0 joins the first 1001 codes with commas. One "code - name" line follows for each of
  // those 1001 rows, which makes 1002 entries.
  const TEscolhaMultipla escolha = MontarEscolhaMultipla(pesquisa.Selecionados());
  EXPECT_EQ(escolha.TextoEdit, "MULTIPLOS");
  ASSERT_EQ(escolha.ItensDescricao.size(), 1002u);
  const auto codigos = Separar(escolha.ItensDescricao[0], ",");
  ASSERT_EQ(codigos.size(), 1001u);
  EXPECT_EQ(codigos.front(), "1");
  EXPECT_EQ(codigos.back(), "1001");
  EXPECT_EQ(escolha.ItensDescricao[1], "1 - Cliente 1");
  EXPECT_EQ(escolha.ItensDescricao[1001], "1001 - Cliente 1001");
  EXPECT_EQ(pesquisa.Selecionados().Total, 1200);
  // Joining field 1 with "," and no quotes still gives all 1200 codes, so the 1001 cap applies
  // only to the description.
  EXPECT_EQ(Separar(pesquisa.GetSelecionados(1, ",", false), ",").size(), 1200u);
}

TEST(EscolhaMultipla, PoucasLinhas) {
  TSelecionados selecionados;
  selecionados.Campo1 = {db::Value(std::string("01")), db::Value(std::string("02"))};
  selecionados.Campo2 = {db::Value(std::string("Matriz")), db::Value()};
  selecionados.Total = 2;
  const TEscolhaMultipla escolha = MontarEscolhaMultipla(selecionados);
  // A null name prints as nothing after " - ", giving "02 - ".
  EXPECT_EQ(escolha.ItensDescricao, (std::vector<std::string>{"01,02", "01 - Matriz", "02 - "}));
}

// One key typed into the edit: its input type, the current text, the key, whether it is accepted,
// and whether the text is cleared first.
struct CasoTecla {
  std::string nome;
  TTipoEntrada tipo;
  std::string texto;
  char32_t tecla;
  bool aceita;
  bool esvazia;
};

void PrintTo(const CasoTecla& caso, std::ostream* os) {
  *os << caso.nome;
}

class TeclaCasos : public ::testing::TestWithParam<CasoTecla> {};

TEST_P(TeclaCasos, Decide) {
  const CasoTecla& caso = GetParam();
  const TTeclaEdit tecla = TeclaPressionada(caso.tipo, caso.texto, caso.tecla);
  EXPECT_EQ(tecla.Aceita, caso.aceita);
  EXPECT_EQ(tecla.EsvaziarTexto, caso.esvazia);
}

// An integer edit accepts digits 0 to 9, backspace (8) and Enter (13), but not "-" or a blank.
// While its text is "MULTIPLOS", any key clears the text: a digit is then accepted and a letter is
// dropped. A string edit accepts every key and never clears.
INSTANTIATE_TEST_SUITE_P(
    Casos, TeclaCasos,
    ::testing::Values(
        CasoTecla{"DigitoEmMultiplos", TTipoEntrada::tpInteger, "MULTIPLOS", U'5', true, true},
        CasoTecla{"LetraEmMultiplosEsvaziaEIgnora", TTipoEntrada::tpInteger, "MULTIPLOS", U'a',
                  false, true},
        CasoTecla{"LetraIgnorada", TTipoEntrada::tpInteger, "12", U'x', false, false},
        CasoTecla{"Zero", TTipoEntrada::tpInteger, "", U'0', true, false},
        CasoTecla{"Nove", TTipoEntrada::tpInteger, "", U'9', true, false},
        CasoTecla{"Retrocesso", TTipoEntrada::tpInteger, "12", 8, true, false},
        CasoTecla{"Enter", TTipoEntrada::tpInteger, "12", 13, true, false},
        CasoTecla{"SinalIgnorado", TTipoEntrada::tpInteger, "", U'-', false, false},
        CasoTecla{"Espaco", TTipoEntrada::tpInteger, "1", U' ', false, false},
        CasoTecla{"TextoAceitaTudo", TTipoEntrada::tpString, "MULTIPLOS", U'a', true, false}),
    [](const ::testing::TestParamInfo<CasoTecla>& caso) { return caso.param.nome; });

// One ValorEdit case: the input type, the edit text and the expected TValorEdit, an int32 or a
// string.
struct CasoValor {
  std::string nome;
  TTipoEntrada tipo;
  std::string texto;
  TValorEdit esperado;
};

void PrintTo(const CasoValor& caso, std::ostream* os) {
  *os << caso.nome;
}

class ValorCasos : public ::testing::TestWithParam<CasoValor> {};

TEST_P(ValorCasos, Le) {
  EXPECT_EQ(ValorEdit(GetParam().tipo, GetParam().texto), GetParam().esperado);
}

// An integer edit allows leading blanks and a sign. A trailing blank, "MULTIPLOS", empty text and
// anything outside the int32 range all read as 0. The minimum is written as -2147483647 - 1
// because the literal 2147483648 does not fit an int. A string edit returns the text unchanged,
// blanks and zeros included.
INSTANTIATE_TEST_SUITE_P(
    Casos, ValorCasos,
    ::testing::Values(
        CasoValor{"Inteiro", TTipoEntrada::tpInteger, "42", std::int32_t{42}},
        CasoValor{"BrancoAntes", TTipoEntrada::tpInteger, "  7", std::int32_t{7}},
        CasoValor{"Negativo", TTipoEntrada::tpInteger, "-3", std::int32_t{-3}},
        CasoValor{"Multiplos", TTipoEntrada::tpInteger, "MULTIPLOS", std::int32_t{0}},
        CasoValor{"Vazio", TTipoEntrada::tpInteger, "", std::int32_t{0}},
        CasoValor{"BrancoDepois", TTipoEntrada::tpInteger, "7 ", std::int32_t{0}},
        CasoValor{"Maximo", TTipoEntrada::tpInteger, "2147483647", std::int32_t{2147483647}},
        CasoValor{"Minimo", TTipoEntrada::tpInteger, "-2147483648", std::int32_t{-2147483647 - 1}},
        CasoValor{"AlemDe32Bits", TTipoEntrada::tpInteger, "2147483648", std::int32_t{0}},
        CasoValor{"Texto", TTipoEntrada::tpString, " 0042", std::string(" 0042")}),
    [](const ::testing::TestParamInfo<CasoValor>& caso) { return caso.param.nome; });

// One layout case: the side, the sub-component's width and height, the gap to the edit, and the
// expected Left and Top.
struct CasoLayout {
  std::string nome;
  TPositionObj posicao;
  int largura;
  int altura;
  int espaco;
  int left;
  int top;
};

void PrintTo(const CasoLayout& caso, std::ostream* os) {
  *os << caso.nome;
}

class LayoutCasos : public ::testing::TestWithParam<CasoLayout> {};

// The edit at (100, 50), 60 by 21.
TEST_P(LayoutCasos, Posiciona) {
  const CasoLayout& caso = GetParam();
  // The rectangle is Left 100, Top 50, Width 60, Height 21. The sub-component keeps its own width
  // and height, which the last two checks confirm.
  const TRetangulo resultado = PosicionarSubComponente(TRetangulo{100, 50, 60, 21}, caso.largura,
                                                       caso.altura, caso.posicao, caso.espaco);
  EXPECT_EQ(resultado.Left, caso.left);
  EXPECT_EQ(resultado.Top, caso.top);
  EXPECT_EQ(resultado.Width, caso.largura);
  EXPECT_EQ(resultado.Height, caso.altura);
}

// Above and below keep the edit's Left, and below is 50 + 21 + 3 = 74. On the left, Left is 100 -
// width - gap, so 100 - 30 - 5 = 65 and 100 - 30 - 0 = 70. The top is centred on the edit as on
// the right, and 187 is 100 + 60 + 27.
INSTANTIATE_TEST_SUITE_P(
    Casos, LayoutCasos,
    ::testing::Values(
        // The label of 13 pixels above, 3 away: 50 - 13 - 3.
        CasoLayout{"RotuloAcima", TPositionObj::lpAbove, 40, 13, 3, 100, 34},
        CasoLayout{"RotuloAbaixo", TPositionObj::lpBelow, 40, 13, 3, 100, 74},
        // The button right, 2 away: 100 + 60 + 2; same height: same top.
        CasoLayout{"BotaoDireita", TPositionObj::lpRight, 25, 21, 2, 162, 50},
        CasoLayout{"DescricaoDireita", TPositionObj::lpRight, 250, 21, 27, 187, 50},
        // (21 - 14) / 2 = 3.5 cut to 3.
        CasoLayout{"EsquerdaMetadeCortada", TPositionObj::lpLeft, 30, 14, 5, 65, 53},
        // (21 - 26) / 2 = -2.5 cut towards zero: -2, not -3.
        CasoLayout{"MaisAltoCortaParaZero", TPositionObj::lpRight, 30, 26, 0, 160, 48},
        CasoLayout{"EsquerdaMaisAltoCortaParaZero", TPositionObj::lpLeft, 30, 26, 0, 70, 48}),
    [](const ::testing::TestParamInfo<CasoLayout>& caso) { return caso.param.nome; });

}  // namespace
}  // namespace vx::framework
