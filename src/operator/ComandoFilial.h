#pragma once

#include "operator/Contexto.h"

#include <string>

namespace vx::operador {

// vxatm branch list | set BRANCH CODE | remove BRANCH: the branches' AT&M
// codes through TAtemConfiguracaoFilialRepository.
int FilialList(TContexto& contexto);
int FilialSet(TContexto& contexto, const std::string& codFilial, const std::string& codAtem);
// The repository deletes only all rows: the others are written back in the
// same transaction. A branch without a row is refused.
int FilialRemove(TContexto& contexto, const std::string& codFilial);

}  // namespace vx::operador
