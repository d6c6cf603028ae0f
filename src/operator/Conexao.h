#pragma once

#include "vxframework/db/Session.h"
#include "vxframework/platform/LogFile.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vx::operador {

// The database session of the operator command, opened as the service opens
// its own: the settings file of the spool folder read afresh (SERVIDOR
// required), the engine chosen by the server value, the SQLite file never
// created. Throws EBancoInacessivel with the reason (never the password).
class TConexao {
 public:
  explicit TConexao(const Spool& spool);

  db::Session& Sessao() { return fsessao; }
  // "sqlite", "postgresql", "oracle"
  std::string Motor() const;
  // The server value without a password (see ServidorSemSenha).
  const std::string& Servidor() const { return fservidor; }
  const std::string& Usuario() const { return fusuario; }

 private:
  db::Session fsessao;
  std::string fservidor;
  std::string fusuario;
};

// A server value fit to show: the password of a URI's user part
// ("postgresql://user:secret@host" -> "postgresql://user:***@host"), the
// values of password= parameters (URI query or "key=value" lists) and of
// PWD= in ODBC strings become "***", as does any text equal to `senha`.
std::string ServidorSemSenha(std::string_view servidor, std::string_view senha);

}  // namespace vx::operador
