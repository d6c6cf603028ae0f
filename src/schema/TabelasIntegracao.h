#pragma once

#include <string>
#include <vector>

namespace vx::db {
class Session;
}

namespace vx {

// The five integration tables the service owns. Each repository's constructor
// calls the creation procedure of its table: every object (table, key,
// index, added column) that is missing is created; nothing is reported and
// nothing is raised, whatever fails (a failing step ends its error group and
// the next group runs). A second call changes nothing.
void CriarTabelaConfiguracao(db::Session& dblogin);        // VXINTEGRACAOATEMCONFIG
void CriarTabelaConfiguracaoFilial(db::Session& dblogin);  // VXINTEGRACAOATEMCONFIGFILIAL
void CriarTabelaLog(db::Session& dblogin);                 // VXINTEGRACAOATEMLOG
void CriarTabelaFila(db::Session& dblogin);                // VXINTEGRACAOATEMFILA
void CriarTabelaFiltro(db::Session& dblogin);              // VXINTEGRACAOATEMFILTROAVERBAC

}  // namespace vx
