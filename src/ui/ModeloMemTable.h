#pragma once

// A grid's view of an in-memory table: every cell read by row and column
// straight from the table (nothing is copied or fetched, so a table of any
// size scrolls at once), shown in the framework's regional formats. An
// optional check column over one of the table's columns serves
// multi-selection: ticking writes the table in memory, and ticked rows are
// drawn bold in the highlight colours. Sorting and filtering go through a
// QSortFilterProxyModel over this model (PapelOrdenacao sorts by value).

// moc cannot read the C++20 standard headers these bring in, and needs
// nothing from them.
#ifndef Q_MOC_RUN
#include "vxframework/db/MemTable.h"
#endif

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

#include <optional>
#include <string>

namespace vx::ui {

// The text of a value as a grid shows it: decimal and thousands separators
// and the short date format in force (a date with a time adds hh:mm:ss); a
// NULL is empty.
QString TextoExibicao(const db::Value& valor);

class TModeloMemTable : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The value itself (number, date, text), for sorting.
  static constexpr int PapelOrdenacao = Qt::UserRole + 1;
  // Whether the row is ticked (bool), in every column.
  static constexpr int PapelMarcada = Qt::UserRole + 2;

  // The table is not owned and must outlive the model.
  explicit TModeloMemTable(db::MemTable& tabela, QObject* parent = nullptr);

  // Shows the check column first, over the table's column `coluna`: a row is
  // ticked when it holds `marcado`; ticking writes `marcado`, unticking
  // `desmarcado`. Throws std::invalid_argument when there is no such column.
  void SetColunaMarca(std::string_view coluna, db::Value marcado, db::Value desmarcado,
                      QString titulo = QString());
  bool PossuiColunaMarca() const { return marca_.has_value(); }
  bool Marcada(int linha) const;
  // Ticks or unticks a row (false without the check column or out of range).
  bool SetMarcada(int linha, bool marcada);
  // The table's rows, values or columns changed outside the model (a query
  // read into it again). Columns that are no longer the same get their own
  // names as titles; the check column follows its table column by name and
  // goes when that column has gone.
  void Recarregar();

  // The table's column shown in a model column; none for the check column.
  std::optional<std::size_t> ColunaTabela(int coluna) const;
  db::MemTable& Tabela() const { return tabela_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // Column titles may be replaced (a translated caption).
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Marca {
    std::size_t coluna;
    std::string nome;  // of the table's column, to find it again
    db::Value marcado;
    db::Value desmarcado;
    QString titulo;
  };

  int Deslocamento() const { return marca_ ? 1 : 0; }
  void AcompanharColunas();

  db::MemTable& tabela_;
  std::optional<Marca> marca_;
  QVector<QString> titulos_;               // of the table's columns
  std::vector<std::string> nomesColunas_;  // the columns the titles were made for
};

}  // namespace vx::ui
