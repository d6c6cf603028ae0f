/*
 * Looks up one outbound invoice header in VXNFSAID by its transaction number and copies what the
 * queue pass needs into a model. SqlBuscar builds the statement one line at a time. It uses NVL on
 * Oracle and COALESCE on other engines, so a missing freight kind reads as 'C'. Buscar adds those
 * lines to a query on the borrowed session, binds the number, opens the query and reads the first
 * row.
 */
#include "atm/NotaFiscalDeSaidaRepository.h"

#include "vxframework/db/Dialect.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <stdexcept>

namespace vx {

TNotaFiscalDeSaidaRepository::TNotaFiscalDeSaidaRepository(db::Session& dblogin)
    : fdblogin(dblogin) {}

std::vector<std::string> TNotaFiscalDeSaidaRepository::SqlBuscar(const db::Dialect& dialect) {
  return {
      "SELECT S.CODFILIAL",
      "      ,S.DTSAIDA",
      "      ,S.DTCANCEL",
      "      ,S.NUMNOTA",
      "      ,S.NUMCAR",
      "      ,S.NUMTRANSVENDA",
      dialect.IsOracle() ? "      ,NVL(S.FRETEDESPACHO,'C') FRETEDESPACHO"
                         : "      ,COALESCE(S.FRETEDESPACHO,'C') FRETEDESPACHO",
      "      ,S.ESPECIE",
      "      ,S.SITUACAONFE",
      "      ,S.SITUACAOCTE",
      "  FROM VXNFSAID S",
      " WHERE S.NUMTRANSVENDA = :NUMTRANSVENDA",
  };
}

std::unique_ptr<TNotaFiscalDeSaidaModel> TNotaFiscalDeSaidaRepository::Buscar(
    double numTransVenda) {
  db::Query query(fdblogin);
  try {
    for (auto& line : SqlBuscar(fdblogin.dialect())) {
      query.SQL().Add(std::move(line));
    }
    query.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
    query.Open();
  } catch (const std::exception& e) {
    // Every failure while building, binding or opening the query is rethrown with the method's
    // name in front. An empty result is not an error: it gives a null model.
    throw std::runtime_error(std::string("Método TNotaFiscalDeSaidaRepository.Buscar >>> ") +
                             e.what());
  }
  if (query.IsEmpty()) {
    return nullptr;
  }
  try {
    query.First();
    auto nota = std::make_unique<TNotaFiscalDeSaidaModel>();
    // The number comes from the argument, not from the row. CODFILIAL is the only column copied,
    // although the statement selects more.
    nota->SetNumTransVenda(numTransVenda);
    nota->SetCodFilial(query.FieldByName("CODFILIAL").AsString());
    return nota;
  } catch (const std::exception&) {
    // A row that cannot be copied counts as no row.
    return nullptr;
  }
}

}  // namespace vx
