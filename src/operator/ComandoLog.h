#pragma once

#include "operator/Contexto.h"

#include <optional>
#include <string>

namespace vx::operador {

// vxatm log list: TAtemLogRepository::Listar(filtros), whose rows are those
// with an invoice header; every load number counts.
struct TOpcoesLog {
  std::optional<std::string> de;         // first day, YYYY-MM-DD (default today)
  std::optional<std::string> ate;        // last day (default: the first day, or today)
  std::optional<std::string> filiais;    // "1" or "1,2"
  std::optional<std::string> transacao;  // one transaction number
  bool recusados = false;
  bool averbados = false;
};

int LogList(TContexto& contexto, const TOpcoesLog& opcoes);
// vxatm log show N: every log row of the transaction, latest first, with
// the raw answer.
int LogShow(TContexto& contexto, const std::string& transacao);

}  // namespace vx::operador
