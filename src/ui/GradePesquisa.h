#pragma once

// The grid of the search dialog: a table view over the search's rows with a
// filter row for the analysis mode, an incremental search on the column whose
// header was clicked last, and the keys of the search (Space ticks, Enter
// confirms, F3 searches again), each told to the dialog by a signal.

#include <QColor>
#include <QHash>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVector>
#include <QWidget>

namespace vx::ui {

// Lets through the rows whose text, in every column that has a filter,
// contains that filter's text (letter case ignored).
class TFiltroColunas : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit TFiltroColunas(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}

  void SetFiltro(int coluna, const QString& texto);
  QString Filtro(int coluna) const { return filtros_.value(coluna); }
  void LimparFiltros();
  bool Filtrando() const { return !filtros_.isEmpty(); }
  // True when the source model's row passes every filter.
  bool AceitaLinha(int linhaOrigem) const { return filterAcceptsRow(linhaOrigem, {}); }

 protected:
  bool filterAcceptsRow(int linhaOrigem, const QModelIndex& paiOrigem) const override;

 private:
  QHash<int, QString> filtros_;
};

// How the grid draws a row: a ticked row (TModeloMemTable::PapelMarcada) in
// the colours the model gives it (the highlight colours, bold); the current
// row framed in kCorLinhaAtual over a pale tint of the highlight colour, or,
// when it is ticked too, over a darker highlight; the tick of "Sel." a dark
// mark in a white box, readable on every background.
class TDelegadoPesquisa : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static const QColor kCorLinhaAtual;
  static constexpr int kEspessuraMoldura = 2;

  using QStyledItemDelegate::QStyledItemDelegate;

  // The background of a row in its state, with the palette of `opcao`.
  static QColor Fundo(const QStyleOptionViewItem& opcao, bool atual, bool marcada,
                      const QVariant& fundoDoModelo);

  void paint(QPainter* pintor, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

class TGradePesquisa : public QTableView {
  Q_OBJECT

 public:
  explicit TGradePesquisa(QWidget* parent = nullptr);

  // The column the incremental search looks in (0 until a header is clicked;
  // the search dialog starts it on the first data column).
  int ColunaBusca() const { return colunaBusca_; }
  void SetColunaBusca(int coluna);
  // Makes the first row from the top whose text in the search column starts
  // with `prefixo` (letter case ignored) the current row; false when none does.
  bool BuscaIncremental(const QString& prefixo);

  void keyboardSearch(const QString& search) override;

 signals:
  void MarcaAlternada();    // Space
  void EnterPressionado();  // Enter or Return
  void PesquisaPedida();    // F3
  void ColunaBuscaMudou(int coluna);

 protected:
  void keyPressEvent(QKeyEvent* evento) override;

 private:
  int colunaBusca_ = 0;
  QString digitado_;
  qint64 ultimaTecla_ = 0;
};

// A row of filter fields over the columns of a grid, each as wide as its
// column and following it when columns are resized, moved or scrolled.
class TLinhaFiltro : public QWidget {
  Q_OBJECT

 public:
  explicit TLinhaFiltro(QTableView& grade, QWidget* parent = nullptr);

  // The filter field of a column of the grid's model, made on demand.
  QLineEdit* Campo(int coluna);
  void Limpar();
  void Reposicionar();

 signals:
  void FiltroMudou(int coluna, const QString& texto);

 protected:
  void showEvent(QShowEvent* evento) override;

 private:
  QTableView& grade_;
  QVector<QLineEdit*> campos_;
};

}  // namespace vx::ui
