/*
 * Defines the default constructor: transaction number zero, all XML texts empty.
 */
#include "atm/DocumentoEletronicoModel.h"

namespace vx {

TDocumentoEletronicoModel::TDocumentoEletronicoModel() = default;

}  // namespace vx
