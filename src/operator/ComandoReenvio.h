#pragma once

#include "operator/Contexto.h"

#include <string>

namespace vx::operador {

// vxatm resend N: queues transaction N again with the kind of its latest
// refused log row. Refused (nothing written) when N has no refused row or
// when that kind is already endorsed; an item already queued is left as it
// is.
int Reenviar(TContexto& contexto, const std::string& transacao);

}  // namespace vx::operador
