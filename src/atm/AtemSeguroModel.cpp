/*
 * Defaulted constructor: texts start empty and the amount starts at zero.
 */
#include "atm/AtemSeguroModel.h"

namespace vx {

TAtemSeguroModel::TAtemSeguroModel() = default;

}  // namespace vx
