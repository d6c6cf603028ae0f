#pragma once

#include "atm/AtemSeguroModel.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::db {
class Session;
}  // namespace vx::db

namespace vx {

// Writes the insurer's data of an endorsement into the ERP's invoice header
// (VXNFSAID: NUMEROAVERBACAO, NUMEROAPOLICE, CNPJSEGURADORA, VLRAVERBACAO,
// NOMESEGURADORA). Nothing here commits.
class TAtemSeguraRepository {
 public:
  // The session is not owned; it must outlive the repository.
  explicit TAtemSeguraRepository(db::Session& dblogin);

  // Overwrites the five columns of the invoice's header with the values of
  // `seguro` and returns a copy of them (also when the invoice has no
  // header). Throws std::runtime_error
  // "Método TAtemSeguraRepository.Atualizar >>> " + the database's message.
  std::unique_ptr<TAtemSeguroModel> Atualizar(double numTransVenda, const TAtemSeguroModel& seguro);

  // Back-fill of the insurer's data from the log: for the invoice, when its
  // endorsement number is NULL, every accepted answer logged for it is applied
  // in turn (the last one applied stays), each column from the first
  // <NumeroAverbacao>, <NumApolice>, <CNPJSeguradora>, <NomeSeguradora> and
  // <ValorAverbado> element of the answer; a missing element gives NULL. On
  // Oracle this is the PL/SQL block of ScriptDadosSeguro run as one statement.
  // Throws std::runtime_error
  // "Método TAtemSeguraRepository.ExecutarScriptDadosSeguro >>> " + the cause
  // (a value that is no number included; then nothing is written).
  void ExecutarScriptDadosSeguro(double numTransVenda);

  static std::vector<std::string> SqlAtualizar();
  // PostgreSQL and SQLite: the accepted answers of an invoice still to fill
  // (:NUMTRANSVENDA), which the back-fill applies.
  static std::vector<std::string> SqlRespostasAceitas();
  // The back-fill as one PL/SQL block with the bind variable :NUMTRANSVENDA.
  static std::vector<std::string> ScriptDadosSeguro();
  // The text between the first "<tag>" and the first "</tag>" of the answer;
  // none when either is missing or the text is empty.
  static std::optional<std::string> RecortarTag(std::string_view xml, std::string_view tag);

 private:
  void PreencherPeloLog(double numTransVenda);

  db::Session& fdblogin;
};

}  // namespace vx
