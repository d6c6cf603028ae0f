#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vx::operador {

// The service's state as systemd tells it.
struct TEstadoSystemd {
  std::string ActiveState;  // "active", "inactive", "failed"...
  std::string SubState;     // "running", "dead"...
  std::string StatusText;   // the service's own status line
  std::string Erro;         // why systemctl could not tell (empty when it did)

  // The output of `systemctl show -p ActiveState,SubState,StatusText`
  // ("Name=value" lines; unknown names ignored).
  static TEstadoSystemd LerShow(std::string_view saida);
};

// The state of `unidade` when systemd runs on this machine (the folder
// /run/systemd/system exists), else none.
std::optional<TEstadoSystemd> EstadoDaUnidade(
    const std::string& unidade,
    const std::filesystem::path& marcaDoSystemd = "/run/systemd/system");

}  // namespace vx::operador
