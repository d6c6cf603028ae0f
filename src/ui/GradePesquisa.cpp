/*
 * Implements the search grid and its helpers. A proxy model keeps only the rows whose display text
 * contains each column's filter. A delegate paints backgrounds, tick boxes and the current-row
 * frame itself and leaves only the text to the style. The table view turns Space, Enter and F3
 * into signals and runs an incremental search on a chosen column. The filter row keeps one line
 * edit under each header section and reports each edit as FiltroMudou(column, text).
 */
#include "ui/GradePesquisa.h"

#include "ui/ModeloMemTable.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace vx::ui {

// Filters are kept trimmed, and an empty text removes the column's filter. invalidateFilter runs
// only when the set of filters really changes: typing "ab" again after "  ab " returns early, and
// so does clearing a column that had no filter.
void TFiltroColunas::SetFiltro(int coluna, const QString& texto) {
  const QString limpo = texto.trimmed();
  if (limpo.isEmpty()) {
    if (filtros_.remove(coluna) == 0) {
      return;
    }
  } else if (filtros_.value(coluna) == limpo) {
    return;
  } else {
    filtros_.insert(coluna, limpo);
  }
  invalidateFilter();
}

void TFiltroColunas::LimparFiltros() {
  if (filtros_.isEmpty()) {
    return;
  }
  filtros_.clear();
  invalidateFilter();
}

// A row must contain every filter's text to pass. With no filters the loop never runs and every
// row passes.
bool TFiltroColunas::filterAcceptsRow(int linhaOrigem, const QModelIndex& paiOrigem) const {
  for (auto it = filtros_.cbegin(); it != filtros_.cend(); ++it) {
    const QModelIndex indice = sourceModel()->index(linhaOrigem, it.key(), paiOrigem);
    const QString texto = sourceModel()->data(indice, Qt::DisplayRole).toString();
    if (!texto.contains(it.value(), Qt::CaseInsensitive)) {
      return false;
    }
  }
  return true;
}

const QColor TDelegadoPesquisa::kCorLinhaAtual(0xE6, 0x8A, 0x00);

// Priority is ticked, then current, then the model's brush, then the palette's base or alternate
// colour. A ticked row takes the model's brush colour or the highlight, darkened when it is also
// current.
QColor TDelegadoPesquisa::Fundo(const QStyleOptionViewItem& opcao, bool atual, bool marcada,
                                const QVariant& fundoDoModelo) {
  const QColor destaque = opcao.palette.color(QPalette::Active, QPalette::Highlight);
  if (marcada) {
    const QColor marcado = fundoDoModelo.canConvert<QBrush>() &&
                                   qvariant_cast<QBrush>(fundoDoModelo).style() != Qt::NoBrush
                               ? qvariant_cast<QBrush>(fundoDoModelo).color()
                               : destaque;
    return atual ? marcado.darker(140) : marcado;
  }
  // A current unticked row blends one part highlight with three parts base. For example, highlight
  // (0,120,215) over white gives (191,221,245).
  if (atual) {
    const QColor base = opcao.palette.color(QPalette::Active, QPalette::Base);
    return QColor((destaque.red() + 3 * base.red()) / 4, (destaque.green() + 3 * base.green()) / 4,
                  (destaque.blue() + 3 * base.blue()) / 4);
  }
  if (fundoDoModelo.canConvert<QBrush>() &&
      qvariant_cast<QBrush>(fundoDoModelo).style() != Qt::NoBrush) {
    return qvariant_cast<QBrush>(fundoDoModelo).color();
  }
  return opcao.palette.color(QPalette::Active,
                             (opcao.features & QStyleOptionViewItem::Alternate) != 0
                                 ? QPalette::AlternateBase
                                 : QPalette::Base);
}

void TDelegadoPesquisa::paint(QPainter* pintor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  QStyleOptionViewItem opcao(option);
  initStyleOption(&opcao, index);
  // With the grid's single row selection, "selected" marks the current row. The background comes
  // from the original option, before initStyleOption can add the model's brush.
  const bool atual = (option.state & QStyle::State_Selected) != 0;
  const bool marcada = index.data(TModeloMemTable::PapelMarcada).toBool();
  const QColor fundo = Fundo(option, atual, marcada, index.data(Qt::BackgroundRole));
  const QColor texto = marcada ? option.palette.color(QPalette::Active, QPalette::HighlightedText)
                               : option.palette.color(QPalette::Active, QPalette::Text);
  pintor->save();
  pintor->fillRect(option.rect, fundo);

  const QWidget* widget = option.widget;
  QStyle* estilo = widget != nullptr ? widget->style() : QApplication::style();
  // The state is drawn here: the style draws the text alone.
  opcao.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
  opcao.backgroundBrush = Qt::NoBrush;
  opcao.palette.setColor(QPalette::Text, texto);
  opcao.palette.setColor(QPalette::HighlightedText, texto);
  // The box is a square centred in the style's indicator rectangle. The +0.5 offsets and side-1
  // put the 1-pixel pen on pixel centres. The flag is cleared afterwards so drawControl does not
  // draw a second indicator.
  if ((opcao.features & QStyleOptionViewItem::HasCheckIndicator) != 0) {
    const QRect lugar =
        estilo->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opcao, widget);
    const int lado = qMin(lugar.width(), lugar.height());
    const QRectF caixa(lugar.center().x() - lado / 2.0 + 0.5, lugar.center().y() - lado / 2.0 + 0.5,
                       lado - 1, lado - 1);
    pintor->setRenderHint(QPainter::Antialiasing, true);
    pintor->setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
    pintor->setBrush(Qt::white);
    pintor->drawRect(caixa);
    if (opcao.checkState == Qt::Checked) {
      QPainterPath marca;
      // The tick is placed by fractions of the box. Its pen is at least 2 px or a sixth of the
      // side, so an 18 px side gives a 3 px pen.
      marca.moveTo(caixa.left() + caixa.width() * 0.22, caixa.top() + caixa.height() * 0.52);
      marca.lineTo(caixa.left() + caixa.width() * 0.42, caixa.top() + caixa.height() * 0.74);
      marca.lineTo(caixa.left() + caixa.width() * 0.80, caixa.top() + caixa.height() * 0.26);
      pintor->setPen(QPen(QColor(0x10, 0x10, 0x10), qMax(2.0, lado / 6.0), Qt::SolidLine,
                          Qt::RoundCap, Qt::RoundJoin));
      pintor->setBrush(Qt::NoBrush);
      pintor->drawPath(marca);
    }
    pintor->setRenderHint(QPainter::Antialiasing, false);
    opcao.features &= ~QStyleOptionViewItem::HasCheckIndicator;
  }
  estilo->drawControl(QStyle::CE_ItemViewItem, &opcao, pintor, widget);

  if (atual) {
    // The frame of the current row: top and bottom of every cell, the sides
    // at the row's first and last visible columns.
    const QRect r = option.rect;
    const int e = kEspessuraMoldura;
    pintor->fillRect(QRect(r.left(), r.top(), r.width(), e), kCorLinhaAtual);
    // QRect's bottom is inclusive: top 10 and height 20 give bottom 29, so the strip covers rows
    // 28 and 29.
    pintor->fillRect(QRect(r.left(), r.bottom() - e + 1, r.width(), e), kCorLinhaAtual);
    const auto* grade = qobject_cast<const QTableView*>(widget);
    if (grade != nullptr) {
      const QHeaderView* cabecalho = grade->horizontalHeader();
      // The header is walked in visual order, so moved columns count where they are shown. For
      // example, visual order 2,0,1 with 0 hidden gives first 2 and last 1.
      int primeira = -1;
      int ultima = -1;
      for (int visual = 0; visual < cabecalho->count(); ++visual) {
        const int logica = cabecalho->logicalIndex(visual);
        if (!cabecalho->isSectionHidden(logica)) {
          primeira = primeira < 0 ? logica : primeira;
          ultima = logica;
        }
      }
      if (index.column() == primeira) {
        pintor->fillRect(QRect(r.left(), r.top(), e, r.height()), kCorLinhaAtual);
      }
      if (index.column() == ultima) {
        pintor->fillRect(QRect(r.right() - e + 1, r.top(), e, r.height()), kCorLinhaAtual);
      }
    }
  }
  pintor->restore();
}

// Tab leaves the grid instead of moving between cells. Rows are the font height plus 6 pixels
// tall. A header click makes that column the search column.
TGradePesquisa::TGradePesquisa(QWidget* parent) : QTableView(parent) {
  setItemDelegate(new TDelegadoPesquisa(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int coluna) { SetColunaBusca(coluna); });
}

// The typed prefix is dropped so the next key starts a fresh search in the new column.
void TGradePesquisa::SetColunaBusca(int coluna) {
  colunaBusca_ = coluna;
  digitado_.clear();
  emit ColunaBuscaMudou(coluna);
}

// The scan runs over the view's model in row order. It keeps the current column when there is one,
// so the cursor moves only vertically. With no model or an empty prefix it returns false and
// nothing moves.
bool TGradePesquisa::BuscaIncremental(const QString& prefixo) {
  if (!model() || prefixo.isEmpty()) {
    return false;
  }
  const int linhas = model()->rowCount();
  for (int linha = 0; linha < linhas; ++linha) {
    const QString texto = model()->index(linha, colunaBusca_).data(Qt::DisplayRole).toString();
    if (texto.startsWith(prefixo, Qt::CaseInsensitive)) {
      const QModelIndex alvo =
          model()->index(linha, currentIndex().isValid() ? currentIndex().column() : colunaBusca_);
      setCurrentIndex(alvo);
      scrollTo(alvo);
      return true;
    }
  }
  return false;
}

void TGradePesquisa::keyboardSearch(const QString& search) {
  // Keys typed within the platform's interval make one prefix.
  const qint64 agora = QDateTime::currentMSecsSinceEpoch();
  // If the longer prefix matches nothing, the search restarts from the last key alone. For
  // example, "jo" followed quickly by "x" tries "jox", and if that fails it tries "x".
  if (agora - ultimaTecla_ > QApplication::keyboardInputInterval()) {
    digitado_.clear();
  }
  ultimaTecla_ = agora;
  digitado_ += search;
  if (!BuscaIncremental(digitado_)) {
    digitado_ = search;
    BuscaIncremental(digitado_);
  }
}

void TGradePesquisa::keyPressEvent(QKeyEvent* evento) {
  switch (evento->key()) {
    case Qt::Key_Space:
      // Space with a modifier goes on to QTableView. Enter, Return and F3 are always consumed, so
      // the base view never handles them. Other keys reach the base, which calls keyboardSearch
      // for typed text.
      if (evento->modifiers() == Qt::NoModifier) {
        emit MarcaAlternada();
        evento->accept();
        return;
      }
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit EnterPressionado();
      evento->accept();
      return;
    case Qt::Key_F3:
      emit PesquisaPedida();
      evento->accept();
      return;
    default:
      break;
  }
  QTableView::keyPressEvent(evento);
}

TLinhaFiltro::TLinhaFiltro(QTableView& grade, QWidget* parent) : QWidget(parent), grade_(grade) {
  // The row is as tall as a default line edit. Resizing, moving, geometry changes and horizontal
  // scrolling all re-place the fields.
  setFixedHeight(QLineEdit().sizeHint().height());
  QHeaderView* cabecalho = grade_.horizontalHeader();
  connect(cabecalho, &QHeaderView::sectionResized, this, [this] { Reposicionar(); });
  connect(cabecalho, &QHeaderView::sectionMoved, this, [this] { Reposicionar(); });
  connect(cabecalho, &QHeaderView::geometriesChanged, this, [this] { Reposicionar(); });
  connect(grade_.horizontalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { Reposicionar(); });
}

// Fields are created on demand up to the requested column and are never deleted. Each reports the
// index it was created for. A negative column returns nullptr.
QLineEdit* TLinhaFiltro::Campo(int coluna) {
  if (coluna < 0) {
    return nullptr;
  }
  while (campos_.size() <= coluna) {
    const int indice = campos_.size();
    auto* campo = new QLineEdit(this);
    campo->setObjectName(QStringLiteral("edtFiltro%1").arg(indice));
    campo->setClearButtonEnabled(true);
    connect(campo, &QLineEdit::textChanged, this,
            [this, indice](const QString& texto) { emit FiltroMudou(indice, texto); });
    campos_.push_back(campo);
  }
  return campos_[coluna];
}

// Only a field whose text changes emits textChanged, so each non-empty field sends FiltroMudou
// with an empty text.
void TLinhaFiltro::Limpar() {
  for (QLineEdit* campo : campos_) {
    campo->clear();
  }
}

// Each field lines up with its logical column's section. Frame 1, row header 30 and section
// position 100 give x 131, and the x goes negative when the section is scrolled off to the left.
// Fields of hidden columns, and fields past the model's column count, are hidden but kept.
void TLinhaFiltro::Reposicionar() {
  const int colunas = grade_.model() ? grade_.model()->columnCount() : 0;
  QHeaderView* cabecalho = grade_.horizontalHeader();
  // The grid's cells start after its frame and its row header.
  const int deslocamento =
      grade_.frameWidth() +
      (grade_.verticalHeader()->isVisible() ? grade_.verticalHeader()->width() : 0);
  for (int coluna = 0; coluna < colunas; ++coluna) {
    QLineEdit* campo = Campo(coluna);
    if (cabecalho->isSectionHidden(coluna)) {
      campo->hide();
      continue;
    }
    campo->setGeometry(deslocamento + cabecalho->sectionViewportPosition(coluna), 0,
                       cabecalho->sectionSize(coluna), height());
    campo->show();
  }
  for (int coluna = colunas; coluna < campos_.size(); ++coluna) {
    campos_[coluna]->hide();
  }
}

// The fields are re-placed on show, when the header's sections have their sizes.
void TLinhaFiltro::showEvent(QShowEvent* evento) {
  QWidget::showEvent(evento);
  Reposicionar();
}

}  // namespace vx::ui
