// Find on real tables of the stand-in ERP, on SQLite and PostgreSQL: the
// built statement runs, values are bound, events, the saved statement and
// the error boxes.

#include "PesquisaTeste.h"

#include "vxframework/platform/Text.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vx::test {
namespace {

using framework::TDataSetPesquisa;
using framework::TMsgDlgType;
using framework::TPesquisar;

// No extra members: every test works on the fixture's pesquisa, dataSet and dialogos.
class FindTest : public PesquisaTeste {};

TEST_P(FindTest, VariantePorCodigo) {
  EXPECT_TRUE(pesquisa->Find(0, "2", {}, {}));
  EXPECT_EQ(Codigos(), (std::vector<long long>{2}));
  EXPECT_EQ(dataSet->FieldByName("cliente").AsString(), "Padaria Pão Quente");
  // No client 99 exists: Find answers false, yet the dataset stays open and no box appears. False
  // here means no rows, not an error.
  EXPECT_FALSE(pesquisa->Find(0, "99", {}, {}));
  EXPECT_TRUE(dataSet->Active());
  EXPECT_TRUE(dialogos.Mostrados().empty());
}

// A value with a quote is bound, never pasted: the statement keeps its
// placeholder and the value is compared whole.
TEST_P(FindTest, Param1ComAspasNaoMudaOComando) {
  EXPECT_TRUE(pesquisa->Find(2, "Armazém D'Ávila", {}, {}));
  EXPECT_EQ(Codigos(), (std::vector<long long>{3}));
  // The injected text is compared whole as a name, so it matches no row.
  EXPECT_FALSE(pesquisa->Find(2, "x' OR '1'='1", {}, {}));
  EXPECT_EQ(pesquisa->SQLParse().back(), "   AND CLIENTE = :PARAM1");
  EXPECT_EQ(dataSet->SQL(), pesquisa->SQLParse());
  EXPECT_TRUE(dialogos.Mostrados().empty());
}

// Fixed parameters typed from their values: a text and a number; a name the
// caller does not give drops its line.
TEST_P(FindTest, ParametrosFixos) {
  // FILIAL is bound as text "2" and MINIMO as integer 3, which leaves only client 4. With MINIMO
  // 2.0 alone the FILIAL line drops and 2, 3 and 4 come back; with no names, all four.
  EXPECT_TRUE(pesquisa->Find(1, "%A%", {"FILIAL", "MINIMO"},
                             {db::Value(std::string("2")), db::Value(std::int64_t{3})}));
  EXPECT_EQ(Codigos(), (std::vector<long long>{4}));
  EXPECT_TRUE(pesquisa->Find(1, "%A%", {"MINIMO"}, {db::Value(2.0)}));
  EXPECT_EQ(Codigos(), (std::vector<long long>{2, 3, 4}));
  EXPECT_TRUE(pesquisa->Find(1, "%A%", {}, {}));
  EXPECT_EQ(Codigos(), (std::vector<long long>{1, 2, 3, 4}));
  // A name the statement does not hold is not bound.
  EXPECT_TRUE(pesquisa->Find(0, "1", {"FILIAL"}, {db::Value(std::string("1"))}));
  EXPECT_EQ(Codigos(), (std::vector<long long>{1}));
  EXPECT_TRUE(dialogos.Mostrados().empty());
}

TEST_P(FindTest, VarianteSemBlocoDeixaOCorpo) {
  // Variant 3 has no block, so only the 3-line body runs and all 4 clients come back.
  EXPECT_TRUE(pesquisa->Find(3, "ignored", {}, {}));
  EXPECT_EQ(Codigos().size(), 4u);
  EXPECT_EQ(pesquisa->SQLParse().size(), 3u);
}

TEST_P(FindTest, AddWhereComWhereNoScript) {
  // The script already has WHERE, so the condition joins with AND; filial 1 holds clients 1 and 3.
  // RestaurarSQL then drops the added condition.
  pesquisa->AddWhere("CODFILIAL = '1'");
  EXPECT_TRUE(pesquisa->Find(1, "%", {}, {}));
  EXPECT_EQ(Codigos(), (std::vector<long long>{1, 3}));
  pesquisa->RestaurarSQL();
  EXPECT_TRUE(pesquisa->Find(1, "%", {}, {}));
  EXPECT_EQ(Codigos().size(), 4u);
}

TEST_P(FindTest, AddWhereSemWhereNoScriptORodaValido) {
  // This script has no WHERE: the first added condition brings the keyword and the second joins
  // with AND. Variant 0's block has no parameter line, so the empty key is harmless.
  pesquisa->ScriptSQL() = {"BEGIN SELECT",
                           "SELECT CODCLI, CLIENTE",
                           "  FROM VXCLIENT",
                           "END",
                           "BEGIN 00",
                           " ORDER BY CODCLI",
                           "END"};
  pesquisa->AddWhere("UF = 'SP'");
  pesquisa->AddWhere("CODCLI <> 2");
  EXPECT_TRUE(pesquisa->Find(0, "", {}, {}));
  EXPECT_EQ(Codigos(), (std::vector<long long>{1, 3, 4}));
  EXPECT_TRUE(dialogos.Mostrados().empty());
}

TEST_P(FindTest, MultiSelecaoTrazColunaDeSelecao) {
  // Multi-selection puts SELECIONADO in front of the script's three columns. The name is compared
  // ignoring case, and nothing is ticked after the search.
  pesquisa->SetMultiSelecao(true);
  EXPECT_TRUE(pesquisa->Find(1, "%PA%", {}, {}));
  ASSERT_EQ(dataSet->Colunas().size(), 4u);
  EXPECT_TRUE(vx::SameIgnoringCase(dataSet->Colunas()[0].name, "SELECIONADO"));
  EXPECT_EQ(Codigos(), (std::vector<long long>{2, 4}));
  EXPECT_TRUE(dataSet->PossuiSelecao());
  EXPECT_EQ(dataSet->TotalSelecionados(), 0u);
}

TEST_P(FindTest, EventosAntesEDepois) {
  std::vector<std::string> ordem;
  // Before the first Find, SQLParse is still empty (0 lines); before the second it holds the 5
  // lines built by the first. So BeforeFindExec runs before the statement is rebuilt.
  pesquisa->BeforeFindExec = [&](TPesquisar& sender, TDataSetPesquisa& dados) {
    EXPECT_EQ(&sender, pesquisa.get());
    EXPECT_EQ(&dados, dataSet.get());
    ordem.push_back("antes:" + std::to_string(pesquisa->SQLParse().size()));
  };
  pesquisa->AfterFindExec = [&](TPesquisar&, TDataSetPesquisa& dados) {
    ordem.push_back("depois:" + std::to_string(dados.RecordCount()));
  };
  pesquisa->Find(0, "1", {}, {});
  pesquisa->Find(0, "1", {}, {});
  EXPECT_EQ(ordem, (std::vector<std::string>{"antes:0", "depois:1", "antes:5", "depois:1"}));
}

TEST_P(FindTest, DataSetEmEdicaoECancelado) {
  ASSERT_TRUE(pesquisa->Find(0, "1", {}, {}));
  std::vector<framework::TDataSetState> estados;
  // Records the dataset state seen by BeforeFindExec.
  pesquisa->BeforeFindExec = [&](TPesquisar&, TDataSetPesquisa& dados) {
    estados.push_back(dados.State());
  };
  // An unposted edit is pending when Find starts. Find cancels it, so the event sees dsBrowse and
  // the stored name comes back.
  dataSet->Edit();
  dataSet->SetFieldValue("CLIENTE", db::Value(std::string("mudado")));
  EXPECT_EQ(dataSet->FieldByName("CLIENTE").AsString(), "mudado");
  ASSERT_TRUE(pesquisa->Find(0, "1", {}, {}));
  EXPECT_EQ(dataSet->State(), framework::TDataSetState::dsBrowse);
  EXPECT_EQ(dataSet->FieldByName("CLIENTE").AsString(), "Mercado Bom Preço Ltda");
  // Cancelled before the search begins.
  EXPECT_EQ(estados, (std::vector<framework::TDataSetState>{framework::TDataSetState::dsBrowse}));
  for (const auto estado :
       {framework::TDataSetState::dsInsert, framework::TDataSetState::dsSetKey}) {
    // The ternary is used only for its side effect: the dataset enters insert state, then SetKey
    // state.
    estado == framework::TDataSetState::dsInsert ? dataSet->Insert() : dataSet->SetKey();
    pesquisa->Find(0, "1", {}, {});
    EXPECT_EQ(estados.back(), framework::TDataSetState::dsBrowse);
  }
}

TEST_P(FindTest, OutroDataSetDadoEUsado) {
  // A dataset passed to Find becomes the component's DataSet and keeps its own class; the
  // fixture's dataset stays a TClientDataSet.
  TDataSetPesquisa outro(*session, framework::TTipoDataSet::OraQuery);
  EXPECT_TRUE(pesquisa->Find(0, "4", {}, {}, &outro));
  EXPECT_EQ(pesquisa->DataSet(), &outro);
  EXPECT_EQ(outro.RecordCount(), 1u);
  EXPECT_EQ(outro.ClassName(), "TOraQuery");
  EXPECT_EQ(dataSet->ClassName(), "TClientDataSet");
}

TEST_P(FindTest, SemDataSetFalso) {
  // A component built without a dataset makes Find answer false rather than raise.
  TPesquisar vazia(&contexto);
  vazia.ScriptSQL() = Script();
  EXPECT_FALSE(vazia.Find(0, "1", {}, {}));
}

TEST_P(FindTest, DataSetInvalidoAvisaEFicaNenhum) {
  // An object reporting a class name the component does not accept: SetDataSet refuses it, leaves
  // no dataset and shows one warning.
  struct TOutro : framework::TObjetoComClasse {
    std::string ClassName() const override { return "TTable"; }
  } outro;
  pesquisa->SetDataSet(&outro);
  EXPECT_EQ(pesquisa->DataSet(), nullptr);
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_EQ(dialogos.Mostrados()[0].Tipo, TMsgDlgType::mtWarning);
  EXPECT_EQ(dialogos.Mostrados()[0].Texto, "DataSet informado não é válido para esse componente.");
}

TEST_P(FindTest, ErroComTraducao) {
  // With languages set, the failure shows an mtError box titled "Erro" with one OK button. Its
  // text is a prefix ending in "\r" followed by the engine's message, and the dataset is left
  // closed.
  framework::TVXLinguas linguas(&dialogos);
  pesquisa->SetVXLinguas(&linguas);
  pesquisa->ScriptSQL() = {"BEGIN SELECT", "SELECT NAOEXISTE FROM VXCLIENT", "END"};
  EXPECT_FALSE(pesquisa->Find(0, "", {}, {}));
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  const auto& dialogo = dialogos.Mostrados()[0];
  EXPECT_EQ(dialogo.Tipo, TMsgDlgType::mtError);
  EXPECT_EQ(dialogo.Titulo, "Erro");
  const std::string prefixo = "Erro ao exectuar o comando sql.\r";
  ASSERT_GT(dialogo.Texto.size(), prefixo.size());
  EXPECT_EQ(dialogo.Texto.substr(0, prefixo.size()), prefixo);
  // The check is done in upper case, so the letter case of the engine's message does not matter.
  EXPECT_NE(vx::AsciiUpper(dialogo.Texto).find("NAOEXISTE"), std::string::npos);
  ASSERT_EQ(dialogo.Botoes.size(), 1u);
  EXPECT_EQ(dialogo.Botoes[0].Caption, "&OK");
  EXPECT_FALSE(dataSet->Active());
}

TEST_P(FindTest, ErroSemTraducaoMensagemFixa) {
  // Without languages the box is mtCustom, and its text is fixed rather than the engine's message.
  pesquisa->ScriptSQL() = {"BEGIN SELECT", "SELECT NAOEXISTE FROM VXCLIENT", "END"};
  EXPECT_FALSE(pesquisa->Find(0, "", {}, {}));
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_EQ(dialogos.Mostrados()[0].Tipo, TMsgDlgType::mtCustom);
  EXPECT_EQ(dialogos.Mostrados()[0].Texto,
            "Erro ao exectuar o comando sql.\rCaracter inválido para o campo!");
}

// A failed search leaves the rows of none: Find answers whether the dataset
// has rows, after the box.
TEST_P(FindTest, NomesEValoresDesencontradosSaoErro) {
  // Two names but only one value: this fails like an SQL error, with the same fixed text, and Find
  // answers false.
  EXPECT_FALSE(pesquisa->Find(1, "%", {"FILIAL", "MINIMO"}, {db::Value(std::string("1"))}));
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_EQ(dialogos.Mostrados()[0].Texto,
            "Erro ao exectuar o comando sql.\rCaracter inválido para o campo!");
}

TEST_P(FindTest, SalvaOComando) {
  // mkdtemp replaces XXXXXX in place to make a unique folder.
  char modelo[] = "/tmp/vx-pesquisa-XXXXXX";
  ASSERT_NE(::mkdtemp(modelo), nullptr);
  const std::string pasta = modelo;
  pesquisa->SetSaveSQL(true);
  pesquisa->SetPathFile(pasta);
  ASSERT_TRUE(pesquisa->Find(0, "1", {}, {}));
  const std::string arquivo = pasta + "/PsqClientes.sql";
  std::ifstream entrada(arquivo);
  std::stringstream conteudo;
  conteudo << entrada.rdbuf();
  // The saved file holds one statement line per text line, each ending in "\n". Variant 0's
  // placeholder appears as CAST(:PARAM1 AS INTEGER).
  EXPECT_EQ(conteudo.str(),
            "SELECT CODCLI, CLIENTE, CIDADE\n  FROM VXCLIENT\n WHERE CODCLI > 0\n"
            "   AND CODCLI = CAST(:PARAM1 AS INTEGER)\n ORDER BY CODCLI\n");
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_EQ(dialogos.Mostrados()[0].Tipo, TMsgDlgType::mtInformation);
  EXPECT_EQ(dialogos.Mostrados()[0].Texto,
            "O arquivo com o script sql foi salvo em \"" + arquivo + "\"");
  // A folder that does not exist: nothing saved, nothing said.
  dialogos.Limpar();
  pesquisa->SetPathFile(pasta + "/falta");
  ASSERT_TRUE(pesquisa->Find(0, "1", {}, {}));
  EXPECT_TRUE(dialogos.Mostrados().empty());
  // Removes the temporary folder and the file inside it.
  std::filesystem::remove_all(pasta);
}

TEST_P(FindTest, ClearColocaSQLNull) {
  // Clear empties the selection, closes the dataset and loads this SQLNull statement into it.
  pesquisa->SQLNull() = {"SELECT CODCLI, CLIENTE FROM VXCLIENT WHERE 1 = 0"};
  pesquisa->SetSelecionados(std::vector<std::string>{"1"}, false);
  ASSERT_TRUE(pesquisa->Find(0, "1", {}, {}));
  pesquisa->Clear();
  EXPECT_EQ(pesquisa->Selecionados().Total, 0);
  EXPECT_TRUE(pesquisa->Selecionados().Campo1.empty());
  EXPECT_FALSE(dataSet->Active());
  EXPECT_EQ(dataSet->SQL(), pesquisa->SQLNull());
}

VX_INSTANTIATE_ENGINE_TESTS(FindTest);

}  // namespace
}  // namespace vx::test
