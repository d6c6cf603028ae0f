/*
 * Defines the outbound invoice header model's constructor out of line, as defaulted.
 */
#include "atm/NotaFiscalDeSaidaModel.h"

namespace vx {

TNotaFiscalDeSaidaModel::TNotaFiscalDeSaidaModel() = default;

}  // namespace vx
