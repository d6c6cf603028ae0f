// The search edit: its parts and where they sit, the typing rule of a
// whole-number edit, the look-up when the field is left, the choice of
// several rows ("MULTIPLOS"), the IN clause of the chosen codes, and the
// dataset fields a look-up writes.

#include "PesquisaUiFixture.h"
#include "support/AtendenteModal.h"
#include "ui/GradePesquisa.h"
#include "ui/PesquisarEditButton.h"
#include "ui/TextoQt.h"

#include "vxframework/search/RegrasDialogoPesquisa.h"
#include "vxframework/services/VXLinguas.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vx::ui::teste {
namespace {

using framework::TMensagensDialogoPesquisa;
using framework::TPositionObj;
using framework::TTipoEntrada;

// Sends a FocusOut with the Tab reason straight to the edit, as leaving the field would.
// QApplication::sendEvent delivers it synchronously, so any look-up that leaving triggers has
// finished when this returns.
void Sair(TPesquisarEditButton& edit) {
  QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(&edit, &saida);
}

// Collects every item text of the description combo, in order and converted from Qt. In the cases
// below, the first item is the joined list of codes and each later item is one "code - name"
// entry.
std::vector<std::string> Itens(const TPesquisarEdit& descricao) {
  std::vector<std::string> itens;
  for (int i = 0; i < descricao.count(); ++i) {
    itens.push_back(DeQt(descricao.itemText(i)));
  }
  return itens;
}

// Counts non-overlapping matches, moving past each match by the length of trecho. For example,
// "1,2,3" with "," gives 2, so the number of comma-separated codes is Contar + 1.
std::size_t Contar(const std::string& texto, const std::string& trecho) {
  std::size_t vezes = 0;
  for (std::size_t pos = texto.find(trecho); pos != std::string::npos;
       pos = texto.find(trecho, pos + trecho.size())) {
    ++vezes;
  }
  return vezes;
}

// ---- without a database ----

TEST(PesquisarEditButton, PartesESeusPadroes) {
  // The form is the parent the parts are expected on. It is shown so that the parts' visibility
  // can be checked.
  QWidget formulario;
  TPesquisarEditButton edit(QStringLiteral("edtFilial"), &formulario);
  formulario.show();
  // The defaults: 60 pixels wide, the label above with 3 pixels of spacing, the button 2 pixels to
  // the right, and the description 27 pixels to the right of the edit.
  EXPECT_EQ(edit.width(), 60);
  EXPECT_EQ(edit.toolTip(), QStringLiteral("Pressione a tecla CTRL + F3 para inicar a pesquisa."));
  EXPECT_EQ(edit.placeholderText(), QStringLiteral("Código"));
  EXPECT_EQ(edit.Caption(), QStringLiteral("edtFilial"));
  EXPECT_EQ(edit.PositionLabel(), TPositionObj::lpAbove);
  EXPECT_EQ(edit.SpacingLabel(), 3);
  EXPECT_EQ(edit.PositionSpeedButton(), TPositionObj::lpRight);
  EXPECT_EQ(edit.SpacingSpeedButton(), 2);
  EXPECT_EQ(edit.PositionEdit(), TPositionObj::lpRight);
  EXPECT_EQ(edit.SpacingEdit(), 27);

  // findChild on the form finds the label, button and description by object name, so they are
  // children of the form and not of the edit.
  ASSERT_NE(formulario.findChild<TPesquisarLabel*>(QStringLiteral("SubLabel")), nullptr);
  TPesquisarSpeedButton* botao =
      formulario.findChild<TPesquisarSpeedButton*>(QStringLiteral("SubSpeedButton"));
  ASSERT_NE(botao, nullptr);
  EXPECT_EQ(botao->text(), QStringLiteral("..."));
  EXPECT_EQ(botao->size(), QSize(25, 21));
  EXPECT_EQ(botao->toolTip(), QStringLiteral("Pressione aqui para iniciar a pesquisa"));
  TPesquisarEdit* descricao = formulario.findChild<TPesquisarEdit*>(QStringLiteral("SubEdit"));
  ASSERT_NE(descricao, nullptr);
  EXPECT_EQ(descricao->size(), QSize(250, 21));
  // The description is a read-only combo. Its drop-down button stays hidden until a multiple
  // choice fills it.
  EXPECT_TRUE(descricao->lineEdit()->isReadOnly());
  EXPECT_FALSE(descricao->BotaoVisivel());
  // After the form is shown, each of the three parts sits on the form and is visible.
  for (QWidget* parte : {static_cast<QWidget*>(edit.PesquisarLabel()), static_cast<QWidget*>(botao),
                         static_cast<QWidget*>(descricao)}) {
    EXPECT_EQ(parte->parentWidget(), &formulario);
    EXPECT_TRUE(parte->isVisible());
  }
  // Hiding the edit also hides its button and description.
  edit.hide();
  EXPECT_FALSE(botao->isVisible());
  EXPECT_FALSE(descricao->isVisible());
}

TEST(PesquisarEditButton, PartesGanhamOPaiDoEdit) {
  // Made without a parent, so the parts start with no parent too. Giving the edit a parent moves
  // them to that parent.
  TPesquisarEditButton edit(QStringLiteral("edtVeiculo"));
  EXPECT_EQ(edit.PesquisarSpeedButton()->parentWidget(), nullptr);
  QWidget formulario;
  edit.setParent(&formulario);
  EXPECT_EQ(edit.PesquisarSpeedButton()->parentWidget(), &formulario);
  EXPECT_EQ(edit.PesquisarEdit()->parentWidget(), &formulario);
  EXPECT_EQ(edit.PesquisarLabel()->parentWidget(), &formulario);
  edit.setParent(nullptr);  // the edit goes before the form: so do its parts
}

struct CasoPosicao {
  // Where the button goes, its spacing from the edit, and the edit's height. This height sets the
  // vertical centring for the left and right positions.
  TPositionObj posicao;
  int espaco;
  int alturaEdit;
  QPoint esperado;  // of the 25x21 button, the edit at (100, 60), 60 wide
};

class PosicaoDoBotao : public ::testing::TestWithParam<CasoPosicao> {};

// SetBounds places the edit at (100, 60), 60 wide. With lpRight and spacing 2, the button's x is
// 100 + 60 + 2 = 162 and its y is 60 + (24 - 21) / 2 = 61.
TEST_P(PosicaoDoBotao, ColocadoAPartirDosLimitesDoEdit) {
  QWidget formulario;
  TPesquisarEditButton edit(QStringLiteral("edtFilial"), &formulario);
  formulario.show();  // a hidden widget hears of its moves only when shown
  edit.SetPositionSpeedButton(GetParam().posicao);
  edit.SetSpacingSpeedButton(GetParam().espaco);
  // The button is positioned again from the edit's new bounds. The part's own size stays 25x21.
  edit.SetBounds(100, 60, 60, GetParam().alturaEdit);
  EXPECT_EQ(edit.PesquisarSpeedButton()->pos(), GetParam().esperado);
  EXPECT_EQ(edit.PesquisarSpeedButton()->size(), QSize(25, 21)) << "the part keeps its size";
  // Moving the edit carries the button along.
  edit.move(130, 90);
  // A move of the edit by (30, 30) shifts the button by the same offset, whatever side it is on.
  EXPECT_EQ(edit.PesquisarSpeedButton()->pos(), GetParam().esperado + QPoint(30, 30));
}

// Worked positions: lpAbove gives y = 60 - 21 - 2 = 37; lpBelow gives y = 60 + 24 + 2 = 86; lpLeft
// gives x = 100 - 25 - 2 = 73; spacing 5 with height 29 gives (165, 60 + 4). With lpLeft, spacing
// 0 and height 17, x = 75 and y = 60 + (-4) / 2 = 58.
INSTANTIATE_TEST_SUITE_P(Posicoes, PosicaoDoBotao,
                         ::testing::Values(CasoPosicao{TPositionObj::lpAbove, 2, 24, {100, 37}},
                                           CasoPosicao{TPositionObj::lpBelow, 2, 24, {100, 86}},
                                           CasoPosicao{TPositionObj::lpLeft, 2, 24, {73, 61}},
                                           CasoPosicao{TPositionObj::lpRight, 2, 24, {162, 61}},
                                           CasoPosicao{TPositionObj::lpRight, 5, 29, {165, 64}},
                                           // (20 - 21) / 2 is cut towards zero: no pixel up.
                                           CasoPosicao{TPositionObj::lpRight, 2, 20, {162, 60}},
                                           CasoPosicao{TPositionObj::lpLeft, 0, 17, {75, 58}}));

// The label follows SpacingLabel (3) and the description follows SpacingEdit (27). Both are
// measured from the edit's bounds.
TEST(PesquisarEditButton, LabelEDescricaoNosSeusLugares) {
  QWidget formulario;
  TPesquisarEditButton edit(QStringLiteral("edtFilial"), &formulario);
  formulario.show();
  edit.SetCaption(QStringLiteral("Filial"));
  edit.SetBounds(100, 60, 60, 21);
  // The label's size is read after SetCaption because the expected positions depend on it. With
  // lpLeft the label is centred on the edit's 21-pixel height.
  const int alturaLabel = edit.PesquisarLabel()->height();
  const int larguraLabel = edit.PesquisarLabel()->width();
  EXPECT_EQ(edit.PesquisarLabel()->pos(), QPoint(100, 60 - alturaLabel - 3));
  EXPECT_EQ(edit.PesquisarEdit()->pos(), QPoint(100 + 60 + 27, 60));
  edit.SetPositionLabel(TPositionObj::lpLeft);
  EXPECT_EQ(edit.PesquisarLabel()->pos(),
            QPoint(100 - larguraLabel - 3, 60 + (21 - alturaLabel) / 2));
  edit.SetPositionEdit(TPositionObj::lpBelow);
  edit.SetSpacingEdit(4);
  // With lpBelow and spacing 4, the description drops to 60 + 21 + 4 = 85, aligned with the edit's
  // left side.
  EXPECT_EQ(edit.PesquisarEdit()->pos(), QPoint(100, 60 + 21 + 4));
}

struct CasoDigitacao {
  // The input type, the text put in with setText, the keys then typed, and the text expected
  // afterwards.
  TTipoEntrada tipo;
  const char* inicial;
  const char* teclas;
  const char* esperado;
};

class Digitacao : public ::testing::TestWithParam<CasoDigitacao> {};

// Only the typed keys go through the input rule. setText is not filtered, which is how "MULTIPLOS"
// gets into a whole-number edit in the cases below.
TEST_P(Digitacao, RegraDoTipoDeEntrada) {
  TPesquisarEditButton edit(QStringLiteral("edtCodigo"));
  edit.PropPesquisar().TipoEntrada = GetParam().tipo;
  edit.setText(QString::fromUtf8(GetParam().inicial));
  QTest::keyClicks(&edit, QString::fromUtf8(GetParam().teclas));
  EXPECT_EQ(DeQt(edit.text()), GetParam().esperado);
}

// A whole-number edit drops letters, '-', spaces and '.'. A typed digit replaces "MULTIPLOS", and
// even a refused key clears it. A text edit takes any key and appends it, so "MULTIPLOS" plus "x"
// stays as typed.
INSTANTIATE_TEST_SUITE_P(
    Casos, Digitacao,
    ::testing::Values(CasoDigitacao{TTipoEntrada::tpInteger, "", "12a3", "123"},
                      CasoDigitacao{TTipoEntrada::tpInteger, "", "-5 x.", "5"},
                      CasoDigitacao{TTipoEntrada::tpInteger, "MULTIPLOS", "4", "4"},
                      CasoDigitacao{TTipoEntrada::tpInteger, "MULTIPLOS", "x", ""},
                      CasoDigitacao{TTipoEntrada::tpString, "", "ab-1", "ab-1"},
                      CasoDigitacao{TTipoEntrada::tpString, "MULTIPLOS", "x", "MULTIPLOSx"}));

// Backspace is accepted by the whole-number rule. Value() holds an int32 here, and the text
// "MULTIPLOS" reads as 0.
TEST(PesquisarEditButton, InteiroAceitaRetrocesso) {
  TPesquisarEditButton edit(QStringLiteral("edtCodigo"));
  edit.PropPesquisar().TipoEntrada = TTipoEntrada::tpInteger;
  QTest::keyClicks(&edit, QStringLiteral("42"));
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.text(), QStringLiteral("4"));
  EXPECT_EQ(std::get<std::int32_t>(edit.Value()), 4);
  edit.setText(QStringLiteral("MULTIPLOS"));
  EXPECT_EQ(std::get<std::int32_t>(edit.Value()), 0);
}

// SetHabilitado(false) makes the edit read-only, takes its focus, disables the button and gives it
// a base colour other than CorCodigo. SetHabilitado(true) restores editing and the button.
TEST(PesquisarEditButton, DesabilitadoNaoEditaNemPesquisa) {
  QWidget formulario;
  TPesquisarEditButton edit(QStringLiteral("edtCodigo"), &formulario);
  edit.SetHabilitado(false);
  EXPECT_TRUE(edit.isReadOnly());
  EXPECT_EQ(edit.focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(edit.PesquisarSpeedButton()->isEnabled());
  EXPECT_NE(edit.palette().color(QPalette::Base), edit.CorCodigo());
  edit.SetHabilitado(true);
  EXPECT_FALSE(edit.isReadOnly());
  EXPECT_TRUE(edit.PesquisarSpeedButton()->isEnabled());
  // Disabling the edit disables its parts.
  edit.setEnabled(false);
  EXPECT_FALSE(edit.PesquisarSpeedButton()->isEnabled());
  EXPECT_FALSE(edit.PesquisarEdit()->isEnabled());
}

// ---- on the database ----

class PesquisarEditTest : public PesquisaUiTest {
 protected:
  // The fixture's SetUp may fail fatally, for example with no database. Returning keeps the rest
  // from touching a null session.
  void SetUp() override {
    PesquisaUiTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    // Column 1 is the code and column 2 the description, read from the VXFILIAL search.
    // AfterFindExec counts every search that runs, so the cases can tell whether leaving the field
    // looked anything up.
    PesquisarFiliais();
    edit = std::make_unique<TPesquisarEditButton>(QStringLiteral("edtFilial"), &formulario);
    edit->SetPesquisar(pesquisa.get());
    edit->PropPesquisar().ColunaPsq1 = "CODIGO";
    edit->PropPesquisar().ColunaPsq2 = "RAZAOSOCIAL";
    pesquisa->AfterFindExec = [this](framework::TPesquisar&, framework::TDataSetPesquisa&) {
      ++buscas;
    };
  }

  // The edit was given the raw pointer of pesquisa. It is reset before the fixture frees pesquisa
  // and the dataset, so it never outlives them.
  void TearDown() override {
    edit.reset();
    PesquisaUiTest::TearDown();
  }

  // The description part's current text.
  QString Descricao() const { return edit->PesquisarEdit()->Texto(); }

  // Declared before edit, so even without TearDown the edit and its parts are destroyed before the
  // form they sit on.
  QWidget formulario;
  std::unique_ptr<TPesquisarEditButton> edit;
  int buscas = 0;
};

// Code 2 is found and shows its name. Code 77 is not found, and code 3 is excluded by DTEXCLUSAO
// IS NULL; both clear the edit and the description. The warning appears only when
// ExibirMsgNaoEncontrado is set and a TVXLinguas is attached.
TEST_P(PesquisarEditTest, AoSairProcuraOCodigo) {
  // TVXLinguas is built over the scripted dialogs, so its messages are recorded in roteiro.
  framework::TVXLinguas linguas(&roteiro);
  struct Caso {
    const char* digitado;
    bool exibirMsg;
    bool comLinguas;
    const char* codigo;
    const char* descricao;
    bool avisou;
  };
  const Caso casos[] = {
      {"2", false, false, "2", "Orvalis Distribuidora Campinas", false},
      {"2", true, true, "2", "Orvalis Distribuidora Campinas", false},
      {"77", true, true, "", "", true},
      {"77", false, true, "", "", false},
      {"77", true, false, "", "", false},
      {"3", true, true, "", "", true},  // excluded
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.digitado) + (caso.exibirMsg ? " msg" : "") +
                 (caso.comLinguas ? " linguas" : ""));
    // Each case starts from no messages and an empty edit, so earlier cases leave no selection or
    // warning behind.
    roteiro.Limpar();
    edit->Clear();
    edit->SetExibirMsgNaoEncontrado(caso.exibirMsg);
    pesquisa->SetVXLinguas(caso.comLinguas ? &linguas : nullptr);
    // A stale description is put in first, to show that each look-up overwrites or clears it.
    edit->PesquisarEdit()->SetTexto(QStringLiteral("anterior"));
    edit->setText(QString::fromUtf8(caso.digitado));
    Sair(*edit);
    EXPECT_EQ(DeQt(edit->text()), caso.codigo);
    EXPECT_EQ(DeQt(Descricao()), caso.descricao);
    // ValorParamPsq keeps the typed text even when the look-up cleared the edit.
    EXPECT_EQ(DeQt(edit->ValorParamPsq()), caso.digitado);
    EXPECT_EQ(Mensagens(), caso.avisou ? std::vector<std::string>{"Registro não encontrado!"}
                                       : std::vector<std::string>{});
    EXPECT_EQ(pesquisa->GetSelecionados(1, ",", false), caso.codigo);
  }
}

// The quoted ';'-separated string with true is taken as three codes. The edit shows "MULTIPLOS"
// and the description lists them in text order, with "10" before "2".
TEST_P(PesquisarEditTest, ComMultiplosSairNaoProcura) {
  edit->SetMultiSelecao(true);
  edit->SetSelecionados("'1';'2';'10'", true);
  EXPECT_EQ(edit->text(), QStringLiteral("MULTIPLOS"));
  EXPECT_EQ(Descricao(), QStringLiteral("1,10,2"));
  // With "MULTIPLOS" in the edit, leaving runs no search and keeps the choice of three codes.
  Sair(*edit);
  EXPECT_EQ(buscas, 0);
  EXPECT_EQ(edit->text(), QStringLiteral("MULTIPLOS"));
  EXPECT_EQ(Descricao(), QStringLiteral("1,10,2"));
  EXPECT_EQ(pesquisa->Selecionados().Total, 3);
  // With true, each code comes back quoted and joined by the given separator, in the same text
  // order.
  EXPECT_EQ(edit->GetSelecionados(1, ",", true), "'1','10','2'");
  EXPECT_EQ(buscas, 0);
}

// A choice of one code is not shown as "MULTIPLOS". The code goes into the edit and is looked up
// once, which fills the description and NomeCompleto.
TEST_P(PesquisarEditTest, UmSoSelecionadoEntraNoEditEEProcurado) {
  edit->SetMultiSelecao(true);
  edit->SetSelecionados(std::vector<std::string>{"10"}, false);
  EXPECT_EQ(buscas, 1);
  EXPECT_EQ(edit->text(), QStringLiteral("10"));
  EXPECT_EQ(Descricao(), QStringLiteral("Orvalis Distribuidora Recife"));
  EXPECT_EQ(edit->NomeCompleto(), QStringLiteral("10 - Orvalis Distribuidora Recife"));
  // An empty list changes nothing.
  edit->SetSelecionados(std::vector<std::string>{}, false);
  EXPECT_EQ(edit->text(), QStringLiteral("10"));
}

TEST_P(PesquisarEditTest, ParametrosFixosDoEventoOuDeAddParamPsq) {
  // Variant 2 adds AND UF = :UF. Code 10 is in PE, so with UF = 'SP' no row comes back and the
  // edit is cleared.
  edit->PropPesquisar().IndiceEdit = 2;  // code within the state UF
  edit->AddParamPsq("UF", db::Value(std::string("SP")));
  edit->SetValue(QStringLiteral("10"));  // Recife is in PE
  EXPECT_EQ(edit->text(), QString());
  // The parameters were used once and forgotten: no UF condition now.
  edit->SetValue(QStringLiteral("10"));
  EXPECT_EQ(Descricao(), QStringLiteral("Orvalis Distribuidora Recife"));

  int antes = 0;
  int depois = 0;
  // This hook runs before every look-up and replaces the names and values. UF = 'PE' rejects code
  // 1 and finds code 10, and each look-up also calls the after hook, hence 2 and 2.
  edit->BeforePesquisarEdit = [&](TPesquisarEditButton&, std::vector<std::string>& nomes,
                                  std::vector<db::Value>& valores) {
    ++antes;
    nomes = {"UF"};
    valores = {db::Value(std::string("PE"))};
  };
  edit->AfterPesquisarEdit = [&](TPesquisarEditButton&) { ++depois; };
  edit->SetValue(QStringLiteral("1"));  // São Paulo
  EXPECT_EQ(edit->text(), QString());
  edit->SetValue(QStringLiteral("10"));
  EXPECT_EQ(edit->text(), QStringLiteral("10"));
  EXPECT_EQ(antes, 2);
  EXPECT_EQ(depois, 2);
}

// The button opens the dialog modally. TAtendenteModal runs the lambda on it while it is shown, so
// the lambda plays the user's part inside the dialog.
TEST_P(PesquisarEditTest, BotaoComUmaLinhaPreencheCodigoEDescricao) {
  TAtendenteModal atendente;
  atendente.Quando([](QWidget& modal) {
    auto& dialogo = dynamic_cast<TfrmPesquisar&>(modal);
    EXPECT_EQ(dialogo.cbxIndice->currentIndex(), 1) << "IndiceBotao is preselected";
    // A lowercase key still matches the UPPER(RAZAOSOCIAL) LIKE condition. Ordered by name, the
    // rows are Campinas (2), Matriz (1) and Recife (10), so row 1 is code 1.
    dialogo.edtChave->setText(QStringLiteral("orvalis d"));
    dialogo.Pesquisar();
    dialogo.dbgLocal->setCurrentIndex(dialogo.dbgLocal->model()->index(1, 0));
    dialogo.btnConfirmar->click();
  });
  edit->PropPesquisar().IndiceBotao = 1;
  edit->PesquisarSpeedButton()->click();
  EXPECT_EQ(edit->text(), QStringLiteral("1"));
  EXPECT_EQ(Descricao(), QStringLiteral("Orvalis Distribuidora Matriz"));
  // With a single row chosen, the description shows the name and its drop-down button stays
  // hidden.
  EXPECT_FALSE(edit->PesquisarEdit()->BotaoVisivel());
}

TEST_P(PesquisarEditTest, CtrlF3ComVariasLinhasMostraMultiplos) {
  edit->SetMultiSelecao(true);
  // The form is shown so that the key event reaches the edit as it would for a user.
  formulario.show();
  TAtendenteModal atendente;
  atendente.Quando([](QWidget& modal) {
    auto& dialogo = dynamic_cast<TfrmPesquisar&>(modal);
    dialogo.cbxIndice->setCurrentIndex(1);
    dialogo.edtChave->setText(QStringLiteral("orvalis"));
    dialogo.Pesquisar();
    // Inverting an empty selection picks every row found, so all three branches are chosen.
    dialogo.InverterSelecao();
    dialogo.ConfirmarEscolha();
  });
  QTest::keyClick(edit.get(), Qt::Key_F3, Qt::ControlModifier);
  EXPECT_EQ(atendente.Atendidos(), 1);
  EXPECT_EQ(edit->text(), QStringLiteral("MULTIPLOS"));
  EXPECT_EQ(edit->cursorPosition(), 0);
  EXPECT_FALSE(edit->hasSelectedText());
  EXPECT_TRUE(edit->PesquisarEdit()->BotaoVisivel());
  // The first item joins the codes in the dialog's row order, which is name order (2, 1, 10). One
  // "code - name" entry follows per row.
  EXPECT_EQ(Itens(*edit->PesquisarEdit()),
            (std::vector<std::string>{"2,1,10", "2 - Orvalis Distribuidora Campinas",
                                      "1 - Orvalis Distribuidora Matriz",
                                      "10 - Orvalis Distribuidora Recife"}));
  EXPECT_EQ(Descricao(), QStringLiteral("2,1,10"));
  // The IN clause lists the codes in text order and, for a text edit, quoted. With true as the
  // second argument it starts with "   AND ", as DoisCodigosDeTexto shows.
  EXPECT_EQ(edit->GetClausulaIn("F.CODIGO", true, true), "   AND (F.CODIGO IN ( '1','10','2' )) ");

  // With the button disabled, Ctrl+F3 does nothing.
  edit->SetHabilitado(false);
  // After SetHabilitado(false), Ctrl+F3 opens no dialog, so the count of dialogs handled stays 1.
  QTest::keyClick(edit.get(), Qt::Key_F3, Qt::ControlModifier);
  EXPECT_EQ(atendente.Atendidos(), 1);
}

TEST_P(PesquisarEditTest, MilEDuzentasLinhasMostramAsPrimeirasMilEUma) {
  // The statement generates 1200 rows itself, so no table data is needed. A whole-number input
  // type makes the IN clause unquoted.
  PesquisarSequencia(1200);
  edit->PropPesquisar().ColunaPsq2 = "NOME";
  edit->PropPesquisar().TipoEntrada = TTipoEntrada::tpInteger;
  edit->SetMultiSelecao(true);
  TAtendenteModal atendente;
  atendente.Quando([](QWidget& modal) {
    auto& dialogo = dynamic_cast<TfrmPesquisar&>(modal);
    dialogo.Pesquisar();
    dialogo.InverterSelecao();
    dialogo.ConfirmarEscolha();
  });
  edit->AbrirPesquisa();
  ASSERT_EQ(pesquisa->Selecionados().Total, 1200);
  const std::vector<std::string> itens = Itens(*edit->PesquisarEdit());
  // Of 1200 picked codes, only the first 1001 are listed: one joined item plus 1001 entries gives
  // 1002 items.
  ASSERT_EQ(itens.size(), 1002u);
  EXPECT_EQ(Contar(itens[0], ",") + 1, 1001u);
  EXPECT_EQ(itens[0].substr(0, 6), "1,2,3,");
  EXPECT_EQ(itens[1], "1 - ITEM 1");  // the multi-selection statement is in upper case
  EXPECT_EQ(itens[1001], "1001 - ITEM 1001");

  // The IN clause takes every picked code, unquoted for whole numbers.
  const std::string clausula = edit->GetClausulaIn("T.CODIGO", false, true);
  // 1200 codes split into two IN lists, 991 and 209, joined by "\r    OR ". They hold 990 + 208 =
  // 1198 commas.
  EXPECT_EQ(Contar(clausula, "T.CODIGO IN ( "), 2u);
  EXPECT_EQ(Contar(clausula, "\r    OR T.CODIGO IN ( "), 1u);
  EXPECT_EQ(Contar(clausula, "'"), 0u);
  EXPECT_EQ(Contar(clausula, ","), 1200u - 2u);
}

// 2500 codes make lists of 991, 991 and 518. That gives three IN lists with two OR joins between
// them, all inside the one parenthesis that AND opens.
TEST_P(PesquisarEditTest, ClausulaInEmGruposDe991) {
  edit->SetMultiSelecao(true);
  std::vector<std::string> codigos;
  for (int codigo = 1; codigo <= 2500; ++codigo) {
    codigos.push_back(std::to_string(codigo));
  }
  edit->SetSelecionados(codigos, false);
  ASSERT_EQ(edit->text(), QStringLiteral("MULTIPLOS"));
  const std::string clausula = edit->GetClausulaIn("C.CODFILIAL", true, true);
  ASSERT_EQ(clausula.substr(0, 26), "   AND (C.CODFILIAL IN ( '");
  ASSERT_EQ(clausula.substr(clausula.size() - 4), " )) ");
  // Three IN lists of 991, 991 and 518 codes.
  std::vector<std::size_t> grupos;
  // Each "IN ( " starts a list that ends at the next " )". Its codes are its commas plus one.
  for (std::size_t inicio = clausula.find("IN ( "); inicio != std::string::npos;
       inicio = clausula.find("IN ( ", inicio + 1)) {
    const std::size_t fim = clausula.find(" )", inicio);
    grupos.push_back(Contar(clausula.substr(inicio, fim - inicio), ",") + 1);
  }
  EXPECT_EQ(grupos, (std::vector<std::size_t>{991, 991, 518}));
  EXPECT_EQ(Contar(clausula, "\r    OR C.CODFILIAL IN ( "), 2u);

  // After Clear nothing is picked, and the clause is the empty string, not an empty IN list.
  edit->Clear();
  EXPECT_EQ(edit->GetClausulaIn("C.CODFILIAL", true, true), "");
}

TEST_P(PesquisarEditTest, DoisCodigosDeTexto) {
  edit->SetMultiSelecao(true);
  // Unquoted "5,7" with false is also read as two codes. The second argument of GetClausulaIn only
  // decides the "   AND " prefix.
  edit->SetSelecionados("5,7", false);
  EXPECT_EQ(edit->GetClausulaIn("C.CODFILIAL", true, true), "   AND (C.CODFILIAL IN ( '5','7' )) ");
  EXPECT_EQ(edit->GetClausulaIn("C.CODFILIAL", false, true), "(C.CODFILIAL IN ( '5','7' )) ");
}

TEST_P(PesquisarEditTest, LookupEscreveNosCamposDoDataSet) {
  // A second dataset over the sample clients. The edit is linked to its CODFILIAL field and reads
  // and writes that field.
  framework::TDataSetPesquisa clientes(*session);
  clientes.SetSQL({"SELECT CODCLI, CODFILIAL, CLIENTE FROM VXCLIENT ORDER BY CODCLI"});
  clientes.Open();
  ASSERT_FALSE(clientes.IsEmpty());
  const std::string filialDoCliente = clientes.FieldByName("CODFILIAL").AsString();
  // Linking the field shows its code, looked up.
  edit->PropPesquisar().SetField1({&clientes, "CODFILIAL"});
  EXPECT_EQ(DeQt(edit->text()), filialDoCliente);
  EXPECT_FALSE(Descricao().isEmpty());
  EXPECT_EQ(clientes.State(), framework::TDataSetState::dsBrowse) << "same value: no edit";

  // Any code other than the client's current branch. 10 is used unless the branch already is 10,
  // then 2, so leaving always changes the field.
  const std::string outra = filialDoCliente == "10" ? "2" : "10";
  edit->setText(QString::fromStdString(outra));
  Sair(*edit);
  // Leaving with a new code puts the dataset into dsEdit and writes the code to the field.
  EXPECT_EQ(clientes.State(), framework::TDataSetState::dsEdit);
  EXPECT_EQ(clientes.FieldByName("CODFILIAL").AsString(), outra);

  // Not found: the field in edit is cleared.
  edit->setText(QStringLiteral("77"));
  Sair(*edit);
  // A code that is not found makes the edit clear the field to NULL, not leave the old value.
  EXPECT_TRUE(clientes.FieldByName("CODFILIAL").IsNull());
}

TEST_P(PesquisarEditTest, PreenchidoAvisaComAMensagem) {
  // Preenchido is false on an empty edit and shows the given text. NaoPreenchido with an empty
  // text shows no message.
  EXPECT_FALSE(edit->Preenchido("Informe a filial.", false));
  EXPECT_EQ(Mensagens(), std::vector<std::string>{"Informe a filial."});
  EXPECT_TRUE(edit->NaoPreenchido("", false));
  EXPECT_EQ(roteiro.Mostrados().size(), 1u) << "no message without a text";
  edit->SetValue(QStringLiteral("2"));
  EXPECT_TRUE(edit->Preenchido("Informe a filial.", false));
  EXPECT_FALSE(edit->NaoPreenchido("Informe a filial.", false));
  EXPECT_EQ(roteiro.Mostrados().size(), 1u);

  // Clear empties the code, the description and the search's selection together.
  edit->Clear();
  EXPECT_EQ(edit->text(), QString());
  EXPECT_EQ(Descricao(), QString());
  EXPECT_EQ(pesquisa->Selecionados().Total, 0);
}

// An error raised while a search runs stops at the entry point that started
// it and is shown in one box; it never ends the program (an exception through
// Qt's event loop would). Inside the dialog the box carries the dialog's one
// prefix, and the dialog stays open for the next search.
TEST_P(PesquisarEditTest, ErroEmCadaEntradaMostraUmaCaixaENaoEncerra) {
  // Inside the dialog the error text follows kErroPesquisa and a CRLF. When leaving the field it
  // is shown alone.
  const std::string falha = "falha no AfterFindExec";
  const std::string prefixoDialogo = std::string(TMensagensDialogoPesquisa::kErroPesquisa) + "\r\n";
  // Shared by reference with AfterFindExec and the dialog handler. The handler turns it off to
  // show that the dialog recovers.
  bool falhar = true;
  pesquisa->AfterFindExec = [&](framework::TPesquisar&, framework::TDataSetPesquisa&) {
    if (falhar) {
      throw std::runtime_error(falha);
    }
  };
  enum class Entrada { Botao, CtrlF3, Sair };
  struct Caso {
    const char* nome;
    Entrada entrada;
    bool dialogo;
  };
  const Caso casos[] = {
      {"botão", Entrada::Botao, true},
      {"Ctrl+F3", Entrada::CtrlF3, true},
      {"sair do campo", Entrada::Sair, false},
  };
  // Shown so that the mouse click and the key event are delivered to the parts.
  formulario.show();
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Each case starts from no messages, an empty edit, a failing search and a new modal handler.
    roteiro.Limpar();
    edit->Clear();
    falhar = true;
    TAtendenteModal atendente;
    std::vector<std::string> vistosNoDialogo;
    bool abertoAposErro = false;
    if (caso.dialogo) {
      atendente.Quando([&](QWidget& modal) {
        auto& dialogo = dynamic_cast<TfrmPesquisar&>(modal);
        dialogo.cbxIndice->setCurrentIndex(1);
        dialogo.btnPesquisar->click();  // the search fails in AfterFindExec
        // The error box has already been recorded while the dialog is still open, and the dialog
        // is still visible.
        vistosNoDialogo = Mensagens();
        abertoAposErro = dialogo.isVisible();
        // The dialog is still usable: the next search finds the rows.
        falhar = false;
        // Only Recife starts with this name, so confirming after the second search picks code 10.
        dialogo.edtChave->setText(QStringLiteral("orvalis distribuidora r"));
        dialogo.btnPesquisar->click();
        dialogo.btnConfirmar->click();
      });
    }
    switch (caso.entrada) {
      case Entrada::Botao:
        QTest::mouseClick(edit->PesquisarSpeedButton(), Qt::LeftButton);
        break;
      case Entrada::CtrlF3:
        QTest::keyClick(edit.get(), Qt::Key_F3, Qt::ControlModifier);
        break;
      case Entrada::Sair:
        edit->setText(QStringLiteral("2"));
        Sair(*edit);
        break;
    }
    // The busy cursor set for the search is removed even when the search throws.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is restored";
    if (caso.dialogo) {
      EXPECT_EQ(atendente.Atendidos(), 1);
      EXPECT_TRUE(abertoAposErro);
      EXPECT_EQ(vistosNoDialogo, std::vector<std::string>{prefixoDialogo + falha});
      EXPECT_EQ(Mensagens(), std::vector<std::string>{prefixoDialogo + falha});
      EXPECT_EQ(edit->text(), QStringLiteral("10"));
      EXPECT_EQ(Descricao(), QStringLiteral("Orvalis Distribuidora Recife"));
    } else {
      // On leaving the field the error is shown without any prefix, and the edit gets no code.
      EXPECT_EQ(Mensagens(), std::vector<std::string>{falha});
    }
    ASSERT_FALSE(roteiro.Mostrados().empty());
    // Whatever the entry, the last box recorded is of the error type.
    EXPECT_EQ(roteiro.Mostrados().back().Tipo, framework::TMsgDlgType::mtError);
  }
}

// An error while the dialog is made or prepared reaches the button's click:
// one error box with Exec's prefix, and the program goes on.
TEST_P(PesquisarEditTest, ErroAoAbrirODialogoPeloBotaoMostraUmaCaixa) {
  // The factory throws before any dialog exists, so the click gets the error from Exec. It is
  // shown with kMsgErroExec, a CRLF and the thrown text.
  pesquisa->SetFabricaDialogo(
      [](framework::TPesquisar&) -> std::unique_ptr<framework::TDialogoPesquisa> {
        throw std::runtime_error("sem janela");
      });
  formulario.show();
  QTest::mouseClick(edit->PesquisarSpeedButton(), Qt::LeftButton);
  EXPECT_EQ(Mensagens(), std::vector<std::string>{std::string(framework::TPesquisar::kMsgErroExec) +
                                                  "\r\nsem janela"});
  EXPECT_EQ(edit->text(), QString());
}

// A typed code that is not found: cleared by default, kept for correction
// with ManterTextoNaoEncontrado; either way nothing stays picked and the
// warning follows ExibirMsgNaoEncontrado.
TEST_P(PesquisarEditTest, CodigoNaoEncontradoMantidoSoComAOpcao) {
  // Messages go through TVXLinguas and the warning is enabled, so only the not-found cases record
  // "Registro não encontrado!".
  framework::TVXLinguas linguas(&roteiro);
  pesquisa->SetVXLinguas(&linguas);
  edit->SetExibirMsgNaoEncontrado(true);
  EXPECT_FALSE(edit->ManterTextoNaoEncontrado());
  struct Caso {
    const char* digitado;
    bool manter;
    const char* texto;
    const char* descricao;
    bool avisou;
  };
  const Caso casos[] = {
      {"555", false, "", "", true},
      {"555", true, "555", "", true},
      {"3", true, "3", "", true},  // excluded
      {"10", true, "10", "Orvalis Distribuidora Recife", false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.digitado) + (caso.manter ? " manter" : ""));
    roteiro.Limpar();
    // A choice of 2 made before each case shows that a code that is not found also drops the
    // earlier selection.
    edit->SetSelecionados(std::vector<std::string>{"2"}, false);
    ASSERT_EQ(pesquisa->Selecionados().Total, 1);
    edit->SetManterTextoNaoEncontrado(caso.manter);
    edit->setText(QString::fromUtf8(caso.digitado));
    Sair(*edit);
    EXPECT_EQ(DeQt(edit->text()), caso.texto);
    EXPECT_EQ(DeQt(Descricao()), caso.descricao);
    EXPECT_EQ(pesquisa->GetSelecionados(1, ",", false),
              std::string(caso.avisou ? "" : caso.digitado));
    EXPECT_EQ(Mensagens(), caso.avisou ? std::vector<std::string>{"Registro não encontrado!"}
                                       : std::vector<std::string>{});
  }
}

// A typed list becomes a multiple choice code by code, in the order typed;
// a list with codes not found is refused naming them, its text kept.
TEST_P(PesquisarEditTest, ListaDigitadaViraEscolhaMultiplaOuERecusada) {
  framework::TVXLinguas linguas(&roteiro);
  pesquisa->SetVXLinguas(&linguas);
  edit->SetMultiSelecao(true);
  edit->SetAceitarListaDeCodigos(true);
  struct Caso {
    const char* digitado;
    const char* texto;
    const char* codigos;    // picked, in order
    const char* descricao;  // the description field's text
    const char* aviso;      // the codes named, or none
  };
  const Caso casos[] = {
      {"1,2", "MULTIPLOS", "1,2", "1,2", nullptr},
      {" 10 ; 2,10 ", "MULTIPLOS", "10,2", "10,2", nullptr},
      {"10,", "10", "10", "Orvalis Distribuidora Recife", nullptr},
      {"1,77,2", "1,77,2", "", "", "77"},
      {"3,88,1", "3,88,1", "", "", "3, 88"},
      {",;", ",;", "", "", ",;"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.digitado);
    roteiro.Limpar();
    edit->Clear();
    // In each case the typed text is kept when the list is refused, and nothing stays picked.
    edit->setText(QString::fromUtf8(caso.digitado));
    Sair(*edit);
    EXPECT_EQ(DeQt(edit->text()), caso.texto);
    EXPECT_EQ(pesquisa->GetSelecionados(1, ",", false), caso.codigos);
    EXPECT_EQ(DeQt(Descricao()), caso.descricao);
    if (caso.aviso == nullptr) {
      EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    } else {
      EXPECT_EQ(Mensagens(),
                std::vector<std::string>{"Códigos não encontrados: " + std::string(caso.aviso) +
                                         ". Corrija a lista digitada ou esvazie o "
                                         "campo."});
    }
  }
  // The list shows its entries as a choice made in the dialog does.
  edit->setText(QStringLiteral("2,10"));
  Sair(*edit);
  EXPECT_EQ(Itens(*edit->PesquisarEdit()),
            (std::vector<std::string>{"2,10", "2 - Orvalis Distribuidora Campinas",
                                      "10 - Orvalis Distribuidora Recife"}));
  EXPECT_TRUE(edit->PesquisarEdit()->BotaoVisivel());
  // Leaving it again looks nothing up.
  const int antes = buscas;
  Sair(*edit);
  EXPECT_EQ(buscas, antes);
  EXPECT_EQ(pesquisa->GetSelecionados(1, ",", false), "2,10");
}

// Without the option (or without multi-selection) a list is one code.
TEST_P(PesquisarEditTest, SemAOpcaoAListaEUmCodigoSo) {
  framework::TVXLinguas linguas(&roteiro);
  pesquisa->SetVXLinguas(&linguas);
  edit->SetExibirMsgNaoEncontrado(true);
  // Both combinations lack one of the two settings, so "1,2" is looked up as one code, is not
  // found, is cleared and is warned about.
  for (const auto& [multi, lista] : {std::pair{true, false}, std::pair{false, true}}) {
    SCOPED_TRACE(std::to_string(multi) + std::to_string(lista));
    roteiro.Limpar();
    edit->SetMultiSelecao(multi);
    edit->SetAceitarListaDeCodigos(lista);
    edit->setText(QStringLiteral("1,2"));
    Sair(*edit);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Registro não encontrado!"});
  }
}

// A whole-number edit takes the separators of a list only with the option.
TEST_P(PesquisarEditTest, InteiroAceitaSeparadoresDaLista) {
  formulario.show();
  edit->PropPesquisar().TipoEntrada = TTipoEntrada::tpInteger;
  edit->SetMultiSelecao(true);
  // Without the option, ',' and ';' are dropped as non-digits and the keys give "12". With it they
  // are kept, and 'x' is still dropped.
  for (const bool lista : {false, true}) {
    edit->SetAceitarListaDeCodigos(lista);
    edit->clear();
    QTest::keyClicks(edit.get(), QStringLiteral("1,2;x"));
    EXPECT_EQ(edit->text(), lista ? QStringLiteral("1,2;") : QStringLiteral("12")) << lista;
  }
}

VX_INSTANTIATE_ENGINE_TESTS(PesquisarEditTest);

}  // namespace
}  // namespace vx::ui::teste
