// The picked rows as text and from text.

#include "vxframework/search/Pesquisar.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vx::framework {
namespace {

using Lista = std::vector<std::string>;

// A text to split and the list StrToListSelecionados must return for it.
struct CasoLista {
  std::string nome;
  std::string texto;
  Lista esperado;
};

void PrintTo(const CasoLista& caso, std::ostream* os) {
  *os << caso.nome;
}

class StrToListCasos : public ::testing::TestWithParam<CasoLista> {};

TEST_P(StrToListCasos, Separa) {
  // The second argument must not change the result for any case here.
  EXPECT_EQ(TPesquisar::StrToListSelecionados(GetParam().texto, true), GetParam().esperado);
  EXPECT_EQ(TPesquisar::StrToListSelecionados(GetParam().texto, false), GetParam().esperado);
}

// In the sorted case, ";" acts as ",", quotes are stripped and "10" is kept once. Text order puts
// "9" after "30". Of "A" and "a", the first one seen is kept. In "'D''Ávila'" both inner quotes
// are removed, giving "DÁvila".
INSTANTIATE_TEST_SUITE_P(
    Casos, StrToListCasos,
    ::testing::Values(CasoLista{"Vazio", "", {}}, CasoLista{"Um", "7", {"7"}},
                      // Sorted as text, duplicates once, quotes gone, ";" a ",".
                      CasoLista{
                          "OrdenadoSemDuplicados", "'30';10,\"20\",10;9", {"10", "20", "30", "9"}},
                      CasoLista{"LetrasSemDistinguirCaixa", "b,A,a", {"A", "b"}},
                      // Only "," splits: blanks stay in the codes.
                      CasoLista{"BrancosFicam", "1 ,2", {"1 ", "2"}},
                      CasoLista{"AspasInternas", "'D''Ávila'", {"DÁvila"}}),
    [](const ::testing::TestParamInfo<CasoLista>& caso) { return caso.param.nome; });

TEST(Selecionados, DaListaParaOsDoisCampos) {
  TPesquisar pesquisa;
  // "3;1;2" becomes {"1", "2", "3"}, and true stores the list in both fields.
  pesquisa.SetSelecionados(TPesquisar::StrToListSelecionados("3;1;2", false), true);
  EXPECT_EQ(pesquisa.Selecionados().Total, 3);
  EXPECT_EQ(pesquisa.GetSelecionados(1, ",", false), "1,2,3");
  // Field 2 yields the same codes, so the list went into both fields. With true each code is
  // quoted and the separator is used exactly as given, blank included.
  EXPECT_EQ(pesquisa.GetSelecionados(2, ", ", true), "'1', '2', '3'");
  // An empty list changes nothing.
  pesquisa.SetSelecionados(Lista{}, false);
  EXPECT_EQ(pesquisa.Selecionados().Total, 3);
}

// One GetSelecionados case: the values for field 1, the field index, the separator, whether to
// quote, and the expected text.
struct CasoTexto {
  std::string nome;
  std::vector<db::Value> valores;
  int index;
  std::string separador;
  bool texto;
  std::string esperado;
};

void PrintTo(const CasoTexto& caso, std::ostream* os) {
  *os << caso.nome;
}

class GetSelecionadosCasos : public ::testing::TestWithParam<CasoTexto> {};

TEST_P(GetSelecionadosCasos, Junta) {
  const CasoTexto& caso = GetParam();
  TPesquisar pesquisa;
  TSelecionados selecionados;
  selecionados.Campo1 = caso.valores;
  // Field 2 holds field 1 reversed, so reading index 2 gives a different order: "20,10".
  selecionados.Campo2 = std::vector<db::Value>(caso.valores.rbegin(), caso.valores.rend());
  selecionados.Total = static_cast<int>(caso.valores.size());
  pesquisa.SetSelecionados(selecionados);
  EXPECT_EQ(pesquisa.GetSelecionados(caso.index, caso.separador, caso.texto), caso.esperado);
}

// Quoting doubles an inner quote. A null value gives an empty piece, ";x". An index other than 1
// or 2 gives "", and so does an empty selection even when quoting is asked for.
INSTANTIATE_TEST_SUITE_P(
    Casos, GetSelecionadosCasos,
    ::testing::Values(
        CasoTexto{"CodigosComAspas",
                  {db::Value(std::int64_t{10}), db::Value(std::int64_t{20})},
                  1,
                  ",",
                  true,
                  "'10','20'"},
        CasoTexto{"SegundoCampo",
                  {db::Value(std::int64_t{10}), db::Value(std::int64_t{20})},
                  2,
                  ",",
                  false,
                  "20,10"},
        // A number read as floating point has no needless decimals.
        CasoTexto{"Reais", {db::Value(12.0), db::Value(2.5)}, 1, "|", false, "12|2.5"},
        CasoTexto{"AspaDobrada", {db::Value(std::string("D'Ávila"))}, 1, ",", true, "'D''Ávila'"},
        CasoTexto{"NuloVazio", {db::Value(), db::Value(std::string("x"))}, 1, ";", false, ";x"},
        CasoTexto{"SeparadorLongo",
                  {db::Value(std::string("a")), db::Value(std::string("b"))},
                  1,
                  " OR ",
                  false,
                  "a OR b"},
        CasoTexto{"SemSeparador",
                  {db::Value(std::string("a")), db::Value(std::string("b"))},
                  1,
                  "",
                  false,
                  "ab"},
        CasoTexto{"IndiceZero", {db::Value(std::string("a"))}, 0, ",", false, ""},
        CasoTexto{"IndiceTres", {db::Value(std::string("a"))}, 3, ",", false, ""},
        CasoTexto{"NadaEscolhido", {}, 1, ",", true, ""}),
    [](const ::testing::TestParamInfo<CasoTexto>& caso) { return caso.param.nome; });

}  // namespace
}  // namespace vx::framework
