/*
 * Each repository is made inside its own block, so it is destroyed before the next one is made.
 * Only their constructors' effects on the session are wanted.
 */
#include "service/AtemObjestosDoBancoDeDados.h"

#include "atm/AtemLogRepository.h"
#include "queue/AtemFilaRepository.h"
#include "schema/AtemConfiguracaoFilialRepository.h"
#include "schema/AtemConfiguracaoRepository.h"

namespace vx {

TAtemObjestosDoBancoDeDados::TAtemObjestosDoBancoDeDados(db::Session& dblogin) {
  { TAtemConfiguracaoRepository config(dblogin); }
  { TAtemConfiguracaoFilialRepository configFilial(dblogin); }
  { TAtemLogRepository log(dblogin); }
  { TAtemFilaRepository fila(dblogin); }
}

}  // namespace vx
