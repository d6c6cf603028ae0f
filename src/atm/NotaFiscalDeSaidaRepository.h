#pragma once

#include "atm/NotaFiscalDeSaidaModel.h"

#include <memory>
#include <string>
#include <vector>

namespace vx::db {
class Dialect;
class Session;
}  // namespace vx::db

namespace vx {

// Read-only access to the ERP's invoice headers (VXNFSAID).
class TNotaFiscalDeSaidaRepository {
 public:
  // The session is not owned; it must outlive the repository.
  explicit TNotaFiscalDeSaidaRepository(db::Session& dblogin);

  // The header of the invoice, or null when it has none. Throws
  // std::runtime_error "Método TNotaFiscalDeSaidaRepository.Buscar >>> " +
  // the database's message.
  std::unique_ptr<TNotaFiscalDeSaidaModel> Buscar(double numTransVenda);

  // The lookup's text on an engine.
  static std::vector<std::string> SqlBuscar(const db::Dialect& dialect);

 private:
  db::Session& fdblogin;
};

}  // namespace vx
