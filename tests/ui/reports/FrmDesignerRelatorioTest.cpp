// The report designer window: the function list and the calls it puts in
// the script, closing with and without changes, the geometry file, showing
// it without a modal loop; and, on SQLite and PostgreSQL, a layout edited
// through the designer's own toolbox and properties, saved over the site's
// file and printed by the engine, also from TRelatorio's whole dialogue.

#include "ui/reports/FrmDesignerRelatorio.h"

#include "erp-sample/RoutineSchema.h"
#include "framework_reports/EmissaoFixture.h"
#include "support/Arquivos.h"
#include "support/AtendenteModal.h"
#include "support/TestDatabase.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/reports/FuncoesRelatorio.h"
#include "vxframework/reports/MotorRelatorio.h"
#include "vxframework/reports/Relatorio.h"
#include "vxframework/reports/RelatorioDeLayout.h"
#include "vxframework/reports/ScriptLayout.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <KPropertyCore3/KProperty>
#include <KPropertyCore3/KPropertySet>
#include <KPropertyWidgets3/KPropertyEditorView>
#include <KReport3/KReportDesigner>

#include <QAction>
#include <QDomDocument>
#include <QGraphicsView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vx::ui {
namespace {

namespace fs = std::filesystem;
using framework::TModalResult;
using teste::TAtendenteModal;

// The confirmation text the designer shows when it is closed with unsaved changes; the closing
// tests compare the scripted dialogue's recorded text against it exactly, so a rewording in the
// window must be repeated here.
const char* const kPergunta = "Deseja salvar as alterações do layout do relatório?";

using test::Ler;

// A portrait A4 layout whose detail section prints the column DOC.
std::string LayoutPadrao() {
  // The layout has a single detail section, which suits InserirItem's demand for exactly one
  // section view; its field campoDoc prints DOC, the "old field" whose number (41 or 73) the
  // engine tests look for in the printed text.
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE kexireport>\n<kexireport>\n"
         "<report:content xmlns:report=\"http://kexi-project.org/report/2.0\" "
         "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">\n"
         "<report:title>Documentos</report:title>\n"
         "<report:page-style report:print-orientation=\"portrait\" fo:margin-bottom=\"1cm\" "
         "fo:margin-top=\"1cm\" fo:margin-left=\"1cm\" fo:margin-right=\"1cm\" "
         "report:page-size=\"A4\">predefined</report:page-style>\n"
         "<report:body><report:detail>"
         "<report:section svg:height=\"2cm\" report:section-type=\"detail\">\n"
         "<report:field report:name=\"campoDoc\" report:item-data-source=\"DOC\" "
         "report:horizontal-align=\"left\" report:vertical-align=\"top\" report:z-index=\"1\" "
         "svg:x=\"0.5cm\" svg:y=\"0.2cm\" svg:width=\"3cm\" svg:height=\"0.5cm\">"
         "<report:text-style fo:font-size=\"10\" fo:font-family=\"DejaVu Sans Mono\" "
         "fo:foreground-color=\"#000000\" fo:background-color=\"#ffffff\" "
         "fo:background-opacity=\"0%\"/></report:field>\n"
         "</report:section></report:detail></report:body>\n"
         "</report:content>\n</kexireport>\n";
}

// The layout's report:content, read as the engine reads a layout file.
QDomElement Conteudo(const std::string& layout, QDomDocument& documento) {
  // Parsing is done without namespace processing (false), so prefixed names like report:label stay
  // plain tag names, which Itens and the report:script lookups search by; a parse failure is only
  // a non-fatal failure carrying the text, and the element is still looked up.
  EXPECT_TRUE(documento.setContent(QString::fromStdString(layout), false)) << layout;
  // The caller supplies the document so the parsed tree lives in an object the caller holds for as
  // long as it uses the returned element.
  return framework::ConteudoLayout(documento);
}

// The items of the layout of kind `marca` ("report:label"...), by name.
std::vector<QDomElement> Itens(const QDomElement& conteudo, const QString& marca) {
  std::vector<QDomElement> itens;
  // elementsByTagName searches all descendants in document order, not only direct children, so
  // items of any section are collected; with none of that kind the vector is empty.
  const QDomNodeList nos = conteudo.elementsByTagName(marca);
  for (int i = 0; i < nos.size(); ++i) {
    itens.push_back(nos.at(i).toElement());
  }
  return itens;
}

// Inserts an item the way a user does: its toolbox action, then a click on
// the report's (only) section. The property set the designer selects for it.
KPropertySet* InserirItem(TfrmDesignerRelatorio& janela, const QString& tipo, QPoint ponto) {
  // Actions are matched by objectName, which holds the item's plugin id such as
  // org.kde.kreport.label; the loop does not break, so if ids repeat the last action wins.
  QAction* acao = nullptr;
  for (QAction* candidata : janela.CaixaItens().actions()) {
    if (candidata->objectName() == tipo) {
      acao = candidata;
    }
  }
  if (!acao) {
    // A missing id is a non-fatal failure returning null, so each caller checks the result with
    // ASSERT_NE before using the set.
    ADD_FAILURE() << "no toolbox item " << tipo.toStdString();
    return nullptr;
  }
  // Triggering only arms insertion; the item is created by the click on a section view that
  // follows.
  acao->trigger();
  const QList<QGraphicsView*> secoes = janela.Designer().findChildren<QGraphicsView*>();
  // Anything other than exactly one view would make the click point ambiguous, so it is refused
  // with the count reported.
  if (secoes.size() != 1) {
    ADD_FAILURE() << "sections: " << secoes.size();
    return nullptr;
  }
  // The point is in the section viewport's coordinates; Editar uses {300, 5} for the label and
  // {300, 40} for the field, so the two items land at different heights.
  QTest::mousePress(secoes[0]->viewport(), Qt::LeftButton, {}, ponto);
  QTest::mouseRelease(secoes[0]->viewport(), Qt::LeftButton, {}, ponto);
  EXPECT_FALSE(acao->isChecked()) << "the toolbox keeps the item armed";
  // Whatever the designer has selected is returned, which after the click is expected to be the
  // new item; Editar checks the property editor shows this same set.
  return janela.Designer().selectedItemPropertySet();
}

// Finds a push button by object name anywhere under the window and clicks it; an ASSERT here only
// returns from this helper, so the test is failed but the caller goes on.
void Clicar(const QWidget& janela, const char* botao) {
  auto* alvo = janela.findChild<QPushButton*>(QString::fromLatin1(botao));
  ASSERT_NE(alvo, nullptr) << botao;
  alvo->click();
}

// Gives each test a fresh temporary directory, a path for the settings file inside it, a scripted
// dialogue service and a record of what the window saved.
class DesignerRelatorioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, which is why the template is a writable array and not
    // a string literal.
    char pasta[] = "/tmp/vx-designer-XXXXXX";
    ASSERT_NE(::mkdtemp(pasta), nullptr);
    raiz = pasta;
    // Only a path: nothing creates the file until a window given it records its geometry.
    ini = raiz + "/RBuilder.ini";
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ignorado;
    fs::remove_all(raiz, ignorado);
  }

  // A window on the standard layout whose "Salvar" keeps what it is given.
  std::unique_ptr<TfrmDesignerRelatorio> Janela(const std::string& arquivoConfiguracao = {}) {
    // Each layout handed to the save callback is appended to salvos, so tests count saves and read
    // the exact text; the default empty configuration path gives the window no settings file.
    return std::make_unique<TfrmDesignerRelatorio>(
        LayoutPadrao(), [this](const std::string& layout) { salvos.push_back(layout); },
        arquivoConfiguracao, linguas);
  }

  std::string raiz;
  std::string ini;
  // Responder queues answers for the next questions, Mostrados records every message shown, and
  // Limpar resets both.
  framework::TDialogosRoteiro dialogos;
  // Declared after dialogos because it takes its address when constructed, and members are
  // initialised in declaration order.
  framework::TVXLinguas linguas{&dialogos};
  std::vector<std::string> salvos;
};

// The list holds one category whose 23 children follow registration order, not alphabetical order:
// ConsultaSQL and Perguntar come last; declarations are compared verbatim, including the spelling
// SemPermisao and the missing space in "SQL:String".
TEST_F(DesignerRelatorioTest, TheFunctionListHoldsOurTwentyThreeFunctionsWithTheirDeclarations) {
  const std::vector<std::pair<const char*, const char*>> esperadas = {
      {"AplicativoNome", "function AplicativoNome: string;"},
      {"AplicativoVersao", "function AplicativoVersao: string;"},
      {"BuscaMaiorValor",
       "function BuscaMaiorValor(psTabela: String; psCampo: String; psFiltro: String): String;"},
      {"BuscaValor",
       "function BuscaValor(psTabela: String; psCampo: String; psFiltro: String): String;"},
      {"ClienteCampo",
       "function ClienteCampo(psCodigoCliente: String; psNomeCampo: String): String;"},
      {"DataHoraServidor", "function DataHoraServidor: TDateTime;"},
      {"FilialCampo", "function FilialCampo(psCodigoFilial: String; psNomeCampo: String): String;"},
      {"FilialRazaoSocial", "function FilialRazaoSocial(psCodigoFilial: String): String;"},
      {"FornecedorCampo",
       "function FornecedorCampo(psCodigoFornecedor: String; psNomeCampo: String): String;"},
      {"ParametroData",
       "function ParametroData(psParametro: String; psFilial: String): TDateTime;"},
      {"ParametroDouble",
       "function ParametroDouble(psParametro: String; psFilial: String): Double;"},
      {"ParametroString",
       "function ParametroString(psParametro: String; psFilial: String): String;"},
      {"ProdutoCampo",
       "function ProdutoCampo(psCodigoProduto: String; psNomeCampo: String): String;"},
      {"QueryPesquisa", "function QueryPesquisa(psScript: String): String;"},
      {"RotinaNome", "function RotinaNome(psCodigoRotina: String): String;"},
      {"SemPermissao", "function SemPermisao(psPermissao: Integer): Boolean;"},
      {"TemPermissao", "function TemPermisao(psPermissao: Integer): Boolean;"},
      {"UsuarioLogadoCampo", "function UsuarioLogadoCampo(psNomeCampo: String): String;"},
      {"UsuarioLogadoCodigo", "function UsuarioLogadoCodigo: String;"},
      {"UsuarioLogadoNome", "function UsuarioLogadoNome: String;"},
      {"ValorPorExtenso", "function ValorPorExtenso(Valor: Currency): String;"},
      {"ConsultaSQL", "function ConsultaSQL(SQL:String): String;"},
      {"Perguntar", "function Perguntar(Texto: String): String;"},
  };
  const auto janela = Janela();
  const QTreeWidget& lista = janela->ListaFuncoes();
  ASSERT_EQ(lista.topLevelItemCount(), 1);
  const QTreeWidgetItem* categoria = lista.topLevelItem(0);
  EXPECT_EQ(categoria->text(0).toStdString(), "Vexmar Sistemas");
  ASSERT_EQ(categoria->childCount(), static_cast<int>(esperadas.size()));
  for (int i = 0; i < categoria->childCount(); ++i) {
    SCOPED_TRACE(esperadas[i].first);
    EXPECT_EQ(categoria->child(i)->text(0).toStdString(), esperadas[i].first);
    EXPECT_EQ(categoria->child(i)->text(1).toStdString(), esperadas[i].second);
  }
  // The chosen function's declaration is shown whole under the list.
  const auto* declaracao = janela->findChild<QLabel*>(QStringLiteral("lblDeclaracao"));
  ASSERT_NE(declaracao, nullptr);
  // Choosing the third child, BuscaMaiorValor, must put its full three-parameter declaration in
  // the label.
  janela->ListaFuncoes().setCurrentItem(categoria->child(2));
  EXPECT_EQ(declaracao->text().toStdString(), esperadas[2].second);
}

// The call text is the registered name followed by the parameter names from the declaration with
// their types dropped; a declaration without parentheses yields "()", and "SQL:String" with no
// space still yields SQL.
TEST(ChamadaFuncaoRelatorio, NamesTheArgumentsAsTheDeclarationDoes) {
  const std::vector<std::tuple<const char*, const char*, const char*>> casos = {
      {"AplicativoNome", "function AplicativoNome: string;", "AplicativoNome()"},
      {"BuscaValor",
       "function BuscaValor(psTabela: String; psCampo: String; psFiltro: String): String;",
       "BuscaValor(psTabela, psCampo, psFiltro)"},
      // Called by its registered name, not the declaration's spelling.
      {"SemPermissao", "function SemPermisao(psPermissao: Integer): Boolean;",
       "SemPermissao(psPermissao)"},
      {"ConsultaSQL", "function ConsultaSQL(SQL:String): String;", "ConsultaSQL(SQL)"},
  };
  for (const auto& [nome, declaracao, chamada] : casos) {
    EXPECT_EQ(ChamadaFuncaoRelatorio(nome, declaracao).toStdString(), chamada) << nome;
  }
}

TEST_F(DesignerRelatorioTest, AFunctionChosenFromTheListGoesIntoTheSavedScript) {
  const auto janela = Janela();
  EXPECT_FALSE(janela->Modificado());
  janela->EditorScript().setPlainText(QStringLiteral("var valor = ;"));
  QTextCursor cursor = janela->EditorScript().textCursor();
  // "var valor = " is 12 characters, so position 12 falls before the semicolon and the call is
  // inserted between "= " and ";".
  cursor.setPosition(12);  // before the ";"
  janela->EditorScript().setTextCursor(cursor);
  QTreeWidget& lista = janela->ListaFuncoes();
  // Index 3 is BuscaValor in registration order; the ASSERT catches a reordering before the wrong
  // call is checked.
  QTreeWidgetItem* buscaValor = lista.topLevelItem(0)->child(3);
  ASSERT_EQ(buscaValor->text(0), QStringLiteral("BuscaValor"));
  // The signal is emitted directly rather than simulating a double click; activation is what
  // inserts the call at the cursor and marks the window modified.
  emit lista.itemActivated(buscaValor, 0);
  EXPECT_EQ(janela->EditorScript().toPlainText().toStdString(),
            "var valor = BuscaValor(psTabela, psCampo, psFiltro);");
  EXPECT_TRUE(janela->Modificado());

  // Salvar hands the layout to the callback once and clears the modified flag; the saved text is
  // then parsed like a file.
  ASSERT_TRUE(janela->Salvar());
  EXPECT_FALSE(janela->Modificado());
  ASSERT_EQ(salvos.size(), 1U);
  QDomDocument documento;
  const QDomElement conteudo = Conteudo(salvos[0], documento);
  EXPECT_EQ(framework::CodigoScriptLayout(conteudo).toStdString(),
            "var valor = BuscaValor(psTabela, psCampo, psFiltro);");
  // The design runs it: it names the script the layout carries.
  EXPECT_EQ(framework::NomeScriptLayout(conteudo).toStdString(), framework::kNomeScriptLayout);
  // The category row inserts nothing.
  emit lista.itemActivated(lista.topLevelItem(0), 0);
  EXPECT_FALSE(janela->Modificado());
}

TEST_F(DesignerRelatorioTest, ClosingAsksToSaveOnlyWhenSomethingChanged) {
  enum class Como { Botao, JanelaFechada, Esc };
  struct Caso {
    const char* nome;
    bool alterar;
    Como como;
    std::deque<TModalResult> respostas;
    std::size_t perguntas;
    std::size_t salvos;
  };
  // Each case gives whether the script is edited, how the window is closed, the queued answers,
  // and how many questions and saves are expected: unchanged asks nothing, No closes without
  // saving, Yes saves once.
  const std::vector<Caso> casos = {
      {"unchanged", false, Como::Botao, {}, 0, 0},
      {"changed, No", true, Como::Botao, {TModalResult::mrNo}, 1, 0},
      {"changed, Yes", true, Como::Botao, {TModalResult::mrYes}, 1, 1},
      {"changed, the window closed, No", true, Como::JanelaFechada, {TModalResult::mrNo}, 1, 0},
      {"changed, Esc, Yes", true, Como::Esc, {TModalResult::mrYes}, 1, 1},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // dialogos and salvos are fixture members shared by all cases, so they are reset each time or
    // counts from earlier cases would add up.
    dialogos.Limpar();
    salvos.clear();
    for (const TModalResult resposta : caso.respostas) {
      dialogos.Responder(resposta);
    }
    const auto janela = Janela();
    janela->show();
    if (caso.alterar) {
      janela->EditorScript().setPlainText(QStringLiteral("var x = 1;"));
    }
    switch (caso.como) {
      case Como::Botao:
        Clicar(*janela, "btnFechar");
        break;
      case Como::JanelaFechada:
        janela->close();
        break;
      case Como::Esc:
        // Esc is expected to act like the button: one question and, on Yes, one save.
        QTest::keyClick(janela.get(), Qt::Key_Escape);
        break;
    }
    EXPECT_FALSE(janela->isVisible());
    ASSERT_EQ(dialogos.Mostrados().size(), caso.perguntas);
    if (caso.perguntas > 0) {
      EXPECT_EQ(dialogos.Mostrados()[0].Texto, kPergunta);
      EXPECT_EQ(dialogos.Mostrados()[0].Tipo, framework::TMsgDlgType::mtConfirmation);
    }
    EXPECT_EQ(salvos.size(), caso.salvos);
  }
}

// The save callback throws; the window must show an error as the second message, after the
// confirmation, and stay open and modified.
TEST_F(DesignerRelatorioTest, ASaveThatFailsKeepsTheWindowOpenAndModified) {
  TfrmDesignerRelatorio janela(
      LayoutPadrao(),
      [](const std::string&) { throw std::runtime_error("Não foi possível gravar /x: disco"); }, {},
      linguas);
  janela.show();
  janela.EditorScript().setPlainText(QStringLiteral("var x = 1;"));
  dialogos.Responder(TModalResult::mrYes);
  Clicar(janela, "btnFechar");
  EXPECT_TRUE(janela.isVisible());
  EXPECT_TRUE(janela.Modificado());
  ASSERT_EQ(dialogos.Mostrados().size(), 2U);
  EXPECT_EQ(dialogos.Mostrados()[1].Tipo, framework::TMsgDlgType::mtError);
  // The exception's text must appear within the error message, so the user sees why saving failed.
  EXPECT_NE(dialogos.Mostrados()[1].Texto.find("Não foi possível gravar /x: disco"),
            std::string::npos)
      << dialogos.Mostrados()[1].Texto;
  // With saving still failing, answering No is the way out: the changes are dropped and the window
  // closes.
  dialogos.Responder(TModalResult::mrNo);
  Clicar(janela, "btnFechar");
  EXPECT_FALSE(janela.isVisible());
}

TEST_F(DesignerRelatorioTest, TheWindowsGeometryIsKeptInTheSettingsFile) {
  {
    const auto janela = Janela(ini);
    janela->show();
    janela->resize(640, 470);
    Clicar(*janela, "btnFechar");
  }
  ASSERT_TRUE(fs::exists(ini));
  QSettings configuracao(QString::fromStdString(ini), QSettings::IniFormat);
  EXPECT_FALSE(
      configuracao.value(QStringLiteral("DesignerRelatorio/Geometria")).toByteArray().isEmpty());
  // A second window on the same file must come up at the size the first one was left at.
  const auto outra = Janela(ini);
  EXPECT_EQ(outra->size(), QSize(640, 470));
}

// show() returns at once and the window is not modal; qWaitForWindowExposed waits until the window
// system shows it, so grab has something painted.
TEST_F(DesignerRelatorioTest, ItShowsWithoutAModalLoopWithTheEnginesToolbox) {
  const auto janela = Janela();
  janela->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
  EXPECT_FALSE(janela->isModal());
  QStringList itens;
  for (const QAction* acao : janela->CaixaItens().actions()) {
    itens << acao->objectName();
  }
  // These four ids are a subset: other toolbox items may exist without failing the test.
  for (const char* tipo : {"org.kde.kreport.label", "org.kde.kreport.field", "org.kde.kreport.text",
                           "org.kde.kreport.line"}) {
    EXPECT_TRUE(itens.contains(QString::fromLatin1(tipo))) << tipo;
  }
  // The report's own properties until an item is selected.
  EXPECT_EQ(janela->EditorPropriedades().propertySet(), janela->Designer().propertySet());
  EXPECT_FALSE(janela->grab().isNull());
  janela->hide();
}

TEST_F(DesignerRelatorioTest, ALayoutThatIsNotOneIsRefused) {
  // "<nada/>" is well-formed XML but no report layout, so construction throws ERelatorio instead
  // of opening an empty designer.
  EXPECT_THROW(TfrmDesignerRelatorio(
                   "<nada/>", [](const std::string&) {}, {}, linguas),
               framework::ERelatorio);
}

TEST(ScriptLayout, TheCodeGoesWithTheLayoutUnderTheNameItRunsBy) {
  struct Caso {
    const char* nome;
    const char* script;  // the report:script element the layout starts with; none when null
    std::vector<QString> codigos;  // written in turn
    QString codigo;
    QString nomeScript;
  };
  const QString padrao = QString::fromLatin1(framework::kNomeScriptLayout);
  // Code written where no name or an empty name exists gets kNomeScriptLayout; an existing name is
  // kept; a second write replaces the first; writing empty code removes it but keeps the name;
  // empty code on a layout without a script leaves no name.
  const std::vector<Caso> casos = {
      {"no script named",
       nullptr,
       {QStringLiteral("var a = 1;")},
       QStringLiteral("var a = 1;"),
       padrao},
      {"an empty name", "", {QStringLiteral("var a = 1;")}, QStringLiteral("var a = 1;"), padrao},
      {"a name kept",
       "principal",
       {QStringLiteral("var a = 1;")},
       QStringLiteral("var a = 1;"),
       QStringLiteral("principal")},
      {"written again",
       nullptr,
       {QStringLiteral("var a = 1;"), QStringLiteral("var b = 2;")},
       QStringLiteral("var b = 2;"),
       padrao},
      {"removed",
       "principal",
       {QStringLiteral("var a = 1;"), QString()},
       QString(),
       QStringLiteral("principal")},
      {"none given", nullptr, {QString()}, QString(), QString()},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::string layout = LayoutPadrao();
    if (caso.script) {
      const std::string titulo = "</report:title>";
      // The report:script element goes right after the title, inside report:content, giving a
      // layout that already carries a script with that name.
      layout.insert(layout.find(titulo) + titulo.size(),
                    std::string("<report:script report:script-interpreter=\"javascript\">") +
                        caso.script + "</report:script>");
    }
    QDomDocument documento;
    QDomElement conteudo = Conteudo(layout, documento);
    for (const QString& codigo : caso.codigos) {
      framework::GravarCodigoScriptLayout(conteudo, codigo);
    }
    // Read back from the text, as a file is.
    QDomDocument relido;
    // Parsing the serialised document again checks what survives as text, not only the tree in
    // memory.
    const QDomElement lido = Conteudo(documento.toString().toStdString(), relido);
    EXPECT_EQ(framework::CodigoScriptLayout(lido).toStdString(), caso.codigo.toStdString());
    EXPECT_EQ(framework::NomeScriptLayout(lido).toStdString(), caso.nomeScript.toStdString());
    // At most one code element and one report:script, so repeated writes never pile up elements;
    // when a name exists its interpreter must be javascript.
    EXPECT_LE(lido.elementsByTagName(QString::fromLatin1(framework::kElementoCodigoScript)).size(),
              1);
    EXPECT_LE(lido.elementsByTagName(QStringLiteral("report:script")).size(), 1);
    if (!caso.nomeScript.isEmpty()) {
      EXPECT_EQ(lido.firstChildElement(QStringLiteral("report:script"))
                    .attribute(QStringLiteral("report:script-interpreter")),
                QStringLiteral("javascript"));
    }
  }
}

// ---- with the engine, on SQLite and PostgreSQL ----

class DesignerRelatorioMotorTest : public test::EmissaoFixture {
 protected:
  void SetUp() override {
    EmissaoFixture::SetUp();
    // A fatal failure in the base SetUp stops here before ferramentas is used.
    if (HasFatalFailure()) {
      return;
    }
    // The user whose name the edited layout's script prints.
    ferramentas->SetCodMatricula(2);
  }

  // What a user does in the window: a label with our caption, a field
  // showing what the script computes with a function from the list, save,
  // close.
  void Editar(QWidget& modal) {
    // The attendant hands over whatever modal widget is open, so it is cast and its class name
    // reported if it is not the designer; here, unlike the direct window tests, it must be modal.
    auto* janela = dynamic_cast<TfrmDesignerRelatorio*>(&modal);
    ASSERT_NE(janela, nullptr) << modal.metaObject()->className();
    EXPECT_TRUE(janela->isModal());
    KPropertySet* rotulo = InserirItem(*janela, QStringLiteral("org.kde.kreport.label"), {300, 5});
    ASSERT_NE(rotulo, nullptr);
    ASSERT_TRUE(rotulo->contains("caption"));
    EXPECT_EQ(janela->EditorPropriedades().propertySet(), rotulo);
    (*rotulo)["caption"].setValue(QStringLiteral("EDITADO NO DESIGNER"));
    KPropertySet* campo = InserirItem(*janela, QStringLiteral("org.kde.kreport.field"), {300, 40});
    ASSERT_NE(campo, nullptr);
    (*campo)["item-data-source"].setValue(QStringLiteral("=assinatura()"));
    janela->EditorScript().setPlainText(QStringLiteral("function assinatura() { return ; }"));
    QTextCursor cursor = janela->EditorScript().textCursor();
    // "function assinatura() { return " is 31 characters, so the call lands before the semicolon.
    cursor.setPosition(31);  // after "return "
    janela->EditorScript().setTextCursor(cursor);
    // Child 19 in registration order is UsuarioLogadoNome; having no parameters it inserts
    // "UsuarioLogadoNome()".
    janela->InserirFuncao(19);  // UsuarioLogadoNome
    EXPECT_TRUE(janela->Modificado());
    // Saving first means the close that follows asks nothing, which the tests check by expecting
    // no dialogue at all.
    Clicar(*janela, "btnSalvar");
    EXPECT_FALSE(janela->Modificado());
    Clicar(*janela, "btnFechar");
  }

  // Quando registers what to do with the next modal window and Atendidos counts how many were
  // handled.
  TAtendenteModal atendente;
};

TEST_P(DesignerRelatorioMotorTest, AnEditedLayoutIsSavedOverTheFileAndPutInTheReport) {
  framework::TRelatorioDeLayout report(LayoutPadrao(), *ferramentas);
  report.SetDados(test::Documentos({41}));
  const std::string arquivo = raiz + "/REL1402-DOCS.kreport";
  const std::string configuracao = spool + "RBuilder.ini";
  atendente.Quando([this](QWidget& modal) { Editar(modal); });
  // Editar opens the designer modally on the report's layout, the handler edits and saves, and the
  // saved text is expected both in the file and as the report's layout.
  CriarDesignerRelatorioQt(nullptr, &linguas)->Editar(report, arquivo, configuracao);
  EXPECT_EQ(atendente.Atendidos(), 1);
  // The streamed message reads the first entry, which gtest evaluates only when the expectation
  // fails, that is, when an entry exists.
  EXPECT_TRUE(dialogos.Mostrados().empty()) << dialogos.Mostrados()[0].Texto;

  const std::string gravado = Ler(arquivo);
  EXPECT_EQ(report.Layout(), gravado);
  QDomDocument documento;
  const QDomElement conteudo = Conteudo(gravado, documento);
  const auto rotulos = Itens(conteudo, QStringLiteral("report:label"));
  ASSERT_EQ(rotulos.size(), 1U);
  EXPECT_EQ(rotulos[0].attribute(QStringLiteral("report:caption")).toStdString(),
            "EDITADO NO DESIGNER");
  EXPECT_EQ(framework::CodigoScriptLayout(conteudo).toStdString(),
            "function assinatura() { return UsuarioLogadoNome(); }");
  EXPECT_TRUE(fs::exists(configuracao));

  // The file is a layout the engine prints: the old field, the label and
  // what the script gives.
  framework::TRelatorioDeLayout lido(gravado, *ferramentas);
  lido.SetDados(test::Documentos({41}));
  framework::TConfiguracaoImpressao impressao;
  impressao.Dispositivo = "text";
  impressao.ArquivoTexto = raiz + "/saida.txt";
  lido.Imprimir(impressao);
  const std::string texto = Ler(impressao.ArquivoTexto);
  EXPECT_NE(texto.find("41"), std::string::npos) << texto;
  EXPECT_NE(texto.find("EDITADO NO DESIGNER"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Maria Vendedora"), std::string::npos) << texto;
  EXPECT_TRUE(dialogos.Mostrados().empty());
}

TEST_P(DesignerRelatorioMotorTest, ClosingWithoutSavingWritesNothing) {
  framework::TRelatorioDeLayout report(LayoutPadrao(), *ferramentas);
  const std::string arquivo = raiz + "/REL1402-DOCS.kreport";
  // The single queued No answers the question asked on closing with the unsaved label.
  dialogos.Responder(TModalResult::mrNo);
  atendente.Quando([](QWidget& modal) {
    auto& janela = dynamic_cast<TfrmDesignerRelatorio&>(modal);
    KPropertySet* rotulo = InserirItem(janela, QStringLiteral("org.kde.kreport.label"), {200, 5});
    ASSERT_NE(rotulo, nullptr);
    EXPECT_TRUE(janela.Modificado());
    Clicar(janela, "btnFechar");
  });
  CriarDesignerRelatorioQt(nullptr, &linguas)->Editar(report, arquivo, spool + "RBuilder.ini");
  EXPECT_EQ(atendente.Atendidos(), 1);
  ASSERT_EQ(dialogos.Mostrados().size(), 1U);
  EXPECT_EQ(dialogos.Mostrados()[0].Texto, kPergunta);
  // Declining leaves no file at the path and the report's layout as it was.
  EXPECT_FALSE(fs::exists(arquivo));
  EXPECT_EQ(report.Layout(), LayoutPadrao());
}

TEST_P(DesignerRelatorioMotorTest, TheDialogueEditsThenPrintsTheEditedCustomisedLayout) {
  // TDialogoAcoes plays these actions in turn: edit the layout, then print the customised one; an
  // empty queue afterwards shows both were used.
  std::deque<int> acoes = {framework::acAlterarLayout, framework::acImprimirCustomizado};
  relatorio->SetFabricaDialogo([&acoes] { return std::make_unique<test::TDialogoAcoes>(acoes); });
  relatorio->SetFabricaDesigner([this] { return CriarDesignerRelatorioQt(nullptr, &linguas); });
  framework::TRelatorioDeLayout report(LayoutPadrao(), *ferramentas);
  report.SetDados(test::Documentos({73}));
  atendente.Quando([this](QWidget& modal) { Editar(modal); });
  const std::string saida = raiz + "/saida.txt";
  relatorio->Emitir(report, "DOCS", 0, false, "text", saida, false, true, true);
  EXPECT_EQ(atendente.Atendidos(), 1);
  EXPECT_TRUE(acoes.empty());

  const std::string texto = Ler(saida);
  EXPECT_NE(texto.find("73"), std::string::npos) << texto;
  EXPECT_NE(texto.find("EDITADO NO DESIGNER"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Maria Vendedora"), std::string::npos) << texto;
  // The customised file for the routine DOCS must hold the edited label, which is what was
  // printed.
  const std::string customizado = Ler(ArquivoCustomizado("DOCS"));
  EXPECT_NE(customizado.find("EDITADO NO DESIGNER"), std::string::npos);
  // The routine's own layout is back in the report afterwards.
  EXPECT_EQ(report.Layout(), LayoutPadrao());
  EXPECT_TRUE(fs::exists(spool + "RBuilder.ini"));
}

// Runs every test of this fixture once per database engine.
VX_INSTANTIATE_ENGINE_TESTS(DesignerRelatorioMotorTest);

}  // namespace
}  // namespace vx::ui
