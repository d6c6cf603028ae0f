#pragma once

// The report engine's data source over an in-memory table: the layout reads
// its rows by field name, never through SQL of its own.

#include "vxframework/db/MemTable.h"

#include <KReport3/KReportDataSource>

#include <QStringList>
#include <QVariant>

#include <cstddef>
#include <vector>

namespace vx::db {
class Query;
}

namespace vx::framework {

// A db::Value as the engine reads it: null, text, number, integer or
// date-time (QDateTime).
QVariant ValorParaVariant(const db::Value& valor);

class TFonteDadosMemTable : public KReportDataSource {
 public:
  explicit TFonteDadosMemTable(db::MemTable tabela);
  // The rows an open query holds now, copied.
  static TFonteDadosMemTable* DaQuery(const db::Query& query);

  bool open() override;
  bool close() override;
  bool moveNext() override;
  bool movePrevious() override;
  bool moveFirst() override;
  bool moveLast() override;
  qint64 at() const override;
  qint64 recordCount() const override;
  // The position of a field, its name compared without regard to case; -1
  // when the table has none.
  int fieldNumber(const QString& field) const override;
  QStringList fieldNames() const override;
  QVariant value(int pos) const override;
  QVariant value(const QString& field) const override;
  // Rows in the order of the fields given (stable: equal rows keep their
  // order); an unknown field is ignored.
  void setSorting(const QList<SortedField>& sorting) override;
  QStringList dataSourceNames() const override;
  KReportDataSource* create(const QString& source) const override;

 private:
  const db::Value* Celula(int coluna) const;

  db::MemTable fTabela;
  std::vector<std::size_t> fOrdem;  // rows in the order they are walked
  qint64 fPosicao = 0;
};

}  // namespace vx::framework
