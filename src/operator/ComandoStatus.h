#pragma once

#include "operator/Contexto.h"

#include <filesystem>

namespace vx::operador {

// vxatm status: the health of the service as one report. Exit status 0
// healthy (or idle: interval 0, or no configuration row), 2 stale (the last
// synchronisation is older than three intervals by the database's clock, or
// there never was one), 3 database unreachable.
struct TOpcoesStatus {
  // Where systemd marks that it runs (tests point it elsewhere).
  std::filesystem::path marcaDoSystemd = "/run/systemd/system";
};

int Status(TContexto& contexto, const TOpcoesStatus& opcoes = {});

// Whether the last synchronisation is stale: interval 0 never is; a zero
// date always is (with an interval); else older than three intervals.
bool SincronismoAtrasado(std::uint32_t intervaloMinutos, const DateTime& ultimo,
                         const DateTime& agora);

}  // namespace vx::operador
