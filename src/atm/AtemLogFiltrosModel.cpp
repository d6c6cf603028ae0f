/*
 * Sets both filter days to the start of the clock's current day.
 */
#include "atm/AtemLogFiltrosModel.h"

namespace vx {

TAtemLogFiltrosModel::TAtemLogFiltrosModel(const Clock& clock)
    : FDtLogInicial(clock.Now().StartOfDay()), FDtLogFinal(FDtLogInicial) {}

}  // namespace vx
