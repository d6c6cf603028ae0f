#pragma once

#include "operator/Contexto.h"

#include <istream>
#include <optional>
#include <ostream>
#include <string>

namespace vx::operador {

// vxatm config show | config set: the configuration row (AT&M address,
// user, password, interval) through TAtemConfiguracaoRepository.
struct TOpcoesConfig {
  std::optional<std::string> endereco;
  std::optional<std::string> usuario;
  bool senha = false;  // read the password from standard input
  std::optional<std::string> intervalo;
};

int ConfigShow(TContexto& contexto);
// Validates every value before it connects and again against the columns'
// widths in the catalog; writes the row (inserted when missing) in one
// transaction, or nothing.
int ConfigSet(TContexto& contexto, const TOpcoesConfig& opcoes);

// The password: one line of `in` (without its line end; an empty line is an
// empty password). When `terminal`, a prompt on `err` and the terminal's
// echo off while it is typed. Throws EEntradaInvalida when there is no line.
std::string LerSenha(std::istream& in, std::ostream& err, bool terminal);

}  // namespace vx::operador
