#include "ui/GradePesquisa.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

namespace vx::ui {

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

TGradePesquisa::TGradePesquisa(QWidget* parent) : QTableView(parent) {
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

void TGradePesquisa::SetColunaBusca(int coluna) {
  colunaBusca_ = coluna;
  digitado_.clear();
  emit ColunaBuscaMudou(coluna);
}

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
  setFixedHeight(QLineEdit().sizeHint().height());
  QHeaderView* cabecalho = grade_.horizontalHeader();
  connect(cabecalho, &QHeaderView::sectionResized, this, [this] { Reposicionar(); });
  connect(cabecalho, &QHeaderView::sectionMoved, this, [this] { Reposicionar(); });
  connect(cabecalho, &QHeaderView::geometriesChanged, this, [this] { Reposicionar(); });
  connect(grade_.horizontalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { Reposicionar(); });
}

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

void TLinhaFiltro::Limpar() {
  for (QLineEdit* campo : campos_) {
    campo->clear();
  }
}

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

void TLinhaFiltro::showEvent(QShowEvent* evento) {
  QWidget::showEvent(evento);
  Reposicionar();
}

}  // namespace vx::ui
