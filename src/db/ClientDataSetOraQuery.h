#pragma once

#include "vxframework/db/MemTable.h"

#include <memory>

namespace vx::db {
class Query;
}

namespace vx {

// Runs a query and copies its whole result into a new in-memory table that
// the caller takes over; the table stays usable after the query is gone.
class TClientDataSetOraQuery {
 public:
  // Fills the table at once, opening the query unless it is open already. Throws std::runtime_error
  // "Erro ocorrido no método TClientDataSetOraQuery.Configurar. Motivo: " +
  // the failure's message.
  explicit TClientDataSetOraQuery(db::Query& query);

  // Hands the table to the caller (null after the first call).
  std::unique_ptr<db::MemTable> FClientDataSet() { return std::move(FClientDataSet_); }

  // Convenience: the table of a query in one call.
  static std::unique_ptr<db::MemTable> Copiar(db::Query& query);

 private:
  void Buscar();

  db::Query& fquery;
  std::unique_ptr<db::MemTable> FClientDataSet_;
};

}  // namespace vx
