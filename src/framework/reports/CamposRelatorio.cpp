/*
 * Reads a column of the current row for scripts, giving null without source, rows or that column.
 */
#include "vxframework/reports/CamposRelatorio.h"

#include <KReport3/KReportDataSource>

namespace vx::framework {

QVariant TCamposRelatorio::Campo(const QString& nome) const {
  if (fFonte == nullptr || fFonte->recordCount() <= 0 || fFonte->fieldNumber(nome) < 0) {
    return {};
  }
  return fFonte->value(nome);
}

}  // namespace vx::framework
