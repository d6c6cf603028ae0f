/*
 * Copies a query's result into an in-memory table that the caller takes over. The constructor
 * fills the table at once through Buscar, and Copiar builds a temporary instance just to take its
 * table.
 */
#include "vxframework/db/ClientDataSetOraQuery.h"

#include "vxframework/db/Query.h"

#include <stdexcept>
#include <string>

namespace vx {

TClientDataSetOraQuery::TClientDataSetOraQuery(db::Query& query) : fquery(query) {
  Buscar();
}

void TClientDataSetOraQuery::Buscar() {
  try {
    // A query its caller has already opened is copied as it stands.
    if (!fquery.Active()) {
      fquery.Open();
    }
    FClientDataSet_ = fquery.ToMemTable();
    FClientDataSet_->First();
  } catch (const std::exception& e) {
    // On failure the table is dropped, so no partial copy is left to hand out. The message names
    // Configurar even though it comes from Buscar.
    FClientDataSet_.reset();
    throw std::runtime_error(
        std::string("Erro ocorrido no método TClientDataSetOraQuery.Configurar. Motivo: ") +
        e.what());
  }
}

std::unique_ptr<db::MemTable> TClientDataSetOraQuery::Copiar(db::Query& query) {
  return TClientDataSetOraQuery(query).FClientDataSet();
}

}  // namespace vx
