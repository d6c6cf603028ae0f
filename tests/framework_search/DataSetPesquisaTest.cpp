// The search's in-memory dataset: typed binding, edit state, the cursor and
// the ticks, on both engines.

#include "support/TestDatabase.h"
#include "vxframework/search/DataSetPesquisa.h"

#include <gtest/gtest.h>

namespace vx::test {
namespace {

using framework::TDataSetPesquisa;
using framework::TDataSetState;

// Tests TDataSetPesquisa against a table ITEM of three rows, the third with a NULL name and price.
// Statements are set as lists of lines, parameters are bound by name, and Open loads the rows into
// memory. Edit, SetFieldValue and then Post or Cancel work on a buffer over the current row, while
// Next and SetRecNo move the cursor. Ticks exist only when the statement yields a SELECIONADO
// column.
class DataSetPesquisaTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    Exec("CREATE TABLE ITEM (COD INTEGER, NOME VARCHAR(20), PRECO NUMERIC(10,2))");
    Exec("INSERT INTO ITEM VALUES (1, 'um', 1.5)");
    Exec("INSERT INTO ITEM VALUES (2, 'dois', 2.5)");
    Exec("INSERT INTO ITEM VALUES (3, NULL, NULL)");
  }
};

// Each value is bound as what it is: a text, a whole number, a real number,
// NULL; an empty text is NULL.
TEST_P(DataSetPesquisaTest, ParametrosTipados) {
  TDataSetPesquisa dados(*session);
  struct Caso {
    std::string condicao;
    db::Value valor;
    std::size_t linhas;
  };
  // Expected counts: NOME = 'dois' gives 1, and COD >= 2 gives rows 2 and 3. PRECO > 2.0 keeps
  // only 2.5 because the NULL price fails. An empty text becomes NULL, so COALESCE yields 'n' and
  // only the NULL-name row matches. NULL falls back to 'y', which no name matches, giving 0.
  const std::vector<Caso> casos = {
      {"NOME = :V", db::Value(std::string("dois")), 1},
      {"COD >= :V", db::Value(std::int64_t{2}), 2},
      {"PRECO > :V", db::Value(2.0), 1},
      {"NOME IS NULL AND COALESCE(:V, 'n') = 'n'", db::Value(std::string()), 1},
      {"COALESCE(NOME, 'x') = COALESCE(:V, 'y')", db::Value(), 0},
  };
  for (const auto& caso : casos) {
    dados.SetSQL({"SELECT COD FROM ITEM", " WHERE " + caso.condicao});
    // Parameter names match without regard to case.
    ASSERT_TRUE(dados.PossuiParametro("v"));
    EXPECT_FALSE(dados.PossuiParametro("W"));
    dados.SetParametro("V", caso.valor);
    dados.Open();
    EXPECT_EQ(dados.RecordCount(), caso.linhas) << caso.condicao;
  }
}

TEST_P(DataSetPesquisaTest, ParametroEmLiteralNaoConta) {
  TDataSetPesquisa dados(*session);
  // The :V inside quotes is plain text. The NULL name fails <>, which leaves 2 rows.
  dados.SetSQL({"SELECT COD FROM ITEM WHERE NOME <> ':V'"});
  EXPECT_FALSE(dados.PossuiParametro("V"));
  dados.Open();
  EXPECT_EQ(dados.RecordCount(), 2u);
}

TEST_P(DataSetPesquisaTest, EdicaoPostECancel) {
  TDataSetPesquisa dados(*session);
  dados.SetSQL({"SELECT COD, NOME FROM ITEM ORDER BY COD"});
  EXPECT_EQ(dados.State(), TDataSetState::dsInactive);
  // Editing needs an open dataset.
  EXPECT_THROW(dados.Edit(), std::logic_error);
  dados.Open();
  EXPECT_EQ(dados.State(), TDataSetState::dsBrowse);
  // Moves to the second row, index 1, whose name is dois.
  dados.Next();
  dados.Edit();
  dados.SetFieldValue("nome", db::Value(std::string("DOIS")));
  EXPECT_EQ(dados.FieldByName("NOME").AsString(), "DOIS");
  // The stored row still reads dois, because the edit is kept apart from the rows until Post.
  EXPECT_EQ(db::Field("N", db::FieldType::String, dados.Valor(1, 1)).AsString(), "dois");
  dados.Post();
  EXPECT_EQ(dados.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(dados.Fields(1).AsString(), "DOIS");
  dados.Edit();
  dados.SetFieldValue("NOME", db::Value(std::string("outro")));
  dados.Cancel();
  EXPECT_EQ(dados.FieldByName("NOME").AsString(), "DOIS");
  // After Post or Cancel the state is browse again, and setting a field is refused there.
  EXPECT_THROW(dados.SetFieldValue("NOME", db::Value()), std::logic_error);
  EXPECT_THROW(dados.FieldByName("FALTA"), std::runtime_error);
  // Only columns 0 and 1 exist.
  EXPECT_THROW(dados.Fields(2), std::runtime_error);
  // With three rows, 3 is the position past the last one. It gives Eof with no current row to
  // read, and 4 is out of range.
  dados.SetRecNo(3);
  EXPECT_TRUE(dados.Eof());
  EXPECT_THROW(dados.FieldByName("NOME"), std::runtime_error);
  EXPECT_THROW(dados.SetRecNo(4), std::out_of_range);
  // Rows and the edit are forgotten on Close; the statement stays.
  dados.Close();
  EXPECT_TRUE(dados.IsEmpty());
  EXPECT_EQ(dados.SQL().size(), 1u);
}

TEST_P(DataSetPesquisaTest, MarcasSoComAColuna) {
  TDataSetPesquisa dados(*session);
  dados.SetSQL({"SELECT COD, NOME FROM ITEM"});
  dados.Open();
  EXPECT_FALSE(dados.PossuiSelecao());
  // Without a SELECIONADO column every tick call is refused.
  EXPECT_THROW(dados.Selecionado(0), std::logic_error);
  EXPECT_THROW(dados.SetSelecionado(0, true), std::logic_error);
  EXPECT_THROW(dados.InverterSelecao(), std::logic_error);
  // A NULL tick reads 0: inverting makes it 1.
  dados.SetSQL({"SELECT NULL SELECIONADO, COD FROM ITEM ORDER BY COD"});
  dados.Open();
  ASSERT_TRUE(dados.PossuiSelecao());
  // Each of the three NULL ticks flips to 1.
  dados.InverterSelecao();
  EXPECT_EQ(dados.TotalSelecionados(), 3u);
  // The copy carries the ticks as they are at this point.
  const auto copia = dados.ParaMemTable();
  copia->First();
  EXPECT_EQ(copia->FieldByName("SELECIONADO").AsInteger(), 1);
  // An empty dataset: nothing to do, even without the column.
  dados.SetSQL({"SELECT COD FROM ITEM WHERE COD < 0"});
  dados.Open();
  // With no rows, the missing column is never checked.
  EXPECT_NO_THROW(dados.InverterSelecao());
}

VX_INSTANTIATE_ENGINE_TESTS(DataSetPesquisaTest);

}  // namespace
}  // namespace vx::test
