/*
 * Builds and runs the SQL for the table that maps each ERP branch to its AT&M code. Each public
 * operation creates a fresh query on the kept session, fills its text from Linhas, binds
 * parameters by name and runs it. Any std::exception is rethrown as a runtime_error whose text is
 * the method's prefix followed by the cause. The constructor runs the table creation plan before
 * any operation. Results come back as new owned models, or as a table built from the listing
 * query.
 */
#include "schema/AtemConfiguracaoFilialRepository.h"

#include "schema/TabelasIntegracao.h"
#include "vxframework/db/ClientDataSetOraQuery.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <stdexcept>

namespace vx {
namespace {

// Appends the statement lines in the given order, so the text Linhas returns is exactly what the
// query runs.
void Adicionar(db::Query& query, const std::vector<std::string>& linhas) {
  for (const auto& linha : linhas) {
    query.SQL().Add(linha);
  }
}

// Binds the two parameter names used by Salvar and Atualizar; their statements in Linhas must keep
// :CODFILIAL and :CODATEM.
void BindValores(db::Query& query, const TAtemConfiguracaoFilialModel& config) {
  query.ParamByName("CODFILIAL").SetAsString(config.CodFilial());
  query.ParamByName("CODATEM").SetAsString(config.CodAtem());
}

}  // namespace

TAtemConfiguracaoFilialRepository::TAtemConfiguracaoFilialRepository(db::Session& dblogin)
    : fdblogin(dblogin) {
  // Every new repository first runs the creation plan on the session; failures of its steps are
  // discarded inside ExecutarPlanoCriacao.
  CriarTabela();
}

void TAtemConfiguracaoFilialRepository::CriarTabela() {
  CriarTabelaConfiguracaoFilial(fdblogin);
}

// The statements use only named parameters and plain SQL, so no dialect is needed to build them.
std::vector<std::string> TAtemConfiguracaoFilialRepository::Linhas(Comando comando) {
  switch (comando) {
    case Comando::Buscar:
      return {"SELECT CODFILIAL", "      ,CODATEM", "  FROM VXINTEGRACAOATEMCONFIGFILIAL",
              " WHERE CODFILIAL = :CODFILIAL"};
    case Comando::Listar:
      return {"SELECT CODFILIAL", "      ,CODATEM", "  FROM VXINTEGRACAOATEMCONFIGFILIAL"};
    case Comando::Salvar:
      return {"INSERT INTO VXINTEGRACAOATEMCONFIGFILIAL(CODFILIAL, CODATEM) ",
              "       VALUES(:CODFILIAL, :CODATEM)"};
    case Comando::Atualizar:
      return {"UPDATE VXINTEGRACAOATEMCONFIGFILIAL", "   SET CODATEM = :CODATEM",
              " WHERE CODFILIAL = :CODFILIAL"};
    // ExcluirTudo leaves the switch, so the DELETE below serves it and any other enum value.
    case Comando::ExcluirTudo:
      break;
  }
  // No WHERE clause: every row of the table is removed.
  return {"DELETE FROM VXINTEGRACAOATEMCONFIGFILIAL "};
}

std::unique_ptr<TAtemConfiguracaoFilialModel> TAtemConfiguracaoFilialRepository::Buscar(
    const std::string& codFilial) {
  try {
    db::Query query(fdblogin);
    Adicionar(query, Linhas(Comando::Buscar));
    // The key is bound from the argument, and the same argument, not the fetched column, fills
    // CodFilial of the result.
    query.ParamByName("CODFILIAL").SetAsString(codFilial);
    query.Open();
    // A missing branch is not an error: the caller gets null.
    if (query.IsEmpty()) {
      return nullptr;
    }
    auto config = std::make_unique<TAtemConfiguracaoFilialModel>();
    config->SetCodFilial(codFilial);
    config->SetCodAtem(query.FieldByName("CODATEM").AsString());
    return config;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Método TAtemConfiguracaoFilialRepository.Buscar >> ") +
                             e.what());
  }
}

std::unique_ptr<db::MemTable> TAtemConfiguracaoFilialRepository::Listar() {
  try {
    db::Query query(fdblogin);
    Adicionar(query, Linhas(Comando::Listar));
    // The query is handed to Copiar without being opened here; the returned table is owned by the
    // caller.
    return TClientDataSetOraQuery::Copiar(query);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("TAtemConfiguracaoFilialRepository.Listar >> ") +
                             e.what());
  }
}

// Field-by-field copy into a new owned model, so the caller never gets back the object it passed
// in.
std::unique_ptr<TAtemConfiguracaoFilialModel> TAtemConfiguracaoFilialRepository::Copia(
    const TAtemConfiguracaoFilialModel& config) {
  auto copia = std::make_unique<TAtemConfiguracaoFilialModel>();
  copia->SetCodFilial(config.CodFilial());
  copia->SetCodAtem(config.CodAtem());
  return copia;
}

std::unique_ptr<TAtemConfiguracaoFilialModel> TAtemConfiguracaoFilialRepository::Salvar(
    const TAtemConfiguracaoFilialModel& config) {
  try {
    db::Query query(fdblogin);
    Adicionar(query, Linhas(Comando::Salvar));
    BindValores(query, config);
    query.ExecSQL();
    return Copia(config);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("TAtemConfiguracaoFilialRepository.Salvar >> ") +
                             e.what());
  }
}

std::unique_ptr<TAtemConfiguracaoFilialModel> TAtemConfiguracaoFilialRepository::Atualizar(
    const TAtemConfiguracaoFilialModel& config) {
  try {
    db::Query query(fdblogin);
    Adicionar(query, Linhas(Comando::Atualizar));
    BindValores(query, config);
    // An UPDATE that matches no row still succeeds, and the copy is returned as if it had been
    // applied.
    query.ExecSQL();
    return Copia(config);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("TAtemConfiguracaoFilialRepository.Atualizar >> ") +
                             e.what());
  }
}

bool TAtemConfiguracaoFilialRepository::ExcluirTudo() {
  try {
    db::Query query(fdblogin);
    Adicionar(query, Linhas(Comando::ExcluirTudo));
    query.ExecSQL();
    // True only on success; a failure is reported through the exception, never as false.
    return true;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("TAtemConfiguracaoFilialRepository.ExcluirTudo >> ") +
                             e.what());
  }
}

}  // namespace vx
