#pragma once

// A grid's rows: an in-memory table the controller handed over, shown
// read-only with translated column titles.

#include "db/MemTable.h"

#include <QAbstractTableModel>
#include <QString>

#include <memory>
#include <vector>

namespace vx::desk {

class TModeloTabela : public QAbstractTableModel {
 public:
  struct Coluna {
    std::string campo;  // the table's column
    QString titulo;
  };

  explicit TModeloTabela(std::vector<Coluna> colunas, QObject* parent = nullptr);

  // Replaces the rows; the table is kept (the raw text of a row stays
  // reachable through Tabela()).
  void Carregar(std::unique_ptr<db::MemTable> tabela);
  db::MemTable* Tabela() const { return ftabela.get(); }
  // The cell's text as shown.
  QString Texto(int linha, int coluna) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<Coluna> fcolunas;
  std::unique_ptr<db::MemTable> ftabela;
  std::vector<std::vector<QString>> ftextos;
};

}  // namespace vx::desk
