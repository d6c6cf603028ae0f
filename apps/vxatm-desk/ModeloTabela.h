#pragma once

// A grid's rows: an in-memory table the controller handed over, shown
// read-only with translated column titles; a column may show its stored text
// in other words (a kind code as its name), the stored text staying at hand.

#include "vxframework/db/MemTable.h"

#include <QAbstractTableModel>
#include <QString>

#include <functional>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vx::desk {

class TModeloTabela : public QAbstractTableModel {
 public:
  // The text shown for a stored text.
  using Formato = std::function<QString(const QString& armazenado)>;

  struct Coluna {
    Coluna(std::string campo_, QString titulo_, Formato mostrar_ = {}, Formato dica_ = {})
        : campo(std::move(campo_)),
          titulo(std::move(titulo_)),
          mostrar(std::move(mostrar_)),
          dica(std::move(dica_)) {}
    std::string campo;  // the table's column
    QString titulo;
    Formato mostrar;  // none: the stored text as it is
    Formato dica;     // the cell's tooltip; none: what it shows
  };

  explicit TModeloTabela(std::vector<Coluna> colunas, QObject* parent = nullptr);

  // Replaces the rows; the table is kept (the raw text of a row stays
  // reachable through Tabela()).
  void Carregar(std::unique_ptr<db::MemTable> tabela);
  db::MemTable* Tabela() const { return ftabela.get(); }
  // The cell's text as shown.
  QString Texto(int linha, int coluna) const;
  // The cell's text as stored (dates and numbers as Texto gives them).
  QString Armazenado(int linha, int coluna) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // A column's caption (the form's translation sets them).
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role = Qt::EditRole) override;

 private:
  std::vector<Coluna> fcolunas;
  std::unique_ptr<db::MemTable> ftabela;
  struct Celula {
    QString armazenado;
    QString texto;
    QString dica;
  };
  const Celula* Em(int linha, int coluna) const;

  std::vector<std::vector<Celula>> fcelulas;
};

}  // namespace vx::desk
