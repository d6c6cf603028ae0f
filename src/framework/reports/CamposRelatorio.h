#pragma once

// The row being printed, for the layout's expressions: a field whose text is
// computed from a column of the current row (an amount in words, a date
// written out) reads the column with Campo('NOME'), as a field bound to the
// column would show it.

#include <QObject>
#include <QString>
#include <QVariant>

class KReportDataSource;

namespace vx::framework {

// The name the current row's object is registered under; scripts call the
// prelude's Campo(nome).
inline constexpr const char* kObjetoCampos = "vxCampos";

class TCamposRelatorio : public QObject {
  Q_OBJECT

 public:
  // Made with a Qt parent, as every object handed to the script engine.
  explicit TCamposRelatorio(QObject* parent) : QObject(parent) {}

  // The rows the report walks while it is pre-rendered (not owned); none
  // outside a pre-render.
  void SetFonte(const KReportDataSource* fonte) { fFonte = fonte; }

  // The column's value in the current row, its name compared without
  // regard to case; null (undefined in the script) for a column the rows do
  // not have, a NULL value, or no rows at all.
  Q_INVOKABLE QVariant Campo(const QString& nome) const;

 private:
  const KReportDataSource* fFonte = nullptr;
};

}  // namespace vx::framework
