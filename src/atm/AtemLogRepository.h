#pragma once

#include "atm/AtemLogFiltrosModel.h"
#include "atm/AtemLogModel.h"
#include "vxframework/db/MemTable.h"

#include <memory>
#include <optional>
#include <string>

namespace vx::db {
class Dialect;
class Query;
class Session;
}  // namespace vx::db

namespace vx {

// The AT&M transaction log (VXINTEGRACAOATEMLOG): one row per answer of the
// endorsement service. Nothing here commits; rows written belong to the
// caller's transaction.
class TAtemLogRepository {
 public:
  // Creates the log table, its indexes, where missing (never raises for it).
  // The session is not owned; it must outlive the repository.
  explicit TAtemLogRepository(db::Session& dblogin);

  // Inserts one row stamped with the database's current date and time. The
  // error columns are written only when the error code, without surrounding
  // blanks, is not empty. A value longer than its column is refused, never
  // shortened. Returns null. Throws std::runtime_error
  // "TAtemLogRepository.Salvar >> Método TAtemLogRepository.Salvar >>> " +
  // the cause.
  std::unique_ptr<TAtemLogModel> Salvar(const TAtemLogModel& log);

  // The first row of the number, or null; an accepted call reads with the
  // error code "NULL".
  std::unique_ptr<TAtemLogModel> Buscar(double numTransVenda);
  // The first row of the number and kind, or null.
  std::unique_ptr<TAtemLogModel> Buscar(double numTransVenda, const std::string& tipoEnvio);
  // The first row of the number and kind without (codErroNulo) or with an
  // error code, or null.
  std::unique_ptr<TAtemLogModel> Buscar(double numTransVenda, const std::string& tipoEnvio,
                                        bool codErroNulo);

  // True when a row of the number and kind holds exactly this answer text.
  // Throws "TAtemLogRepository.RetornoRegistrado >> " + the cause.
  bool RetornoRegistrado(double numTransVenda, const std::string& tipoEnvio,
                         const std::string& xmlRetorno);

  // Every row, in memory. Throws "TAtemLogRepository.Listar >> " + the cause.
  std::unique_ptr<db::MemTable> Listar();
  // The rows passing the filter, joined with their invoice header (NUMNOTA).
  // Every filter value is bound: none changes what the statement does.
  std::unique_ptr<db::MemTable> Listar(const TAtemLogFiltrosModel& filtros);

  // The statements, built on a query (text for the query's engine, values
  // bound), as the operations above run them.
  static void MontarSalvar(db::Query& query, const db::Dialect& dialect, const TAtemLogModel& log);
  static void MontarBuscar(db::Query& query, const db::Dialect& dialect, double numTransVenda,
                           const std::optional<std::string>& tipoEnvio,
                           std::optional<bool> codErroNulo);
  static void MontarRetornos(db::Query& query, double numTransVenda, const std::string& tipoEnvio);
  static void MontarListar(db::Query& query);
  static void MontarListar(db::Query& query, const TAtemLogFiltrosModel& filtros);

 private:
  std::unique_ptr<TAtemLogModel> BuscarPor(double numTransVenda,
                                           const std::optional<std::string>& tipoEnvio,
                                           std::optional<bool> codErroNulo);

  db::Session& fdblogin;
};

}  // namespace vx
