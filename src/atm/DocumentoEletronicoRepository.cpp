/*
 * Loads one transaction's outbound electronic-document row into a model. Buscar builds a query
 * from the SqlBuscar lines, binds the transaction number and copies the first row's columns. Any
 * failure is rethrown as a runtime_error that names the method.
 */
#include "atm/DocumentoEletronicoRepository.h"

#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <stdexcept>

namespace vx {

TDocumentoEletronicoRepository::TDocumentoEletronicoRepository(db::Session& dblogin)
    : fdblogin(dblogin) {}

std::vector<std::string> TDocumentoEletronicoRepository::SqlBuscar() {
  return {
      "SELECT NUMTRANSACAO AS NUMTRANSVENDA",
      "      ,XMLNFE",
      "      ,XMLNFECANCELAMENTO",
      "      ,XMLCTE",
      "      ,XMLCTECANCELAMENTO",
      "  FROM VXDOCELETRONICO",
      " WHERE MOVIMENTO = 'S'",
      "   AND NUMTRANSACAO = :NUMTRANSACAO",
  };
}

std::unique_ptr<TDocumentoEletronicoModel> TDocumentoEletronicoRepository::Buscar(
    double numTransVenda) {
  try {
    db::Query query(fdblogin);
    // SqlBuscar returns a new vector on each call, so its lines can be moved into the query.
    for (auto& line : SqlBuscar()) {
      query.SQL().Add(std::move(line));
    }
    query.ParamByName("NUMTRANSACAO").SetAsFloat(numTransVenda);
    query.Open();
    // No row for this transaction in direction 'S' gives null, not an error.
    if (query.IsEmpty()) {
      return nullptr;
    }
    // When several rows match, only the first is read.
    query.First();
    auto documento = std::make_unique<TDocumentoEletronicoModel>();
    // The SELECT aliases NUMTRANSACAO as NUMTRANSVENDA, so this field name must match that alias.
    documento->SetNumTransVenda(query.FieldByName("NUMTRANSVENDA").AsFloat());
    documento->SetXmlNfe(query.FieldByName("XMLNFE").AsString());
    documento->SetXmlNfeCancelamento(query.FieldByName("XMLNFECANCELAMENTO").AsString());
    documento->SetXmlCte(query.FieldByName("XMLCTE").AsString());
    documento->SetXmlCteCancelamento(query.FieldByName("XMLCTECANCELAMENTO").AsString());
    return documento;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Método TDocumentoEletronicoRepository.Buscar >>> ") +
                             e.what());
  }
}

}  // namespace vx
