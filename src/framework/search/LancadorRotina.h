#pragma once

// Starts another routine of the ERP: its executable with the arguments and
// environment of TComandoRotina (the password in the environment, never in
// the arguments), without a shell and without waiting for it to end.

#include "vxframework/services/ContextoRotina.h"

#include <string>

namespace vx::framework {

class TLancadorRotina {
 public:
  virtual ~TLancadorRotina() = default;
  // Starts the program named by the command's first argument (a path).
  // Throws std::runtime_error when it cannot be started.
  virtual void Iniciar(const TComandoRotina& comando) = 0;

  // The process's launcher: posix_spawn, the child reaped by a thread of its
  // own once it ends, so no zombie stays behind. The child inherits no open
  // file beyond standard input, output and error.
  static TLancadorRotina& Padrao();
};

// The executable of routine `codigoRotina` in the ERP's folder: "vxrot"
// followed by the code written with at least four digits ("vxrot0132",
// "vxrot5914"), as the service is "vxsrv5914".
std::string ExecutavelRotina(const std::string& pastaErp, int codigoRotina);

}  // namespace vx::framework
