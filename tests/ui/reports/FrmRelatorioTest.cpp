// The print dialogue's option dialog drawn with Qt: its texts, the action
// each button sets, the close requests it refuses, the hidden cancel button,
// its translation, and TRelatorio's whole dialogue driven through it on a
// report the engine writes to a text file (SQLite and PostgreSQL).

#include "ui/reports/FrmRelatorio.h"

#include "erp-sample/RoutineSchema.h"
#include "framework_reports/EmissaoFixture.h"
#include "framework_reports/LayoutTeste.h"
#include "support/Arquivos.h"
#include "support/AtendenteModal.h"
#include "support/TestDatabase.h"
#include "ui/TextoQt.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/platform/TextFile.h"
#include "vxframework/reports/Relatorio.h"
#include "vxframework/reports/RelatorioDeLayout.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vx::ui {
namespace {

namespace fs = std::filesystem;
using framework::kOpcoesDialogo;
using teste::BotaoPorCaption;
using teste::ClicarBotao;
using teste::TAtendenteModal;

// The captions are turned into QString once. The tests find and click the buttons by these texts.
const QString kConfirmar = ParaQt(framework::kCaptionConfirmar);
const QString kCancelar = ParaQt(framework::kCaptionCancelar);

// The texts of the radio group's items in the order its layout shows them.
QStringList ItensNaOrdem(const QGroupBox& grupo) {
  QStringList textos;
  const QLayout* leiaute = grupo.layout();
  for (int i = 0; leiaute != nullptr && i < leiaute->count(); ++i) {
    if (const auto* radio = qobject_cast<const QRadioButton*>(leiaute->itemAt(i)->widget())) {
      textos << radio->text();
    }
  }
  return textos;
}

// The index of the checked item of the radio group, -1 when none.
int Marcado(const QGroupBox& grupo) {
  const auto radios = grupo.findChildren<QRadioButton*>();
  int marcado = -1;
  for (int i = 0; i < radios.size(); ++i) {
    if (radios[i]->isChecked()) {
      EXPECT_EQ(marcado, -1) << "two options checked";
      marcado = i;
    }
  }
  return marcado;
}

// Returns null when the group is missing or the index is past the last radio button.
QRadioButton* Radio(QWidget& dialogo, int indice) {
  auto* grupo = dialogo.findChild<QGroupBox*>(QStringLiteral("rgTipoAcao"));
  if (grupo == nullptr) {
    return nullptr;
  }
  const auto radios = grupo->findChildren<QRadioButton*>();
  return indice < radios.size() ? radios[indice] : nullptr;
}

TEST(FrmRelatorioTest, ShowsItsCaptionBannerOptionsAndButtons) {
  TfrmRelatorio dialogo;
  // The window title and the banner show the same text.
  EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Impressão"));
  auto* banner = dialogo.findChild<QLabel*>(QStringLiteral("lblCabecalho"));
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->text(), QStringLiteral("Impressão"));

  auto* grupo = dialogo.findChild<QGroupBox*>(QStringLiteral("rgTipoAcao"));
  ASSERT_NE(grupo, nullptr);
  EXPECT_EQ(grupo->title(), QStringLiteral("Opções"));
  EXPECT_EQ(ItensNaOrdem(*grupo), (QStringList{QStringLiteral("Imprimir relatório padrão"),
                                               QStringLiteral("Imprimir relatório customizado"),
                                               QStringLiteral("Alterar layout customizado"),
                                               QStringLiteral("Restaurar layout padrão")}));
  EXPECT_EQ(Marcado(*grupo), 0);

  auto* confirmar = dialogo.findChild<QPushButton*>(QStringLiteral("btnConfirmar"));
  auto* cancelar = dialogo.findChild<QPushButton*>(QStringLiteral("btnCancelar"));
  ASSERT_NE(confirmar, nullptr);
  ASSERT_NE(cancelar, nullptr);
  EXPECT_EQ(confirmar->text(), QStringLiteral("C&onfirmar"));
  EXPECT_EQ(confirmar->toolTip(), QStringLiteral("Confirmar a opçaõ escolhida"));
  EXPECT_EQ(cancelar->text(), QStringLiteral("&Cancelar"));
  EXPECT_EQ(cancelar->toolTip(), QStringLiteral("Cancelar impressão"));
  // Before any button is pressed, the dialog answers acCancelar.
  EXPECT_EQ(dialogo.TipoAcao(), framework::acCancelar);

  // Shown, the banner is above the options and the buttons below them,
  // confirm left of cancel.
  dialogo.show();
  // Positions are read only after the window is exposed, because geometry is not final before
  // then.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
  const auto topo = [&dialogo](QWidget* w) { return w->mapTo(&dialogo, QPoint(0, 0)).y(); };
  EXPECT_LT(topo(banner), topo(grupo));
  EXPECT_LT(topo(grupo), topo(confirmar));
  EXPECT_LT(confirmar->mapTo(&dialogo, QPoint(0, 0)).x(),
            cancelar->mapTo(&dialogo, QPoint(0, 0)).x());
  // Cancelar hides the dialog, which the visibility check that follows proves.
  dialogo.Cancelar();
  EXPECT_FALSE(dialogo.isVisible());
}

TEST(FrmRelatorioTest, TheButtonsSetTheActionAndClose) {
  struct Caso {
    const char* nome;
    std::optional<int> preSelecao;   // SelecionarOpcao before showing
    std::optional<int> cliqueOpcao;  // the user's click on an option
    QString botao;
    int esperado;
  };
  // The confirmed result equals the checked option's index. A click overrides a preselection, and
  // cancel answers -1 whatever is checked.
  const std::vector<Caso> casos = {
      {"confirm at once", std::nullopt, std::nullopt, kConfirmar, 0},
      {"confirm the preselected", 1, std::nullopt, kConfirmar, 1},
      {"the user's choice wins", 1, 3, kConfirmar, 3},
      {"edit", std::nullopt, 2, kConfirmar, 2},
      {"cancel whatever is checked", 2, std::nullopt, kCancelar, -1},
      {"cancel after a click", std::nullopt, 3, kCancelar, -1},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TfrmRelatorio dialogo;
    if (caso.preSelecao) {
      dialogo.SelecionarOpcao(*caso.preSelecao);
    }
    TAtendenteModal atendente;
    atendente.Quando([&caso](QWidget& modal) {
      if (caso.cliqueOpcao) {
        QRadioButton* radio = Radio(modal, *caso.cliqueOpcao);
        ASSERT_NE(radio, nullptr);
        QTest::mouseClick(radio, Qt::LeftButton);
      }
      ClicarBotao(modal, caso.botao);
    });
    // Executar returns the same value that TipoAcao then reports, and the dialog is hidden once it
    // returns.
    EXPECT_EQ(dialogo.Executar(), caso.esperado);
    EXPECT_EQ(dialogo.TipoAcao(), caso.esperado);
    EXPECT_FALSE(dialogo.isVisible());
    EXPECT_EQ(atendente.Atendidos(), 1);
  }
}

TEST(FrmRelatorioTest, SelecionarOpcaoChecksOnlyThatOption) {
  TfrmRelatorio dialogo;
  auto* grupo = dialogo.findChild<QGroupBox*>(QStringLiteral("rgTipoAcao"));
  ASSERT_NE(grupo, nullptr);
  // The last index in this loop is 0, which is why the refused indices below must leave option 0
  // checked.
  for (int indice : {3, 1, 2, 0}) {
    dialogo.SelecionarOpcao(indice);
    EXPECT_EQ(Marcado(*grupo), indice);
    EXPECT_EQ(dialogo.OpcaoSelecionada(), indice);
  }
  for (int fora : {-1, 4}) {
    // -1 and 4 are just outside the four options and must throw without changing the choice.
    EXPECT_THROW(dialogo.SelecionarOpcao(fora), std::out_of_range) << fora;
    EXPECT_EQ(Marcado(*grupo), 0) << "a refused index changed the choice";
  }
}

TEST(FrmRelatorioTest, OnlyItsButtonsCloseIt) {
  TfrmRelatorio dialogo;
  dialogo.SelecionarOpcao(2);
  TAtendenteModal atendente;
  atendente.Quando([&dialogo](QWidget& modal) {
    ASSERT_EQ(&modal, &dialogo);
    // Esc, close(), reject() and accept() are each tried in turn, and the dialog must still be
    // showing after each. The action stays acCancelar until the confirm button is pressed.
    QTest::keyClick(&dialogo, Qt::Key_Escape);
    EXPECT_TRUE(dialogo.isVisible()) << "Esc closed it";
    EXPECT_FALSE(dialogo.close()) << "the close request was accepted";
    EXPECT_TRUE(dialogo.isVisible()) << "the window's close button closed it";
    dialogo.reject();
    EXPECT_TRUE(dialogo.isVisible()) << "reject() closed it";
    dialogo.accept();
    EXPECT_TRUE(dialogo.isVisible()) << "accept() closed it";
    EXPECT_EQ(dialogo.TipoAcao(), framework::acCancelar);
    ClicarBotao(dialogo, kConfirmar);
  });
  // Only the button ends the dialog, so Executar returns the option preselected with
  // SelecionarOpcao(2).
  EXPECT_EQ(dialogo.Executar(), 2);
  EXPECT_FALSE(dialogo.isVisible());
}

TEST(FrmRelatorioTest, EveryShowingStartsWithoutAnAction) {
  TfrmRelatorio dialogo;
  TAtendenteModal atendente;
  atendente.Quando([&dialogo](QWidget&) {
    QTest::mouseClick(Radio(dialogo, 2), Qt::LeftButton);
    ClicarBotao(dialogo, kConfirmar);
  });
  // The first showing ends with action 2, which sets up the check that the second showing does not
  // reuse it.
  ASSERT_EQ(dialogo.Executar(), 2);
  // Ended by its owner's code rather than a button, it answers cancel, not
  // the earlier action; the choice stays checked.
  atendente.Quando([&dialogo](QWidget&) {
    EXPECT_EQ(dialogo.TipoAcao(), framework::acCancelar);
    EXPECT_EQ(dialogo.OpcaoSelecionada(), 2);
    dialogo.done(QDialog::Accepted);
  });
  // A showing ended by done() rather than a button returns acCancelar.
  EXPECT_EQ(dialogo.Executar(), framework::acCancelar);
}

TEST(FrmRelatorioTest, OcultarCancelarPutsConfirmInCancelsPlace) {
  TfrmRelatorio dialogo;
  dialogo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
  // The geometries are taken while the dialog is shown, because the layout has placed the buttons
  // by then.
  const QRect lugarCancelar = dialogo.btnCancelar->geometry();
  const QRect lugarConfirmar = dialogo.btnConfirmar->geometry();
  ASSERT_NE(lugarCancelar, lugarConfirmar);
  const QSize tamanho = dialogo.size();

  dialogo.OcultarCancelar();
  // activate() applies the layout change at once instead of waiting for the event loop.
  dialogo.layout()->activate();
  EXPECT_FALSE(dialogo.btnCancelar->isVisible());
  // Once hidden, cancel can no longer be found by its caption.
  EXPECT_EQ(BotaoPorCaption(dialogo, kCancelar), nullptr);
  EXPECT_EQ(dialogo.btnConfirmar->geometry(), lugarCancelar);
  // The confirm button takes cancel's place, and the dialog keeps its size.
  EXPECT_EQ(dialogo.size(), tamanho);

  // Shown modally afterwards, confirm is the way out.
  dialogo.hide();
  dialogo.SelecionarOpcao(1);
  TAtendenteModal atendente;
  atendente.Quando([&dialogo](QWidget&) {
    // The swap holds on a later modal showing too, where Esc still does not close the dialog and
    // confirm returns the preselected option 1.
    EXPECT_EQ(dialogo.btnConfirmar->geometry(), dialogo.btnCancelar->geometry());
    QTest::keyClick(&dialogo, Qt::Key_Escape);
    EXPECT_TRUE(dialogo.isVisible());
    ClicarBotao(dialogo, kConfirmar);
  });
  EXPECT_EQ(dialogo.Executar(), 1);
}

TEST(FrmRelatorioTest, ShownWithoutBlockingItPaintsAndItsButtonsHideIt) {
  TfrmRelatorio dialogo;
  dialogo.SelecionarOpcao(3);
  dialogo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
  const QImage imagem = dialogo.grab().toImage();
  ASSERT_FALSE(imagem.isNull());
  // The grabbed image is the dialog's size scaled by the device pixel ratio.
  EXPECT_EQ(imagem.size(), dialogo.size() * imagem.devicePixelRatio());
  // The banner is painted in its own colour, apart from the dialog's.
  const QPoint noBanner = dialogo.pnlCabecalho->geometry().topLeft() + QPoint(2, 2);
  EXPECT_NE(imagem.pixelColor(noBanner), dialogo.palette().color(QPalette::Window));
  // A non-blocking showing also refuses close. Its confirm button hides it and sets the
  // preselected action 3.
  EXPECT_FALSE(dialogo.close());
  EXPECT_TRUE(dialogo.isVisible());
  dialogo.btnConfirmar->click();
  EXPECT_FALSE(dialogo.isVisible());
  EXPECT_EQ(dialogo.TipoAcao(), 3);
}

TEST(FrmRelatorioTest, TheFactoryMakesItOverTheParent) {
  QWidget principal;
  std::unique_ptr<framework::TDialogoOpcoesRelatorio> criado = CriarDialogoRelatorioQt(&principal);
  auto* dialogo = dynamic_cast<TfrmRelatorio*>(criado.get());
  ASSERT_NE(dialogo, nullptr);
  // The dialog is made with the given parent and is still a window of its own.
  EXPECT_EQ(dialogo->parentWidget(), &principal);
  EXPECT_TRUE(dialogo->isWindow());
}

TEST(FrmRelatorioTest, ItsTextsGoThroughTheTranslationComponent) {
  const std::vector<std::pair<std::string, std::string>> termos = {
      {"Impressão", "Impresión"},
      {"Opções", "Opciones"},
      {"Imprimir relatório padrão", "Imprimir informe estándar"},
      {"Imprimir relatório customizado", "Imprimir informe personalizado"},
      {"Alterar layout customizado", "Modificar diseño personalizado"},
      {"Restaurar layout padrão", "Restaurar diseño estándar"},
      {"C&onfirmar", "C&onfirmar MX"},
      {"Confirmar a opçaõ escolhida", "Confirmar la opción elegida"},
      {"&Cancelar", "&Cancelar MX"},
      {"Cancelar impressão", "Cancelar impresión"},
  };
  // mkdtemp replaces the trailing XXXXXX in place, which is why a writable string is passed.
  std::string modelo = (fs::temp_directory_path() / "vx_frmrel_XXXXXX").string();
  ASSERT_NE(::mkdtemp(modelo.data()), nullptr);
  const fs::path pasta = modelo;
  // The destructor removes the folder when the test leaves this scope, including on an early
  // return from a failed ASSERT.
  struct Apagar {
    fs::path pasta;
    ~Apagar() {
      std::error_code ignorado;
      fs::remove_all(pasta, ignorado);
    }
  } apagar{pasta};
  std::vector<std::string> linhas;
  for (const auto& [portugues, espanhol] : termos) {
    // Each term is written as three lines: its search key, the Portuguese text and the Spanish
    // text. The Portuguese side must match the dialog's text exactly, character for character.
    linhas.push_back("?=" + framework::GereTermoPesquisa(portugues));
    linhas.push_back("PT-BR=" + portugues);
    linhas.push_back("ES-MX=" + espanhol);
  }
  // The list is written as UTF-8 with a BOM into the folder passed to SetDiretorioListas below.
  WriteTextFile(pasta / "orvalis-todos.lng", linhas, TextEncoding::Utf8Bom);
  framework::TDialogosRoteiro roteiro;
  framework::TVXLinguas linguas(&roteiro);
  linguas.SetDiretorioListas(pasta.string());
  linguas.SetIdioma("ES-MX");

  // Passing the languages to the constructor makes every caption, title and tooltip go through
  // them.
  TfrmRelatorio dialogo(nullptr, &linguas);
  EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Impresión"));
  EXPECT_EQ(dialogo.lblCabecalho->text(), QStringLiteral("Impresión"));
  EXPECT_EQ(dialogo.rgTipoAcao->title(), QStringLiteral("Opciones"));
  EXPECT_EQ(ItensNaOrdem(*dialogo.rgTipoAcao),
            (QStringList{QStringLiteral("Imprimir informe estándar"),
                         QStringLiteral("Imprimir informe personalizado"),
                         QStringLiteral("Modificar diseño personalizado"),
                         QStringLiteral("Restaurar diseño estándar")}));
  EXPECT_EQ(dialogo.btnConfirmar->text(), QStringLiteral("C&onfirmar MX"));
  EXPECT_EQ(dialogo.btnConfirmar->toolTip(), QStringLiteral("Confirmar la opción elegida"));
  EXPECT_EQ(dialogo.btnCancelar->text(), QStringLiteral("&Cancelar MX"));
  EXPECT_EQ(dialogo.btnCancelar->toolTip(), QStringLiteral("Cancelar impresión"));
  // The translated captions fit the buttons.
  for (QPushButton* botao : {dialogo.btnConfirmar, dialogo.btnCancelar}) {
    // A button narrower than its size hint would cut off the longer translated caption.
    EXPECT_GE(botao->width(), botao->sizeHint().width()) << botao->text().toStdString();
  }
  EXPECT_EQ(Marcado(*dialogo.rgTipoAcao), 0);
  // Nothing was reported through the dialogs while the list loaded and the texts were translated.
  EXPECT_TRUE(roteiro.Mostrados().empty());
}

// ---- TRelatorio's dialogue through the Qt dialog ----

using test::Ler;

// A one-section layout whose detail prints the column DOC and, when given,
// a fixed text beside it.
std::string Layout(const std::string& marca = {}) {
  // The DOC column is always printed. A non-empty mark adds a literal expression beside it, so the
  // output shows which layout was printed.
  std::vector<test::TCampoLayout> campos = {{QStringLiteral("DOC"), 0.5, 0.2, 5.0}};
  if (!marca.empty()) {
    campos.push_back({QString::fromStdString("='" + marca + "'"), 7.0, 0.2, 5.0});
  }
  return test::Layout(campos).toStdString();
}

// The designer: the user's edit puts a layout marked "EDITADO" in the
// report and saves it to the customised layout's file.
class TDesignerEditor : public framework::TDesignerRelatorio {
 public:
  // The counter belongs to the fixture and is held by reference, so the test can see how many
  // times the designer opened.
  explicit TDesignerEditor(int& aberturas) : fAberturas(aberturas) {}
  void Editar(framework::TRelatorioImprimivel& relatorio, const std::string& arquivoLayout,
              const std::string&) override {
    // The edit loads the EDITADO layout into the report and saves it atomically to the customised
    // layout's file. The third argument is not used.
    ++fAberturas;
    relatorio.CarregarLayout(Layout("EDITADO"));
    framework::GravarLayoutAtomico(arquivoLayout, relatorio.Layout());
  }

 private:
  int& fAberturas;
};

class FrmRelatorioEmissaoTest : public test::EmissaoFixture {
 protected:
  void SetUp() override {
    EmissaoFixture::SetUp();
    // After a fatal failure in the base setup, the factories and paths are left unset, and the
    // test body is not run.
    if (HasFatalFailure()) {
      return;
    }
    // The report gets the Qt option dialog, translated through the fixture's languages, and the
    // counting designer.
    relatorio->SetFabricaDialogo([this] { return CriarDialogoRelatorioQt(nullptr, &linguas); });
    relatorio->SetFabricaDesigner(
        [this] { return std::make_unique<TDesignerEditor>(aberturasDesigner); });
    customizado = ArquivoCustomizado("DOCS");
    saida = raiz + "/saida.txt";
  }

  void GravarCustomizado() {
    fs::create_directories(fs::path(customizado).parent_path());
    // The file is truncated so that each case writes a fresh customised layout.
    std::ofstream arquivo(customizado, std::ios::binary | std::ios::trunc);
    arquivo << Layout("CUSTOMIZADO");
  }
  void Emitir(framework::TRelatorioDeLayout& report, bool ocultarCancelar) {
    // Output goes to the "text" device in saida, so the tests can read what was printed.
    relatorio->Emitir(report, "DOCS", 0, ocultarCancelar, "text", saida, false, true, true);
  }

  std::string customizado;
  std::string saida;
  int aberturasDesigner = 0;
};

TEST_P(FrmRelatorioEmissaoTest, TheDialogOffersTheCustomisedLayoutAndPrintsTheChoice) {
  enum class Impresso { Nada, Padrao, Customizado };
  struct Caso {
    const char* nome;
    bool comCustomizado;
    bool ocultarCancelar;
    int marcadoAoAbrir;
    std::optional<int> escolha;  // an option clicked before the button
    QString botao;
    Impresso impresso;
  };
  // When a customised layout exists, the dialog opens with option 1 checked; otherwise it opens
  // with option 0. Hiding cancel removes the button that cancel uses, so that case confirms.
  const std::vector<Caso> casos = {
      {"customised preselected", true, false, 1, std::nullopt, kConfirmar, Impresso::Customizado},
      {"standard chosen over it", true, false, 1, 0, kConfirmar, Impresso::Padrao},
      {"no customised layout", false, false, 0, std::nullopt, kConfirmar, Impresso::Padrao},
      {"cancelled", true, false, 1, std::nullopt, kCancelar, Impresso::Nada},
      {"cancel hidden", true, true, 1, std::nullopt, kConfirmar, Impresso::Customizado},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::error_code ignorado;
    // The customised file and the output are removed before each case, so a case without a
    // customised layout really has none.
    fs::remove(customizado, ignorado);
    fs::remove(saida, ignorado);
    if (caso.comCustomizado) {
      GravarCustomizado();
    }
    framework::TRelatorioDeLayout report(Layout(), *ferramentas);
    report.SetDados(test::Documentos({100, 200}));
    TAtendenteModal atendente;
    atendente.Quando([&caso](QWidget& modal) {
      EXPECT_NE(qobject_cast<TfrmRelatorio*>(&modal), nullptr) << "not the option dialog";
      auto* grupo = modal.findChild<QGroupBox*>(QStringLiteral("rgTipoAcao"));
      ASSERT_NE(grupo, nullptr);
      EXPECT_EQ(Marcado(*grupo), caso.marcadoAoAbrir);
      EXPECT_EQ(BotaoPorCaption(modal, kCancelar) == nullptr, caso.ocultarCancelar);
      if (caso.escolha) {
        QTest::mouseClick(Radio(modal, *caso.escolha), Qt::LeftButton);
      }
      ClicarBotao(modal, caso.botao);
    });
    Emitir(report, caso.ocultarCancelar);
    EXPECT_EQ(atendente.Atendidos(), 1);
    // After every case, printed or cancelled, the report must be back on its standard layout.
    EXPECT_EQ(report.Layout(), Layout()) << "the standard layout was not put back";
    if (caso.impresso == Impresso::Nada) {
      EXPECT_FALSE(fs::exists(saida));
      continue;
    }
    const std::string texto = Ler(saida);
    EXPECT_NE(texto.find("100"), std::string::npos) << texto;
    EXPECT_NE(texto.find("200"), std::string::npos) << texto;
    // "CUSTOMIZADO" must appear exactly when the customised layout was printed.
    EXPECT_EQ(texto.find("CUSTOMIZADO") != std::string::npos,
              caso.impresso == Impresso::Customizado)
        << texto;
  }
  // After all cases, the spool folder must hold no leftover copy.
  EXPECT_TRUE(fs::is_empty(spool)) << "a temporary copy was left behind";
  EXPECT_TRUE(dialogos.Mostrados().empty());
}

TEST_P(FrmRelatorioEmissaoTest, AfterTheDesignerTheDialogComesBackAndTheStandardPrintsUnedited) {
  GravarCustomizado();
  framework::TRelatorioDeLayout report(Layout(), *ferramentas);
  report.SetDados(test::Documentos({300}));
  TAtendenteModal atendente;
  atendente.Quando([](QWidget& modal) {
    // The action constant is used as the radio index, since each option's index equals its action
    // value.
    QTest::mouseClick(Radio(modal, framework::acAlterarLayout), Qt::LeftButton);
    ClicarBotao(modal, kConfirmar);
  });
  // The second answer is queued for the dialog shown again after the designer closes.
  atendente.Quando([this](QWidget& modal) {
    EXPECT_EQ(aberturasDesigner, 1) << "the dialog came back before the designer";
    auto* dialogo = qobject_cast<TfrmRelatorio*>(&modal);
    ASSERT_NE(dialogo, nullptr);
    // The returning dialog starts with no action but keeps "alter layout" checked.
    EXPECT_EQ(dialogo->TipoAcao(), framework::acCancelar);
    EXPECT_EQ(dialogo->OpcaoSelecionada(), framework::acAlterarLayout);
    QTest::mouseClick(Radio(modal, framework::acImprimirPadrao), Qt::LeftButton);
    ClicarBotao(modal, kConfirmar);
  });
  Emitir(report, false);
  EXPECT_EQ(atendente.Atendidos(), 2);
  EXPECT_EQ(aberturasDesigner, 1);
  const std::string texto = Ler(saida);
  EXPECT_NE(texto.find("300"), std::string::npos) << texto;
  // The standard layout prints without the designer's edit and without the customised mark, while
  // the edit is saved to the customised file.
  EXPECT_EQ(texto.find("EDITADO"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("CUSTOMIZADO"), std::string::npos) << texto;
  EXPECT_NE(Ler(customizado).find("EDITADO"), std::string::npos) << "the edit was not saved";
  EXPECT_EQ(report.Layout(), Layout());
}

TEST_P(FrmRelatorioEmissaoTest, AnEmptyTableShowsTheMessageAndNoDialog) {
  GravarCustomizado();
  framework::TRelatorioDeLayout report(Layout(), *ferramentas);
  report.SetDados(test::Documentos({}));
  // Any modal window that shows up is noted and closed.
  QStringList vistos;
  // Every 5 ms the timer records and closes any modal window that appears. Messages recorded by
  // dialogos are not windows and do not show up here.
  QTimer espia;
  espia.setInterval(5);
  QObject::connect(&espia, &QTimer::timeout, [&vistos] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      vistos << modal->windowTitle();
      teste::FecharModal(*modal);
    }
  });
  espia.start();
  Emitir(report, false);
  espia.stop();
  EXPECT_TRUE(vistos.isEmpty()) << vistos.join(QStringLiteral(", ")).toStdString();
  ASSERT_EQ(dialogos.Mostrados().size(), 1U);
  // An empty table gives only this message, with no option dialog and no output file.
  EXPECT_EQ(dialogos.Mostrados()[0].Texto, "Não existem dados a serem impressos!");
  EXPECT_FALSE(fs::exists(saida));
}

}  // namespace

// This runs each TEST_P of the fixture once for every engine the macro provides.
VX_INSTANTIATE_ENGINE_TESTS(FrmRelatorioEmissaoTest);

}  // namespace vx::ui
