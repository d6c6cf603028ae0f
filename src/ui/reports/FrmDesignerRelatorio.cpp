#include "ui/reports/FrmDesignerRelatorio.h"

#include "ui/reports/TraducaoMotorRelatorio.h"
#include "vxframework/reports/FonteScriptRelatorio.h"
#include "vxframework/reports/FuncoesRelatorio.h"
#include "vxframework/reports/MotorRelatorio.h"
#include "vxframework/reports/ScriptLayout.h"
#include "vxframework/services/VXLinguas.h"

#include <KPropertyCore3/KProperty>
#include <KPropertyCore3/KPropertySet>
#include <KPropertyWidgets3/KPropertyEditorView>
#include <KReport3/KReportDataSource>
#include <KReport3/KReportDesigner>
#include <KReport3/KReportDesignerSection>
#include <KReport3/KReportDesignerSectionDetail>
#include <KReport3/KReportDesignerSectionDetailGroup>
#include <KReport3/KReportItemBase>
#include <KReport3/KReportSectionData>
#include <KReport3/KReportUnit>

#include <QAction>
#include <QActionGroup>
#include <QDomDocument>
#include <QDomImplementation>
#include <QFontDatabase>
#include <QGraphicsLineItem>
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

#include <cmath>
#include <exception>
#include <map>
#include <stdexcept>
#include <vector>

namespace vx::ui {

namespace {

constexpr const char* kChaveGeometria = "Geometria";
constexpr const char* kChaveDivisao = "Divisao";
constexpr const char* kPerguntaSalvar = "Deseja salvar as alterações do layout do relatório?";
constexpr const char* kErroSalvar = "Não foi possível salvar o layout do relatório: %s";

// Where in the function list an item's function is kept.
constexpr int kPapelIndice = Qt::UserRole + 1;

QString Q(std::string_view texto) {
  return QString::fromUtf8(texto.data(), static_cast<int>(texto.size()));
}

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

// The report's columns as the designer asks for them: names to offer, no
// rows.
class TColunasDesigner : public KReportDataSource {
 public:
  explicit TColunasDesigner(QStringList colunas) : fColunas(std::move(colunas)) {}

  bool open() override { return true; }
  bool close() override { return true; }
  bool moveNext() override { return false; }
  bool movePrevious() override { return false; }
  bool moveFirst() override { return false; }
  bool moveLast() override { return false; }
  qint64 at() const override { return 0; }
  qint64 recordCount() const override { return 0; }
  int fieldNumber(const QString& campo) const override {
    return static_cast<int>(fColunas.indexOf(campo));
  }
  QStringList fieldNames() const override { return fColunas; }
  QVariant value(int) const override { return {}; }
  QVariant value(const QString&) const override { return {}; }
  QStringList dataSourceNames() const override { return {}; }
  KReportDataSource* create(const QString&) const override { return nullptr; }

 private:
  QStringList fColunas;
};

// ---- what the designer must give back as it read it ----
//
// The designer renames every line it reads ("line11" for
// "linha_cabecalho", two lines of different sections even alike), snaps
// the heights of the sections it reads to its grid, and writes every
// position and size back through its display unit, a few millionths of a
// point off. So a layout is read with the grid's snapping off (set back
// afterwards as the layout had it), its lines get their names back, and
// what is saved carries the layout's own text for every height, position
// and size that nobody changed.

// A change smaller than this is the designer's rounding, not a user's: a
// mouse moves things by a pixel (three quarters of a point), the property
// editor by a hundredth of the unit.
constexpr double kArredondamentoPontos = 0.01;
constexpr double kMesmoPontoCena = 0.01;  // pixels of the designer's scene
constexpr const char* kAtributoSnap = "report:grid-snap";

// The layout's sections by where they sit: the section's type; for the
// header and footer of a group, also the group's place among the groups.
std::map<QString, QDomElement> SecoesDoLayout(const QDomElement& conteudo) {
  std::map<QString, QDomElement> secoes;
  const QDomElement corpo = conteudo.firstChildElement(QStringLiteral("report:body"));
  for (QDomElement filho = corpo.firstChildElement(); !filho.isNull();
       filho = filho.nextSiblingElement()) {
    if (filho.tagName() == QLatin1String("report:section")) {
      // The designer reads the first section of each type only.
      secoes.try_emplace(filho.attribute(QStringLiteral("report:section-type")), filho);
    } else if (filho.tagName() == QLatin1String("report:detail")) {
      int grupo = 0;
      for (QDomElement parte = filho.firstChildElement(); !parte.isNull();
           parte = parte.nextSiblingElement()) {
        if (parte.tagName() == QLatin1String("report:group")) {
          for (QDomElement secao = parte.firstChildElement(QStringLiteral("report:section"));
               !secao.isNull();
               secao = secao.nextSiblingElement(QStringLiteral("report:section"))) {
            secoes.try_emplace(secao.attribute(QStringLiteral("report:section-type")) +
                                   QLatin1Char('#') + QString::number(grupo),
                               secao);
          }
          ++grupo;
        } else if (parte.tagName() == QLatin1String("report:section")) {
          secoes.try_emplace(parte.attribute(QStringLiteral("report:section-type")), parte);
        }
      }
    }
  }
  return secoes;
}

// The designer's sections by the same keys.
std::map<QString, KReportDesignerSection*> SecoesDoDesigner(const KReportDesigner& designer) {
  std::map<QString, KReportDesignerSection*> secoes;
  for (int tipo = static_cast<int>(KReportSectionData::Type::PageHeaderFirst);
       tipo <= static_cast<int>(KReportSectionData::Type::PageFooterAny); ++tipo) {
    const auto tipoSecao = static_cast<KReportSectionData::Type>(tipo);
    if (KReportDesignerSection* secao = designer.section(tipoSecao)) {
      secoes[KReportSectionData::sectionTypeString(tipoSecao)] = secao;
    }
  }
  if (const KReportDesignerSectionDetail* detalhe = designer.detailSection()) {
    for (int grupo = 0; grupo < detalhe->groupSectionCount(); ++grupo) {
      const KReportDesignerSectionDetailGroup* secaoGrupo = detalhe->groupSection(grupo);
      secoes[QStringLiteral("group-header#") + QString::number(grupo)] = secaoGrupo->groupHeader();
      secoes[QStringLiteral("group-footer#") + QString::number(grupo)] = secaoGrupo->groupFooter();
    }
    secoes[QStringLiteral("detail")] = detalhe->detailSection();
  }
  return secoes;
}

// Every item of every section of the designer.
std::vector<KReportItemBase*> ItensDoDesigner(const KReportDesigner& designer) {
  std::vector<KReportItemBase*> itens;
  for (const auto& [chave, secao] : SecoesDoDesigner(designer)) {
    if (!secao) {
      continue;
    }
    for (QGraphicsItem* grafico : secao->items()) {
      if (auto* item = dynamic_cast<KReportItemBase*>(grafico)) {
        itens.push_back(item);
      }
    }
  }
  return itens;
}

// Gives the designer's lines the names the layout gives them: a line of the
// designer is the line of the same section at the same place and depth.
void RestaurarNomesLinhas(const KReportDesigner& designer, const QDomElement& conteudo) {
  struct TLinha {
    QString nome;
    QLineF cena;
    double z;
    bool usada = false;
  };
  std::vector<std::pair<KReportItemBase*, QString>> renomear;
  const std::map<QString, KReportDesignerSection*> secoesDesigner = SecoesDoDesigner(designer);
  for (const auto& [chave, secao] : SecoesDoLayout(conteudo)) {
    const auto designerSecao = secoesDesigner.find(chave);
    if (designerSecao == secoesDesigner.end() || !designerSecao->second) {
      continue;
    }
    std::vector<TLinha> linhas;
    for (QDomElement item = secao.firstChildElement(QStringLiteral("report:line")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("report:line"))) {
      const auto ponto = [&item](const char* x, const char* y) {
        return KReportItemBase::scenePosition(
            QPointF(KReportUnit::parseValue(item.attribute(QString::fromLatin1(x))),
                    KReportUnit::parseValue(item.attribute(QString::fromLatin1(y)))));
      };
      linhas.push_back({item.attribute(QStringLiteral("report:name")),
                        QLineF(ponto("svg:x1", "svg:y1"), ponto("svg:x2", "svg:y2")),
                        item.attribute(QStringLiteral("report:z-index")).toDouble()});
    }
    for (QGraphicsItem* grafico : designerSecao->second->items()) {
      auto* linhaGrafica = dynamic_cast<QGraphicsLineItem*>(grafico);
      auto* item = dynamic_cast<KReportItemBase*>(grafico);
      if (!linhaGrafica || !item) {
        continue;
      }
      const QLineF cena(linhaGrafica->mapToScene(linhaGrafica->line().p1()),
                        linhaGrafica->mapToScene(linhaGrafica->line().p2()));
      // Both are the layout's points on the scene, worked out alike.
      const auto perto = [](QPointF a, QPointF b) {
        return std::abs(a.x() - b.x()) < kMesmoPontoCena &&
               std::abs(a.y() - b.y()) < kMesmoPontoCena;
      };
      for (TLinha& linha : linhas) {
        if (!linha.usada && std::abs(linha.z - grafico->zValue()) < 1e-9 &&
            perto(linha.cena.p1(), cena.p1()) && perto(linha.cena.p2(), cena.p2())) {
          linha.usada = true;
          renomear.emplace_back(item, linha.nome);
          break;
        }
      }
    }
  }
  // The designer refuses a name another item holds: the names it made up
  // go first.
  int provisorio = 0;
  for (auto& [item, nome] : renomear) {
    item->setEntityName(QStringLiteral("vx-linha-provisoria-") + QString::number(++provisorio));
  }
  for (auto& [item, nome] : renomear) {
    item->setEntityName(nome);
  }
}

// Our own attributes (vx:..., ScriptLayout.h) of `original`, which the
// designer neither shows nor writes, put back into `salvo`.
void ManterAtributosVx(QDomElement& salvo, const QDomElement& original) {
  const QDomNamedNodeMap atributos = original.attributes();
  for (int i = 0; i < atributos.count(); ++i) {
    const QDomAttr atributo = atributos.item(i).toAttr();
    const QString nome = atributo.name();
    if ((nome.startsWith(QLatin1String("vx:")) || nome == QLatin1String("xmlns:vx")) &&
        !salvo.hasAttribute(nome)) {
      salvo.setAttribute(nome, atributo.value());
    }
  }
}

// While the engine reads a layout it says "Encountered unknown node while
// parsing section" on standard error for every item it does read: while it
// lives, this drops that message and passes every other one on.
class TSemAvisoNoLido {
 public:
  TSemAvisoNoLido() { Anterior() = qInstallMessageHandler(&TSemAvisoNoLido::Filtrar); }
  ~TSemAvisoNoLido() { qInstallMessageHandler(Anterior()); }
  TSemAvisoNoLido(const TSemAvisoNoLido&) = delete;
  TSemAvisoNoLido& operator=(const TSemAvisoNoLido&) = delete;

 private:
  static QtMessageHandler& Anterior() {
    static QtMessageHandler anterior = nullptr;
    return anterior;
  }
  static void Filtrar(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
    if (texto.startsWith(QLatin1String("Encountered unknown node while parsing section"))) {
      return;
    }
    // Qt gives its own handler as the one before when none was installed.
    if (Anterior()) {
      Anterior()(tipo, contexto, texto);
    }
  }
};

// The engine's items read "can-grow" and "word-wrap" from the layout as
// text into Boolean properties, and say so on standard error: the designer
// reads the layout without them (they are taken off `conteudo` here) and
// its items get them as Booleans (PorBooleanos), false when absent.
using TBooleanosItens = std::map<QString, std::vector<std::pair<QByteArray, bool>>>;

TBooleanosItens TirarBooleanos(const QDomElement& conteudo) {
  static const char* const kBooleanos[] = {"can-grow", "word-wrap"};
  TBooleanosItens booleanos;
  const QDomElement corpo = conteudo.firstChildElement(QStringLiteral("report:body"));
  const QDomNodeList secoes = corpo.elementsByTagName(QStringLiteral("report:section"));
  for (int s = 0; s < secoes.size(); ++s) {
    for (QDomElement item = secoes.at(s).firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
      for (const char* nome : kBooleanos) {
        // Absent, the engine sets an empty text: false.
        const QString atributo = QStringLiteral("report:") + QLatin1String(nome);
        const QString valor = item.attribute(atributo).trimmed();
        booleanos[item.attribute(QStringLiteral("report:name"))].emplace_back(
            QByteArray(nome), valor == QLatin1String("1") ||
                                  valor.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        item.removeAttribute(atributo);
      }
    }
  }
  return booleanos;
}

void PorBooleanos(const KReportDesigner& designer, const TBooleanosItens& booleanos) {
  for (KReportItemBase* item : ItensDoDesigner(designer)) {
    const auto doItem = booleanos.find(item->entityName());
    if (doItem == booleanos.end()) {
      continue;
    }
    for (const auto& [nome, valor] : doItem->second) {
      if (item->propertySet()->contains(nome)) {
        item->propertySet()->property(nome).setValue(valor);
      }
    }
    item->propertySet()->clearModifiedFlags();
  }
}

// Puts the text of `original`'s attribute into `salvo` when the two give
// the same length up to the designer's rounding.
void ManterMedida(QDomElement& salvo, const QDomElement& original, const QString& atributo) {
  const QString antes = original.attribute(atributo);
  const QString depois = salvo.attribute(atributo);
  if (antes.isEmpty() || depois.isEmpty() || antes == depois) {
    return;
  }
  if (std::abs(KReportUnit::parseValue(antes) - KReportUnit::parseValue(depois)) <
      kArredondamentoPontos) {
    salvo.setAttribute(atributo, antes);
  }
}

// The heights, places and sizes of `salvo` that nobody changed, written as
// `original` writes them, and our own attributes back: a section by its
// place, an item by its section, kind and name.
void RestaurarMedidas(const QDomElement& salvo, const QDomElement& original) {
  static const char* const kMedidas[] = {"svg:x",  "svg:y",  "svg:width", "svg:height",
                                         "svg:x1", "svg:y1", "svg:x2",    "svg:y2"};
  const std::map<QString, QDomElement> originais = SecoesDoLayout(original);
  for (auto& [chave, secao] : SecoesDoLayout(salvo)) {
    const auto secaoOriginal = originais.find(chave);
    if (secaoOriginal == originais.end()) {
      continue;
    }
    QDomElement secaoSalva = secao;
    ManterMedida(secaoSalva, secaoOriginal->second, QStringLiteral("svg:height"));
    ManterAtributosVx(secaoSalva, secaoOriginal->second);
    for (QDomElement item = secaoSalva.firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
      const QString nome = item.attribute(QStringLiteral("report:name"));
      for (QDomElement antes = secaoOriginal->second.firstChildElement(item.tagName());
           !antes.isNull(); antes = antes.nextSiblingElement(item.tagName())) {
        if (antes.attribute(QStringLiteral("report:name")) == nome) {
          for (const char* medida : kMedidas) {
            ManterMedida(item, antes, QString::fromLatin1(medida));
          }
          ManterAtributosVx(item, antes);
          break;
        }
      }
    }
  }
}

}  // namespace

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
  QDomDocument documento = LerLayout(layout);
  QDomElement conteudo = framework::ConteudoLayout(documento);
  fLayoutAberto = LerLayout(layout);
  setObjectName(QStringLiteral("frmDesignerRelatorio"));
  setWindowTitle(QStringLiteral("Designer de relatórios"));
  // The engine's widgets take their texts when they are made.
  CarregarTraducoesMotorRelatorio(fLinguas.Idioma());
  setSizeGripEnabled(true);

  // The design's script property offers the script the layout carries.
  fScriptSalvo = framework::CodigoScriptLayout(conteudo);
  const QString nomeScript = framework::NomeScriptLayout(conteudo);
  fFonteScript->DefinirScript(QString::fromLatin1(framework::kNomeScriptLayout), fScriptSalvo);
  if (!nomeScript.isEmpty()) {
    fFonteScript->DefinirScript(nomeScript, fScriptSalvo);
  }

  // Read with the grid's snapping off, which the layout's setting (on when
  // it has none) then replaces.
  QDomElement grade = conteudo.firstChildElement(QStringLiteral("report:grid"));
  const bool encaixar =
      grade.isNull() ||
      grade.attribute(QString::fromLatin1(kAtributoSnap), QStringLiteral("1")).toInt() != 0;
  if (grade.isNull()) {
    grade = documento.createElement(QStringLiteral("report:grid"));
  }
  // Read before the sections are.
  conteudo.insertBefore(grade, QDomNode());
  grade.setAttribute(QString::fromLatin1(kAtributoSnap), QStringLiteral("0"));
  const TBooleanosItens booleanos = TirarBooleanos(conteudo);
  {
    const TSemAvisoNoLido semAviso;
    fDesigner = new KReportDesigner(nullptr, conteudo);
  }
  fDesigner->setObjectName(QStringLiteral("designer"));
  fDesigner->propertySet()->property("grid-snap").setValue(encaixar);
  RestaurarNomesLinhas(*fDesigner, conteudo);
  PorBooleanos(*fDesigner, booleanos);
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
  const QList<QAction*> itens = KReportDesigner::itemActions(grupo);
  for (QAction* acao : itens) {
    const QString nome = NomeItemMotorRelatorio(acao->objectName(), fLinguas.Idioma());
    if (!nome.isEmpty()) {
      acao->setText(nome);
      acao->setToolTip(nome);
    }
  }
  fCaixaItens->addActions(itens);
  fDesigner->plugItemActions(itens);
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
  ConjuntoPropriedadesMudou();

  fFuncoes = new QTreeWidget;
  fFuncoes->setObjectName(QStringLiteral("listaFuncoes"));
  fFuncoes->setColumnCount(2);
  fFuncoes->setHeaderLabels({QStringLiteral("Função"), QStringLiteral("Declaração")});
  fFuncoes->setToolTip(QStringLiteral("Duplo clique insere a chamada da função no script"));
  MontarFuncoes();
  connect(fFuncoes, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item, int) { FuncaoEscolhida(item); });

  fScript = new QPlainTextEdit;
  fScript->setObjectName(QStringLiteral("editorScript"));
  fScript->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  fScript->setPlainText(fScriptSalvo);
  auto* inserir = new QPushButton(QStringLiteral("&Inserir função"));
  inserir->setObjectName(QStringLiteral("btnInserirFuncao"));
  connect(inserir, &QPushButton::clicked, this,
          [this] { FuncaoEscolhida(fFuncoes->currentItem()); });

  // The chosen function's whole declaration, which the list's column cuts.
  auto* declaracao = new QLabel;
  declaracao->setObjectName(QStringLiteral("lblDeclaracao"));
  declaracao->setWordWrap(true);
  declaracao->setTextInteractionFlags(Qt::TextSelectableByMouse);
  connect(fFuncoes, &QTreeWidget::currentItemChanged, declaracao,
          [declaracao](QTreeWidgetItem* atual, QTreeWidgetItem*) {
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
  fDivisao->setStretchFactor(0, 3);
  fDivisao->setStretchFactor(1, 1);
  fDivisao->setSizes({760, 460});

  auto* salvarBotao = new QPushButton(QStringLiteral("Salvar"));
  salvarBotao->setObjectName(QStringLiteral("btnSalvar"));
  connect(salvarBotao, &QPushButton::clicked, this, [this] { Salvar(); });
  auto* fechar = new QPushButton(QStringLiteral("Fechar"));
  fechar->setObjectName(QStringLiteral("btnFechar"));
  fechar->setAutoDefault(false);
  salvarBotao->setAutoDefault(false);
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
  LerGeometria();
  fDesigner->setModified(false);
}

TfrmDesignerRelatorio::~TfrmDesignerRelatorio() {
  // The designer goes before the script source it was given, which is a
  // member and would go first; the editor lets go of the design's
  // properties before they do.
  fPropriedades->changeSet(nullptr);
  delete fDesigner;
}

void TfrmDesignerRelatorio::MontarFuncoes() {
  auto* categoria = new QTreeWidgetItem(fFuncoes, {Q(framework::kCategoriaFuncoesRelatorio)});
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
  InserirFuncao(static_cast<std::size_t>(item->data(0, kPapelIndice).toInt()));
}

void TfrmDesignerRelatorio::InserirFuncao(std::size_t indice) {
  const auto& funcoes = framework::FuncoesRelatorio();
  if (indice >= funcoes.size()) {
    throw std::out_of_range("Função de relatório inexistente: " + std::to_string(indice));
  }
  const auto& funcao = funcoes[indice];
  fScript->textCursor().insertText(ChamadaFuncaoRelatorio(funcao.Nome, funcao.Declaracao));
  fScript->setFocus();
}

void TfrmDesignerRelatorio::OferecerColunas(const std::vector<std::string>& colunas) {
  QStringList nomes;
  for (const std::string& coluna : colunas) {
    nomes << Q(coluna);
  }
  // Offering columns changes nothing of the layout.
  const bool modificado = fDesigner->isModified();
  fDesigner->setDataSource(new TColunasDesigner(nomes));
  // The items read before take the list now; those inserted later take it
  // from the designer.
  const QStringList chaves = fDesigner->fieldKeys();
  const QStringList rotulos = fDesigner->fieldNames();
  for (KReportItemBase* item : ItensDoDesigner(*fDesigner)) {
    if (item->propertySet()->contains("item-data-source")) {
      item->propertySet()->property("item-data-source").setListData(chaves, rotulos);
    }
  }
  fDesigner->setModified(modificado);
  ConjuntoPropriedadesMudou();
}

void TfrmDesignerRelatorio::ConjuntoPropriedadesMudou() {
  fPropriedades->changeSet(fDesigner->selectedItemPropertySet());
}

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
  RestaurarMedidas(conteudo, framework::ConteudoLayout(fLayoutAberto));
  framework::GravarCodigoScriptLayout(conteudo, fScript->toPlainText());
  return arquivo.toString(1).toStdString();
}

bool TfrmDesignerRelatorio::Modificado() const {
  return fDesigner->isModified() || fScript->toPlainText() != fScriptSalvo;
}

bool TfrmDesignerRelatorio::Salvar() {
  const QString script = fScript->toPlainText();
  try {
    fSalvar(Layout());
  } catch (const std::exception& erro) {
    fLinguas.Erro(kErroSalvar, {std::string(erro.what())});
    return false;
  }
  fScriptSalvo = script;
  fDesigner->setModified(false);
  return true;
}

void TfrmDesignerRelatorio::reject() {
  if (fFechando) {
    return;
  }
  if (Modificado()) {
    // While the question is shown, a second close request waits for it.
    fFechando = true;
    const bool salvar = fLinguas.Questionar(kPerguntaSalvar);
    fFechando = false;
    if (salvar && !Salvar()) {
      return;
    }
  }
  QDialog::reject();
}

void TfrmDesignerRelatorio::done(int resultado) {
  GravarGeometria();
  QDialog::done(resultado);
}

void TfrmDesignerRelatorio::LerGeometria() {
  if (fArquivoConfiguracao.empty()) {
    return;
  }
  QSettings configuracao(Q(fArquivoConfiguracao), QSettings::IniFormat);
  configuracao.beginGroup(QString::fromLatin1(kSecaoConfiguracao));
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
  configuracao.sync();
}

TDesignerRelatorioQt::TDesignerRelatorioQt(QWidget* pai, framework::TVXLinguas* linguas)
    : fPai(pai), fLinguas(linguas) {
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
  TfrmDesignerRelatorio janela(relatorio.Layout(), salvar, arquivoConfiguracao, *fLinguas, fPai);
  janela.OferecerColunas(relatorio.Colunas());
  janela.setWindowModality(Qt::ApplicationModal);
  janela.exec();
}

std::unique_ptr<framework::TDesignerRelatorio> CriarDesignerRelatorioQt(
    QWidget* pai, framework::TVXLinguas* linguas) {
  return std::make_unique<TDesignerRelatorioQt>(pai, linguas);
}

}  // namespace vx::ui
