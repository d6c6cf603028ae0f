/*
 * Opens a report layout in a KReport designer dialog, together with the layout's script, and hands
 * the edited XML to a save callback. The constructor parses the layout text. It registers the
 * layout's script with fFonteScript and builds the designer from the content element. Around the
 * designer it places a side panel with a property editor and a script editor, and the script
 * editor has a list of report functions that can be inserted. Salvar serializes the design and the
 * script text through Layout() and passes the result to fSalvar. reject asks whether to save
 * pending changes, and done stores the window geometry in an INI file.
 * TDesignerRelatorioQt::Editar runs the dialog modally for one report, and its callback loads the
 * new layout into the report before writing it to disk.
 */
#include "ui/reports/DesignerRelatorio.h"

#include "framework/reports/FonteScriptRelatorio.h"
#include "framework/reports/FuncoesRelatorio.h"
#include "framework/reports/MotorRelatorio.h"
#include "framework/reports/ScriptLayout.h"
#include "framework/services/VXLinguas.h"

#include <KPropertyWidgets3/KPropertyEditorView>
#include <KReport3/KReportDesigner>

#include <QAction>
#include <QActionGroup>
#include <QDomDocument>
#include <QDomImplementation>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace vx::ui {

namespace {

// Keys inside the kSecaoConfiguracao group of the INI file, holding the window geometry and the
// splitter state between sessions.
constexpr const char* kChaveGeometria = "Geometria";
constexpr const char* kChaveDivisao = "Divisao";
// Question that reject asks when the design or the script has unsaved changes.
constexpr const char* kPerguntaSalvar = "Deseja salvar as alterações do layout do relatório?";
// The %s receives the what() text of the exception caught in Salvar.
constexpr const char* kErroSalvar = "Não foi possível salvar o layout do relatório: %s";

// Where in the function list an item's function is kept.
constexpr int kPapelIndice = Qt::UserRole + 1;

// Takes the view's explicit size rather than a terminator, so a view that is not null-terminated
// converts correctly.
QString Q(std::string_view texto) {
  return QString::fromUtf8(texto.data(), static_cast<int>(texto.size()));
}

// Parses without namespace processing. It throws ERelatorio if the XML is malformed or has no
// layout content element. The parser's message and line are appended only when the parser gave a
// message, so well-formed XML with no content yields just "Layout de relatório inválido".
QDomDocument LerLayout(const std::string& layout) {
  QDomDocument documento;
  QString erro;
  int linha = 0;
  if (!documento.setContent(Q(layout), false, &erro, &linha) ||
      framework::ConteudoLayout(documento).isNull()) {
    throw framework::ERelatorio(
        "Layout de relatório inválido" +
        (erro.isEmpty() ? std::string()
                        : ": " + erro.toStdString() + " (linha " + std::to_string(linha) + ")"));
  }
  return documento;
}

}  // namespace

// Builds call text from a declaration's parameter list: the text between the first '(' and the
// first ')' is split on ';', and for each part the name before ':' is kept. For example, "Soma"
// with "function Soma(A: Integer; B: Integer): Integer" gives "Soma(A, B)". A declaration without
// a valid pair of parentheses gives "Soma()". The name comes from nome, never from the
// declaration.
QString ChamadaFuncaoRelatorio(std::string_view nome, std::string_view declaracao) {
  QStringList argumentos;
  const auto abre = declaracao.find('(');
  const auto fecha = declaracao.find(')');
  if (abre != std::string_view::npos && fecha != std::string_view::npos && fecha > abre) {
    const QString lista = Q(declaracao.substr(abre + 1, fecha - abre - 1));
    for (const QString& parametro : lista.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString nomeParametro = parametro.section(QLatin1Char(':'), 0, 0).trimmed();
      if (!nomeParametro.isEmpty()) {
        argumentos << nomeParametro;
      }
    }
  }
  return Q(nome) + QLatin1Char('(') + argumentos.join(QStringLiteral(", ")) + QLatin1Char(')');
}

TfrmDesignerRelatorio::TfrmDesignerRelatorio(const std::string& layout, TSalvar salvar,
                                             std::string arquivoConfiguracao,
                                             framework::TVXLinguas& linguas, QWidget* pai)
    : QDialog(pai),
      fSalvar(std::move(salvar)),
      fArquivoConfiguracao(std::move(arquivoConfiguracao)),
      fLinguas(linguas),
      fFonteScript(std::make_unique<framework::TFonteScriptRelatorio>()) {
  // A layout that fails to parse throws out of the constructor before any widget is built.
  const QDomDocument documento = LerLayout(layout);
  const QDomElement conteudo = framework::ConteudoLayout(documento);
  setObjectName(QStringLiteral("frmDesignerRelatorio"));
  setWindowTitle(QStringLiteral("Designer de relatórios"));
  setSizeGripEnabled(true);

  // The design's script property offers the script the layout carries.
  fScriptSalvo = framework::CodigoScriptLayout(conteudo);
  const QString nomeScript = framework::NomeScriptLayout(conteudo);
  // The same code is registered under the fixed kNomeScriptLayout name and, when the layout names
  // its script, under that name too, so the script property can offer either one.
  fFonteScript->DefinirScript(QString::fromLatin1(framework::kNomeScriptLayout), fScriptSalvo);
  if (!nomeScript.isEmpty()) {
    fFonteScript->DefinirScript(nomeScript, fScriptSalvo);
  }

  // Built without a parent; setWidget below reparents it into the scroll area. The destructor
  // still deletes it explicitly, so it is destroyed before fFonteScript.
  fDesigner = new KReportDesigner(nullptr, conteudo);
  fDesigner->setObjectName(QStringLiteral("designer"));
  // The designer only holds this pointer; fFonteScript stays owned by the dialog.
  fDesigner->setScriptSource(fFonteScript.get());
  auto* tela = new QScrollArea;
  tela->setObjectName(QStringLiteral("telaDesigner"));
  tela->setWidget(fDesigner);

  // The items the engine's plugins offer, inserted by a click on a section.
  fCaixaItens = new QToolBar(QStringLiteral("Itens"));
  fCaixaItens->setObjectName(QStringLiteral("caixaItens"));
  fCaixaItens->setOrientation(Qt::Vertical);
  fCaixaItens->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* grupo = new QActionGroup(this);
  // The same actions go into the toolbar and into the designer, so checking one in the toolbar
  // arms the designer to insert that kind of item.
  const QList<QAction*> itens = KReportDesigner::itemActions(grupo);
  fCaixaItens->addActions(itens);
  fDesigner->plugItemActions(itens);
  // Once an item is inserted, the action whose object name matches it is unchecked, so a later
  // click on a section does not insert another one.
  connect(fDesigner, &KReportDesigner::itemInserted, this, [this](const QString& item) {
    for (QAction* acao : fCaixaItens->actions()) {
      if (acao->objectName() == item) {
        acao->setChecked(false);
      }
    }
  });

  auto* acoesDesigner = new QToolBar(QStringLiteral("Edição"));
  acoesDesigner->setObjectName(QStringLiteral("acoesDesigner"));
  acoesDesigner->addActions(fDesigner->designerActions());

  fPropriedades = new KPropertyEditorView;
  fPropriedades->setObjectName(QStringLiteral("editorPropriedades"));
  connect(fDesigner, &KReportDesigner::propertySetChanged, this,
          &TfrmDesignerRelatorio::ConjuntoPropriedadesMudou);
  // Called once here so the editor shows the initial property set before any selection signal
  // arrives.
  ConjuntoPropriedadesMudou();

  fFuncoes = new QTreeWidget;
  fFuncoes->setObjectName(QStringLiteral("listaFuncoes"));
  fFuncoes->setColumnCount(2);
  fFuncoes->setHeaderLabels({QStringLiteral("Função"), QStringLiteral("Declaração")});
  fFuncoes->setToolTip(QStringLiteral("Duplo clique insere a chamada da função no script"));
  MontarFuncoes();
  // itemActivated fires on a double click or Enter, and inserts the call just as the button does.
  connect(fFuncoes, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item, int) { FuncaoEscolhida(item); });

  fScript = new QPlainTextEdit;
  fScript->setObjectName(QStringLiteral("editorScript"));
  fScript->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The editor starts from fScriptSalvo, the text that Modificado compares against.
  fScript->setPlainText(fScriptSalvo);
  auto* inserir = new QPushButton(QStringLiteral("&Inserir função"));
  inserir->setObjectName(QStringLiteral("btnInserirFuncao"));
  // Uses the current item; with none, or with the category row, FuncaoEscolhida does nothing.
  connect(inserir, &QPushButton::clicked, this,
          [this] { FuncaoEscolhida(fFuncoes->currentItem()); });

  // The chosen function's whole declaration, which the list's column cuts.
  auto* declaracao = new QLabel;
  declaracao->setObjectName(QStringLiteral("lblDeclaracao"));
  declaracao->setWordWrap(true);
  declaracao->setTextInteractionFlags(Qt::TextSelectableByMouse);
  connect(fFuncoes, &QTreeWidget::currentItemChanged, declaracao,
          [declaracao](QTreeWidgetItem* atual, QTreeWidgetItem*) {
            // Shows column 1, the full declaration, and clears the label when no item is current.
            declaracao->setText(atual ? atual->text(1) : QString());
          });
  auto* listaFuncoes = new QWidget;
  auto* colunaFuncoes = new QVBoxLayout(listaFuncoes);
  colunaFuncoes->setContentsMargins(0, 0, 0, 0);
  colunaFuncoes->addWidget(fFuncoes, 1);
  colunaFuncoes->addWidget(declaracao);

  auto* paginaScript = new QWidget;
  auto* colunaScript = new QVBoxLayout(paginaScript);
  colunaScript->setContentsMargins(0, 0, 0, 0);
  auto* divisaoScript = new QSplitter(Qt::Vertical);
  divisaoScript->addWidget(listaFuncoes);
  divisaoScript->addWidget(fScript);
  colunaScript->addWidget(divisaoScript);
  colunaScript->addWidget(inserir, 0, Qt::AlignLeft);

  auto* abas = new QTabWidget;
  abas->setObjectName(QStringLiteral("abasLateral"));
  abas->addTab(fPropriedades, QStringLiteral("Propriedades"));
  abas->addTab(paginaScript, QStringLiteral("Script"));

  fDivisao = new QSplitter(Qt::Horizontal);
  fDivisao->setObjectName(QStringLiteral("divisao"));
  fDivisao->addWidget(tela);
  fDivisao->addWidget(abas);
  // The canvas takes three parts of any extra width for each part the side panel takes; the
  // 760/460 start sizes may be replaced by the state LerGeometria restores.
  fDivisao->setStretchFactor(0, 3);
  fDivisao->setStretchFactor(1, 1);
  fDivisao->setSizes({760, 460});

  auto* salvarBotao = new QPushButton(QStringLiteral("Salvar"));
  salvarBotao->setObjectName(QStringLiteral("btnSalvar"));
  connect(salvarBotao, &QPushButton::clicked, this, [this] { Salvar(); });
  auto* fechar = new QPushButton(QStringLiteral("Fechar"));
  fechar->setObjectName(QStringLiteral("btnFechar"));
  // With autoDefault off on both buttons, pressing Enter activates neither of them.
  fechar->setAutoDefault(false);
  salvarBotao->setAutoDefault(false);
  // Fechar goes through the overridden reject, as Escape does, so both get the save question.
  connect(fechar, &QPushButton::clicked, this, &TfrmDesignerRelatorio::reject);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(salvarBotao);
  botoes->addWidget(fechar);

  auto* meio = new QHBoxLayout;
  meio->addWidget(fCaixaItens);
  meio->addWidget(fDivisao, 1);
  auto* coluna = new QVBoxLayout(this);
  coluna->addWidget(acoesDesigner);
  coluna->addLayout(meio, 1);
  coluna->addLayout(botoes);

  resize(1100, 750);
  // Saved geometry, when present, replaces the 1100x750 default set just above.
  LerGeometria();
  // Marks the design unmodified after setup, so Modificado starts false until the user edits the
  // design or the script.
  fDesigner->setModified(false);
}

TfrmDesignerRelatorio::~TfrmDesignerRelatorio() {
  // The designer goes before the script source it was given, which is a
  // member and would go first; the editor lets go of the design's
  // properties before they do.
  fPropriedades->changeSet(nullptr);
  delete fDesigner;
}

// Builds a single category root with one child per entry of FuncoesRelatorio(). Each child stores
// its position in that list under kPapelIndice, and InserirFuncao looks that position up again.
void TfrmDesignerRelatorio::MontarFuncoes() {
  auto* categoria = new QTreeWidgetItem(fFuncoes, {Q(framework::kCategoriaFuncoesRelatorio)});
  // Enabled but not selectable, and it carries no index, so activating it inserts nothing.
  categoria->setFlags(Qt::ItemIsEnabled);
  const auto& funcoes = framework::FuncoesRelatorio();
  for (std::size_t i = 0; i < funcoes.size(); ++i) {
    auto* item = new QTreeWidgetItem(categoria, {Q(funcoes[i].Nome), Q(funcoes[i].Declaracao)});
    item->setToolTip(0, Q(funcoes[i].Declaracao));
    item->setToolTip(1, Q(funcoes[i].Declaracao));
    item->setData(0, kPapelIndice, static_cast<int>(i));
  }
  categoria->setExpanded(true);
  fFuncoes->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

void TfrmDesignerRelatorio::FuncaoEscolhida(QTreeWidgetItem* item) {
  if (!item || !item->data(0, kPapelIndice).isValid()) {
    return;
  }
  // The index goes through int and back; InserirFuncao rejects any value at or past the list's
  // end.
  InserirFuncao(static_cast<std::size_t>(item->data(0, kPapelIndice).toInt()));
}

void TfrmDesignerRelatorio::InserirFuncao(std::size_t indice) {
  const auto& funcoes = framework::FuncoesRelatorio();
  // Throws std::out_of_range for an index past the end instead of reading outside the list.
  if (indice >= funcoes.size()) {
    throw std::out_of_range("Função de relatório inexistente: " + std::to_string(indice));
  }
  const auto& funcao = funcoes[indice];
  // QTextCursor::insertText replaces any selected text with the call.
  fScript->textCursor().insertText(ChamadaFuncaoRelatorio(funcao.Nome, funcao.Declaracao));
  fScript->setFocus();
}

void TfrmDesignerRelatorio::ConjuntoPropriedadesMudou() {
  // Runs whenever the designer's selection changes its property set.
  fPropriedades->changeSet(fDesigner->selectedItemPropertySet());
}

// Builds a new document with a kexireport doctype, an XML declaration and a kexireport root, then
// puts the designer's element under the root. Written with an indent of 1 and converted to
// std::string by toStdString.
std::string TfrmDesignerRelatorio::Layout() const {
  QDomDocument arquivo(
      QDomImplementation().createDocumentType(QStringLiteral("kexireport"), QString(), QString()));
  arquivo.appendChild(arquivo.createProcessingInstruction(
      QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
  QDomElement raiz = arquivo.createElement(QStringLiteral("kexireport"));
  arquivo.appendChild(raiz);
  // The designer's element outlives the document it was made in: it is
  // adopted here before anything is added to it.
  QDomElement conteudo = fDesigner->document();
  raiz.appendChild(conteudo);
  // Uses the editor's current text, not fScriptSalvo, so unsaved script edits are included.
  framework::GravarCodigoScriptLayout(conteudo, fScript->toPlainText());
  return arquivo.toString(1).toStdString();
}

bool TfrmDesignerRelatorio::Modificado() const {
  // True when the design has changed or the script text differs from the text last saved or
  // loaded.
  return fDesigner->isModified() || fScript->toPlainText() != fScriptSalvo;
}

bool TfrmDesignerRelatorio::Salvar() {
  // Captured before saving, so fScriptSalvo is set to the script text the saved layout was built
  // from.
  const QString script = fScript->toPlainText();
  try {
    fSalvar(Layout());
  } catch (const std::exception& erro) {
    // Any std::exception from Layout or from the callback is reported here, and the modified state
    // is kept.
    fLinguas.Erro(kErroSalvar, {std::string(erro.what())});
    return false;
  }
  // These two steps run only after the callback succeeded, which makes Modificado false again.
  fScriptSalvo = script;
  fDesigner->setModified(false);
  return true;
}

void TfrmDesignerRelatorio::reject() {
  // Ignores a close request that arrives while the save question is still open.
  if (fFechando) {
    return;
  }
  if (Modificado()) {
    // While the question is shown, a second close request waits for it.
    fFechando = true;
    const bool salvar = fLinguas.Questionar(kPerguntaSalvar);
    fFechando = false;
    // If the user chooses to save and the save fails, the dialog stays open so the edits are not
    // lost; if the user declines, it closes and the changes are discarded.
    if (salvar && !Salvar()) {
      return;
    }
  }
  QDialog::reject();
}

void TfrmDesignerRelatorio::done(int resultado) {
  // QDialog sends both accept and reject through done, so the geometry is stored on every close.
  GravarGeometria();
  QDialog::done(resultado);
}

void TfrmDesignerRelatorio::LerGeometria() {
  // An empty file name turns off both reading and writing of geometry.
  if (fArquivoConfiguracao.empty()) {
    return;
  }
  QSettings configuracao(Q(fArquivoConfiguracao), QSettings::IniFormat);
  configuracao.beginGroup(QString::fromLatin1(kSecaoConfiguracao));
  // A missing key yields an empty byte array, which restoreGeometry and restoreState refuse, so
  // the defaults stay.
  restoreGeometry(configuracao.value(QString::fromLatin1(kChaveGeometria)).toByteArray());
  fDivisao->restoreState(configuracao.value(QString::fromLatin1(kChaveDivisao)).toByteArray());
}

void TfrmDesignerRelatorio::GravarGeometria() const {
  if (fArquivoConfiguracao.empty()) {
    return;
  }
  QSettings configuracao(Q(fArquivoConfiguracao), QSettings::IniFormat);
  configuracao.beginGroup(QString::fromLatin1(kSecaoConfiguracao));
  configuracao.setValue(QString::fromLatin1(kChaveGeometria), saveGeometry());
  configuracao.setValue(QString::fromLatin1(kChaveDivisao), fDivisao->saveState());
  configuracao.endGroup();
  // sync writes the file now instead of waiting for the QSettings object to be destroyed.
  configuracao.sync();
}

TDesignerRelatorioQt::TDesignerRelatorioQt(QWidget* pai, framework::TVXLinguas* linguas)
    : fPai(pai), fLinguas(linguas) {
  // When no TVXLinguas is given, the object owns one, so fLinguas is never null after
  // construction.
  if (!fLinguas) {
    fLinguasPropria = std::make_unique<framework::TVXLinguas>();
    fLinguas = fLinguasPropria.get();
  }
}

TDesignerRelatorioQt::~TDesignerRelatorioQt() = default;

void TDesignerRelatorioQt::Editar(framework::TRelatorioImprimivel& relatorio,
                                  const std::string& arquivoLayout,
                                  const std::string& arquivoConfiguracao) {
  // The report takes the layout first, so one it refuses is never written
  // over the site's file; when the file cannot be written the report gets
  // its layout back.
  const auto salvar = [&relatorio, arquivoLayout](const std::string& layout) {
    const std::string anterior = relatorio.Layout();
    relatorio.CarregarLayout(layout);
    try {
      framework::GravarLayoutAtomico(arquivoLayout, layout);
    } catch (...) {
      relatorio.CarregarLayout(anterior);
      throw;
    }
  };
  // The dialog lives on the stack for one edit, starting from the layout the report holds right
  // now.
  TfrmDesignerRelatorio janela(relatorio.Layout(), salvar, arquivoConfiguracao, *fLinguas, fPai);
  // ApplicationModal blocks every other window of the program while exec runs.
  janela.setWindowModality(Qt::ApplicationModal);
  janela.exec();
}

// Returns the Qt implementation behind the framework's TDesignerRelatorio interface.
std::unique_ptr<framework::TDesignerRelatorio> CriarDesignerRelatorioQt(
    QWidget* pai, framework::TVXLinguas* linguas) {
  return std::make_unique<TDesignerRelatorioQt>(pai, linguas);
}

}  // namespace vx::ui
