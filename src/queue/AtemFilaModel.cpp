/*
 * Builds a queue item from its inclusion date, transaction number and send kind.
 */
#include "queue/AtemFilaModel.h"

namespace vx {

TAtemFilaModel::TAtemFilaModel(DateTime dtInclusao, double numTransVenda, std::string tipoEnvio)
    : FDtInclusao(dtInclusao), FNumTransVenda(numTransVenda), FTipoEnvio(std::move(tipoEnvio)) {}

}  // namespace vx
