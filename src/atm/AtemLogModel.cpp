/*
 * Stamps a new log row with the start of the clock's current day.
 */
#include "atm/AtemLogModel.h"

namespace vx {

TAtemLogModel::TAtemLogModel(const Clock& clock) : FDtLog(clock.Now().StartOfDay()) {}

}  // namespace vx
