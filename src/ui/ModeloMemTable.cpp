#include "ui/ModeloMemTable.h"

#include "ui/TextoQt.h"
#include "vxframework/services/VXFormatacao.h"

#include <QBrush>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QTime>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <variant>

namespace vx::ui {

namespace {

// Digits of the whole part grouped in thousands.
std::string Agrupar(const std::string& digitos, char separador) {
  std::string agrupado;
  const std::size_t n = digitos.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0)
      agrupado += separador;
    agrupado += digitos[i];
  }
  return agrupado;
}

std::string TextoReal(double valor, const framework::TFormatoRegional& formato) {
  if (!std::isfinite(valor))
    return db::FormatFloat(valor);
  std::string texto = db::FormatFloat(valor);
  if (texto.find_first_of("eE") != std::string::npos) {
    // Too large or too small for grouping: the shortest form, our separator.
    for (char& c : texto) {
      if (c == '.')
        c = formato.SeparadorDecimal;
    }
    return texto;
  }
  std::string sinal;
  if (!texto.empty() && texto.front() == '-') {
    sinal = "-";
    texto.erase(0, 1);
  }
  const std::size_t ponto = texto.find('.');
  const std::string inteira = texto.substr(0, ponto);
  std::string resultado = sinal + Agrupar(inteira, formato.SeparadorMilhar);
  if (ponto != std::string::npos)
    resultado += formato.SeparadorDecimal + texto.substr(ponto + 1);
  return resultado;
}

QVariant ValorOrdenacao(const db::Value& valor) {
  return std::visit(
      [](const auto& v) -> QVariant {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, std::string>) {
          return ParaQt(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return v;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return static_cast<qlonglong>(v);
        } else {
          return QDateTime(QDate(v.year, v.month, v.day),
                           QTime(v.hour, v.minute, v.second, v.millisecond));
        }
      },
      valor);
}

}  // namespace

QString TextoExibicao(const db::Value& valor) {
  return std::visit(
      [](const auto& v) -> QString {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, std::string>) {
          return ParaQt(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return ParaQt(TextoReal(v, framework::FormatoRegional()));
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return QString::number(static_cast<qlonglong>(v));
        } else {
          std::string texto = framework::FormatarDataCurta(v);
          if (v.hour != 0 || v.minute != 0 || v.second != 0)
            texto += " " + v.ToTimeOfDay();
          return ParaQt(texto);
        }
      },
      valor);
}

TModeloMemTable::TModeloMemTable(db::MemTable& tabela, QObject* parent)
    : QAbstractTableModel(parent), tabela_(tabela) {
  AcompanharColunas();
}

void TModeloMemTable::AcompanharColunas() {
  const auto& colunas = tabela_.Columns();
  QVector<QString> titulos;
  std::vector<std::string> nomes;
  for (std::size_t i = 0; i < colunas.size(); ++i) {
    nomes.push_back(colunas[i].name);
    // A column that stayed where it was keeps its (perhaps translated) title.
    const bool mesma = i < nomesColunas_.size() && nomesColunas_[i] == colunas[i].name;
    titulos.push_back(mesma ? titulos_[static_cast<int>(i)] : ParaQt(colunas[i].name));
  }
  titulos_ = std::move(titulos);
  nomesColunas_ = std::move(nomes);
  if (marca_) {
    const auto indice = tabela_.ColumnIndex(marca_->nome);
    if (indice) {
      marca_->coluna = *indice;
    } else {
      marca_.reset();
    }
  }
}

void TModeloMemTable::SetColunaMarca(std::string_view coluna, db::Value marcado,
                                     db::Value desmarcado, QString titulo) {
  const auto indice = tabela_.ColumnIndex(coluna);
  if (!indice) {
    throw std::invalid_argument("Coluna de marcação inexistente: " + std::string(coluna));
  }
  beginResetModel();
  marca_ = Marca{*indice, std::string(coluna), std::move(marcado), std::move(desmarcado),
                 std::move(titulo)};
  endResetModel();
}

bool TModeloMemTable::Marcada(int linha) const {
  if (!marca_ || linha < 0 || static_cast<std::size_t>(linha) >= tabela_.RecordCount()) {
    return false;
  }
  return tabela_.At(static_cast<std::size_t>(linha), marca_->coluna) == marca_->marcado;
}

bool TModeloMemTable::SetMarcada(int linha, bool marcada) {
  if (!marca_ || linha < 0 || static_cast<std::size_t>(linha) >= tabela_.RecordCount()) {
    return false;
  }
  tabela_.Set(static_cast<std::size_t>(linha), marca_->coluna,
              marcada ? marca_->marcado : marca_->desmarcado);
  // The whole row changes look (bold, highlight).
  emit dataChanged(index(linha, 0), index(linha, columnCount() - 1));
  return true;
}

void TModeloMemTable::Recarregar() {
  beginResetModel();
  AcompanharColunas();
  endResetModel();
}

std::optional<std::size_t> TModeloMemTable::ColunaTabela(int coluna) const {
  const int naTabela = coluna - Deslocamento();
  if (naTabela < 0 || naTabela >= static_cast<int>(tabela_.Columns().size()))
    return std::nullopt;
  return static_cast<std::size_t>(naTabela);
}

int TModeloMemTable::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(tabela_.RecordCount());
}

int TModeloMemTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(tabela_.Columns().size()) + Deslocamento();
}

QVariant TModeloMemTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount())
    return {};
  const int linha = index.row();
  const bool marcada = Marcada(linha);
  switch (role) {
    case PapelMarcada:
      return marcada;
    case Qt::FontRole:
      if (marcada) {
        QFont negrito;
        negrito.setBold(true);
        return negrito;
      }
      return {};
    case Qt::BackgroundRole:
      return marcada ? QVariant(QGuiApplication::palette().brush(QPalette::Highlight)) : QVariant();
    case Qt::ForegroundRole:
      return marcada ? QVariant(QGuiApplication::palette().brush(QPalette::HighlightedText))
                     : QVariant();
    default:
      break;
  }
  const auto coluna = ColunaTabela(index.column());
  if (!coluna) {
    if (role == Qt::CheckStateRole)
      return marcada ? Qt::Checked : Qt::Unchecked;
    if (role == PapelOrdenacao)
      return marcada ? 1 : 0;
    return {};
  }
  const db::Value& valor = tabela_.At(static_cast<std::size_t>(linha), *coluna);
  switch (role) {
    case Qt::DisplayRole:
      return TextoExibicao(valor);
    case Qt::EditRole:
    case PapelOrdenacao:
      return ValorOrdenacao(valor);
    case Qt::TextAlignmentRole: {
      const db::FieldType tipo = tabela_.Columns()[*coluna].type;
      const bool numero = tipo == db::FieldType::Integer || tipo == db::FieldType::Float;
      return static_cast<int>((numero ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
      return {};
  }
}

bool TModeloMemTable::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole || ColunaTabela(index.column()))
    return false;
  return SetMarcada(index.row(), value.toInt() == Qt::Checked);
}

QVariant TModeloMemTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole)
    return {};
  if (orientation == Qt::Vertical)
    return section + 1;
  const auto coluna = ColunaTabela(section);
  if (!coluna)
    return marca_ && section == 0 ? QVariant(marca_->titulo) : QVariant();
  return titulos_[static_cast<int>(*coluna)];
}

bool TModeloMemTable::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                    int role) {
  if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole)) {
    return false;
  }
  const auto coluna = ColunaTabela(section);
  if (coluna) {
    titulos_[static_cast<int>(*coluna)] = value.toString();
  } else if (marca_ && section == 0) {
    marca_->titulo = value.toString();
  } else {
    return false;
  }
  emit headerDataChanged(orientation, section, section);
  return true;
}

Qt::ItemFlags TModeloMemTable::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags bandeiras = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!ColunaTabela(index.column()))
    bandeiras |= Qt::ItemIsUserCheckable;
  return bandeiras;
}

}  // namespace vx::ui
