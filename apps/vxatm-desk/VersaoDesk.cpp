/*
 * Returns VX_DESK_VERSION as a string and hands it to framework::SetVersaoExecutavel.
 */
#include "VersaoDesk.h"

#include "vxframework/services/VXDialogos.h"

namespace vx::desk {

std::string VersaoDesk() {
  return VX_DESK_VERSION;
}

void IniciarVersaoDesk() {
  framework::SetVersaoExecutavel(VersaoDesk());
}

}  // namespace vx::desk
