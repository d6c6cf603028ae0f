#pragma once

#include "atm/HTTPRIO.h"
#include "operator/Contexto.h"

namespace vx::operador {

// vxatm check: the database (connection and one statement) and AT&M's
// service description at the configured address (AT&M's own when the row
// has none), read with the service's HTTP settings (TLS verified), each
// timed. Exit status 0 both reachable, 2 AT&M not, 3 the database not.
int Check(TContexto& contexto, const THTTPRIOSettings& http);

}  // namespace vx::operador
