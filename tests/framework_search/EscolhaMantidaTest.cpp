// The picked codes a multi-selection dialog keeps from search to search
// (TEscolhaMantida over the customers' search), what Exec hands the dialog
// for it, the typed lists of codes of the search edit, and the rows a
// dataset takes after its result.

#include "PesquisaTeste.h"
#include "vxframework/search/RegrasDialogoPesquisa.h"
#include "vxframework/search/RegrasPesquisarEdit.h"

#include <functional>
#include <stdexcept>

namespace vx::test {
namespace {

using framework::TDadosDialogoPesquisa;
using framework::TDialogoPesquisa;
using framework::TEscolhaMantida;
using framework::TPesquisar;
using framework::TResultadoDialogoPesquisa;
using framework::TSelecionados;

// Tests TEscolhaMantida, which keeps the codes picked in a multi-selection search and puts them
// back on the next result. Aplicar ticks each shown row whose code is kept and appends a ticked
// row for each kept code the result lacks, returning how many rows it appended. Colher reads the
// ticks back, and only the rows shown decide for their codes. An appended row keeps a description
// given with its code, or the one it was last shown with; a description equal to the code, as
// Lista builds, gives way to the text handed to Aplicar, here kSemDescricao. Further tests cover
// what Exec gives the dialog and the code-list helpers of the search edit.
constexpr std::string_view kSemDescricao = "(fora da pesquisa)";

// Builds a selection the way a list of codes alone gives it, repeats included.
TSelecionados Lista(const std::vector<std::string>& codigos) {
  TSelecionados selecionados;
  for (const std::string& codigo : codigos) {
    selecionados.Campo1.emplace_back(codigo);
    selecionados.Campo2.emplace_back(codigo);  // as SetSelecionados(list) leaves them
    ++selecionados.Total;
  }
  return selecionados;
}

class EscolhaMantidaTest : public PesquisaTeste {
 protected:
  void SetUp() override {
    PesquisaTeste::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    // Multi-selection gives results the tick column. Without it, Aplicar and Colher leave the
    // dataset alone.
    pesquisa->SetMultiSelecao(true);
  }

  // Every customer, by code (variant 1 with "%").
  void Todos() { ASSERT_TRUE(pesquisa->Find(1, "%", {}, {})); }

  // Each row as "code:description:tick".
  std::vector<std::string> Linhas() const {
    std::vector<std::string> linhas;
    for (std::size_t linha = 0; linha < dataSet->RecordCount(); ++linha) {
      // Column 0 holds the tick (an appended row's first value sets it), so columns 1 and 2 are
      // the code and the description.
      linhas.push_back(framework::TextoDoValor(dataSet->Valor(linha, 1)) + ":" +
                       framework::TextoDoValor(dataSet->Valor(linha, 2)) + ":" +
                       (dataSet->Selecionado(linha) ? "1" : "0"));
    }
    return linhas;
  }
};

TEST_P(EscolhaMantidaTest, TicksThePickedRowsAndKeepsACodeTheSearchDoesNotShow) {
  TEscolhaMantida escolha(Lista({"4", "1", "9", "4"}));
  // Repeats are dropped and the first-occurrence order is kept: 4, 1, 9.
  EXPECT_EQ(escolha.Codigos(), (std::vector<std::string>{"4", "1", "9"}));
  Todos();
  // Codes 1 and 4 are shown and get ticked; only 9 is appended, hence 1.
  EXPECT_EQ(escolha.Aplicar(*dataSet, kSemDescricao), 1u);
  // Row 2's name is read back from the dataset rather than written out. The appended row comes
  // after the found ones.
  const std::vector<std::string> esperadas = {
      "1:Mercado Bom Preço Ltda:1", "2:" + framework::TextoDoValor(dataSet->Valor(1, 2)) + ":0",
      "3:Armazém D'Ávila:0", "4:Atacado Paulista:1", "9:(fora da pesquisa):1"};
  EXPECT_EQ(Linhas(), esperadas);

  // Confirming now keeps the lost code with the found ones.
  const framework::TConfirmacao confirmacao = framework::Confirmar(*dataSet, true);
  ASSERT_TRUE(confirmacao.Aceito);
  ASSERT_EQ(confirmacao.Selecionados.Total, 3);
  EXPECT_EQ(framework::TextoDoValor(confirmacao.Selecionados.Campo1[2]), "9");
  EXPECT_EQ(framework::TextoDoValor(confirmacao.Selecionados.Campo2[2]), "(fora da pesquisa)");
}

TEST_P(EscolhaMantidaTest, TheRowsShownDecideForTheirCodesOnlyAcrossSearches) {
  TEscolhaMantida escolha(Lista({"1", "4", "9"}));
  Todos();
  escolha.Aplicar(*dataSet, kSemDescricao);
  // The user unticks 4 and ticks 2.
  dataSet->SetSelecionado(3, false);
  dataSet->SetSelecionado(1, true);
  // Colher drops 4, which was shown and unticked, and appends 2. Code 9 was shown ticked, so it
  // stays.
  escolha.Colher(*dataSet);
  EXPECT_EQ(escolha.Codigos(), (std::vector<std::string>{"1", "9", "2"}));

  // A search for customer 3 alone: 1, 9 and 2 stay picked, with the
  // descriptions they were shown with, and 4 stays out.
  ASSERT_TRUE(pesquisa->Find(0, "3", {}, {}));
  // Only 3 is found, so 1, 9 and 2 are all appended, in the order they are kept.
  EXPECT_EQ(escolha.Aplicar(*dataSet, kSemDescricao), 3u);
  // Row 3 is the appended code 2. Its description must be the one it was shown with, not the
  // fallback text.
  const std::string nome2 = framework::TextoDoValor(dataSet->Valor(3, 2));
  EXPECT_NE(nome2, std::string(kSemDescricao));
  EXPECT_EQ(Linhas(), (std::vector<std::string>{"3:Armazém D'Ávila:0", "1:Mercado Bom Preço Ltda:1",
                                                "9:(fora da pesquisa):1", "2:" + nome2 + ":1"}));

  // Nothing ticked any more: nothing kept.
  for (std::size_t linha = 0; linha < dataSet->RecordCount(); ++linha) {
    dataSet->SetSelecionado(linha, false);
  }
  escolha.Colher(*dataSet);
  // Every row was shown unticked, so Colher cleared every kept code.
  EXPECT_EQ(escolha.Total(), 0u);
  Todos();
  EXPECT_EQ(escolha.Aplicar(*dataSet, kSemDescricao), 0u);
  EXPECT_EQ(dataSet->TotalSelecionados(), 0u);
}

TEST_P(EscolhaMantidaTest, ADescriptionPickedWithTheCodeIsKept) {
  TSelecionados antes;
  antes.Campo1 = {db::Value(std::int64_t{7})};
  antes.Campo2 = {db::Value(std::string("Cliente excluído"))};
  antes.Total = 1;
  TEscolhaMantida escolha(antes);
  Todos();
  // Code 7 is outside the result, so it is appended with its own description; the integer code
  // reads as 7.
  EXPECT_EQ(escolha.Aplicar(*dataSet, kSemDescricao), 1u);
  EXPECT_EQ(Linhas().back(), "7:Cliente excluído:1");
}

TEST_P(EscolhaMantidaTest, ADatasetWithoutTicksOrClosedIsLeftAlone) {
  TEscolhaMantida escolha(Lista({"1", "9"}));
  // No search has run yet.
  EXPECT_EQ(escolha.Aplicar(*dataSet, kSemDescricao), 0u);  // closed
  // Without multi-selection the result has no tick column. Aplicar then appends nothing, and
  // Colher keeps the codes as they were.
  pesquisa->SetMultiSelecao(false);
  Todos();
  const std::size_t linhas = dataSet->RecordCount();
  EXPECT_EQ(escolha.Aplicar(*dataSet, kSemDescricao), 0u);
  EXPECT_EQ(dataSet->RecordCount(), linhas);
  escolha.Colher(*dataSet);
  EXPECT_EQ(escolha.Codigos(), (std::vector<std::string>{"1", "9"}));
}

TEST_P(EscolhaMantidaTest, AppendedRowsArePaddedAndNeedAnOpenDataset) {
  // Appending needs an open dataset.
  EXPECT_THROW(dataSet->AcrescentarLinha({db::Value(std::int64_t{1})}), std::logic_error);
  Todos();
  const std::size_t linhas = dataSet->RecordCount();
  const std::size_t colunas = dataSet->Colunas().size();
  dataSet->AcrescentarLinha({db::Value(std::int64_t{1}), db::Value(std::string("77"))});
  std::vector<db::Value> demais(colunas + 2, db::Value(std::string("x")));
  // A short row is padded with NULL up to the column count, and a long one is cut. So column
  // colunas of this second appended row is out of range.
  dataSet->AcrescentarLinha(demais);
  ASSERT_EQ(dataSet->RecordCount(), linhas + 2);
  EXPECT_EQ(framework::TextoDoValor(dataSet->Valor(linhas, 1)), "77");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(dataSet->Valor(linhas, colunas - 1)));
  EXPECT_THROW((void)dataSet->Valor(linhas + 1, colunas), std::out_of_range);
  // The first value, 1, lands in column 0, the tick.
  EXPECT_TRUE(dataSet->Selecionado(linhas));
}

// What Exec hands the dialog: the picked rows only with both MultiSelecao
// and MarcarSelecionados.
class TDialogoQueGuarda : public TDialogoPesquisa {
 public:
  // Keeps a reference to the test's vector, which must outlive every dialog the factory makes.
  explicit TDialogoQueGuarda(std::vector<TDadosDialogoPesquisa>& dados) : dados_(dados) {}
  void Preparar(const TDadosDialogoPesquisa& dados) override { dados_.push_back(dados); }
  // A default result acts as a cancel, so Exec returns false.
  TResultadoDialogoPesquisa Execute() override { return {}; }

 private:
  std::vector<TDadosDialogoPesquisa>& dados_;
};

TEST_P(EscolhaMantidaTest, ExecHandsThePickedRowsToTheDialogOnlyWhenAsked) {
  std::vector<TDadosDialogoPesquisa> preparados;
  pesquisa->SetFabricaDialogo(
      [&](TPesquisar&) { return std::make_unique<TDialogoQueGuarda>(preparados); });
  // Both default to false.
  EXPECT_FALSE(pesquisa->MarcarSelecionados());
  EXPECT_FALSE(pesquisa->PesquisarAoAbrir());
  struct {
    bool multi;
    bool marcar;
    bool abrir;
    bool esperado;
  } casos[] = {{true, false, false, false},
               {false, true, true, false},
               {true, true, false, true},
               {true, true, true, true}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::to_string(caso.multi) + std::to_string(caso.marcar));
    // Reset before each case, with no descriptions, so every case starts from codes 2 and 5.
    pesquisa->SetSelecionados({"2", "5"}, false);
    pesquisa->SetMultiSelecao(caso.multi);
    pesquisa->SetMarcarSelecionados(caso.marcar);
    pesquisa->SetPesquisarAoAbrir(caso.abrir);
    preparados.clear();
    EXPECT_FALSE(pesquisa->Exec({}, {}));
    ASSERT_EQ(preparados.size(), 1u);
    // The picked rows go to the dialog only when both multi and marcar are set. PesquisarAoAbrir
    // passes through unchanged either way.
    EXPECT_EQ(preparados[0].MarcarSelecionados, caso.esperado);
    EXPECT_EQ(preparados[0].Selecionados.Total, caso.esperado ? 2 : 0);
    EXPECT_EQ(preparados[0].PesquisarAoAbrir, caso.abrir);
    // A cancelled dialog changes nothing picked.
    EXPECT_EQ(pesquisa->GetSelecionados(1, ",", false), "2,5");
  }
}

TEST(ListaDeCodigos, SplitTrimmedInTypedOrderWithoutRepeats) {
  struct {
    const char* texto;
    bool lista;
    std::vector<std::string> codigos;
  } casos[] = {
      {"1,2", true, {"1", "2"}}, {" 10 ; 2 ,10,, 3 ", true, {"10", "2", "3"}},
      {"5,", true, {"5"}},       {",;", true, {}},
      {"555", false, {"555"}},   {"", false, {}},
  };
  // Commas and semicolons both split. Pieces are trimmed, and empty pieces and repeats are
  // dropped, each code keeping its first place. Any separator makes a list even when no code is
  // left, as ',;' shows.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.texto);
    EXPECT_EQ(framework::EhListaDeCodigos(caso.texto), caso.lista);
    EXPECT_EQ(framework::CodigosDaLista(caso.texto), caso.codigos);
  }
}

TEST(ListaDeCodigos, AWholeNumberEditTakesSeparatorsOnlyForLists) {
  using framework::TTipoEntrada;
  struct {
    TTipoEntrada tipo;
    char32_t tecla;
    bool aceitaLista;
    bool aceita;
  } casos[] = {
      {TTipoEntrada::tpInteger, U',', false, false}, {TTipoEntrada::tpInteger, U',', true, true},
      {TTipoEntrada::tpInteger, U';', true, true},   {TTipoEntrada::tpInteger, U'.', true, false},
      {TTipoEntrada::tpInteger, U'a', true, false},  {TTipoEntrada::tpInteger, U'7', true, true},
      {TTipoEntrada::tpString, U',', false, true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(1, static_cast<char>(caso.tecla)) + (caso.aceitaLista ? "+" : "-"));
    // In a whole-number edit, separators pass only when lists are allowed; a dot or a letter never
    // passes, and a digit always does. A text edit takes a comma either way.
    EXPECT_EQ(framework::TeclaPressionada(caso.tipo, "12", caso.tecla, caso.aceitaLista).Aceita,
              caso.aceita);
  }
}

}  // namespace

VX_INSTANTIATE_ENGINE_TESTS(EscolhaMantidaTest);

}  // namespace vx::test
