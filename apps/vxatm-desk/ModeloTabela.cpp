/*
 * Turns the rows of a db::MemTable into a Qt table model. Carregar walks the table once and, for
 * each declared column, stores three strings per cell: the stored text, the shown text from the
 * column's `mostrar`, and the tooltip from its `dica`. data() and the Texto/Armazenado accessors
 * only read these cached cells. Horizontal headers come from the column list and can be retitled
 * through setHeaderData; vertical headers number the rows from 1.
 */
#include "ModeloTabela.h"

#include "ui/TextoQt.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <variant>

namespace vx::desk {

namespace {

// Zero-pads day and month to two digits and the year to four, then the time, separated by slashes
// and colons; 32 bytes hold the 19 characters and the terminator.
QString DataHora(const DateTime& v) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%02d/%02d/%04d %02d:%02d:%02d", v.day, v.month, v.year,
                v.hour, v.minute, v.second);
  return QString::fromLatin1(texto);
}

// A date column holds a date, or (SQLite) its ISO text.
QString TextoDoValor(const db::Value& valor, bool data) {
  // A date column whose text does not parse is shown as stored instead of failing the whole load.
  if (data && std::holds_alternative<std::string>(valor)) {
    try {
      return DataHora(DateTime::ParseIso(std::get<std::string>(valor)));
    } catch (const std::invalid_argument&) {
      return ui::ParaQt(std::get<std::string>(valor));
    }
  }
  return std::visit(
      [](const auto& v) -> QString {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, std::string>) {
          return ui::ParaQt(v);
        } else if constexpr (std::is_same_v<T, double>) {
          // Whole numbers print without decimals (42.0 gives "42") and others with two (3.456
          // gives "3.46"); the 1e15 bound keeps the cast within long long.
          if (std::floor(v) == v && std::fabs(v) < 1e15) {
            return QString::number(static_cast<long long>(v));
          }
          return QString::number(v, 'f', 2);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return QString::number(static_cast<long long>(v));
        } else {
          // DataHora takes a DateTime, so this branch is the variant's date alternative.
          return DataHora(v);
        }
      },
      valor);
}

}  // namespace

TModeloTabela::TModeloTabela(std::vector<Coluna> colunas, QObject* parent)
    : QAbstractTableModel(parent), fcolunas(std::move(colunas)) {}

// The reset around the swap makes views drop their old indexes. A null table leaves the model with
// no rows.
void TModeloTabela::Carregar(std::unique_ptr<db::MemTable> tabela) {
  beginResetModel();
  ftabela = std::move(tabela);
  fcelulas.clear();
  if (ftabela) {
    for (ftabela->First(); !ftabela->Eof(); ftabela->Next()) {
      std::vector<Celula> linha;
      for (const auto& coluna : fcolunas) {
        Celula celula;
        // A column whose field is missing keeps an empty stored text, but it still passes through
        // `mostrar` and `dica`.
        if (ftabela->HasField(coluna.campo)) {
          // Only a field name starting with upper-case "DT" (e.g. "DTENVIO") is treated as a date.
          celula.armazenado = TextoDoValor(ftabela->FieldByName(coluna.campo).AsValue(),
                                           coluna.campo.rfind("DT", 0) == 0);
        }
        // Both `mostrar` and `dica` receive the stored text, not the shown one. Without `dica`,
        // the tooltip repeats the shown text.
        celula.texto = coluna.mostrar ? coluna.mostrar(celula.armazenado) : celula.armazenado;
        celula.dica = coluna.dica ? coluna.dica(celula.armazenado) : celula.texto;
        linha.push_back(std::move(celula));
      }
      fcelulas.push_back(std::move(linha));
    }
  }
  endResetModel();
}

const TModeloTabela::Celula* TModeloTabela::Em(int linha, int coluna) const {
  // Returns null outside the grid, so callers get an empty QString instead of indexing past the
  // vectors.
  if (linha < 0 || coluna < 0 || linha >= rowCount() || coluna >= columnCount()) {
    return nullptr;
  }
  return &fcelulas[static_cast<std::size_t>(linha)][static_cast<std::size_t>(coluna)];
}

QString TModeloTabela::Texto(int linha, int coluna) const {
  const Celula* celula = Em(linha, coluna);
  return celula ? celula->texto : QString();
}

QString TModeloTabela::Armazenado(int linha, int coluna) const {
  const Celula* celula = Em(linha, coluna);
  return celula ? celula->armazenado : QString();
}

int TModeloTabela::rowCount(const QModelIndex& parent) const {
  // The model is flat: any valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(fcelulas.size());
}

int TModeloTabela::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(fcolunas.size());
}

QVariant TModeloTabela::data(const QModelIndex& index, int role) const {
  const Celula* celula = index.isValid() ? Em(index.row(), index.column()) : nullptr;
  if (!celula) {
    return {};
  }
  if (role == Qt::DisplayRole) {
    return celula->texto;
  }
  // Only the display and tooltip roles are answered; every other role gets an empty QVariant.
  if (role == Qt::ToolTipRole) {
    return celula->dica;
  }
  return {};
}

QVariant TModeloTabela::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) {
    return {};
  }
  if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
    return fcolunas[static_cast<std::size_t>(section)].titulo;
  }
  // Vertical sections are numbered from 1, so section 0 shows "1".
  return orientation == Qt::Vertical ? QVariant(section + 1) : QVariant();
}

bool TModeloTabela::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                  int role) {
  // Only horizontal titles can change, through the display or edit role. The signal then makes
  // views repaint that one section.
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount() ||
      (role != Qt::DisplayRole && role != Qt::EditRole)) {
    return false;
  }
  fcolunas[static_cast<std::size_t>(section)].titulo = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

}  // namespace vx::desk
