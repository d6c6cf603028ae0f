/*
 * Sets the filter's default dates from the clock: today at 00:00 and the day before.
 */
#include "queue/AtemAverbacaoFiltroModel.h"

namespace vx {

// FDataInicial is built from FDataFinal, so FDataFinal must stay declared first in the class.
TAtemAverbacaoFiltroModel::TAtemAverbacaoFiltroModel(const Clock& clock)
    : FDataFinal(clock.Now().StartOfDay()), FDataInicial(FDataFinal.AddDays(-1)) {}

}  // namespace vx
