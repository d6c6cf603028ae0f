#pragma once

#include "queue/AtemAverbacaoEnvioModel.h"
#include "queue/AtemAverbacaoFiltroModel.h"
#include "vxframework/db/Dialect.h"
#include "vxframework/db/Field.h"
#include "vxframework/db/MemTable.h"

#include <memory>
#include <string>
#include <vector>

namespace vx {

namespace db {
class Query;
class Session;
}  // namespace db

// Lists the candidate documents for the saved filter: the issued and the
// cancelled invoices (ESPECIE 'NF') and transport documents ('CO') of
// VXNFSAID that the filter chooses and that the AT&M log does not show as
// endorsed yet. Columns of the result, in order: CODFILIAL, DTSAIDA,
// DTCANCEL, CANCELADA ('N' issued, 'S' cancelled), CODVEICULO, NUMNOTA,
// NUMCAR, NUMTRANSVENDA, FRETEDESPACHO (a missing code reads 'C'), ESPECIE,
// SITUACAONFE, SITUACAOCTE.
//
// No value of the filter is written into the statement: the branch, vehicle
// and CFOP codes are bound one parameter per code (:CODFILIAL1, ...,
// :CODVEICULO1, ..., :CFOP1, ...); vehicle codes must be whole numbers and
// CFOP codes numbers ("5102", "5.102"), bound as floating point. The kind
// and freight lists come from fixed texts (Converter) and are checked to be
// quoted letter codes before they are used.
class TAtemAverbacaoEnvioRepository {
 public:
  // One named parameter of the statement and the value it is bound to.
  struct Parametro {
    std::string nome;
    db::Value valor;
  };

  // The statement as sent, line by line, and its parameters in the order
  // they are first bound.
  struct Comando {
    std::vector<std::string> linhas;
    std::vector<Parametro> parametros;
  };

  // Keeps both (neither is owned); no database work.
  TAtemAverbacaoEnvioRepository(db::Session& dblogin, const TAtemAverbacaoFiltroModel& filtros);

  // The listing model of a saved filter, a new object the caller owns. With
  // Sincronizar on, the number limits of the filter are ignored.
  static std::unique_ptr<TAtemAverbacaoEnvioModel> Converter(
      const TAtemAverbacaoFiltroModel& filtros);

  // The candidates for the filter given at creation, as a new in-memory
  // table the caller owns (empty, never null, when there is none). The query
  // is closed before returning.
  //
  // Throws std::runtime_error:
  //   "Não foi possível criar o ClientDataSet (Result :=
  //   TClientDataSetoraquery.Create(vQuery).ClientDataSet)." + the cause,
  //   when the statement or the copy fails;
  //   "vQuery.Close; " + the cause, when closing fails;
  //   the builder's own message, unchanged, for a code that is not a plain
  //   code (see MontarListar).
  std::unique_ptr<db::MemTable> Listar();

  // The statement of a listing model on an engine. On Oracle it is the
  // ERP's statement (comma joins with (+), NVL, TRUNC(SYSDATE), TO_DATE);
  // on PostgreSQL and SQLite the same selects with a LEFT JOIN, COALESCE,
  // the engine's own date arithmetic, bound dates and NOT EXISTS look-ups of
  // the log (which reach it through its NUMTRANSVENDA indexes).
  //
  // Throws std::runtime_error when a vehicle code is not a whole number, a
  // CFOP code not a number, or when the kind or freight list is not a list
  // of quoted letter codes.
  static Comando MontarListar(const TAtemAverbacaoEnvioModel& modelo, const db::Dialect& dialect);
  static std::vector<std::string> SqlListar(const TAtemAverbacaoEnvioModel& modelo,
                                            const db::Dialect& dialect);
  // Puts a built statement on a query: its lines and its bound values.
  static void Aplicar(const Comando& comando, db::Query& query);

 private:
  db::Session& fdblogin;
  const TAtemAverbacaoFiltroModel& ffiltros;
};

}  // namespace vx
