/*
 * Maps the single settings row, ID 1, between the database and TAtemConfiguracaoModel. Linhas
 * needs the dialect only for Sincronizar's current-time expression. Each operation builds a fresh
 * query, binds the four editable values by name and runs it. Buscar wraps and throws a query
 * failure but returns null for an unreadable row. Salvar and Atualizar wrap every failure, while
 * Sincronizar lets errors pass unchanged.
 */
#include "schema/AtemConfiguracaoRepository.h"

#include "schema/TabelasIntegracao.h"
#include "vxframework/db/Dialect.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <limits>
#include <stdexcept>

namespace vx {
namespace {

void Adicionar(db::Query& query, const std::vector<std::string>& linhas) {
  for (const auto& linha : linhas) {
    query.SQL().Add(linha);
  }
}

// An unsigned 32-bit property from a whole-number column; a value out of
// that range is an error, never wrapped around.
std::uint32_t Natural(const db::Field& field) {
  // Read as signed 64-bit so a negative or oversized value can be caught before narrowing; e.g. -1
  // throws instead of becoming 4294967295.
  const std::int64_t valor = field.AsInteger();
  if (valor < 0 || valor > std::numeric_limits<std::uint32_t>::max()) {
    throw std::runtime_error("Field '" + field.Name() + "': " + std::to_string(valor) +
                             " is out of range");
  }
  return static_cast<std::uint32_t>(valor);
}

void BindValores(db::Query& query, const TAtemConfiguracaoModel& config) {
  // These parameter names must match the placeholders in the Salvar and Atualizar statements of
  // Linhas.
  query.ParamByName("ENDERCOWEBSERVICE").SetAsString(config.EnderecoWebService());
  query.ParamByName("USUARIOWEBSERVICE").SetAsString(config.UsuarioWebService());
  query.ParamByName("SENHAWEBSERVICE").SetAsString(config.SenhaWebService());
  // The ID is never bound: both statements write the literal 1.
  query.ParamByName("INTERVALOSINCRONISMO").SetAsInteger(config.IntervaloSincronismo());
}

}  // namespace

TAtemConfiguracaoRepository::TAtemConfiguracaoRepository(db::Session& dblogin) : fdblogin(dblogin) {
  // Runs the table creation plan on the session; failures of its steps are discarded inside the
  // plan.
  CriarTabela();
}

void TAtemConfiguracaoRepository::CriarTabela() {
  CriarTabelaConfiguracao(fdblogin);
}

// Only Sincronizar uses the dialect; the other statements are fixed text.
std::vector<std::string> TAtemConfiguracaoRepository::Linhas(Comando comando,
                                                             const db::Dialect& dialect) {
  switch (comando) {
    case Comando::Buscar:
      return {"SELECT ID",
              "      ,ENDERCOWEBSERVICE",
              "      ,USUARIOWEBSERVICE",
              "      ,SENHAWEBSERVICE",
              "      ,INTERVALOSINCRONISMO",
              "      ,ULTIMOSINCRONISMO",
              "  FROM VXINTEGRACAOATEMCONFIG",
              " WHERE ID = 1"};
    case Comando::Salvar:
      return {"INSERT INTO VXINTEGRACAOATEMCONFIG(ID",
              "   ,ENDERCOWEBSERVICE",
              "   ,USUARIOWEBSERVICE",
              "   ,SENHAWEBSERVICE",
              "   ,INTERVALOSINCRONISMO",
              "   ) ",
              " VALUES(1",
              "   ,:ENDERCOWEBSERVICE",
              "   ,:USUARIOWEBSERVICE",
              "   ,:SENHAWEBSERVICE",
              "   ,:INTERVALOSINCRONISMO",
              "   )"};
    case Comando::Atualizar:
      return {"UPDATE VXINTEGRACAOATEMCONFIG",
              "   SET ENDERCOWEBSERVICE = :ENDERCOWEBSERVICE",
              "      ,USUARIOWEBSERVICE = :USUARIOWEBSERVICE",
              "      ,SENHAWEBSERVICE = :SENHAWEBSERVICE",
              "      ,INTERVALOSINCRONISMO = :INTERVALOSINCRONISMO",
              " WHERE ID = 1"};
    // Sincronizar leaves the switch, so the statement below serves it and any other enum value.
    case Comando::Sincronizar:
      break;
  }
  // The dialect's current-time expression is spliced into the text rather than bound, so the
  // database evaluates it when the statement runs.
  return {"UPDATE VXINTEGRACAOATEMCONFIG",
          "   SET ULTIMOSINCRONISMO = " + dialect.CurrentDateTime(), " WHERE ID = 1"};
}

std::unique_ptr<TAtemConfiguracaoModel> TAtemConfiguracaoRepository::Buscar() {
  // Declared outside both try blocks so the row can be read after the first block, whose errors
  // are the only ones wrapped and rethrown.
  db::Query query(fdblogin);
  try {
    Adicionar(query, Linhas(Comando::Buscar, fdblogin.dialect()));
    query.Open();
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Método TAtemConfiguracaoRepository.Buscar >> ") +
                             e.what());
  }
  // No row yields null rather than an error.
  if (query.IsEmpty()) {
    return nullptr;
  }
  // Any exception while filling the model ends in the null below, for example Natural's range
  // error, a missing column or a failed date conversion.
  try {
    auto config = std::make_unique<TAtemConfiguracaoModel>();
    // The ID goes through the same range check as the interval.
    config->SetId(Natural(query.FieldByName("ID")));
    config->SetEnderecoWebService(query.FieldByName("ENDERCOWEBSERVICE").AsString());
    config->SetUsuarioWebService(query.FieldByName("USUARIOWEBSERVICE").AsString());
    config->SetSenhaWebService(query.FieldByName("SENHAWEBSERVICE").AsString());
    config->SetIntervaloSincronismo(Natural(query.FieldByName("INTERVALOSINCRONISMO")));
    // The date is read only here; Copia, and so Salvar and Atualizar, never carries it.
    config->SetUltimoSincronismo(query.FieldByName("ULTIMOSINCRONISMO").AsDateTime());
    return config;
  } catch (const std::exception&) {
    return nullptr;  // a row that cannot be read counts as none
  }
}

std::unique_ptr<TAtemConfiguracaoModel> TAtemConfiguracaoRepository::Copia(
    const TAtemConfiguracaoModel& config) {
  // UltimoSincronismo is not copied, so the copy keeps the default date.
  auto copia = std::make_unique<TAtemConfiguracaoModel>();
  copia->SetId(config.Id());
  copia->SetEnderecoWebService(config.EnderecoWebService());
  copia->SetUsuarioWebService(config.UsuarioWebService());
  copia->SetSenhaWebService(config.SenhaWebService());
  copia->SetIntervaloSincronismo(config.IntervaloSincronismo());
  return copia;
}

std::unique_ptr<TAtemConfiguracaoModel> TAtemConfiguracaoRepository::Salvar(
    const TAtemConfiguracaoModel& config) {
  try {
    db::Query query(fdblogin);
    Adicionar(query, Linhas(Comando::Salvar, fdblogin.dialect()));
    BindValores(query, config);
    // The row is always ID 1, so a second insert is rejected only if the key or unique index
    // exists.
    query.ExecSQL();
    return Copia(config);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("TAtemConfiguracaoRepository.Salvar >> ") + e.what());
  }
}

std::unique_ptr<TAtemConfiguracaoModel> TAtemConfiguracaoRepository::Atualizar(
    const TAtemConfiguracaoModel& config) {
  try {
    db::Query query(fdblogin);
    Adicionar(query, Linhas(Comando::Atualizar, fdblogin.dialect()));
    BindValores(query, config);
    query.ExecSQL();
    return Copia(config);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("TAtemConfiguracaoRepository.Atualizar >> ") + e.what());
  }
}

// No try block here, unlike the other operations: the query's exception reaches the caller
// unwrapped.
void TAtemConfiguracaoRepository::Sincronizar() {
  db::Query query(fdblogin);
  Adicionar(query, Linhas(Comando::Sincronizar, fdblogin.dialect()));
  query.ExecSQL();
}

}  // namespace vx
