#pragma once

#include "operator/Contexto.h"

namespace vx::operador {

// vxatm queue list: every queued item (TAtemFilaRepository::Listar), oldest
// first, and how many of each kind.
int FilaList(TContexto& contexto);

}  // namespace vx::operador
