// How a search script becomes a statement: blocks, parameter lines, the two
// placing rules, the extra conditions and multi-selection.

#include "vxframework/search/Pesquisar.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vx::framework {
namespace {

using Linhas = std::vector<std::string>;

const Linhas kScriptAgrupado = {
    "BEGIN SELECT",
    "SELECT CODFILIAL, COUNT(*) QT",
    "  FROM VXCLIENT",
    " WHERE CODCLI > 0",
    " GROUP BY CODFILIAL",
    "END",
    "BEGIN 00",
    "   AND CIDADE = :PARAM1",
    " ORDER BY CODFILIAL",
    "END",
};

const Linhas kScriptSimples = {
    "ignored before the body",
    "  begin select  ",
    "SELECT CODCLI, CLIENTE",
    "  FROM VXCLIENT",
    " WHERE CODCLI > 0",
    "end;",
    "BEGIN 00",
    "   AND CODCLI = :PARAM1",
    "   AND DATA > TO_DATE(:D1, 'DD/MM/YYYY')",
    "   AND COD = (:COD)",
    " ORDER BY CODCLI",
    "END",
    "BEGIN 03",
    "   AND CLIENTE LIKE :param1",
    "END ",
    "   AND CODFILIAL = :FILIAL",
    "END",
    "BEGIN 12",
    "   AND UF = 'sp'",
    "END",
};

struct CasoParser {
  std::string nome;
  Linhas script;
  TBloco bloco;
  Linhas parametros;
  bool validar;
  int indice;
  Linhas esperado;
};

void PrintTo(const CasoParser& caso, std::ostream* os) {
  *os << caso.nome;
}

class ParserSQLTest : public ::testing::TestWithParam<CasoParser> {};

TEST_P(ParserSQLTest, MontaOComando) {
  const CasoParser& caso = GetParam();
  TPesquisar pesquisa;
  pesquisa.ScriptSQL() = caso.script;
  const Linhas& resultado =
      pesquisa.ParserSQL(caso.bloco, caso.parametros, caso.validar, caso.indice);
  EXPECT_EQ(resultado, caso.esperado);
  EXPECT_EQ(pesquisa.SQLParse(), caso.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ParserSQLTest,
    ::testing::Values(
        CasoParser{"CorpoSo",
                   kScriptSimples,
                   TBloco::blSQLCorpo,
                   {},
                   true,
                   0,
                   {"SELECT CODCLI, CLIENTE", "  FROM VXCLIENT", " WHERE CODCLI > 0"}},
        // Without validation every parameter line is placed after the
        // WHERE part; the ORDER BY (no ":") simply follows in order.
        CasoParser{"SemValidarTodasAsLinhas",
                   kScriptSimples,
                   TBloco::blCompleto,
                   {},
                   false,
                   0,
                   {"SELECT CODCLI, CLIENTE", "  FROM VXCLIENT", " WHERE CODCLI > 0",
                    "   AND CODCLI = :PARAM1", "   AND DATA > TO_DATE(:D1, 'DD/MM/YYYY')",
                    "   AND COD = (:COD)", " ORDER BY CODCLI"}},
        // Validating with no names: only the PARAM1 line stays.
        CasoParser{"ValidarSemNomesDeixaSoParam1",
                   kScriptSimples,
                   TBloco::blCompleto,
                   {},
                   true,
                   0,
                   {"SELECT CODCLI, CLIENTE", "  FROM VXCLIENT", " WHERE CODCLI > 0",
                    "   AND CODCLI = :PARAM1", " ORDER BY CODCLI"}},
        // ":D1," is named D1; the line is appended where it stands.
        CasoParser{"NomeAteAVirgula",
                   kScriptSimples,
                   TBloco::blCompleto,
                   {"D1"},
                   true,
                   0,
                   {"SELECT CODCLI, CLIENTE", "  FROM VXCLIENT", " WHERE CODCLI > 0",
                    "   AND CODCLI = :PARAM1", "   AND DATA > TO_DATE(:D1, 'DD/MM/YYYY')",
                    " ORDER BY CODCLI"}},
        // "(:COD)" is named "COD)": the name COD does not keep it...
        CasoParser{"NomeComParentesesNaoCasaComCOD",
                   kScriptSimples,
                   TBloco::blCondicao,
                   {"COD", "d1"},
                   true,
                   0,
                   {"   AND CODCLI = :PARAM1", " ORDER BY CODCLI"}},
        // ...the name "COD)" does, once per time it is given.
        CasoParser{"NomeComParentesesRepetido",
                   kScriptSimples,
                   TBloco::blCondicao,
                   {"COD)", "COD)"},
                   true,
                   0,
                   {"   AND CODCLI = :PARAM1", "   AND COD = (:COD)", "   AND COD = (:COD)",
                    " ORDER BY CODCLI"}},
        // PARAM1 in any letter case; "END " with a trailing blank does not
        // end the block, so the line after it belongs to variant 3.
        CasoParser{"EndComBrancoNaoFecha",
                   kScriptSimples,
                   TBloco::blCondicao,
                   {"FILIAL"},
                   true,
                   3,
                   {"   AND CLIENTE LIKE :param1", "END ", "   AND CODFILIAL = :FILIAL"}},
        CasoParser{
            "VarianteDeDoisDigitos",
            kScriptSimples,
            TBloco::blCompleto,
            {},
            true,
            12,
            {"SELECT CODCLI, CLIENTE", "  FROM VXCLIENT", " WHERE CODCLI > 0", "   AND UF = 'sp'"}},
        // A variant without a block leaves the body alone.
        CasoParser{"VarianteSemBloco",
                   kScriptSimples,
                   TBloco::blCompleto,
                   {},
                   true,
                   7,
                   {"SELECT CODCLI, CLIENTE", "  FROM VXCLIENT", " WHERE CODCLI > 0"}},
        // The PARAM1 line goes before the body's GROUP BY; the ORDER BY of
        // the variant is appended at the end.
        CasoParser{"AntesDoGroupBy",
                   kScriptAgrupado,
                   TBloco::blCompleto,
                   {},
                   true,
                   0,
                   {"SELECT CODFILIAL, COUNT(*) QT", "  FROM VXCLIENT", " WHERE CODCLI > 0",
                    "   AND CIDADE = :PARAM1", " GROUP BY CODFILIAL", " ORDER BY CODFILIAL"}},
        CasoParser{"ScriptVazio", {}, TBloco::blCompleto, {}, true, 0, {}}),
    [](const ::testing::TestParamInfo<CasoParser>& caso) { return caso.param.nome; });

// The recursive rule looks upward: a GROUP BY below the last WHERE wins, a
// WHERE below the last GROUP BY makes the line go to the end.
TEST(ParserSQLRegras, RecursivaProcuraDeBaixoParaCima) {
  TPesquisar pesquisa;
  pesquisa.ScriptSQL() = {"BEGIN SELECT", "SELECT X FROM (SELECT A X FROM T GROUP BY A) S",
                          " WHERE X > 0", "END",
                          "BEGIN 00",     " AND X = :PARAM1",
                          "END"};
  EXPECT_EQ(pesquisa.ParserSQL(TBloco::blCompleto, {}, true, 0),
            (Linhas{"SELECT X FROM (SELECT A X FROM T GROUP BY A) S", " WHERE X > 0",
                    " AND X = :PARAM1"}));
}

TEST(ParserSQLRegras, VarianteForaDaFaixaFalha) {
  TPesquisar pesquisa;
  pesquisa.ScriptSQL() = kScriptSimples;
  EXPECT_THROW(pesquisa.ParserSQL(TBloco::blCompleto, {}, true, 256), std::out_of_range);
  EXPECT_THROW(pesquisa.ParserSQL(TBloco::blCompleto, {}, true, -1), std::out_of_range);
}

// Extra conditions follow the block that ends first: the body's own lines
// with blCompleto, the variant's with blCondicao; before a GROUP BY.
TEST(ParserSQLRegras, CondicoesExtrasSeguemOPrimeiroBloco) {
  TPesquisar pesquisa;
  pesquisa.ScriptSQL() = kScriptAgrupado;
  pesquisa.AddWhere("  UF = 'SP'  ");
  pesquisa.AddWhere("CODFILIAL <> '9'");
  pesquisa.AddWhere("   ");
  EXPECT_EQ(pesquisa.SQLWhere(), (Linhas{"AND (UF = 'SP')", "AND (CODFILIAL <> '9')"}));
  EXPECT_EQ(pesquisa.ParserSQL(TBloco::blCompleto, {}, true, 0),
            (Linhas{"SELECT CODFILIAL, COUNT(*) QT", "  FROM VXCLIENT", " WHERE CODCLI > 0",
                    "AND (UF = 'SP')", "AND (CODFILIAL <> '9')", "   AND CIDADE = :PARAM1",
                    " GROUP BY CODFILIAL", " ORDER BY CODFILIAL"}));
  EXPECT_EQ(pesquisa.ParserSQL(TBloco::blCondicao, {}, true, 0),
            (Linhas{"   AND CIDADE = :PARAM1", " ORDER BY CODFILIAL", "AND (UF = 'SP')",
                    "AND (CODFILIAL <> '9')"}));
  pesquisa.RestaurarSQL();
  EXPECT_TRUE(pesquisa.SQLWhere().empty());
  EXPECT_EQ(pesquisa.ParserSQL(TBloco::blSQLCorpo, {}, true, 0).size(), 4u);
}

// A script without WHERE: the first condition brings the keyword, the next
// ones join it with AND.
TEST(ParserSQLRegras, PrimeiraCondicaoSemWhereIntroduzWhere) {
  TPesquisar pesquisa;
  pesquisa.ScriptSQL() = {"BEGIN SELECT", "SELECT CODCLI FROM VXCLIENT", "END"};
  pesquisa.AddWhere("CODCLI > 1");
  pesquisa.AddWhere("CODCLI < 5");
  EXPECT_EQ(pesquisa.SQLWhere(), (Linhas{"WHERE (CODCLI > 1)", "AND (CODCLI < 5)"}));
  EXPECT_EQ(pesquisa.ParserSQL(TBloco::blCompleto, {}, true, 0),
            (Linhas{"SELECT CODCLI FROM VXCLIENT", "WHERE (CODCLI > 1)", "AND (CODCLI < 5)"}));
}

TEST(ParserSQLRegras, MultiSelecaoMaiusculasEColunaDeSelecao) {
  TPesquisar pesquisa;
  pesquisa.SetMultiSelecao(true);
  pesquisa.ScriptSQL() = {"BEGIN SELECT",
                          "select codcli, cliente, (select max(uf) from vxfilial) uf",
                          "  from vxclient",
                          " where cidade <> 'São Paulo'",
                          "END",
                          "BEGIN 00",
                          "   and cliente like :param1",
                          "END"};
  EXPECT_EQ(
      pesquisa.ParserSQL(TBloco::blCompleto, {}, true, 0),
      (Linhas{"SELECT 0 SELECIONADO, CODCLI, CLIENTE, (SELECT MAX(UF) FROM VXFILIAL) UF",
              "  FROM VXCLIENT", " WHERE CIDADE <> 'SÃO PAULO'", "   AND CLIENTE LIKE :PARAM1"}));
  EXPECT_EQ(pesquisa.SQLMultiSelecao("SELECT 0 SELECIONADO, a FROM t", false), "SELECT A FROM T");
  pesquisa.SetMultiSelecao(false);
  EXPECT_EQ(pesquisa.SQLMultiSelecao("select a from t", true), "SELECT A FROM T");
}

TEST(ParserSQLRegras, PadroesDoComponente) {
  TPesquisar pesquisa;
  EXPECT_EQ(pesquisa.Titulo(), "Pesquisar");
  EXPECT_EQ(pesquisa.CorFundo(), 0xD9FFFFu);
  EXPECT_TRUE(pesquisa.KeyNull());
  EXPECT_FALSE(pesquisa.SaveSQL());
  EXPECT_FALSE(pesquisa.MultiSelecao());
  EXPECT_FALSE(pesquisa.ExibindoForm());
  EXPECT_EQ(pesquisa.CodigoRotina(), 0);
  EXPECT_EQ(pesquisa.IndiceDefault(), 0);
  EXPECT_EQ(pesquisa.DataSet(), nullptr);
  EXPECT_FALSE(pesquisa.Login().has_value());
  const std::string& pasta = pesquisa.PathFile();
  ASSERT_GE(pasta.size(), 6u);
  EXPECT_EQ(pasta.substr(pasta.size() - 6), "/Spool");
}

TEST(ParserSQLRegras, IndiceCompletoFeitoNaPrimeiraLeitura) {
  TPesquisar pesquisa;
  pesquisa.Indice() = {"Código", "Nome"};
  TIndiceCompleto& indices = pesquisa.IndiceCompleto();
  ASSERT_EQ(indices.Count(), 2u);
  EXPECT_EQ(indices.Items(1).Descricao, "Nome");
  EXPECT_EQ(indices.Items(1).Tipo, TFieldType::ftString);
  indices.SetItems(0, TIndice{"Código do cliente", TFieldType::ftInteger});
  indices.Insert(1).Descricao = "Cidade";
  indices.Add("Data", TFieldType::ftDate);
  pesquisa.Indice().push_back("ignored: built already");
  EXPECT_EQ(pesquisa.IndiceCompleto().Count(), 4u);
  EXPECT_EQ(pesquisa.IndiceCompleto().Items(0).Tipo, TFieldType::ftInteger);
  EXPECT_EQ(pesquisa.IndiceCompleto().Items(1).Descricao, "Cidade");
  EXPECT_EQ(pesquisa.IndiceCompleto().Items(1).Tipo, TFieldType::ftUnknown);
  EXPECT_THROW(indices.Items(4), std::out_of_range);
  EXPECT_THROW(indices.Insert(6), std::out_of_range);
}

}  // namespace
}  // namespace vx::framework
