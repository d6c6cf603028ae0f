#pragma once

#include "atm/AtemSeguroModel.h"
#include "vxframework/db/ColumnWidths.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::db {
class Query;
class Session;
}  // namespace vx::db

namespace vx {

// Writes the insurer's data of an endorsement into the ERP's invoice header
// (VXNFSAID: NUMEROAVERBACAO, NUMEROAPOLICE, CNPJSEGURADORA, VLRAVERBACAO,
// NOMESEGURADORA). Nothing here commits.
//
// The four texts always fit the ERP's columns: at its first write the
// repository reads their widths from the catalog (once per object; the queue
// pass makes one per pass) and every text is cut to its column's width at a
// character boundary, in characters or in UTF-8 bytes as the column counts
// them. A column without a declared width is not cut.
class TAtemSeguraRepository {
 public:
  // The session is not owned; it must outlive the repository.
  explicit TAtemSeguraRepository(db::Session& dblogin);

  // Overwrites the five columns of the invoice's header, in one statement,
  // with the values of `seguro` (texts cut to their columns) and returns the
  // values as written (also when the invoice has no header). A value that
  // still cannot be written (an amount beyond VLRAVERBACAO's precision)
  // writes none of the five. Throws std::runtime_error
  // "Método TAtemSeguraRepository.Atualizar >>> " + the database's message.
  std::unique_ptr<TAtemSeguroModel> Atualizar(double numTransVenda, const TAtemSeguroModel& seguro);

  // Back-fill of the insurer's data from the log: for the invoice, when its
  // endorsement number is NULL, every accepted answer logged for it is applied
  // in turn (the last one applied stays), each column from the first
  // <NumeroAverbacao>, <NumApolice>, <CNPJSeguradora>, <NomeSeguradora> and
  // <ValorAverbado> element of the answer, texts cut as in Atualizar; a
  // missing element gives NULL. On Oracle this is the PL/SQL block of
  // ScriptDadosSeguro run as one statement.
  // Throws std::runtime_error
  // "Método TAtemSeguraRepository.ExecutarScriptDadosSeguro >>> " + the cause
  // (a value that is no number included; then nothing is written).
  void ExecutarScriptDadosSeguro(double numTransVenda);

  static std::vector<std::string> SqlAtualizar();
  // PostgreSQL and SQLite: the accepted answers of an invoice still to fill
  // (:NUMTRANSVENDA), which the back-fill applies.
  static std::vector<std::string> SqlRespostasAceitas();
  // The back-fill as one PL/SQL block with the bind variables :NUMTRANSVENDA
  // and, per text column, the characters and the bytes it is cut to.
  static std::vector<std::string> ScriptDadosSeguro();
  // The block on `query` with its values bound: the invoice and the widths
  // of `larguras` (a column without a width is not cut).
  static void MontarScriptDadosSeguro(db::Query& query, double numTransVenda,
                                      const db::ColumnWidths& larguras);
  // The text between the first "<tag>" and the first "</tag>" of the answer;
  // none when either is missing or the text is empty.
  static std::optional<std::string> RecortarTag(std::string_view xml, std::string_view tag);

 private:
  void PreencherPeloLog(double numTransVenda);
  // The widths of VXNFSAID's text columns, read at the first call.
  const db::ColumnWidths& Larguras();

  db::Session& fdblogin;
  std::optional<db::ColumnWidths> flarguras;
};

}  // namespace vx
