/*
 * Mirrors a live Qt form as a tree of framework TComponente objects so the language service can
 * translate it, then writes the results back into the widgets. The constructor walks the widget
 * tree and creates one component per mapped widget and per action. Each component's class name is
 * taken from a declared property or chosen from the widget's Qt type, and each pairing is recorded
 * in a Vinculo. Aplicar later copies captions, items, columns and panels back, skipping objects
 * destroyed in the meantime. Every live map sits in a mutex-guarded list so WidgetDe can find a
 * component's widget from outside; TraduzirFormulario and InternacionalizarFormulario run map,
 * translate and apply in that order.
 */
#include "ui/FormularioQt.h"

#include "ui/TextoQt.h"
#include "vxframework/services/VXLinguas.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <mutex>

namespace vx::ui {

using framework::TColuna;
using framework::TComponente;

// The kind picks both the default class name in Novo and the branch Aplicar takes when writing
// back.
enum class TFormularioQt::Tipo {
  Formulario,
  Frame,
  Composto,
  Painel,
  Rotulo,
  Botao,
  GrupoBox,
  GrupoRadio,
  Combo,
  Abas,
  PaginaAba,
  Grade,
  ListView,
  BarraStatus,
  Acao,
  Edicao
};

// One per mapped object. QPointer makes an object deleted between mapping and Aplicar read as
// null, so it is skipped; componente points into the tree owned by raiz_.
struct TFormularioQt::Vinculo {
  TComponente* componente = nullptr;
  Tipo tipo = Tipo::Painel;
  QPointer<QObject> objeto;
  // Set only for tab pages: a page's caption lives on its tab widget, not on the page.
  QPointer<QTabWidget> abas;                     // of a tab page
  std::vector<QPointer<QAbstractButton>> itens;  // of a radio group
  std::vector<QPointer<QLabel>> paineis;         // of a status bar
};

namespace {

// Function-local statics, created on first use and shared by every TFormularioQt; the mutex guards
// the list of live maps below.
std::mutex& MutexAtivos() {
  static std::mutex m;
  return m;
}

std::vector<TFormularioQt*>& Ativos() {
  static std::vector<TFormularioQt*> ativos;
  return ativos;
}

// Upper-cased, so "TFrame" and "tframe" both give "TFRAME"; empty when the property is absent,
// which callers read as "no class declared".
std::string ClasseDeclarada(const QObject& objeto) {
  const QVariant valor = objeto.property(TFormularioQt::kPropriedadeClasse);
  return valor.isValid() ? valor.toString().toUpper().toStdString() : std::string();
}

// The direct child widgets that belong to this form (not other windows).
std::vector<QWidget*> Filhos(QWidget& widget) {
  std::vector<QWidget*> filhos;
  for (QObject* objeto : widget.children()) {
    auto* filho = qobject_cast<QWidget*>(objeto);
    // isWindow leaves out dialogs and popups whose parent is the form.
    if (filho && !filho->isWindow())
      filhos.push_back(filho);
  }
  return filhos;
}

// A group box that holds radio buttons and nothing else is a radio group.
std::vector<QAbstractButton*> ItensGrupoRadio(QGroupBox& grupo) {
  std::vector<QAbstractButton*> itens;
  for (QWidget* filho : Filhos(grupo)) {
    auto* radio = qobject_cast<QRadioButton*>(filho);
    // One child of another type and the whole box is a plain group box: three radios make a radio
    // group, but three radios and a label do not. An empty box also gives an empty list.
    if (!radio)
      return {};
    itens.push_back(radio);
  }
  return itens;
}

std::vector<std::string> TextosColunas(QAbstractItemView& visao) {
  std::vector<std::string> textos;
  // Tree widgets keep their headers in headerItem; other views ask their model's horizontal
  // header. A view with no model gives no columns.
  if (auto* arvore = qobject_cast<QTreeWidget*>(&visao)) {
    const QTreeWidgetItem* cabecalho = arvore->headerItem();
    for (int i = 0; cabecalho && i < arvore->columnCount(); ++i) {
      textos.push_back(DeQt(cabecalho->text(i)));
    }
  } else if (QAbstractItemModel* modelo = visao.model()) {
    for (int i = 0; i < modelo->columnCount(); ++i) {
      textos.push_back(DeQt(modelo->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString()));
    }
  }
  return textos;
}

}  // namespace

TFormularioQt::TFormularioQt(QWidget& formulario) {
  std::string classe = ClasseDeclarada(formulario);
  // Ancestors are always TCUSTOMFORM and TFORM, whatever class was declared.
  if (classe.empty())
    classe = "TFORM";
  raiz_ = std::make_unique<TComponente>(classe, DeQt(formulario.objectName()),
                                        std::vector<std::string>{"TCUSTOMFORM", "TFORM"});
  raiz_->Caption = DeQt(formulario.windowTitle());
  raiz_->Hint = DeQt(formulario.toolTip());
  auto vinculo = std::make_unique<Vinculo>();
  vinculo->componente = raiz_.get();
  vinculo->tipo = Tipo::Formulario;
  vinculo->objeto = &formulario;
  // The root's link is first, so Aplicar sets the window title.
  vinculos_.push_back(std::move(vinculo));

  Mapear(formulario, *raiz_, raiz_.get());
  // Menu and tool bar entries: actions, owned by the form.
  for (QAction* acao : formulario.findChildren<QAction*>()) {
    if (acao->isSeparator() || acao->text().isEmpty())
      continue;
    TComponente& item = Novo(*acao, Tipo::Acao, *raiz_, raiz_.get());
    item.Caption = DeQt(acao->text());
  }

  // Registered only after mapping ends, so WidgetDe never sees a half-built map; the destructor
  // removes it under the same lock.
  std::lock_guard lock(MutexAtivos());
  Ativos().push_back(this);
}

TFormularioQt::~TFormularioQt() {
  std::lock_guard lock(MutexAtivos());
  auto& ativos = Ativos();
  ativos.erase(std::remove(ativos.begin(), ativos.end(), this), ativos.end());
}

TComponente& TFormularioQt::Novo(QObject& objeto, Tipo tipo, TComponente& dono, TComponente* pai) {
  static const std::map<Tipo, const char*> kClasses{
      {Tipo::Painel, "TPANEL"},      {Tipo::Rotulo, "TLABEL"},          {Tipo::Botao, "TBUTTON"},
      {Tipo::GrupoBox, "TGROUPBOX"}, {Tipo::GrupoRadio, "TRADIOGROUP"}, {Tipo::Combo, "TCOMBOBOX"},
      {Tipo::Abas, "TPAGECONTROL"},  {Tipo::PaginaAba, "TTABSHEET"},    {Tipo::Grade, "TDBGRID"},
      {Tipo::ListView, "TLISTVIEW"}, {Tipo::BarraStatus, "TSTATUSBAR"}, {Tipo::Acao, "TMENUITEM"},
      {Tipo::Edicao, "TEDIT"}};
  // A declared class wins. Otherwise the kind's default applies, refined by the Qt type: a
  // QCheckBox mapped as Botao gets TBUTTON from the table, then TCHECKBOX; a QTextEdit mapped as
  // Edicao goes from TEDIT to TMEMO.
  std::string classe = ClasseDeclarada(objeto);
  std::vector<std::string> ancestrais;
  // A frame keeps its declared class and also gets the ancestor TFRAME.
  if (tipo == Tipo::Frame) {
    ancestrais.push_back("TFRAME");
  } else if (classe.empty()) {
    const auto it = kClasses.find(tipo);
    classe = it != kClasses.end() ? it->second : "TPANEL";
    if (qobject_cast<QCheckBox*>(&objeto))
      classe = "TCHECKBOX";
    if (qobject_cast<QRadioButton*>(&objeto))
      classe = "TRADIOBUTTON";
    if (qobject_cast<QToolButton*>(&objeto))
      classe = "TSPEEDBUTTON";
    if (qobject_cast<QTextEdit*>(&objeto) || qobject_cast<QPlainTextEdit*>(&objeto)) {
      classe = "TMEMO";
    }
  }
  auto componente = std::make_unique<TComponente>(classe, DeQt(objeto.objectName()), ancestrais);
  // Two trees: dono owns the component (Adicionar), while pai is the container it sits in.
  componente->SetPai(pai);
  if (auto* widget = qobject_cast<QWidget*>(&objeto))
    componente->Hint = DeQt(widget->toolTip());
  TComponente& criado = dono.Adicionar(std::move(componente));
  auto vinculo = std::make_unique<Vinculo>();
  vinculo->componente = &criado;
  vinculo->tipo = tipo;
  vinculo->objeto = &objeto;
  // The link is appended last, so vinculos_.back() right after Novo is the new component's; Mapear
  // relies on this for radio items, tab pages and status panels.
  vinculos_.push_back(std::move(vinculo));
  return criado;
}

void TFormularioQt::Mapear(QWidget& widget, TComponente& dono, TComponente* pai) {
  // The order of tests matters. A declared class comes first, and a QLabel or QAbstractButton is
  // matched before the generic types further down. Anything unmatched becomes a panel and is
  // descended into.
  for (QWidget* filho : Filhos(widget)) {
    const std::string classe = ClasseDeclarada(*filho);
    if (!classe.empty()) {
      // A frame, or a composite widget of ours: it owns what it holds.
      TComponente& proprio =
          Novo(*filho, classe == "TFRAME" ? Tipo::Frame : Tipo::Composto, dono, pai);
      // A frame or composite owns its contents and is also their parent.
      Mapear(*filho, proprio, &proprio);
    } else if (auto* rotulo = qobject_cast<QLabel*>(filho)) {
      Novo(*filho, Tipo::Rotulo, dono, pai).Caption = DeQt(rotulo->text());
    } else if (auto* botao = qobject_cast<QAbstractButton*>(filho)) {
      Novo(*filho, Tipo::Botao, dono, pai).Caption = DeQt(botao->text());
    } else if (auto* grupo = qobject_cast<QGroupBox*>(filho)) {
      const auto itens = ItensGrupoRadio(*grupo);
      if (!itens.empty()) {
        TComponente& radio = Novo(*filho, Tipo::GrupoRadio, dono, pai);
        radio.Caption = DeQt(grupo->title());
        for (QAbstractButton* item : itens) {
          radio.Items.push_back(DeQt(item->text()));
          if (item->isChecked())
            radio.ItemIndex = static_cast<int>(radio.Items.size()) - 1;
          // The buttons are kept in the same order as Items, so Aplicar sets Items[i] on button i.
          vinculos_.back()->itens.emplace_back(item);
        }
      } else {
        TComponente& caixa = Novo(*filho, Tipo::GrupoBox, dono, pai);
        caixa.Caption = DeQt(grupo->title());
        // Contents keep the outer owner but sit inside the box.
        Mapear(*filho, dono, &caixa);
      }
    } else if (auto* combo = qobject_cast<QComboBox*>(filho)) {
      TComponente& lista = Novo(*filho, Tipo::Combo, dono, pai);
      for (int i = 0; i < combo->count(); ++i)
        lista.Items.push_back(DeQt(combo->itemText(i)));
      lista.ItemIndex = combo->currentIndex();
    } else if (auto* abas = qobject_cast<QTabWidget*>(filho)) {
      TComponente& controle = Novo(*filho, Tipo::Abas, dono, pai);
      for (int i = 0; i < abas->count(); ++i) {
        QWidget* pagina = abas->widget(i);
        TComponente& aba = Novo(*pagina, Tipo::PaginaAba, dono, &controle);
        aba.Caption = DeQt(abas->tabText(i));
        // Each page's own link gets the tab widget it belongs to.
        vinculos_.back()->abas = abas;
        Mapear(*pagina, dono, &aba);
      }
    } else if (auto* arvore = qobject_cast<QTreeWidget*>(filho)) {
      TComponente& lista = Novo(*filho, Tipo::ListView, dono, pai);
      for (const auto& texto : TextosColunas(*arvore))
        lista.Colunas.push_back(TColuna{texto, true});
    } else if (auto* tabela = qobject_cast<QTableView*>(filho)) {
      TComponente& grade = Novo(*filho, Tipo::Grade, dono, pai);
      for (const auto& texto : TextosColunas(*tabela))
        grade.Colunas.push_back(TColuna{texto, true});
    } else if (auto* barra = qobject_cast<QStatusBar*>(filho)) {
      TComponente& status = Novo(*filho, Tipo::BarraStatus, dono, pai);
      // The search is recursive, so every label in the bar is taken in order. With none, the bar
      // counts as a simple panel and its current message becomes the simple text.
      for (QLabel* painel : barra->findChildren<QLabel*>()) {
        status.Paineis.push_back(DeQt(painel->text()));
        vinculos_.back()->paineis.emplace_back(painel);
      }
      status.SimplePanel = status.Paineis.empty();
      status.SimpleText = DeQt(barra->currentMessage());
    } else if (qobject_cast<QMenuBar*>(filho) || qobject_cast<QToolBar*>(filho) ||
               qobject_cast<QMenu*>(filho)) {
      // Their entries are the form's actions.
    } else if (qobject_cast<QLineEdit*>(filho) || qobject_cast<QAbstractSpinBox*>(filho) ||
               qobject_cast<QAbstractItemView*>(filho) || qobject_cast<QTextEdit*>(filho) ||
               qobject_cast<QPlainTextEdit*>(filho) || qobject_cast<QAbstractSlider*>(filho) ||
               qobject_cast<QProgressBar*>(filho) || qobject_cast<QTabBar*>(filho)) {
      // Leaves: no caption is read and their insides are not mapped.
      Novo(*filho, Tipo::Edicao, dono, pai);
    } else {
      // Any other widget is a container: its children keep the outer owner.
      TComponente& painel = Novo(*filho, Tipo::Painel, dono, pai);
      Mapear(*filho, dono, &painel);
    }
  }
}

void TFormularioQt::Aplicar() {
  for (const auto& vinculo : vinculos_) {
    QObject* objeto = vinculo->objeto.data();
    if (!objeto)
      continue;
    const TComponente& c = *vinculo->componente;
    // value_or gives an empty caption when none is set.
    const QString caption = ParaQt(c.Caption.value_or(std::string()));
    auto* widget = qobject_cast<QWidget*>(objeto);
    // Hint is optional: the tooltip is only written when it has a value.
    if (widget && c.Hint)
      widget->setToolTip(ParaQt(*c.Hint));
    switch (vinculo->tipo) {
      case Tipo::Formulario:
        // The root was built from a QWidget, so widget is not null here.
        widget->setWindowTitle(caption);
        break;
      case Tipo::Rotulo:
        static_cast<QLabel*>(objeto)->setText(caption);
        break;
      case Tipo::Botao:
        static_cast<QAbstractButton*>(objeto)->setText(caption);
        break;
      case Tipo::GrupoBox:
        static_cast<QGroupBox*>(objeto)->setTitle(caption);
        break;
      case Tipo::GrupoRadio: {
        static_cast<QGroupBox*>(objeto)->setTitle(caption);
        // Bounded by both lists: with three buttons and two items, the third button keeps its
        // text.
        for (std::size_t i = 0; i < vinculo->itens.size() && i < c.Items.size(); ++i) {
          if (vinculo->itens[i])
            vinculo->itens[i]->setText(ParaQt(c.Items[i]));
        }
        break;
      }
      case Tipo::Combo: {
        auto* combo = static_cast<QComboBox*>(objeto);
        for (int i = 0; i < combo->count() && i < static_cast<int>(c.Items.size()); ++i) {
          combo->setItemText(i, ParaQt(c.Items[static_cast<std::size_t>(i)]));
        }
        combo->setCurrentIndex(c.ItemIndex);
        break;
      }
      case Tipo::PaginaAba:
        if (vinculo->abas)
          vinculo->abas->setTabText(vinculo->abas->indexOf(widget), caption);
        break;
      case Tipo::Grade: {
        auto* tabela = static_cast<QTableView*>(objeto);
        auto* tabelaItens = qobject_cast<QTableWidget*>(tabela);
        for (std::size_t i = 0; i < c.Colunas.size(); ++i) {
          const QString titulo = ParaQt(c.Colunas[i].Caption);
          const int coluna = static_cast<int>(i);
          // QTableWidget holds header items, and one is created when missing; other tables go
          // through the model's setHeaderData.
          if (tabelaItens) {
            if (QTableWidgetItem* item = tabelaItens->horizontalHeaderItem(coluna)) {
              item->setText(titulo);
            } else {
              tabelaItens->setHorizontalHeaderItem(coluna, new QTableWidgetItem(titulo));
            }
          } else if (tabela->model()) {
            tabela->model()->setHeaderData(coluna, Qt::Horizontal, titulo, Qt::DisplayRole);
          }
        }
        break;
      }
      case Tipo::ListView: {
        auto* arvore = static_cast<QTreeWidget*>(objeto);
        for (std::size_t i = 0; i < c.Colunas.size(); ++i) {
          arvore->headerItem()->setText(static_cast<int>(i), ParaQt(c.Colunas[i].Caption));
        }
        break;
      }
      case Tipo::BarraStatus: {
        auto* barra = static_cast<QStatusBar*>(objeto);
        for (std::size_t i = 0; i < vinculo->paineis.size() && i < c.Paineis.size(); ++i) {
          if (vinculo->paineis[i])
            vinculo->paineis[i]->setText(ParaQt(c.Paineis[i]));
        }
        // The message is only shown for a simple panel with text.
        if (c.SimplePanel && !c.SimpleText.empty())
          barra->showMessage(ParaQt(c.SimpleText));
        break;
      }
      case Tipo::Acao:
        static_cast<QAction*>(objeto)->setText(caption);
        break;
      // These have no text to write back.
      case Tipo::Frame:
      case Tipo::Composto:
      case Tipo::Painel:
      case Tipo::Abas:
      case Tipo::Edicao:
        break;
    }
  }
}

// Linear search. Returns null for an unmapped component, a destroyed widget or an action, since a
// QAction is not a QWidget.
QWidget* TFormularioQt::Widget(const TComponente& componente) const {
  for (const auto& vinculo : vinculos_) {
    if (vinculo->componente == &componente)
      return qobject_cast<QWidget*>(vinculo->objeto.data());
  }
  return nullptr;
}

QWidget* TFormularioQt::WidgetDe(const TComponente& componente) {
  // Searches every live map under the lock; the first match wins. A map exists only as long as its
  // object, so the lookup succeeds only while one is alive.
  std::lock_guard lock(MutexAtivos());
  for (TFormularioQt* formulario : Ativos()) {
    if (QWidget* widget = formulario->Widget(componente))
      return widget;
  }
  return nullptr;
}

void TraduzirFormulario(framework::TVXLinguas& linguas, QWidget& formulario) {
  // The map is registered in Ativos only for the length of this call.
  TFormularioQt mapa(formulario);
  linguas.TraduzirForm(mapa.Raiz());
  mapa.Aplicar();
}

void InternacionalizarFormulario(framework::TVXLinguas& linguas, QWidget& formulario) {
  TFormularioQt mapa(formulario);
  linguas.Internacionalizar(mapa.Raiz());
  mapa.Aplicar();
}

}  // namespace vx::ui
