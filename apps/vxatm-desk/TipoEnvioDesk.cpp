/*
 * Maps each endorsement kind to its stored code and Portuguese words through one four-entry table.
 * Every lookup is a linear scan over that table, by enum or by code.
 */
#include "TipoEnvioDesk.h"

#include <array>

namespace vx::desk {
namespace {

struct TKind {
  TTipoEnvio tipo;
  std::string_view codigo;
  std::string_view palavras;
};

constexpr std::array<TKind, 4> kKinds = {{
    {TTipoEnvio::AverbarNfe, "AVERBARNFE", "NF-e"},
    {TTipoEnvio::AverbarNfeCancelada, "AVERBARNFECANCELADA", "Cancelamento de NF-e"},
    {TTipoEnvio::AverbarCte, "AVERBARCTE", "CT-e"},
    {TTipoEnvio::AverbarCteCancelado, "AVERBARCTECANCELADO", "Cancelamento de CT-e"},
}};

const TKind& KindOf(TTipoEnvio tipo) {
  for (const auto& kind : kKinds) {
    if (kind.tipo == tipo) {
      return kind;
    }
  }
  // If a kind were missing from the table, it would silently get the first entry's code and words.
  return kKinds.front();  // unreachable: every enumerator is in the table
}

}  // namespace

std::optional<TTipoEnvio> TipoEnvioDe(std::string_view codigo) {
  for (const auto& kind : kKinds) {
    if (kind.codigo == codigo) {
      return kind.tipo;
    }
  }
  return std::nullopt;
}

std::string_view CodigoTipoEnvio(TTipoEnvio tipo) {
  return KindOf(tipo).codigo;
}

std::string_view TipoEnvioEmPalavras(TTipoEnvio tipo) {
  return KindOf(tipo).palavras;
}

std::string TipoEnvioEmPalavras(std::string_view codigo) {
  const auto tipo = TipoEnvioDe(codigo);
  // An unknown code comes back unchanged, so an unexpected row still shows what it holds.
  return tipo ? std::string(TipoEnvioEmPalavras(*tipo)) : std::string(codigo);
}

std::string TipoEnvioComCodigo(std::string_view codigo) {
  const auto tipo = TipoEnvioDe(codigo);
  if (!tipo) {
    return std::string(codigo);
  }
  // For example, "AVERBARCTE" gives "CT-e (AVERBARCTE)".
  return std::string(TipoEnvioEmPalavras(*tipo)) + " (" + std::string(codigo) + ")";
}

}  // namespace vx::desk
