/*
 * Defines the default constructor, leaving all four call arguments empty.
 */
#include "atm/AtemWebServiceParametros.h"

namespace vx {

TAtemWebServiceParametros::TAtemWebServiceParametros() = default;

}  // namespace vx
