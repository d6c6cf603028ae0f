// The search dialog on real rows: the editor each variant type chooses, the
// checks before a search, the keys, ticking, inverting, the confirm limit,
// the analysis filter, printing, and the whole TPesquisar::Exec path with the
// dialog answered from its own event loop.

#include "PesquisaUiFixture.h"
#include "support/AtendenteModal.h"
#include "ui/GradePesquisa.h"
#include "ui/ImpressaoGrade.h"
#include "ui/TextoQt.h"

#include "vxframework/platform/TextFile.h"
#include "vxframework/search/RegrasDialogoPesquisa.h"
#include "vxframework/services/VXLinguas.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace vx::ui::teste {
namespace {

using framework::TFieldType;
using framework::TMensagensDialogoPesquisa;

// The message shown when a confirm goes over the selection limit, copied once for comparison with
// Mensagens.
const std::string kLimite(TMensagensDialogoPesquisa::kLimiteSelecao);

// The rows the grid shows, column by column, as text.
std::vector<std::string> Coluna(const TfrmPesquisar& dialogo, int coluna) {
  // Each text is converted from QString with DeQt, for comparison with std::string vectors.
  std::vector<std::string> textos;
  const QAbstractItemModel* modelo = dialogo.dbgLocal->model();
  for (int linha = 0; linha < modelo->rowCount(); ++linha) {
    textos.push_back(DeQt(modelo->index(linha, coluna).data().toString()));
  }
  return textos;
}

// Types key by key, so the editor's input rules apply the same way they would to a user.
void Digitar(QWidget& widget, const QString& texto) {
  QTest::keyClicks(&widget, texto);
}

// ---- without a database ----

TEST(FPesquisar, SemComponenteDePesquisaRecusaACriacao) {
  // The dialog needs a search component to exist. FAIL is reached only if the constructor returns
  // without throwing.
  try {
    TfrmPesquisar dialogo(nullptr);
    FAIL() << "created without a search component";
  } catch (const std::invalid_argument& erro) {
    // The exception text is compared whole with kOwnerInvalido.
    EXPECT_EQ(std::string(erro.what()), std::string(TMensagensDialogoPesquisa::kOwnerInvalido));
  }
}

// A dialog that has not been prepared shows its default Portuguese captions.
TEST(FPesquisar, CaptionsDosControles) {
  framework::TPesquisar pesquisa;
  TfrmPesquisar dialogo(&pesquisa);
  EXPECT_EQ(dialogo.lblIndice->text(), QStringLiteral("Classificação"));
  EXPECT_EQ(dialogo.lblChave->text(), QStringLiteral("Chave"));
  EXPECT_EQ(dialogo.btnPesquisar->text(), QStringLiteral("Pes&quisar"));
  EXPECT_EQ(dialogo.btnConfirmar->text(), QStringLiteral("C&onfirmar"));
  EXPECT_EQ(dialogo.btnCancelar->text(), QStringLiteral("&Cancelar"));
  EXPECT_EQ(dialogo.btnImprimir->text(), QStringLiteral("Im&primir"));
  EXPECT_EQ(dialogo.btnInverterSelecao->text(), QStringLiteral("I&nverter Seleção"));
  EXPECT_EQ(dialogo.btnCadastro->text(), QStringLiteral("Ca&dastro"));
  EXPECT_EQ(dialogo.gbAviso->title(), QStringLiteral("Aviso"));
  EXPECT_EQ(dialogo.chkUtilizaRecursosGridteste->text(),
            QStringLiteral("Utilizar recursos de análise."));
  // F3 is bound to the search action.
  EXPECT_EQ(dialogo.actPesquisar->shortcut(), QKeySequence(Qt::Key_F3));
  // Nothing searched yet: nothing to confirm or print.
  EXPECT_FALSE(dialogo.btnConfirmar->isEnabled());
  // Nothing has been searched yet, so there is nothing to confirm or print.
  EXPECT_FALSE(dialogo.btnImprimir->isEnabled());
}

// A field type paired with the object name of the key editor expected for it.
struct CasoEditor {
  TFieldType tipo;
  const char* editor;
};

// Each CasoEditor value becomes one run of the test below.
class EditorDoTipo : public ::testing::TestWithParam<CasoEditor> {};

// The first variant is always text, so index 0 gives edtChave, and the second variant takes the
// type under test.
TEST_P(EditorDoTipo, OTipoDaClassificacaoEscolheOEditorMostrado) {
  framework::TPesquisar pesquisa;
  TfrmPesquisar dialogo(&pesquisa);
  framework::TDadosDialogoPesquisa dados;
  dados.Indices = {{"Texto", TFieldType::ftString}, {"Outro", GetParam().tipo}};
  dialogo.Preparar(dados);
  // The dialog is shown because isVisible is false for any child of a hidden window.
  dialogo.show();
  dialogo.cbxIndice->setCurrentIndex(1);
  // The expected editor is looked up by object name. The null check catches a wrong name in the
  // table.
  QWidget* esperado = dialogo.findChild<QWidget*>(QString::fromLatin1(GetParam().editor));
  ASSERT_NE(esperado, nullptr);
  EXPECT_EQ(dialogo.ComponenteChave(), esperado);
  // One editor at the place: the chosen one alone is visible.
  for (QWidget* editor :
       {static_cast<QWidget*>(dialogo.edtChave), static_cast<QWidget*>(dialogo.intChave),
        static_cast<QWidget*>(dialogo.douChave), static_cast<QWidget*>(dialogo.dtaChave)}) {
    // All four key editors share one place, so each one must be visible exactly when it is the
    // chosen one.
    EXPECT_EQ(editor->isVisible(), editor == esperado) << editor->objectName().toStdString();
  }
  // Back to a text variant: the text editor again.
  dialogo.cbxIndice->setCurrentIndex(0);
  EXPECT_EQ(dialogo.ComponenteChave(), dialogo.edtChave);
  EXPECT_TRUE(dialogo.edtChave->isVisible());
}

// Integer types map to intChave; float, currency, BCD, LongWord and extended map to douChave; date
// and time types map to dtaChave. Memo, Boolean and Largeint fall back to the text editor, so
// ftLargeint gets edtChave and not intChave.
INSTANTIATE_TEST_SUITE_P(Tipos, EditorDoTipo,
                         ::testing::Values(CasoEditor{TFieldType::ftSmallint, "intChave"},
                                           CasoEditor{TFieldType::ftInteger, "intChave"},
                                           CasoEditor{TFieldType::ftAutoInc, "intChave"},
                                           CasoEditor{TFieldType::ftShortint, "intChave"},
                                           CasoEditor{TFieldType::ftByte, "intChave"},
                                           CasoEditor{TFieldType::ftFloat, "douChave"},
                                           CasoEditor{TFieldType::ftCurrency, "douChave"},
                                           CasoEditor{TFieldType::ftFMTBcd, "douChave"},
                                           CasoEditor{TFieldType::ftLongWord, "douChave"},
                                           CasoEditor{TFieldType::ftExtended, "douChave"},
                                           CasoEditor{TFieldType::ftDate, "dtaChave"},
                                           CasoEditor{TFieldType::ftDateTime, "dtaChave"},
                                           CasoEditor{TFieldType::ftTimeStamp, "dtaChave"},
                                           CasoEditor{TFieldType::ftOraTimeStamp, "dtaChave"},
                                           CasoEditor{TFieldType::ftMemo, "edtChave"},
                                           CasoEditor{TFieldType::ftBoolean, "edtChave"},
                                           CasoEditor{TFieldType::ftLargeint, "edtChave"}));

// The typed text is filtered by each editor. In "12a3" the letter is dropped, giving "123". In
// "10,5x0" the comma is kept as the decimal sign and the "x" is dropped, giving "10,50".
TEST(FPesquisar, EditorInteiroSoAceitaAlgarismos) {
  framework::TPesquisar pesquisa;
  TfrmPesquisar dialogo(&pesquisa);
  framework::TDadosDialogoPesquisa dados;
  dados.Indices = {{"Número", TFieldType::ftInteger}, {"Valor", TFieldType::ftCurrency}};
  dialogo.Preparar(dados);
  dialogo.cbxIndice->setCurrentIndex(0);
  Digitar(*dialogo.intChave, QStringLiteral("12a3"));
  EXPECT_EQ(dialogo.TextoChave(), QStringLiteral("123"));
  dialogo.cbxIndice->setCurrentIndex(1);
  Digitar(*dialogo.douChave, QStringLiteral("10,5x0"));
  EXPECT_EQ(dialogo.TextoChave(), QStringLiteral("10,50"));
}

// Preparar can be called again on the same dialog. The warning box shows only when Aviso has text,
// and Caption becomes the window title.
TEST(FPesquisar, AvisoSoApareceQuandoHa) {
  framework::TPesquisar pesquisa;
  TfrmPesquisar dialogo(&pesquisa);
  framework::TDadosDialogoPesquisa dados;
  dados.Caption = "Filiais";
  dialogo.Preparar(dados);
  dialogo.show();
  EXPECT_FALSE(dialogo.gbAviso->isVisible());
  EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Filiais"));
  dados.Aviso = "Somente filiais ativas";
  dialogo.Preparar(dados);
  // The second Preparar shows the box that the first one had hidden.
  EXPECT_TRUE(dialogo.gbAviso->isVisible());
  EXPECT_EQ(dialogo.MensagemAviso(), QStringLiteral("Somente filiais ativas"));
}

// Both buttons start hidden, and each flag in the data shows its own button. The invert button's
// separator is shown along with it.
TEST(FPesquisar, InverterECadastroSoComoOsDadosPedem) {
  framework::TPesquisar pesquisa;
  TfrmPesquisar dialogo(&pesquisa);
  dialogo.show();
  framework::TDadosDialogoPesquisa dados;
  dialogo.Preparar(dados);
  EXPECT_FALSE(dialogo.btnInverterSelecao->isVisible());
  EXPECT_FALSE(dialogo.btnCadastro->isVisible());
  dados.ColunaSelecaoVisivel = true;
  dados.BotaoCadastroVisivel = true;
  dialogo.Preparar(dados);
  EXPECT_TRUE(dialogo.btnInverterSelecao->isVisible());
  EXPECT_TRUE(dialogo.sepInverterSelecao->isVisible());
  EXPECT_TRUE(dialogo.btnCadastro->isVisible());
}

// Each page holds the header plus as many whole rows as fit below it; a page is given by its first
// row and its row count. With a header of 25 on a page of 100, 75 is left, which fits 7 rows of
// 10, so 17 rows become 7, 7 and 3. With a header of 20, 8 rows fit, so 9 rows become 8 and 1.
TEST(ImpressaoGrade, PaginasDeLinhasInteiras) {
  struct Caso {
    int linhas, alturaLinha, cabecalho, pagina;
    QVector<TPaginaGrade> esperado;
  };
  // Zero rows still give one empty page. A 500-high row cannot fit a 100 page, yet each such row
  // gets its own page.
  const Caso casos[] = {
      {0, 10, 20, 100, {{0, 0}}},
      {8, 10, 20, 100, {{0, 8}}},
      {9, 10, 20, 100, {{0, 8}, {8, 1}}},
      {17, 10, 25, 100, {{0, 7}, {7, 7}, {14, 3}}},
      // A row taller than the page still gets a page of its own.
      {2, 500, 20, 100, {{0, 1}, {1, 1}}},
  };
  for (const Caso& caso : casos) {
    // The row count is attached to the failure message to identify the case.
    EXPECT_EQ(PaginarGrade(caso.linhas, caso.alturaLinha, caso.cabecalho, caso.pagina),
              caso.esperado)
        << caso.linhas << " rows";
  }
}

// ---- on the database ----

TEST_P(PesquisaUiTest, PesquisaSemClassificacaoAvisaENaoBusca) {
  // Searching is refused before the dataset is touched, because no classification has been picked
  // yet.
  PesquisarFiliais();
  auto dialogo = Dialogo();
  int buscas = 0;
  // Counts how many times BeforeFindExec runs. It has to stay at zero.
  pesquisa->BeforeFindExec = [&](framework::TPesquisar&, framework::TDataSetPesquisa&) {
    ++buscas;
  };
  dialogo->Pesquisar();
  EXPECT_EQ(Mensagens(),
            std::vector<std::string>{std::string(TMensagensDialogoPesquisa::kSemClassificacao)});
  EXPECT_EQ(buscas, 0);
}

// With KeyNull off, an empty key is refused with kSemValor and the dataset stays closed. With
// KeyNull on, the same empty search lists every row.
TEST_P(PesquisaUiTest, ValorVazioSoEAceitoComKeyNull) {
  PesquisarFiliais();
  pesquisa->SetKeyNull(false);
  auto dialogo = Dialogo();
  dialogo->cbxIndice->setCurrentIndex(1);
  dialogo->Pesquisar();
  EXPECT_EQ(Mensagens(),
            std::vector<std::string>{std::string(TMensagensDialogoPesquisa::kSemValor)});
  EXPECT_FALSE(dataSet->Active());

  pesquisa->SetKeyNull(true);
  auto permitido = Dialogo();
  permitido->cbxIndice->setCurrentIndex(1);
  permitido->Pesquisar();
  // Still one message, the refusal from the first dialog. The allowed search adds none.
  EXPECT_EQ(roteiro.Mostrados().size(), 1u);
  // Every branch not excluded: 1, 2, 10 and 99.
  EXPECT_EQ(permitido->dbgLocal->model()->rowCount(), 4);
}

// Enter in the key editor runs the search. The lowercase "orvalis" still finds the three Orvalis
// branches, listed by name because index 1 is chosen.
TEST_P(PesquisaUiTest, EnterNoEditorPesquisaEmMaiusculas) {
  PesquisarFiliais();
  auto dialogo = Dialogo();
  dialogo->show();
  QApplication::setActiveWindow(dialogo.get());
  dialogo->cbxIndice->setCurrentIndex(1);
  dialogo->edtChave->setFocus();
  Digitar(*dialogo->edtChave, QStringLiteral("orvalis"));
  QTest::keyClick(dialogo->edtChave, Qt::Key_Return);
  // Name order gives codes 2, 1, 10 (Campinas, Matriz, Recife).
  EXPECT_EQ(Coluna(*dialogo, 0), (std::vector<std::string>{"2", "1", "10"}));
  EXPECT_EQ(Coluna(*dialogo, 1), (std::vector<std::string>{"Orvalis Distribuidora Campinas",
                                                           "Orvalis Distribuidora Matriz",
                                                           "Orvalis Distribuidora Recife"}));
  EXPECT_TRUE(dialogo->btnConfirmar->isEnabled());
  EXPECT_TRUE(dialogo->btnImprimir->isEnabled());
  // The first row found becomes the current row.
  EXPECT_EQ(dialogo->dbgLocal->currentIndex().row(), 0);
  // Enter in the editor must not close the dialog.
  EXPECT_TRUE(dialogo->isVisible()) << "Enter in the editor searches, it does not confirm";

  // Nothing found: nothing to confirm or print, the editor gets the focus back.
  dialogo->edtChave->setText(QStringLiteral("nada"));
  dialogo->edtChave->setFocus();
  // Same check with the keypad Enter key.
  QTest::keyClick(dialogo->edtChave, Qt::Key_Enter);
  EXPECT_EQ(dialogo->dbgLocal->model()->rowCount(), 0);
  EXPECT_FALSE(dialogo->btnConfirmar->isEnabled());
  EXPECT_FALSE(dialogo->btnImprimir->isEnabled());
  // After an empty result the whole key text is selected again in the editor, ready to be retyped.
  EXPECT_EQ(dialogo->edtChave->selectedText(), QStringLiteral("nada"));
}

// Keyboard paths: Enter in the classification list only moves to the key editor, and F3 runs a
// search from both the editor and the grid.
TEST_P(PesquisaUiTest, F3PesquisaEEnterNaListaVaiAoProximoControle) {
  PesquisarFiliais();
  auto dialogo = Dialogo();
  dialogo->show();
  QApplication::setActiveWindow(dialogo.get());
  dialogo->cbxIndice->setCurrentIndex(0);
  dialogo->cbxIndice->setFocus();
  // With focus in the classification list, Return moves on to the key editor.
  QTest::keyClick(dialogo->cbxIndice, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), dialogo->edtChave);
  EXPECT_FALSE(dataSet->Active()) << "Enter in the list does not search";

  Digitar(*dialogo->edtChave, QStringLiteral("10"));
  // By code (index 0), the key "10" gives only Recife.
  QTest::keyClick(dialogo->edtChave, Qt::Key_F3);
  EXPECT_EQ(Coluna(*dialogo, 1), std::vector<std::string>{"Orvalis Distribuidora Recife"});
  // F3 in the grid searches again.
  dialogo->edtChave->setText(QStringLiteral("2"));
  // F3 pressed in the grid uses the text now in the editor, "2", and finds Campinas.
  QTest::keyClick(dialogo->dbgLocal, Qt::Key_F3);
  EXPECT_EQ(Coluna(*dialogo, 1), std::vector<std::string>{"Orvalis Distribuidora Campinas"});
}

// Exec runs the dialog modally, and the attendant acts inside it. Esc closes with no choice; Enter
// on a grid row confirms that row.
TEST_P(PesquisaUiTest, EscCancelaEEnterNaGradeConfirmaALinhaAtual) {
  PesquisarFiliais();
  TAtendenteModal atendente;
  atendente.Quando([](QWidget& modal) { QTest::keyClick(&modal, Qt::Key_Escape); });
  // Cancelled, so Exec returns false and nothing is selected.
  EXPECT_FALSE(pesquisa->Exec({}, {}));
  EXPECT_EQ(pesquisa->Selecionados().Total, 0);

  atendente.Quando([](QWidget& modal) {
    auto& dialogo = dynamic_cast<TfrmPesquisar&>(modal);
    dialogo.cbxIndice->setCurrentIndex(1);
    dialogo.Pesquisar();
    // Row 2 in name order is Recife, code 10.
    dialogo.dbgLocal->setCurrentIndex(dialogo.dbgLocal->model()->index(2, 0));
    QTest::keyClick(dialogo.dbgLocal, Qt::Key_Return);
  });
  ASSERT_TRUE(pesquisa->Exec({}, {}));
  // Column 1 of the choice holds the code and column 2 the name.
  EXPECT_EQ(pesquisa->GetSelecionados(1, ",", false), "10");
  EXPECT_EQ(pesquisa->GetSelecionados(2, ",", false), "Orvalis Distribuidora Recife");
  // Once Exec returns, the search no longer reports its form as showing.
  EXPECT_FALSE(pesquisa->ExibindoForm());
}

// With multi-selection the grid gains column 0 for the tick, which moves the code to column 1 and
// the name to column 2. Space toggles the tick on the current row.
TEST_P(PesquisaUiTest, MultiSelecaoMarcaComEspacoEmNegritoEDestaque) {
  PesquisarFiliais();
  auto dialogo = Dialogo(true);
  dialogo->cbxIndice->setCurrentIndex(1);
  dialogo->edtChave->setText(QStringLiteral("orvalis"));
  dialogo->Pesquisar();
  const QAbstractItemModel* grade = dialogo->dbgLocal->model();
  ASSERT_EQ(grade->rowCount(), 3);
  EXPECT_EQ(grade->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Sel."));
  // Column 1 holds the code once the tick column is added.
  EXPECT_EQ(grade->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Código"));

  dialogo->dbgLocal->setCurrentIndex(grade->index(1, 1));
  QTest::keyClick(dialogo->dbgLocal, Qt::Key_Space);
  // Space ticks the current row, row 1 (Matriz).
  EXPECT_EQ(grade->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_TRUE(qvariant_cast<QFont>(grade->index(1, 2).data(Qt::FontRole)).bold());
  EXPECT_EQ(qvariant_cast<QBrush>(grade->index(1, 2).data(Qt::BackgroundRole)),
            QApplication::palette().brush(QPalette::Highlight));
  // A row that is not ticked returns no font or background data at all, so the view draws it the
  // default way.
  EXPECT_FALSE(grade->index(0, 2).data(Qt::FontRole).isValid());
  EXPECT_FALSE(grade->index(0, 2).data(Qt::BackgroundRole).isValid());
  // The tick is in the dataset at once.
  EXPECT_TRUE(dataSet->Selecionado(1));
  EXPECT_EQ(dataSet->TotalSelecionados(), 1u);

  // A second Space on the same row removes the tick and the count.
  QTest::keyClick(dialogo->dbgLocal, Qt::Key_Space);
  EXPECT_EQ(grade->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(dataSet->TotalSelecionados(), 0u);
}

// Inverting flips only the rows the analysis filter lets through; with the filter off it flips
// every row.
TEST_P(PesquisaUiTest, InverterSelecaoRespeitaOFiltroDaAnalise) {
  PesquisarFiliais();
  auto dialogo = Dialogo(true);
  dialogo->show();
  dialogo->cbxIndice->setCurrentIndex(1);
  dialogo->Pesquisar();  // 1, 2, 10 and 99
  ASSERT_EQ(dialogo->dbgLocal->model()->rowCount(), 4);
  dialogo->dbgLocal->setCurrentIndex(dialogo->dbgLocal->model()->index(0, 1));
  // In name order, row 0 is Campinas.
  QTest::keyClick(dialogo->dbgLocal, Qt::Key_Space);  // "Orvalis ... Campinas" ticked

  dialogo->chkUtilizaRecursosGridteste->setChecked(true);
  ASSERT_TRUE(dialogo->linhaFiltro->isVisible());
  // The filter goes on the name column. The lowercase "distribuidora" still matches the three
  // Distribuidora rows, which leaves out "Todas as filiais".
  dialogo->linhaFiltro->Campo(2)->setText(QStringLiteral("distribuidora"));
  ASSERT_EQ(dialogo->dbgLocal->model()->rowCount(), 3);
  dialogo->InverterSelecao();
  // Only the rows let through changed: Campinas unticked, Matriz and Recife
  // ticked, "Todas as filiais" untouched.
  EXPECT_EQ(dataSet->TotalSelecionados(), 2u);
  // The check walks the dataset's own rows, not the grid, and finds each one by its RAZAOSOCIAL
  // value.
  for (std::size_t linha = 0; linha < dataSet->RecordCount(); ++linha) {
    const std::string nome =
        framework::TextoDoValor(dataSet->Valor(linha, *dataSet->IndiceColuna("RAZAOSOCIAL")));
    const bool esperado =
        nome == "Orvalis Distribuidora Matriz" || nome == "Orvalis Distribuidora Recife";
    EXPECT_EQ(dataSet->Selecionado(linha), esperado) << nome;
  }

  // Leaving the analysis mode drops the filter and hides its row.
  dialogo->chkUtilizaRecursosGridteste->setChecked(false);
  EXPECT_FALSE(dialogo->linhaFiltro->isVisible());
  EXPECT_EQ(dialogo->dbgLocal->model()->rowCount(), 4);
  // Every row is flipped now. Matriz and Recife lose their ticks, and Campinas and "Todas as
  // filiais" gain one.
  dialogo->InverterSelecao();
  EXPECT_EQ(dataSet->TotalSelecionados(), 2u);  // the other two now
  EXPECT_TRUE(dataSet->Selecionado(0));
}

// Without multi-selection the incremental search starts on column 0, the code. A click on a header
// moves it to that column.
TEST_P(PesquisaUiTest, CliqueNoCabecalhoEscolheAColunaDaBuscaIncremental) {
  PesquisarFiliais();
  auto dialogo = Dialogo();
  dialogo->show();
  dialogo->cbxIndice->setCurrentIndex(1);
  dialogo->Pesquisar();
  TGradePesquisa& grade = *dialogo->dbgLocal;
  // By code until a header is clicked.
  EXPECT_TRUE(grade.BuscaIncremental(QStringLiteral("10")));
  // In name order, Recife (code 10) is row 2.
  EXPECT_EQ(grade.currentIndex().row(), 2);
  // "todas" is not a code, so the search fails while the code column is still used.
  EXPECT_FALSE(grade.BuscaIncremental(QStringLiteral("todas")));

  const QHeaderView* cabecalho = grade.horizontalHeader();
  QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {},
                    QPoint(cabecalho->sectionViewportPosition(1) + 5, cabecalho->height() / 2));
  // The click landed 5 pixels inside section 1, the name column.
  EXPECT_EQ(grade.ColunaBusca(), 1);
  EXPECT_TRUE(grade.BuscaIncremental(QStringLiteral("todas")));
  EXPECT_EQ(grade.currentIndex().row(), 3);
}

// The limit admits 10000 ticked rows. All 10001 ticked are refused with kLimite, and one untick
// makes the confirm pass.
TEST_P(PesquisaUiTest, LimiteDeDezMilAoConfirmar) {
  PesquisarSequencia(10001);
  auto dialogo = Dialogo(true);
  dialogo->show();
  dialogo->cbxIndice->setCurrentIndex(0);
  dialogo->Pesquisar();
  ASSERT_EQ(dialogo->dbgLocal->model()->rowCount(), 10001);
  // Nothing was ticked, so inverting ticks all 10001 rows.
  dialogo->InverterSelecao();
  ASSERT_EQ(dataSet->TotalSelecionados(), 10001u);

  dialogo->ConfirmarEscolha();
  EXPECT_EQ(Mensagens(), std::vector<std::string>{kLimite});
  EXPECT_TRUE(dialogo->isVisible()) << "10001 rows are refused, the dialog stays open";
  // The refusal does not close the dialog and does not accept it.
  EXPECT_NE(dialogo->result(), QDialog::Accepted);

  dialogo->dbgLocal->setCurrentIndex(dialogo->dbgLocal->model()->index(500, 1));
  // Untick row 500, which leaves 10000 ticked.
  QTest::keyClick(dialogo->dbgLocal, Qt::Key_Space);
  dialogo->ConfirmarEscolha();
  // No second message is shown: 10000 is within the limit.
  EXPECT_EQ(roteiro.Mostrados().size(), 1u);
  EXPECT_FALSE(dialogo->isVisible());
  EXPECT_EQ(dialogo->result(), QDialog::Accepted);
}

// A multi-selection run through Exec: the ticks made in the dialog become the search's selection,
// in grid order.
TEST_P(PesquisaUiTest, ExecComMultiSelecaoDevolveAsLinhasMarcadas) {
  PesquisarFiliais();
  pesquisa->SetMultiSelecao(true);
  TAtendenteModal atendente;
  atendente.Quando([](QWidget& modal) {
    auto& dialogo = dynamic_cast<TfrmPesquisar&>(modal);
    dialogo.cbxIndice->setCurrentIndex(1);
    dialogo.edtChave->setText(QStringLiteral("orvalis"));
    dialogo.Pesquisar();
    dialogo.dbgLocal->setCurrentIndex(dialogo.dbgLocal->model()->index(0, 1));
    QTest::keyClick(dialogo.dbgLocal, Qt::Key_Space);  // Campinas
    dialogo.dbgLocal->setCurrentIndex(dialogo.dbgLocal->model()->index(2, 1));
    // Enter ticks the current row and confirms.
    QTest::keyClick(dialogo.dbgLocal, Qt::Key_Enter);
  });
  // Exec returns true only when the dialog confirmed a choice.
  ASSERT_TRUE(pesquisa->Exec({}, {}));
  EXPECT_EQ(pesquisa->Selecionados().Total, 2);
  // With the last argument true, each code is quoted: "'2','10'".
  EXPECT_EQ(pesquisa->GetSelecionados(1, ",", true), "'2','10'");
  EXPECT_EQ(pesquisa->GetSelecionados(2, "|", false),
            "Orvalis Distribuidora Campinas|Orvalis Distribuidora Recife");

  // Confirmed with nothing ticked: not a choice.
  atendente.Quando([](QWidget& modal) {
    auto& dialogo = dynamic_cast<TfrmPesquisar&>(modal);
    dialogo.cbxIndice->setCurrentIndex(1);
    dialogo.Pesquisar();
    // Nothing is ticked when Confirm is clicked, so Exec returns false.
    dialogo.btnConfirmar->click();
  });
  EXPECT_FALSE(pesquisa->Exec({}, {}));
}

// Double-clicking a row's description cell both ticks that row and confirms the dialog.
TEST_P(PesquisaUiTest, DuploCliqueMarcaEConfirma) {
  PesquisarFiliais();
  pesquisa->SetMultiSelecao(true);
  TAtendenteModal atendente;
  atendente.Quando([](QWidget& modal) {
    auto& dialogo = dynamic_cast<TfrmPesquisar&>(modal);
    dialogo.cbxIndice->setCurrentIndex(0);
    dialogo.edtChave->setText(QStringLiteral("1"));
    // The search by code with the key "1" puts Matriz on row 0.
    dialogo.Pesquisar();
    TGradePesquisa& grade = *dialogo.dbgLocal;
    const QRect celula = grade.visualRect(grade.model()->index(0, 2));
    // A full click comes first, then the double click, in the order a real double click arrives.
    QTest::mousePress(grade.viewport(), Qt::LeftButton, {}, celula.center());
    QTest::mouseRelease(grade.viewport(), Qt::LeftButton, {}, celula.center());
    QTest::mouseDClick(grade.viewport(), Qt::LeftButton, {}, celula.center());
  });
  ASSERT_TRUE(pesquisa->Exec({}, {}));
  // Only the double-clicked row is chosen.
  EXPECT_EQ(pesquisa->GetSelecionados(2, ",", false), "Orvalis Distribuidora Matriz");
}

// A search that fails inside the dialog (here BeforeFindExec) shows one
// error box with the dialog's prefix and leaves the dialog open; Exec raises
// nothing, so no second prefix is ever added.
TEST_P(PesquisaUiTest, ErroNaPesquisaMostraUmaCaixaEODialogoFicaAberto) {
  PesquisarFiliais();
  pesquisa->BeforeFindExec = [](framework::TPesquisar&, framework::TDataSetPesquisa&) {
    // Fails the search before it reaches the database.
    throw std::runtime_error("sem conexão");
  };
  TAtendenteModal atendente;
  bool aberto = false;
  std::vector<std::string> vistos;
  atendente.Quando([&](QWidget& modal) {
    auto& dialogo = dynamic_cast<TfrmPesquisar&>(modal);
    dialogo.cbxIndice->setCurrentIndex(1);
    // F3 in the editor runs the search, which throws here.
    QTest::keyClick(dialogo.edtChave, Qt::Key_F3);  // fails
    aberto = dialogo.isVisible();
    vistos = Mensagens();
    // The wait cursor shown during the search is removed again, even though the search failed.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is restored";
    // A failed search leaves nothing to confirm.
    EXPECT_FALSE(dialogo.btnConfirmar->isEnabled());
    dialogo.btnCancelar->click();
  });
  EXPECT_FALSE(pesquisa->Exec({}, {}));
  EXPECT_EQ(atendente.Atendidos(), 1);
  EXPECT_TRUE(aberto) << "the dialog stays open after the error";
  // The dialog puts its SQL error prefix and "\r\n" in front of the exception's text.
  EXPECT_EQ(vistos, std::vector<std::string>{"Erro ao executar o comando SQL.\r\nsem conexão"});
  // Exec adds nothing after the dialog closes, so the error is shown once.
  EXPECT_EQ(Mensagens(), vistos) << "nothing more once the dialog closed";
  // The box is shown as an error box.
  EXPECT_EQ(roteiro.Mostrados().front().Tipo, framework::TMsgDlgType::mtError);
}

// Every button and key of the dialog is an entry point from Qt: an error
// raised behind it (here the routine's registration opener) is shown and the
// dialog goes on.
TEST_P(PesquisaUiTest, ErroAtrasDeUmBotaoDoDialogoEMostrado) {
  PesquisarFiliais();
  pesquisa->ButtonCadastroClick = [](framework::TPesquisar&) {
    // Throws from the button's handler.
    throw std::runtime_error("cadastro indisponível agora");
  };
  TAtendenteModal atendente;
  bool aberto = false;
  atendente.Quando([&](QWidget& modal) {
    auto& dialogo = dynamic_cast<TfrmPesquisar&>(modal);
    dialogo.btnCadastro->click();
    aberto = dialogo.isVisible();
    // The dialog is still open after the error, so it has to be closed here.
    dialogo.reject();
  });
  EXPECT_FALSE(pesquisa->Exec({}, {}));
  EXPECT_TRUE(aberto);
  // This error is shown with its own text alone, without the search error's prefix.
  EXPECT_EQ(Mensagens(), std::vector<std::string>{"cadastro indisponível agora"});
}

// Print preview and page drawing. 300 rows take more than one page, and the analysis filter
// narrows the print to the rows it lets through.
TEST_P(PesquisaUiTest, ImpressaoDesenhaAsLinhasDaGrade) {
  PesquisarSequencia(300);
  auto dialogo = Dialogo();
  dialogo->cbxIndice->setCurrentIndex(0);
  dialogo->Pesquisar();
  // The preview dialog is created without being opened, and only its title is checked.
  std::unique_ptr<QPrintPreviewDialog> visualizacao = dialogo->CriarVisualizacaoImpressao();
  EXPECT_EQ(visualizacao->windowTitle(), QStringLiteral("Relatório"));

  QTemporaryDir pasta;
  QPdfWriter todas(pasta.filePath(QStringLiteral("todas.pdf")));
  // DesenharImpressao returns the number of pages it drew.
  const int paginasTodas = dialogo->DesenharImpressao(todas);
  EXPECT_GT(paginasTodas, 1) << "300 rows do not fit one page";

  // The analysis filter prints only the rows it lets through.
  dialogo->SetRecursosAnalise(true);
  // Of the 300 items, 7 and 70 to 79 contain "Item 7", which gives 11 rows and fits one page.
  dialogo->linhaFiltro->Campo(1)->setText(QStringLiteral("Item 7"));  // 7, 70-79, 700...
  ASSERT_EQ(dialogo->dbgLocal->model()->rowCount(), 11);
  QPdfWriter filtradas(pasta.filePath(QStringLiteral("filtradas.pdf")));
  EXPECT_EQ(dialogo->DesenharImpressao(filtradas), 1);
}

// A search dialog given a TVXLinguas is translated once, when it is shown. Texts missing from the
// list are marked and logged, and a translated text is never looked up a second time.
TEST_P(PesquisaUiTest, FormularioTraduzidoUmaVezAoExibir) {
  PesquisarFiliais();
  QTemporaryDir pasta;
  // The four entries cover the title, a button, the classification label and one variant.
  // "&Cancelar" and "Código" are left out on purpose.
  const std::vector<std::pair<std::string, std::string>> termos = {
      {"C&onfirmar", "&Aceptar"},
      {"Classificação", "Clasificación"},
      {"Razão social", "Razón social"},
      {"Filiais", "Sucursales"},
  };
  std::vector<std::string> linhas;
  for (const auto& [portugues, espanhol] : termos) {
    linhas.push_back("?=" + framework::GereTermoPesquisa(portugues));
    linhas.push_back("PT-BR=" + portugues);
    linhas.push_back("ES-MX=" + espanhol);
  }
  // The list uses the same file name and three-line format as the other language tests.
  WriteTextFile(std::filesystem::path(DeQt(pasta.path())) / "orvalis-todos.lng", linhas,
                TextEncoding::Utf8Bom);
  framework::TVXLinguas linguas(&roteiro);
  linguas.SetDiretorioListas(DeQt(pasta.path()));
  linguas.SetIdioma("ES-MX");
  const std::filesystem::path desconhecidos =
      std::filesystem::path(DeQt(pasta.path())) / "termosDesc.txt";
  // Each text missing from the list is written to this file.
  linguas.SetNomeLogTermoDesconhecido(desconhecidos.string());
  pesquisa->SetVXLinguas(&linguas);
  pesquisa->SetTitulo("Filiais");

  TAtendenteModal atendente;
  atendente.Quando([](QWidget& modal) {
    auto& dialogo = dynamic_cast<TfrmPesquisar&>(modal);
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Sucursales"));
    EXPECT_EQ(dialogo.lblTitulo->text(), QStringLiteral("Sucursales"));
    EXPECT_EQ(dialogo.btnConfirmar->text(), QStringLiteral("&Aceptar"));
    EXPECT_EQ(dialogo.lblIndice->text(), QStringLiteral("Clasificación"));
    // A text missing from the list is marked.
    EXPECT_EQ(dialogo.btnCancelar->text(), QStringLiteral("#&Cancelar#"));
    // Each variant translated once: a known term is never shown as unknown.
    ASSERT_EQ(dialogo.cbxIndice->count(), 3);
    // "Código" has no entry, so it comes back marked.
    EXPECT_EQ(dialogo.cbxIndice->itemText(0), QStringLiteral("#Código#"));
    EXPECT_EQ(dialogo.cbxIndice->itemText(1), QStringLiteral("Razón social"));
    // The column caption of a variant is translated like the variant itself.
    EXPECT_EQ(dialogo.dbgLocal->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Razón social"));
    dialogo.cbxIndice->setCurrentIndex(1);
    dialogo.Pesquisar();
    // The search rebuilds the grid, and the translated caption must survive it.
    EXPECT_EQ(dialogo.dbgLocal->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Razón social"))
        << "the caption stays after a search";
    dialogo.reject();
  });
  // The dialog was rejected, so Exec returns false.
  EXPECT_FALSE(pesquisa->Exec({}, {}));

  // Only Portuguese texts missing from the list are logged, never a
  // translation looked up again.
  const std::vector<std::string> log = ReadTextFile(desconhecidos).lines;
  std::vector<std::string> portugues;
  for (const std::string& linha : log) {
    // A test that the line starts with "PT-BR=". substr(6) then drops those 6 characters, leaving
    // the Portuguese text.
    if (linha.rfind("PT-BR=", 0) == 0) {
      portugues.push_back(linha.substr(6));
    }
  }
  EXPECT_NE(std::find(portugues.begin(), portugues.end(), "&Cancelar"), portugues.end());
  EXPECT_NE(std::find(portugues.begin(), portugues.end(), "Código"), portugues.end());
  // A translated text appearing in this log would mean it was looked up again.
  for (const char* traduzido : {"Sucursales", "Razón social", "Clasificación", "&Aceptar"}) {
    EXPECT_EQ(std::find(portugues.begin(), portugues.end(), traduzido), portugues.end())
        << traduzido << " was looked up again";
  }
  // "Código" is logged exactly twice: once as the variant and once as the column caption.
  EXPECT_EQ(std::count(portugues.begin(), portugues.end(), "Código"), 2)
      << "the variant and the column caption, each once";
}

// Instantiates the parameterized PesquisaUiTest suite through the shared macro, the same way as
// the other search suites.
VX_INSTANTIATE_ENGINE_TESTS(PesquisaUiTest);

}  // namespace
}  // namespace vx::ui::teste
