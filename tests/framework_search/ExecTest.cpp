// Exec through a scripted search dialog: what the dialog is given, what it
// answers, the result rules, the error's text, and the dialog's own rules
// (confirm with its limit, editors, checks before a search).

#include "PesquisaTeste.h"
#include "vxframework/search/RegrasDialogoPesquisa.h"

#include <functional>

namespace vx::test {
namespace {

using framework::TConfirmacao;
using framework::TDadosDialogoPesquisa;
using framework::TDialogoPesquisa;
using framework::TPesquisar;
using framework::TResultadoDialogoPesquisa;

// What a scripted dialog saw and did.
struct TRegistroDialogo {
  // Every TDadosDialogoPesquisa handed to Preparar, kept in call order. Tests read the first
  // entry, or back() when one fixture runs Exec several times.
  std::vector<TDadosDialogoPesquisa> preparados;
  // Names of the dialog calls in the order they arrived. DaAoDialogoOQueEleMostra expects
  // Preparar, then Execute, then SoltarTeclaCtrl.
  std::vector<std::string> passos;
  // The owner's ExibindoForm() as read inside Execute. It shows that Exec raises the flag while
  // the dialog runs; tests check separately that it is down again afterwards.
  bool exibindoDuranteExecute = false;
  // Count of TDialogoRoteiro objects alive: the constructor adds one and the destructor takes one
  // away. A zero after Exec shows Exec destroyed the dialog it built, even when Execute threw.
  int vivos = 0;
};

// A dialog whose Execute runs a test-supplied action against the owning TPesquisar and logs each
// call into a TRegistroDialogo. It holds references to both, so the owner and the record must
// outlive it.
class TDialogoRoteiro : public TDialogoPesquisa {
 public:
  TDialogoRoteiro(TPesquisar& dono, TRegistroDialogo& registro,
                  std::function<TResultadoDialogoPesquisa(TPesquisar&)> acao)
      : dono_(dono), registro_(registro), acao_(std::move(acao)) {
    ++registro_.vivos;
  }
  ~TDialogoRoteiro() override { --registro_.vivos; }

  // The data is copied into the record, so assertions made after Exec returns still see exactly
  // what the dialog was given.
  void Preparar(const TDadosDialogoPesquisa& dados) override {
    registro_.passos.push_back("Preparar");
    registro_.preparados.push_back(dados);
  }
  TResultadoDialogoPesquisa Execute() override {
    registro_.passos.push_back("Execute");
    // Read before the action runs, so it reflects the state while the dialog is on screen, not
    // what the action may change.
    registro_.exibindoDuranteExecute = dono_.ExibindoForm();
    // The action's result goes back unchanged. Exec then applies its own rules to it; for example,
    // a confirmed result over an empty dataset still yields false.
    return acao_(dono_);
  }
  void SoltarTeclaCtrl() override { registro_.passos.push_back("SoltarTeclaCtrl"); }

 private:
  TPesquisar& dono_;
  TRegistroDialogo& registro_;
  std::function<TResultadoDialogoPesquisa(TPesquisar&)> acao_;
};

class ExecTest : public PesquisaTeste {
 protected:
  // Installs a factory on this component that builds a fresh dialog for each Exec. It captures
  // this for the shared registro and keeps its own copy of the action.
  void Roteiro(std::function<TResultadoDialogoPesquisa(TPesquisar&)> acao) {
    pesquisa->SetFabricaDialogo([this, acao](TPesquisar& dono) {
      return std::make_unique<TDialogoRoteiro>(dono, registro, acao);
    });
  }
  // The dialog's search: the variant, the typed value in upper case, the
  // caller's fixed parameters.
  static bool Pesquisar(TPesquisar& dono, const TDadosDialogoPesquisa& dados, int indice,
                        const std::string& chave) {
    // Returns Find's own answer. The rows it found are read afterwards through dono.DataSet().
    return dono.Find(indice, framework::MaiusculasLocal(chave), dados.Parametros, dados.Valores);
  }

  // Shared by every dialog built through Roteiro in one test, so entries accumulate across
  // repeated Exec calls.
  TRegistroDialogo registro;
};

TEST_P(ExecTest, DaAoDialogoOQueEleMostra) {
  framework::TVXLinguas linguas(&dialogos);
  pesquisa->SetVXLinguas(&linguas);
  pesquisa->SetTitulo("Clientes");
  pesquisa->SetAviso("Só clientes ativos");
  pesquisa->SetIndiceDefault(1);
  pesquisa->SetKeyNull(false);
  pesquisa->SetCodigoRotina(302);
  // The dataset is expected to hold this statement, closed, once Exec finishes.
  pesquisa->SQLNull() = {"SELECT CODCLI, CLIENTE FROM VXCLIENT WHERE 1 = 0"};
  pesquisa->IndiceCompleto().Add("Código", framework::TFieldType::ftInteger);
  pesquisa->IndiceCompleto().Add("Nome", framework::TFieldType::ftString);
  pesquisa->Colunas() = {{"CODCLI", "Código", 60}, {"CLIENTE", "Cliente", 300}};
  // A search runs first so the dataset is open with a row; the later checks then show that Exec
  // replaced this with the closed SQLNull statement.
  ASSERT_TRUE(pesquisa->Find(0, "1", {}, {}));
  // A default result is not confirmed, so Exec answers false.
  Roteiro([](TPesquisar&) { return TResultadoDialogoPesquisa{}; });

  // Exec's two arguments reach the dialog as Parametros and Valores.
  EXPECT_FALSE(pesquisa->Exec({"FILIAL"}, {db::Value(std::string("2"))}));
  ASSERT_EQ(registro.preparados.size(), 1u);
  const TDadosDialogoPesquisa& dados = registro.preparados[0];
  EXPECT_EQ(dados.Caption, "Clientes");
  EXPECT_EQ(dados.Aviso, "Só clientes ativos");
  EXPECT_EQ(dados.DataSet, dataSet.get());
  ASSERT_EQ(dados.Indices.size(), 2u);
  EXPECT_EQ(dados.Indices[0].Descricao, "Código");
  EXPECT_EQ(dados.Indices[0].Tipo, framework::TFieldType::ftInteger);
  EXPECT_EQ(dados.IndiceDefault, 1);
  EXPECT_FALSE(dados.KeyNull);
  EXPECT_EQ(dados.Parametros, (std::vector<std::string>{"FILIAL"}));
  ASSERT_EQ(dados.Valores.size(), 1u);
  // Hidden because multi-selection was never switched on; MultiSelecaoMarcaEConfirma shows the
  // opposite case.
  EXPECT_FALSE(dados.ColunaSelecaoVisivel);
  ASSERT_EQ(dados.Colunas.size(), 2u);
  EXPECT_EQ(dados.Colunas[1].FieldName, "CLIENTE");
  EXPECT_EQ(dados.Colunas[1].Caption, "Cliente");
  EXPECT_EQ(dados.Colunas[1].Width, 300);
  EXPECT_FALSE(dados.Colunas[1].Editavel);
  EXPECT_FALSE(dados.Colunas[1].Focavel);
  EXPECT_TRUE(dados.Colunas[1].Redimensionavel);
  // Visible here because the routine code is nonzero and languages are set, which matches the {5,
  // true, false, true} case below.
  EXPECT_TRUE(dados.BotaoCadastroVisivel);
  EXPECT_EQ(dados.VXLinguas, &linguas);
  // The dataset holds the SQLNull statement, closed.
  EXPECT_EQ(dataSet->SQL(), pesquisa->SQLNull());
  EXPECT_FALSE(dataSet->Active());
  EXPECT_EQ(registro.passos, (std::vector<std::string>{"Preparar", "Execute", "SoltarTeclaCtrl"}));
  EXPECT_TRUE(registro.exibindoDuranteExecute);
  EXPECT_FALSE(pesquisa->ExibindoForm());
  EXPECT_EQ(registro.vivos, 0);
}

// One row of the button rule: the CodigoRotina value, whether TVXLinguas is set, whether
// ButtonCadastroClick is set, and the expected visibility.
struct CasoBotaoCadastro {
  int codigo;
  bool comLinguas;
  bool comEvento;
  bool visivel;
};

TEST_P(ExecTest, BotaoCadastroVisivel) {
  framework::TVXLinguas linguas(&dialogos);
  // The button shows with a nonzero code plus languages, or with the event assigned. Code 0 with
  // languages, or code 5 without them, hides it.
  const std::vector<CasoBotaoCadastro> casos = {{0, true, false, false},
                                                {5, false, false, false},
                                                {5, true, false, true},
                                                {0, false, true, true}};
  Roteiro([](TPesquisar&) { return TResultadoDialogoPesquisa{}; });
  for (const auto& caso : casos) {
    pesquisa->SetCodigoRotina(caso.codigo);
    pesquisa->SetVXLinguas(caso.comLinguas ? &linguas : nullptr);
    // Cleared each round because the same component is reused across all the cases.
    pesquisa->ButtonCadastroClick = nullptr;
    if (caso.comEvento) {
      pesquisa->ButtonCadastroClick = [](TPesquisar&) {};
    }
    // Exec's answer is ignored; only the data handed to the dialog is checked.
    pesquisa->Exec({}, {});
    EXPECT_EQ(registro.preparados.back().BotaoCadastroVisivel, caso.visivel)
        << caso.codigo << " " << caso.comLinguas << " " << caso.comEvento;
  }
}

// One row: the dialog searches, confirms the current row.
TEST_P(ExecTest, ConfirmaUmaLinha) {
  // Pesquisar upper-cases the key to "%PAULISTA%" for variant 1. Confirmar with false confirms
  // only the current row.
  Roteiro([](TPesquisar& dono) {
    TResultadoDialogoPesquisa resultado;
    if (Pesquisar(dono, {}, 1, "%paulista%")) {
      const TConfirmacao confirmacao = framework::Confirmar(*dono.DataSet(), false);
      resultado.Confirmado = confirmacao.Aceito;
      resultado.Selecionados = confirmacao.Selecionados;
    }
    return resultado;
  });
  EXPECT_TRUE(pesquisa->Exec({}, {}));
  // Column 1 holds the code and column 2 the name, so the single confirmed row gives "4" and
  // "Atacado Paulista".
  EXPECT_EQ(pesquisa->Selecionados().Total, 1);
  EXPECT_EQ(pesquisa->GetSelecionados(1, ",", false), "4");
  EXPECT_EQ(pesquisa->GetSelecionados(2, ",", false), "Atacado Paulista");
}

TEST_P(ExecTest, MultiSelecaoMarcaEConfirma) {
  pesquisa->SetMultiSelecao(true);
  // Rows 0 and 2 of the "%A%" result are ticked, then confirmed with multi-selection on.
  Roteiro([](TPesquisar& dono) {
    TResultadoDialogoPesquisa resultado;
    Pesquisar(dono, {}, 1, "%a%");
    framework::TDataSetPesquisa& dados = *dono.DataSet();
    dados.SetSelecionado(0, true);
    dados.SetSelecionado(2, true);
    const TConfirmacao confirmacao = framework::Confirmar(dados, true);
    resultado.Confirmado = confirmacao.Aceito;
    resultado.Selecionados = confirmacao.Selecionados;
    return resultado;
  });
  EXPECT_TRUE(pesquisa->Exec({}, {}));
  EXPECT_EQ(registro.preparados[0].ColunaSelecaoVisivel, true);
  // With quoting on, each value is wrapped in single quotes, and an embedded quote is doubled, as
  // the D''Ávila line shows.
  EXPECT_EQ(pesquisa->GetSelecionados(1, ",", true), "'1','3'");
  EXPECT_EQ(pesquisa->GetSelecionados(2, ";", false), "Mercado Bom Preço Ltda;Armazém D'Ávila");
  EXPECT_EQ(pesquisa->GetSelecionados(2, ",", true), "'Mercado Bom Preço Ltda','Armazém D''Ávila'");
  // A column beyond the two kept in the selection yields an empty string.
  EXPECT_EQ(pesquisa->GetSelecionados(3, ",", true), "");
}

// Confirmed but with nothing ticked: the selection total is zero, so Exec answers false.
TEST_P(ExecTest, MultiSelecaoSemNadaMarcadoEFalso) {
  pesquisa->SetMultiSelecao(true);
  Roteiro([](TPesquisar& dono) {
    Pesquisar(dono, {}, 1, "%");
    TResultadoDialogoPesquisa resultado;
    resultado.Confirmado = true;
    resultado.Selecionados = framework::Confirmar(*dono.DataSet(), true).Selecionados;
    return resultado;
  });
  EXPECT_FALSE(pesquisa->Exec({}, {}));
}

// Variant 0 with "999" finds no row. Although the dialog claims one confirmed row, Exec answers
// false because the dataset is empty.
TEST_P(ExecTest, ConfirmadoComDataSetVazioEFalso) {
  Roteiro([](TPesquisar& dono) {
    Pesquisar(dono, {}, 0, "999");
    TResultadoDialogoPesquisa resultado;
    resultado.Confirmado = true;
    resultado.Selecionados.Total = 1;
    resultado.Selecionados.Campo1 = {db::Value(std::string("999"))};
    resultado.Selecionados.Campo2 = {db::Value()};
    return resultado;
  });
  EXPECT_FALSE(pesquisa->Exec({}, {}));
}

// An exception thrown inside Execute comes back out of Exec as runtime_error, with "Erro ao tentar
// executar comando SQL.\r\n" in front. The form flag is lowered and the dialog is destroyed
// anyway.
TEST_P(ExecTest, ErroNoDialogoLevantaComPrefixo) {
  Roteiro(
      [](TPesquisar&) -> TResultadoDialogoPesquisa { throw std::runtime_error("o diálogo caiu"); });
  try {
    pesquisa->Exec({}, {});
    FAIL() << "Exec should have raised";
  } catch (const std::runtime_error& erro) {
    EXPECT_STREQ(erro.what(), "Erro ao tentar executar comando SQL.\r\no diálogo caiu");
  }
  EXPECT_FALSE(pesquisa->ExibindoForm());
  EXPECT_EQ(registro.vivos, 0);
}

TEST_P(ExecTest, SemFabricaOuSemDataSetLevanta) {
  pesquisa->SetFabricaDialogo({});
  // The process-wide default is cleared as well; otherwise a default left by another test would
  // still supply a dialog.
  TPesquisar::SetFabricaDialogoPadrao({});
  EXPECT_THROW(pesquisa->Exec({}, {}), std::runtime_error);
  Roteiro([](TPesquisar&) { return TResultadoDialogoPesquisa{}; });
  // Now a factory exists but the dataset is missing. Exec raises before any dialog method runs, so
  // passos stays empty.
  pesquisa->SetDataSet(nullptr);
  try {
    pesquisa->Exec({}, {});
    FAIL() << "Exec should have raised";
  } catch (const std::runtime_error& erro) {
    // The whole text reaches the user's box: Portuguese, the cause included.
    EXPECT_STREQ(erro.what(),
                 "Erro ao tentar executar comando SQL.\r\n"
                 "O componente de pesquisa não tem conjunto de dados.");
  }
  EXPECT_TRUE(registro.passos.empty());
}

TEST_P(ExecTest, FabricaPadraoDoProcesso) {
  // The default factory is static and shared by the whole process. It is reset right after Exec so
  // later tests cannot inherit a factory that captures this test's registro.
  TPesquisar::SetFabricaDialogoPadrao([this](TPesquisar& dono) {
    return std::make_unique<TDialogoRoteiro>(
        dono, registro, [](TPesquisar&) { return TResultadoDialogoPesquisa{}; });
  });
  pesquisa->Exec({}, {});
  TPesquisar::SetFabricaDialogoPadrao({});
  EXPECT_EQ(registro.preparados.size(), 1u);
}

// 10001 ticked rows are refused, 10000 accepted.
TEST_P(ExecTest, LimiteDeSelecao) {
  for (const int total : {10000, 10001}) {
    // A recursive CTE yields total rows, each with SELECIONADO 1, so every row counts as ticked.
    dataSet->SetSQL({"WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " +
                         std::to_string(total) + ")",
                     "SELECT 1 SELECIONADO, I CODIGO, 'X' DESCRICAO FROM N"});
    dataSet->Open();
    ASSERT_EQ(dataSet->RecordCount(), static_cast<std::size_t>(total));
    // The cursor is parked on row 17 to show that Confirmar walks all rows and then puts the
    // position back.
    dataSet->SetRecNo(17);
    const TConfirmacao confirmacao = framework::Confirmar(*dataSet, true);
    // The limit is 10000 ticked rows: 10000 is accepted and 10001 refused. Total still counts
    // every ticked row either way.
    EXPECT_EQ(confirmacao.Aceito, total <= 10000) << total;
    EXPECT_EQ(confirmacao.Selecionados.Total, total);
    EXPECT_EQ(dataSet->RecNo(), 17u);
  }
}

TEST_P(ExecTest, InverterSelecao) {
  pesquisa->SetMultiSelecao(true);
  ASSERT_TRUE(pesquisa->Find(1, "%", {}, {}));
  dataSet->SetSelecionado(1, true);
  dataSet->SetRecNo(2);
  // Row 1 was the only one ticked of four. Inverting unticks it and ticks 0, 2 and 3 (total 3),
  // keeping RecNo at 2.
  dataSet->InverterSelecao();
  EXPECT_EQ(dataSet->TotalSelecionados(), 3u);
  EXPECT_FALSE(dataSet->Selecionado(1));
  EXPECT_EQ(dataSet->RecNo(), 2u);
  // Only the rows the grid's filter lets through.
  dataSet->InverterSelecao([](std::size_t linha) { return linha < 2; });
  EXPECT_FALSE(dataSet->Selecionado(0));
  EXPECT_TRUE(dataSet->Selecionado(1));
  EXPECT_TRUE(dataSet->Selecionado(2));
  EXPECT_TRUE(dataSet->Selecionado(3));
  // The rows stay in memory: nothing was written to the database.
  framework::TDataSetPesquisa outro(*session);
  outro.SetSQL({"SELECT COUNT(*) QT FROM VXCLIENT"});
  outro.Open();
  // A separate dataset on the same session still counts 4 clients.
  EXPECT_EQ(outro.Fields(0).AsInteger(), 4);
}

VX_INSTANTIATE_ENGINE_TESTS(ExecTest);

struct CasoEditor {
  framework::TFieldType tipo;
  framework::TEditorChave editor;
};

TEST(RegrasDialogo, EditorPorTipo) {
  using framework::TEditorChave;
  using framework::TFieldType;
  // Small integer types map to Inteiro; Float, Currency, FMTBcd, LongWord and Extended to Decimal;
  // the date and timestamp types to Data. Everything else, including Largeint, BCD, Time and
  // Unknown, falls to Texto.
  const std::vector<CasoEditor> casos = {
      {TFieldType::ftSmallint, TEditorChave::Inteiro},
      {TFieldType::ftInteger, TEditorChave::Inteiro},
      {TFieldType::ftAutoInc, TEditorChave::Inteiro},
      {TFieldType::ftShortint, TEditorChave::Inteiro},
      {TFieldType::ftByte, TEditorChave::Inteiro},
      {TFieldType::ftFloat, TEditorChave::Decimal},
      {TFieldType::ftCurrency, TEditorChave::Decimal},
      {TFieldType::ftFMTBcd, TEditorChave::Decimal},
      {TFieldType::ftLongWord, TEditorChave::Decimal},
      {TFieldType::ftExtended, TEditorChave::Decimal},
      {TFieldType::ftDate, TEditorChave::Data},
      {TFieldType::ftDateTime, TEditorChave::Data},
      {TFieldType::ftTimeStamp, TEditorChave::Data},
      {TFieldType::ftOraTimeStamp, TEditorChave::Data},
      {TFieldType::ftString, TEditorChave::Texto},
      {TFieldType::ftWord, TEditorChave::Texto},
      {TFieldType::ftLargeint, TEditorChave::Texto},
      {TFieldType::ftBCD, TEditorChave::Texto},
      {TFieldType::ftTime, TEditorChave::Texto},
      {TFieldType::ftUnknown, TEditorChave::Texto},
  };
  for (const auto& caso : casos) {
    // The type is printed as a number so a failing case can be identified.
    EXPECT_EQ(framework::EditorDoTipo(caso.tipo), caso.editor) << static_cast<int>(caso.tipo);
  }
}

TEST(RegrasDialogo, ValidarPesquisa) {
  using framework::TFalhaPesquisa;
  // An empty classification fails first, whatever the value and flag. With a classification, an
  // empty value fails only when the third argument is false. nullopt means the search may go
  // ahead.
  EXPECT_EQ(framework::ValidarPesquisa("", "1", true), TFalhaPesquisa::SemClassificacao);
  EXPECT_EQ(framework::ValidarPesquisa("", "", false), TFalhaPesquisa::SemClassificacao);
  EXPECT_EQ(framework::ValidarPesquisa("Código", "", false), TFalhaPesquisa::SemValor);
  EXPECT_EQ(framework::ValidarPesquisa("Código", "", true), std::nullopt);
  EXPECT_EQ(framework::ValidarPesquisa("Código", "1", false), std::nullopt);
}

}  // namespace
}  // namespace vx::test
