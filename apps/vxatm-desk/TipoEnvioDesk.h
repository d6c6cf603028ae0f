#pragma once

// The endorsement kinds (TIPOENVIO) as the desk shows them: the stored code
// read once into an enum, and the Portuguese words an operator reads in the
// log page, the queue and the reports ("NF-e", "Cancelamento de CT-e"...).

#include <optional>
#include <string>
#include <string_view>

namespace vx::desk {

enum class TTipoEnvio { AverbarNfe, AverbarNfeCancelada, AverbarCte, AverbarCteCancelado };

// The kind of a stored code, compared exactly as stored (upper case);
// nothing for any other text.
std::optional<TTipoEnvio> TipoEnvioDe(std::string_view codigo);

// The stored code of a kind ("AVERBARNFE").
std::string_view CodigoTipoEnvio(TTipoEnvio tipo);

// The kind in Portuguese words: "NF-e", "Cancelamento de NF-e", "CT-e",
// "Cancelamento de CT-e".
std::string_view TipoEnvioEmPalavras(TTipoEnvio tipo);

// The words of a stored code; a code that is none of the four kinds comes
// back as it is, so an unexpected row still shows what the table holds.
std::string TipoEnvioEmPalavras(std::string_view codigo);

// The words followed by the stored code in parentheses, for where the code
// helps (a tooltip, a message naming the kind): "NF-e (AVERBARNFE)". A code
// that is none of the four kinds comes back as it is.
std::string TipoEnvioComCodigo(std::string_view codigo);

}  // namespace vx::desk
