// ConsultaSQL's text table: widths, borders, padding and line ends.

#include "vxframework/reports/FuncoesRelatorio.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vx::test {
namespace {

using framework::TabelaTexto;

// Splits the table at each carriage return, the line end TabelaTexto uses. Text after the last CR
// would be dropped, so the EXPECT checks that none is left.
std::vector<std::string> Linhas(const std::string& tabela) {
  std::vector<std::string> linhas;
  std::size_t inicio = 0;
  for (std::size_t fim; (fim = tabela.find('\r', inicio)) != std::string::npos; inicio = fim + 1) {
    linhas.push_back(tabela.substr(inicio, fim - inicio));
  }
  EXPECT_EQ(inicio, tabela.size()) << "the last line ends with a carriage return";
  return linhas;
}

TEST(TabelaTexto, OneRowOfTwoColumnsIsFiveLines) {
  const std::string tabela = TabelaTexto({"COD", "NOME"}, {{"1", "Ana"}});
  EXPECT_EQ(tabela.find('\n'), std::string::npos);
  // Each column is as wide as its widest cell, here the headers: COD is 3 and NOME is 4. Cells are
  // padded on the right with blanks, and a double line separates the header from the rows.
  EXPECT_EQ(Linhas(tabela), (std::vector<std::string>{
                                "┌───┬────┐",
                                "│COD│NOME│",
                                "╞═══╪════╡",
                                "│1  │Ana │",
                                "└───┴────┘",
                            }));
}

TEST(TabelaTexto, ALongerValueWidensItsColumnOnEveryLine) {
  // São Paulo widens column A to 9 characters on the borders, the header and every row, with ã
  // counted as one character. The empty cell becomes nine blanks.
  EXPECT_EQ(Linhas(TabelaTexto({"A", "B"}, {{"São Paulo", "x"}, {"", "yy"}})),
            (std::vector<std::string>{
                "┌─────────┬──┐",
                "│A        │B │",
                "╞═════════╪══╡",
                "│São Paulo│x │",
                "│         │yy│",
                "└─────────┴──┘",
            }));
}

TEST(TabelaTexto, AnEmptyResultHasTheBordersAndTheHeaderOnly) {
  // With no rows, the double separator comes right before the bottom border.
  EXPECT_EQ(Linhas(TabelaTexto({"X"}, {})), (std::vector<std::string>{
                                                "┌─┐",
                                                "│X│",
                                                "╞═╡",
                                                "└─┘",
                                            }));
}

// Names must be unique, and every declaration must be a header starting with "function " and
// ending in ";". The indexes pin the order of the list.
TEST(FuncoesRelatorio, TwentyThreeNamesWithTheirDeclarations) {
  const auto& funcoes = framework::FuncoesRelatorio();
  std::set<std::string_view> nomes;
  for (const auto& funcao : funcoes) {
    nomes.insert(funcao.Nome);
    EXPECT_EQ(funcao.Declaracao.rfind("function ", 0), 0U) << funcao.Nome;
    EXPECT_EQ(funcao.Declaracao.back(), ';') << funcao.Nome;
  }
  EXPECT_EQ(nomes.size(), funcoes.size());
  EXPECT_EQ(funcoes.front().Nome, "AplicativoNome");
  EXPECT_EQ(funcoes.back().Nome, "Perguntar");
  // The permission tests are declared with one "s", registered with two.
  EXPECT_EQ(funcoes[15].Nome, "SemPermissao");
  EXPECT_EQ(funcoes[15].Declaracao, "function SemPermisao(psPermissao: Integer): Boolean;");
  EXPECT_EQ(funcoes[16].Declaracao, "function TemPermisao(psPermissao: Integer): Boolean;");
  EXPECT_EQ(funcoes[20].Declaracao, "function ValorPorExtenso(Valor: Currency): String;");
  EXPECT_EQ(funcoes[21].Declaracao, "function ConsultaSQL(SQL:String): String;");
  EXPECT_EQ(framework::kCategoriaFuncoesRelatorio, "Vexmar Sistemas");
}

}  // namespace
}  // namespace vx::test
