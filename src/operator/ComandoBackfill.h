#pragma once

#include "operator/Contexto.h"

#include <string>

namespace vx::operador {

// vxatm backfill N: the insurance back-fill of one invoice from its accepted
// answers in the log (TAtemSeguraRepository::ExecutarScriptDadosSeguro, which
// cuts the texts to the columns as the queue pass does), in one transaction.
// An invoice that already has an endorsement number is left as it is.
int Backfill(TContexto& contexto, const std::string& transacao);

}  // namespace vx::operador
