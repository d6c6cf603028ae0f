/*
 * Shows a search dataset's rows as a Qt table model. Configurar takes the dataset, an optional
 * list of grid columns and whether a check column comes first, and MapearColunas resolves each
 * column to a dataset column index. Cells are read straight from the dataset by row. Ticks are the
 * dataset's own selection, and ticked rows get a bold font and highlight brushes in every column.
 * Recarregar remaps the columns after the dataset changes, and MarcasMudaram repaints after ticks
 * changed elsewhere.
 */
#include "ui/ModeloPesquisa.h"

#include "ui/ModeloMemTable.h"
#include "ui/TextoQt.h"
#include "vxframework/search/DataSetPesquisa.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

#include <variant>

namespace vx::ui {

void TModeloPesquisa::Configurar(framework::TDataSetPesquisa* dataSet,
                                 std::vector<framework::TColunaGrade> colunas, bool colunaSelecao) {
  beginResetModel();
  dataSet_ = dataSet;
  colunasGrade_ = std::move(colunas);
  colunaSelecao_ = colunaSelecao;
  MapearColunas();
  endResetModel();
}

void TModeloPesquisa::Recarregar() {
  beginResetModel();
  MapearColunas();
  endResetModel();
}

void TModeloPesquisa::MarcasMudaram() {
  const int linhas = rowCount();
  if (linhas > 0) {
    emit dataChanged(index(0, 0), index(linhas - 1, columnCount() - 1));
  }
}

void TModeloPesquisa::MapearColunas() {
  colunas_.clear();
  // With a list, a caption falls back to the field name. Fields are resolved only while the
  // dataset is active, so a closed dataset leaves every cell blank until Recarregar.
  if (!colunasGrade_.empty()) {
    for (const framework::TColunaGrade& coluna : colunasGrade_) {
      Coluna mapeada;
      mapeada.Caption = ParaQt(coluna.Caption.empty() ? coluna.FieldName : coluna.Caption);
      mapeada.Largura = coluna.Width;
      if (dataSet_ != nullptr && dataSet_->Active()) {
        mapeada.Campo = dataSet_->IndiceColuna(coluna.FieldName);
      }
      colunas_.push_back(mapeada);
    }
    return;
  }
  // Without a list, a closed dataset yields no columns.
  if (dataSet_ == nullptr || !dataSet_->Active()) {
    return;
  }
  const auto& campos = dataSet_->Colunas();
  for (std::size_t i = 0; i < campos.size(); ++i) {
    // The selection field is left out because its ticks show in the check column instead.
    if (db::SameName(campos[i].name, framework::TDataSetPesquisa::kCampoSelecionado)) {
      continue;
    }
    colunas_.push_back({ParaQt(campos[i].name), i, 64});
  }
}

bool TModeloPesquisa::PossuiLinhas() const {
  // An open but empty dataset yields zero rows whatever RecordCount says.
  return dataSet_ != nullptr && dataSet_->Active() && !dataSet_->IsEmpty();
}

int TModeloPesquisa::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !PossuiLinhas()) {
    return 0;
  }
  return static_cast<int>(dataSet_->RecordCount());
}

int TModeloPesquisa::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) {
    return 0;
  }
  return colunas_.size() + (colunaSelecao_ ? 1 : 0);
}

bool TModeloPesquisa::Marcada(int linha) const {
  // Without the check column no row reads as ticked, so no row is highlighted even when the
  // dataset has a selection.
  return colunaSelecao_ && PossuiLinhas() && dataSet_->PossuiSelecao() && linha >= 0 &&
         linha < rowCount() && dataSet_->Selecionado(static_cast<std::size_t>(linha));
}

bool TModeloPesquisa::AlternarMarca(int linha) {
  if (!colunaSelecao_ || !PossuiLinhas() || !dataSet_->PossuiSelecao() || linha < 0 ||
      linha >= rowCount()) {
    return false;
  }
  // Inverts the current tick and then repaints the whole row, whose font and colours depend on it.
  dataSet_->SetSelecionado(static_cast<std::size_t>(linha), !Marcada(linha));
  emit dataChanged(index(linha, 0), index(linha, columnCount() - 1));
  return true;
}

QVariant TModeloPesquisa::data(const QModelIndex& indice, int role) const {
  if (!indice.isValid() || indice.row() >= rowCount() || indice.column() >= columnCount()) {
    return {};
  }
  const bool marcada = Marcada(indice.row());
  switch (role) {
    case kPapelMarcada:
      return marcada;
    case Qt::FontRole:
      if (marcada) {
        QFont fonte = QApplication::font();
        fonte.setBold(true);
        return fonte;
      }
      return {};
    case Qt::BackgroundRole:
      return marcada ? QVariant(QApplication::palette().brush(QPalette::Highlight)) : QVariant();
    case Qt::ForegroundRole:
      return marcada ? QVariant(QApplication::palette().brush(QPalette::HighlightedText))
                     : QVariant();
    default:
      break;
  }
  if (colunaSelecao_ && indice.column() == 0) {
    if (role == Qt::CheckStateRole) {
      return marcada ? Qt::Checked : Qt::Unchecked;
    }
    return {};
  }
  // Model columns are shifted by one when the check column is shown.
  const Coluna& coluna = colunas_[indice.column() - (colunaSelecao_ ? 1 : 0)];
  // A listed field the dataset lacks shows empty cells.
  if (!coluna.Campo) {
    return {};
  }
  const db::Value& valor = dataSet_->Valor(static_cast<std::size_t>(indice.row()), *coluna.Campo);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return TextoExibicao(valor);
    case Qt::TextAlignmentRole:
      if (std::holds_alternative<double>(valor) || std::holds_alternative<std::int64_t>(valor)) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
      }
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

bool TModeloPesquisa::setData(const QModelIndex& indice, const QVariant& valor, int role) {
  if (!indice.isValid() || role != Qt::CheckStateRole || indice.column() != ColunaMarca()) {
    return false;
  }
  const bool marcar = valor.toInt() == Qt::Checked;
  // When the row is already in the requested state, the call succeeds without writing.
  if (marcar == Marcada(indice.row())) {
    return true;
  }
  return AlternarMarca(indice.row());
}

QVariant TModeloPesquisa::headerData(int secao, Qt::Orientation orientacao, int role) const {
  if (orientacao != Qt::Horizontal || role != Qt::DisplayRole || secao < 0 ||
      secao >= columnCount()) {
    // Row headers and every role but DisplayRole are left to the base class.
    return QAbstractTableModel::headerData(secao, orientacao, role);
  }
  if (colunaSelecao_ && secao == 0) {
    return QString::fromUtf8(kCaptionSelecionado);
  }
  return colunas_[secao - (colunaSelecao_ ? 1 : 0)].Caption;
}

bool TModeloPesquisa::setHeaderData(int secao, Qt::Orientation orientacao, const QVariant& valor,
                                    int role) {
  if (orientacao != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) ||
      secao < 0 || secao >= columnCount()) {
    return false;
  }
  if (colunaSelecao_ && secao == 0) {
    return false;  // "Sel." is the grid's own
  }
  const int posicao = secao - (colunaSelecao_ ? 1 : 0);
  colunas_[posicao].Caption = valor.toString();
  // The caption is also written into the grid's list, so the next MapearColunas keeps it. Columns
  // taken from the dataset lose it at the next remap.
  if (static_cast<std::size_t>(posicao) < colunasGrade_.size()) {
    colunasGrade_[static_cast<std::size_t>(posicao)].Caption = DeQt(valor.toString());
  }
  emit headerDataChanged(orientacao, secao, secao);
  return true;
}

Qt::ItemFlags TModeloPesquisa::flags(const QModelIndex& indice) const {
  if (!indice.isValid()) {
    return Qt::NoItemFlags;
  }
  Qt::ItemFlags sinais = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (indice.column() == ColunaMarca()) {
    sinais |= Qt::ItemIsUserCheckable;
  }
  return sinais;
}

// Gives one width per model column, in model order, with 30 for the check column.
QVector<int> TModeloPesquisa::Larguras() const {
  QVector<int> larguras;
  if (colunaSelecao_) {
    larguras.push_back(30);
  }
  for (const Coluna& coluna : colunas_) {
    larguras.push_back(coluna.Largura);
  }
  return larguras;
}

}  // namespace vx::ui
