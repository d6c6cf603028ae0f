#pragma once

// The rows of a search as a table model: the grid's columns (field name and
// caption) over the search dataset, whose rows stay in memory, read by
// position and shown as every grid shows a value (TextoExibicao). The
// dataset keeps the ticks of multi-selection itself (edit state, invert,
// confirm), so the grid reads it rather than a copy of its rows. In multi-selection the first
// column is the check column "Sel." over SELECIONADO: a tick is written to the dataset at once, and
// ticked rows are drawn bold in the highlight colours (TGradePesquisa frames the current row, so
// the two never look alike).

// moc does not parse the C++20 library headers these reach.
#ifndef Q_MOC_RUN
#include "vxframework/search/DialogoPesquisa.h"
#endif

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

#include <cstddef>
#include <optional>

namespace vx::framework {
class TDataSetPesquisa;
}

namespace vx::ui {

class TModeloPesquisa : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr const char* kCaptionSelecionado = "Sel.";
  // A role every cell answers: whether its row is ticked (the grid's
  // drawing tells ticked rows from the current one by it).
  static constexpr int kPapelMarcada = Qt::UserRole + 1;

  explicit TModeloPesquisa(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // The dataset (not owned) and the grid's columns; no columns: every
  // column of the dataset but SELECIONADO, captioned with its name.
  void Configurar(framework::TDataSetPesquisa* dataSet,
                  std::vector<framework::TColunaGrade> colunas, bool colunaSelecao);
  // The dataset's rows changed (a search ran): the grid reads them afresh.
  void Recarregar();
  // The ticks of every row changed (invert).
  void MarcasMudaram();

  framework::TDataSetPesquisa* DataSet() const { return dataSet_; }
  bool ColunaSelecaoVisivel() const { return colunaSelecao_; }
  // The model column of the check column, or -1.
  int ColunaMarca() const { return colunaSelecao_ ? 0 : -1; }
  // Ticks or unticks a row; false without the check column.
  bool AlternarMarca(int linha);
  bool Marcada(int linha) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // A column's caption (a translated one); kept across searches.
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The column widths of the grid's columns, in model order.
  QVector<int> Larguras() const;

 private:
  struct Coluna {
    QString Caption;
    std::optional<std::size_t> Campo;  // none: the field is not in the result
    int Largura = 64;
  };
  void MapearColunas();
  bool PossuiLinhas() const;

  framework::TDataSetPesquisa* dataSet_ = nullptr;
  std::vector<framework::TColunaGrade> colunasGrade_;
  bool colunaSelecao_ = false;
  QVector<Coluna> colunas_;
};

}  // namespace vx::ui
