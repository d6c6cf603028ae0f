#pragma once

#include "operator/Contexto.h"

#include <optional>
#include <string>

namespace vx::operador {

// vxatm filter show | filter set: the saved filter through its repository
// and TAtemAverbacaoEnvioService::SalvarFiltros.
struct TOpcoesFiltro {
  std::optional<std::string> filiais, veiculos, cfops;
  std::optional<std::string> nfe, cte, canceladas, simplesRemessa;
  std::optional<std::string> freteCif, freteFob, freteTerceiros, freteRemetente, freteDestinatario,
      freteSemTransporte;
  std::optional<std::string> notaInicial, notaFinal, carInicial, carFinal, numTransVenda;

  bool Vazias() const;
};

int FiltroShow(TContexto& contexto);
// Starts from the stored filter (the defaults when there is none), applies
// the options given and checks the whole before it writes, in one
// transaction.
int FiltroSet(TContexto& contexto, const TOpcoesFiltro& opcoes);

}  // namespace vx::operador
