/*
 * Checks how a live QMainWindow is turned into a tree of components with class names such as TFORM
 * and TLABEL, and how TraduzirFormulario rewrites the window's texts in place. SetUp writes a
 * language list of the kTermos pairs into a fresh temporary folder, points a TVXLinguas at that
 * folder with ES-MX chosen, and then builds a branch-register form. Every widget in the form has
 * an object name, and the frame and the search edit also carry a class property. The tests read
 * the tree through TFormularioQt, translate the form, and fetch widgets back by object name
 * through Filho. TearDown deletes the folder.
 */
#include "ui/FormularioQt.h"

#include "support/AtendenteModal.h"
#include "ui/DialogosQt.h"
#include "vxframework/platform/TextFile.h"
#include "vxframework/services/VXLinguas.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vx::ui {
namespace {

using framework::GereTermoPesquisa;
using framework::TComponente;
using framework::TVXLinguas;

// Portuguese text and its Mexican Spanish translation.
const std::vector<std::pair<std::string, std::string>> kTermos = {
    {"Cadastro de filiais", "Registro de sucursales"},
    {"Código:", "Código"},
    {"Informe o código da filial", "Informe el código de la sucursal"},
    {"&Gravar", "Guardar"},
    {"Ativo", "Activo"},
    {"Opções", "Opciones"},
    {"Modalidade", "Modalidad"},
    {"Rodoviário", "Carretera"},
    {"Aéreo", "Aéreo MX"},
    {"Emitida", "Emitida MX"},
    {"Cancelada", "Cancelada MX"},
    {"Geral", "General"},
    {"Filtros", "Filtros MX"},
    {"Filial", "Sucursal"},
    {"Nome", "Nombre"},
    {"Data", "Fecha"},
    {"Mensagem", "Mensaje"},
    {"Usuário", "Usuario"},
    {"Conectado", "Conectado MX"},
    {"&Arquivo", "Archivo"},
    {"&Sair", "Salir"},
    {"Período", "Periodo"},
    {"Pesquisar", "Buscar"},
    {"Situação", "Situación"},
    {"Valor", "Importe"},
    {"Aguardando envio", "Esperando envío"},
};

// Shared fixture for these tests. The list file, the language object and the form are all rebuilt
// for each test, so a translation made in one test never reaches another.
class FormularioQtTest : public testing::Test {
 protected:
  // Order matters here: the list file must already be in the folder before the TVXLinguas is given
  // the folder and the language. MontarFormulario runs last, so every test starts from the
  // untranslated Portuguese form.
  void SetUp() override {
    std::string modelo = (std::filesystem::temp_directory_path() / "vxui_lng_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place inside the string's buffer, so afterwards modelo holds
    // the path of the folder it created. A fatal failure here stops SetUp, and the test body is
    // skipped.
    ASSERT_NE(mkdtemp(modelo.data()), nullptr);
    pasta_ = modelo;
    std::vector<std::string> linhas;
    for (const auto& [portugues, espanhol] : kTermos) {
      // Each term becomes three lines: a "?=" key built by GereTermoPesquisa from the Portuguese
      // text, then the Portuguese text, then the Mexican Spanish text.
      linhas.push_back("?=" + GereTermoPesquisa(portugues));
      linhas.push_back("PT-BR=" + portugues);
      linhas.push_back("ES-MX=" + espanhol);
    }
    // The file name and the UTF-8 with BOM encoding are those this list folder is written with
    // here.
    WriteTextFile(pasta_ / "orvalis-todos.lng", linhas, TextEncoding::Utf8Bom);
    // The language object keeps the address of dialogos_. dialogos_ is declared before linguas_,
    // so it is destroyed after it.
    linguas_ = std::make_unique<TVXLinguas>(&dialogos_);
    linguas_->SetDiretorioListas(pasta_.string());
    linguas_->SetIdioma("ES-MX");
    MontarFormulario();
  }

  // Uses the error_code overload, so a folder that cannot be removed does not throw during
  // teardown.
  void TearDown() override {
    std::error_code erro;
    std::filesystem::remove_all(pasta_, erro);
  }

  // Searches all descendants of the window by object name. A miss is recorded as a non-fatal
  // failure that names the widget, and null is returned.
  template <class W>
  W* Filho(const char* nome) {
    W* widget = janela_.findChild<W*>(nome);
    EXPECT_NE(widget, nullptr) << nome;
    return widget;
  }

  // All texts start in Portuguese, and nearly all of them have an entry in kTermos. lblTraco's
  // "---" has none, and the translation test expects it to come back unchanged.
  void MontarFormulario() {
    janela_.setObjectName("frmFiliais");
    janela_.setWindowTitle("Cadastro de filiais");
    auto* arquivo = janela_.menuBar()->addMenu("&Arquivo");
    arquivo->setObjectName("mnuArquivo");
    arquivo->addSeparator();
    arquivo->addAction("&Sair")->setObjectName("actSair");

    // Every widget below is parented, directly or through a layout, to centro or another widget of
    // the window, so the window deletes them all when it is destroyed.
    auto* centro = new QWidget(&janela_);
    centro->setObjectName("pnlCentro");
    auto* pilha = new QVBoxLayout(centro);
    janela_.setCentralWidget(centro);

    auto* rotulo = new QLabel("Código:", centro);
    rotulo->setObjectName("lblCodigo");
    pilha->addWidget(rotulo);
    auto* edicao = new QLineEdit(centro);
    edicao->setObjectName("edtCodigo");
    edicao->setToolTip("Informe o código da filial");
    pilha->addWidget(edicao);
    auto* gravar = new QPushButton("&Gravar", centro);
    gravar->setObjectName("btnGravar");
    pilha->addWidget(gravar);
    auto* simbolos = new QLabel("---", centro);
    simbolos->setObjectName("lblTraco");
    pilha->addWidget(simbolos);

    auto* abas = new QTabWidget(centro);
    abas->setObjectName("pgcFiliais");
    pilha->addWidget(abas);
    // The tab pages are created without a parent. addTab reparents them into the tab widget.
    auto* geral = new QWidget;
    geral->setObjectName("tabGeral");
    auto* filtros = new QWidget;
    filtros->setObjectName("tabFiltros");
    abas->addTab(geral, "Geral");
    abas->addTab(filtros, "Filtros");
    auto* leiauteGeral = new QVBoxLayout(geral);
    auto* ativo = new QCheckBox("Ativo", geral);
    ativo->setObjectName("chkAtivo");
    leiauteGeral->addWidget(ativo);
    auto* opcoes = new QGroupBox("Opções", geral);
    opcoes->setObjectName("grpOpcoes");
    auto* leiauteOpcoes = new QVBoxLayout(opcoes);
    auto* situacao = new QComboBox(opcoes);
    situacao->setObjectName("cbxSituacao");
    situacao->addItems({"Emitida", "Cancelada"});
    // Starts on the second item so the translation test can check that replacing item texts does
    // not move the current index.
    situacao->setCurrentIndex(1);
    leiauteOpcoes->addWidget(situacao);
    leiauteGeral->addWidget(opcoes);
    auto* modalidade = new QGroupBox("Modalidade", geral);
    modalidade->setObjectName("rgpModalidade");
    auto* leiauteModalidade = new QVBoxLayout(modalidade);
    // The radio buttons have no object names. The tree test reaches them only as the group's
    // Items, and the translation test reaches them by their order in findChildren.
    for (const char* texto : {"Rodoviário", "Aéreo"}) {
      leiauteModalidade->addWidget(new QRadioButton(texto, modalidade));
    }
    leiauteGeral->addWidget(modalidade);

    auto* leiauteFiltros = new QVBoxLayout(filtros);
    auto* frame = new QWidget(filtros);
    frame->setObjectName("frPeriodo");
    // The class property makes this plain QWidget map to TFRAME. The tree test then expects the
    // frame, not the form, to own lblPeriodo and edtData.
    frame->setProperty(TFormularioQt::kPropriedadeClasse, "TFRAME");
    auto* leiauteFrame = new QVBoxLayout(frame);
    auto* periodo = new QLabel("Período", frame);
    periodo->setObjectName("lblPeriodo");
    leiauteFrame->addWidget(periodo);
    auto* data = new QLineEdit(frame);
    data->setObjectName("edtData");
    leiauteFrame->addWidget(data);
    leiauteFiltros->addWidget(frame);

    auto* pesquisa = new QWidget(filtros);
    pesquisa->setObjectName("pebFilial");
    // Marks the composite search edit. The child names PesquisarSpeedButton, PesquisarLabel and
    // PesquisarDescricao are the ones the translation test checks one by one.
    pesquisa->setProperty(TFormularioQt::kPropriedadeClasse, "TPesquisarEditButton");
    auto* leiautePesquisa = new QVBoxLayout(pesquisa);
    auto* botao = new QToolButton(pesquisa);
    botao->setObjectName("PesquisarSpeedButton");
    botao->setToolTip("Pesquisar");
    leiautePesquisa->addWidget(botao);
    auto* rotuloPesquisa = new QLabel("Filial", pesquisa);
    rotuloPesquisa->setObjectName("PesquisarLabel");
    leiautePesquisa->addWidget(rotuloPesquisa);
    auto* descricao = new QLabel("Nome", pesquisa);
    descricao->setObjectName("PesquisarDescricao");
    leiautePesquisa->addWidget(descricao);
    leiauteFiltros->addWidget(pesquisa);

    // Two columns whose header labels are "Filial" and "Nome". Both map to the grid class and are
    // translated as column captions.
    auto* grade = new QTableWidget(2, 2, centro);
    grade->setObjectName("grdFiliais");
    grade->setHorizontalHeaderLabels({"Filial", "Nome"});
    pilha->addWidget(grade);
    // The model is parented to the window rather than to the view, so it lives as long as the
    // form. Its header labels are read back through headerData.
    auto* modelo = new QStandardItemModel(0, 2, &janela_);
    modelo->setHorizontalHeaderLabels({"Situação", "Valor"});
    auto* visao = new QTableView(centro);
    visao->setObjectName("grdLog");
    visao->setModel(modelo);
    pilha->addWidget(visao);
    auto* arvore = new QTreeWidget(centro);
    arvore->setObjectName("lvwMensagens");
    arvore->setHeaderLabels({"Data", "Mensagem"});
    pilha->addWidget(arvore);

    // Both labels are created without a parent and are reparented into the status bar. The tree
    // test expects the panels in this order: the plain widget first, then the permanent one.
    auto* usuario = new QLabel("Usuário");
    usuario->setObjectName("pnlUsuario");
    auto* conexao = new QLabel("Conectado");
    conexao->setObjectName("pnlConexao");
    janela_.statusBar()->setObjectName("stbPrincipal");
    janela_.statusBar()->addWidget(usuario);
    janela_.statusBar()->addPermanentWidget(conexao);
  }

  // The temporary folder holding the language list. TearDown removes it.
  std::filesystem::path pasta_;
  // Receives any messages the language object shows.
  framework::TDialogosRoteiro dialogos_;
  // Held by pointer so it can be built in SetUp, after the list file exists.
  std::unique_ptr<TVXLinguas> linguas_;
  // Declared last, so it is destroyed first. Its widgets are gone before the language object and
  // the message script.
  QMainWindow janela_;
};

// Reads the mapped tree without translating anything, so every caption is still the Portuguese
// text MontarFormulario set.
TEST_F(FormularioQtTest, ArvoreTemAsClassesEOsTextosDosWidgets) {
  TFormularioQt mapa(janela_);
  TComponente& raiz = mapa.Raiz();
  // The root stands for the main window itself, and its Caption comes from the window title.
  EXPECT_TRUE(raiz.Herda("TFORM"));
  EXPECT_EQ(raiz.Caption, std::optional<std::string>("Cadastro de filiais"));

  struct Esperado {
    const char* nome;
    const char* classe;
  };
  for (const Esperado& e :
       {Esperado{"lblCodigo", "TLABEL"}, Esperado{"edtCodigo", "TEDIT"},
        Esperado{"btnGravar", "TBUTTON"}, Esperado{"chkAtivo", "TCHECKBOX"},
        Esperado{"grpOpcoes", "TGROUPBOX"}, Esperado{"cbxSituacao", "TCOMBOBOX"},
        Esperado{"rgpModalidade", "TRADIOGROUP"}, Esperado{"pgcFiliais", "TPAGECONTROL"},
        Esperado{"tabGeral", "TTABSHEET"}, Esperado{"frPeriodo", "TFRAME"},
        Esperado{"pebFilial", "TPESQUISAREDITBUTTON"}, Esperado{"grdFiliais", "TDBGRID"},
        Esperado{"grdLog", "TDBGRID"}, Esperado{"lvwMensagens", "TLISTVIEW"},
        Esperado{"stbPrincipal", "TSTATUSBAR"}, Esperado{"actSair", "TMENUITEM"}}) {
    // Found from the root by name. The test expects this even for actSair, which lives in the menu
    // bar, and stbPrincipal, which is the status bar.
    TComponente* componente = raiz.Buscar(e.nome);
    ASSERT_NE(componente, nullptr) << e.nome;
    // The check goes through Herda, so the component passes if it inherits the expected class. The
    // message adds the actual class name when it fails.
    EXPECT_TRUE(componente->Herda(e.classe)) << e.nome << " is " << componente->ClassName();
  }
  // The frame and the composite widget own what they hold; the form does not.
  EXPECT_EQ(raiz.Buscar("lblPeriodo"), nullptr);
  // lblPeriodo is reachable only through its owner, the frame.
  EXPECT_NE(raiz.Buscar("frPeriodo")->Buscar("lblPeriodo"), nullptr);
  EXPECT_NE(raiz.Buscar("pebFilial")->Buscar("PesquisarLabel"), nullptr);
  // The radio buttons are the group's items, not components of their own.
  EXPECT_EQ(raiz.Buscar("rgpModalidade")->Items, (std::vector<std::string>{"Rodoviário", "Aéreo"}));
  // Keeps the index 1 set in MontarFormulario.
  EXPECT_EQ(raiz.Buscar("cbxSituacao")->ItemIndex, 1);
  // The visual parent of a widget in a tab page is its page.
  EXPECT_EQ(raiz.Buscar("chkAtivo")->Pai(), raiz.Buscar("tabGeral"));
  EXPECT_EQ(raiz.Buscar("stbPrincipal")->Paineis,
            (std::vector<std::string>{"Usuário", "Conectado"}));
  // Maps the component back to the same QPushButton object that MontarFormulario created.
  EXPECT_EQ(mapa.Widget(*raiz.Buscar("btnGravar")), Filho<QPushButton>("btnGravar"));
}

// Translates the live form in place and then checks every kind of text: caption, hint, list item,
// tab, column header, status panel, menu action and menu title.
TEST_F(FormularioQtTest, TraduzCaptionsDicasItensColunasEPaineisDoFormularioVivo) {
  TraduzirFormulario(*linguas_, janela_);

  EXPECT_EQ(janela_.windowTitle(), QStringLiteral("Registro de sucursales"));
  // The list entry is "Código:" with the colon, and its translation has none, so the text is
  // swapped whole.
  EXPECT_EQ(Filho<QLabel>("lblCodigo")->text(), QStringLiteral("Código"));
  EXPECT_EQ(Filho<QLineEdit>("edtCodigo")->toolTip(),
            QStringLiteral("Informe el código de la sucursal"));
  // The list entry keeps the "&" mnemonic, so "&Gravar" is found as it is.
  EXPECT_EQ(Filho<QPushButton>("btnGravar")->text(), QStringLiteral("Guardar"));
  // "---" has no list entry, yet it comes back unchanged and is not marked the way unknown text is
  // in the next test.
  EXPECT_EQ(Filho<QLabel>("lblTraco")->text(), QStringLiteral("---"));
  EXPECT_EQ(Filho<QCheckBox>("chkAtivo")->text(), QStringLiteral("Activo"));
  EXPECT_EQ(Filho<QGroupBox>("grpOpcoes")->title(), QStringLiteral("Opciones"));

  auto* situacao = Filho<QComboBox>("cbxSituacao");
  EXPECT_EQ(situacao->itemText(0), QStringLiteral("Emitida MX"));
  EXPECT_EQ(situacao->itemText(1), QStringLiteral("Cancelada MX"));
  // Replacing the item texts leaves the current item where it was.
  EXPECT_EQ(situacao->currentIndex(), 1);

  auto* modalidade = Filho<QGroupBox>("rgpModalidade");
  EXPECT_EQ(modalidade->title(), QStringLiteral("Modalidad"));
  const auto radios = modalidade->findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 2);
  EXPECT_EQ(radios[0]->text(), QStringLiteral("Carretera"));
  // Some translations carry an "MX" suffix so that a translated text can be told apart from one
  // left untouched.
  EXPECT_EQ(radios[1]->text(), QStringLiteral("Aéreo MX"));

  auto* abas = Filho<QTabWidget>("pgcFiliais");
  EXPECT_EQ(abas->tabText(0), QStringLiteral("General"));
  EXPECT_EQ(abas->tabText(1), QStringLiteral("Filtros MX"));
  EXPECT_EQ(Filho<QLabel>("lblPeriodo")->text(), QStringLiteral("Periodo"));

  // Of the search edit only its button's hint and its label are translated.
  EXPECT_EQ(Filho<QToolButton>("PesquisarSpeedButton")->toolTip(), QStringLiteral("Buscar"));
  EXPECT_EQ(Filho<QLabel>("PesquisarLabel")->text(), QStringLiteral("Sucursal"));
  // "Nome" stays as it was even though the list translates it: the grid header below becomes
  // "Nombre", but the search edit's description is left alone.
  EXPECT_EQ(Filho<QLabel>("PesquisarDescricao")->text(), QStringLiteral("Nome"));

  auto* grade = Filho<QTableWidget>("grdFiliais");
  EXPECT_EQ(grade->horizontalHeaderItem(0)->text(), QStringLiteral("Sucursal"));
  EXPECT_EQ(grade->horizontalHeaderItem(1)->text(), QStringLiteral("Nombre"));
  auto* visao = Filho<QTableView>("grdLog");
  // A QTableView's headers are read from its model, so they are translated there.
  EXPECT_EQ(visao->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Situación"));
  EXPECT_EQ(visao->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Importe"));
  auto* arvore = Filho<QTreeWidget>("lvwMensagens");
  EXPECT_EQ(arvore->headerItem()->text(0), QStringLiteral("Fecha"));
  EXPECT_EQ(arvore->headerItem()->text(1), QStringLiteral("Mensaje"));

  EXPECT_EQ(Filho<QLabel>("pnlUsuario")->text(), QStringLiteral("Usuario"));
  EXPECT_EQ(Filho<QLabel>("pnlConexao")->text(), QStringLiteral("Conectado MX"));
  EXPECT_EQ(Filho<QAction>("actSair")->text(), QStringLiteral("Salir"));
  // The menu title is translated from "&Arquivo" through its own list entry.
  EXPECT_EQ(Filho<QMenu>("mnuArquivo")->title(), QStringLiteral("Archivo"));
}

// Two cases in one test: text with no list entry, and a language object that only has the message
// script.
TEST_F(FormularioQtTest, TextoDesconhecidoVoltaMarcadoEPortuguesNaoMudaNada) {
  Filho<QLabel>("lblCodigo")->setText("Código da transportadora");
  TraduzirFormulario(*linguas_, janela_);
  // Text missing from the list is returned wrapped in "#" marks.
  EXPECT_EQ(Filho<QLabel>("lblCodigo")->text(), QStringLiteral("#Código da transportadora#"));

  QMainWindow outra;
  outra.setWindowTitle("Cadastro de filiais");
  auto* rotulo = new QLabel("Filial", &outra);
  // No list folder and no language are set on this one, and both texts come back unchanged.
  TVXLinguas portugues(&dialogos_);
  TraduzirFormulario(portugues, outra);
  EXPECT_EQ(outra.windowTitle(), QStringLiteral("Cadastro de filiais"));
  EXPECT_EQ(rotulo->text(), QStringLiteral("Filial"));
}

// A status bar with no panel widgets: only its current message can be translated.
TEST_F(FormularioQtTest, BarraDeStatusSimplesTraduzAMensagem) {
  QMainWindow janela;
  janela.statusBar()->showMessage("Aguardando envio");
  TraduzirFormulario(*linguas_, janela);
  EXPECT_EQ(janela.statusBar()->currentMessage(), QStringLiteral("Esperando envío"));
}

// Atencao is given a component that sits on a tab page that is not shown. It must switch to that
// page and put the focus in the editor, and its modal box is answered automatically.
TEST_F(FormularioQtTest, AtencaoAtivaAPaginaEFocaOComponenteDoFormularioVivo) {
  TDialogosQt dialogos(&janela_);
  TVXLinguas linguas(&dialogos);
  // The window has to be shown for the focus check to mean anything.
  janela_.show();
  auto* abas = Filho<QTabWidget>("pgcFiliais");
  // Starts on the first tab so that a switch to the Filtros tab, index 1, can be seen.
  abas->setCurrentIndex(0);
  TFormularioQt mapa(janela_);
  // edtData is reached through frPeriodo because the frame owns it.
  TComponente* data = mapa.Raiz().Buscar("frPeriodo")->Buscar("edtData");
  ASSERT_NE(data, nullptr);
  teste::TAtendenteModal atendente;
  // Armed before the call, because the box that Atencao opens is modal and blocks until "&OK" is
  // clicked.
  atendente.Clicar("&OK");
  linguas.Atencao(true, "Informe a data inicial.", data, false);
  // Makes the window active and flushes events so that QApplication::focusWidget reports the
  // widget that got the focus.
  QApplication::setActiveWindow(&janela_);
  QApplication::processEvents();
  EXPECT_EQ(abas->currentIndex(), 1);
  EXPECT_EQ(QApplication::focusWidget(), Filho<QLineEdit>("edtData"));
  // Exactly one modal box was shown and answered.
  EXPECT_EQ(atendente.Atendidos(), 1);
  // Hidden so the shown window does not outlive the test body.
  janela_.hide();
}

}  // namespace
}  // namespace vx::ui
