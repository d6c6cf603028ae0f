/*
 * Serves an in-memory table to the report engine as a record cursor. Rows are never moved: fOrdem
 * lists row indexes in walk order and fPosicao indexes fOrdem, so sorting only reorders indexes
 * and every read maps through fOrdem to the table. Values reach the engine through
 * ValorParaVariant, and Comparar orders them for setSorting, which, like open, puts the cursor
 * back on the first entry.
 */
#include "vxframework/reports/FonteDadosMemTable.h"

#include "vxframework/db/Query.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <numeric>
#include <string>
#include <type_traits>

namespace vx::framework {

namespace {

// Orders two values of one column: nulls first, numbers by value, the rest
// by their text.
int Comparar(const db::Value& a, const db::Value& b) {
  const bool nuloA = std::holds_alternative<std::monostate>(a);
  const bool nuloB = std::holds_alternative<std::monostate>(b);
  if (nuloA || nuloB) {
    // With one null, int(nuloB) - int(nuloA) gives -1 when only a is null and 1 when only b is, so
    // nulls sort first; two nulls compare equal.
    return int(nuloB) - int(nuloA);
  }
  const QVariant va = ValorParaVariant(a);
  const QVariant vb = ValorParaVariant(b);
  // Numeric only when neither side is text or a date-time: an int64 3 against a double 2.5
  // compares 3.0 with 2.5 and gives 1.
  const bool numeros =
      !std::holds_alternative<std::string>(a) && !std::holds_alternative<DateTime>(a) &&
      !std::holds_alternative<std::string>(b) && !std::holds_alternative<DateTime>(b);
  if (numeros) {
    const double x = va.toDouble();
    const double y = vb.toDouble();
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  // A date-time against a text falls through to the text comparison below.
  if (va.type() == QVariant::DateTime && vb.type() == QVariant::DateTime) {
    const QDateTime x = va.toDateTime();
    const QDateTime y = vb.toDateTime();
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  // A case-sensitive text comparison, so "10" sorts before "9"; callers test only the sign.
  return QString::compare(va.toString(), vb.toString());
}

}  // namespace

QVariant ValorParaVariant(const db::Value& valor) {
  return std::visit(
      [](const auto& v) -> QVariant {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return QVariant();
        } else if constexpr (std::is_same_v<T, std::string>) {
          return QString::fromStdString(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return v;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return qlonglong(v);
        } else {
          return QDateTime(QDate(v.year, v.month, v.day), QTime(v.hour, v.minute, v.second));
        }
      },
      valor);
}

TFonteDadosMemTable::TFonteDadosMemTable(db::MemTable tabela)
    : fTabela(std::move(tabela)), fOrdem(fTabela.RecordCount()) {
  std::iota(fOrdem.begin(), fOrdem.end(), std::size_t{0});
}

TFonteDadosMemTable* TFonteDadosMemTable::DaQuery(const db::Query& query) {
  return new TFonteDadosMemTable(query.Result());
}

bool TFonteDadosMemTable::open() {
  fPosicao = 0;
  return true;
}

bool TFonteDadosMemTable::close() {
  return true;
}

bool TFonteDadosMemTable::moveNext() {
  // Stops on the last entry instead of stepping past it: with 3 rows and position 2, 2 + 1 >= 3
  // returns false and the position stays 2; an empty table always returns false.
  if (fPosicao + 1 >= recordCount()) {
    return false;
  }
  ++fPosicao;
  return true;
}

bool TFonteDadosMemTable::movePrevious() {
  if (fPosicao <= 0) {
    return false;
  }
  --fPosicao;
  return true;
}

bool TFonteDadosMemTable::moveFirst() {
  fPosicao = 0;
  return recordCount() > 0;
}

bool TFonteDadosMemTable::moveLast() {
  if (recordCount() == 0) {
    return false;
  }
  fPosicao = recordCount() - 1;
  return true;
}

qint64 TFonteDadosMemTable::at() const {
  return fPosicao;
}

qint64 TFonteDadosMemTable::recordCount() const {
  return qint64(fOrdem.size());
}

int TFonteDadosMemTable::fieldNumber(const QString& field) const {
  const auto coluna = fTabela.ColumnIndex(field.toStdString());
  return coluna ? int(*coluna) : -1;
}

QStringList TFonteDadosMemTable::fieldNames() const {
  QStringList nomes;
  for (const auto& coluna : fTabela.Columns()) {
    nomes << QString::fromStdString(coluna.name);
  }
  return nomes;
}

const db::Value* TFonteDadosMemTable::Celula(int coluna) const {
  // A bad column (fieldNumber's -1) or an empty table gives nullptr, which value() turns into a
  // null QVariant.
  if (coluna < 0 || std::size_t(coluna) >= fTabela.Columns().size() || fPosicao < 0 ||
      fPosicao >= recordCount()) {
    return nullptr;
  }
  return &fTabela.At(fOrdem[std::size_t(fPosicao)], std::size_t(coluna));
}

QVariant TFonteDadosMemTable::value(int pos) const {
  const db::Value* celula = Celula(pos);
  return celula ? ValorParaVariant(*celula) : QVariant();
}

QVariant TFonteDadosMemTable::value(const QString& field) const {
  return value(fieldNumber(field));
}

void TFonteDadosMemTable::setSorting(const QList<SortedField>& sorting) {
  std::vector<std::pair<std::size_t, bool>> chaves;  // column, descending
  for (const auto& campo : sorting) {
    const int coluna = fieldNumber(campo.field());
    if (coluna >= 0) {
      chaves.emplace_back(std::size_t(coluna), campo.order() == Qt::DescendingOrder);
    }
  }
  // Only unknown fields, or none: the order and the position stay as they were.
  if (chaves.empty()) {
    return;
  }
  // Keys are tried in turn, and the first column where the rows differ decides, reversed when
  // descending. Rows equal on every key return false, so stable_sort keeps their current order,
  // which is the previous sort's rather than the table's.
  std::stable_sort(fOrdem.begin(), fOrdem.end(), [&](std::size_t a, std::size_t b) {
    for (const auto& [coluna, descendente] : chaves) {
      const int c = Comparar(fTabela.At(a, coluna), fTabela.At(b, coluna));
      if (c != 0) {
        return descendente ? c > 0 : c < 0;
      }
    }
    return false;
  });
  fPosicao = 0;
}

QStringList TFonteDadosMemTable::dataSourceNames() const {
  return {};
}

KReportDataSource* TFonteDadosMemTable::create(const QString&) const {
  // The name is ignored; the new source gets a copy of the table in stored order, without this
  // one's sorting or position.
  return new TFonteDadosMemTable(fTabela);
}

}  // namespace vx::framework
