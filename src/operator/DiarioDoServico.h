#pragma once

#include "vxframework/platform/LogFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vx::operador {

// The service's daily logs, as the operator reads them.
class TDiarioDoServico {
 public:
  explicit TDiarioDoServico(const Spool& spool) : fspool(spool) {}

  struct LinhaDeErro {
    std::filesystem::path arquivo;
    std::string linha;  // the whole line, time included
  };

  // The newest daily log of the spool folder (by the date in its name);
  // none when there is none.
  std::optional<std::filesystem::path> MaisRecente() const;
  // Its last error line, or none. Throws std::runtime_error when the file
  // cannot be read.
  std::optional<LinhaDeErro> UltimoErro() const;

  // An error line: a line whose message (after "HH:MM:SS:") begins with
  // "Erro"; the writer's own failure lines ("HH:MM:SS: Erro ...") count too.
  static bool LinhaDeErroDoDiario(std::string_view linha);

 private:
  const Spool& fspool;
};

}  // namespace vx::operador
