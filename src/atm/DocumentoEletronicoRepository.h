#pragma once

#include "atm/DocumentoEletronicoModel.h"

#include <memory>
#include <string>
#include <vector>

namespace vx::db {
class Session;
}  // namespace vx::db

namespace vx {

// Read-only access to the ERP's electronic documents (VXDOCELETRONICO).
class TDocumentoEletronicoRepository {
 public:
  // The session is not owned; it must outlive the repository.
  explicit TDocumentoEletronicoRepository(db::Session& dblogin);

  // The first outbound document row of the transaction (MOVIMENTO 'S'), or
  // null. A NULL XML column gives an empty text. Throws std::runtime_error
  // "Método TDocumentoEletronicoRepository.Buscar >>> " + the database's
  // message.
  std::unique_ptr<TDocumentoEletronicoModel> Buscar(double numTransVenda);

  // The lookup's text (the same on every engine).
  static std::vector<std::string> SqlBuscar();

 private:
  db::Session& fdblogin;
};

}  // namespace vx
