/*
 * Writes the integration settings to match the generator options: the single configuration row,
 * one AT&M code per chosen branch, and either a saved filter or an empty filter table. The filter
 * lists the chosen branches plus the branch without an AT&M code. Documents of that branch are
 * therefore listed, yet no code exists for them. Each save updates the existing row when Buscar
 * reports one and inserts it otherwise.
 */
#include "erp-sample/IntegrationSetup.h"

#include "queue/AtemAverbacaoFiltroModel.h"
#include "queue/AtemAverbacaoFiltrosRepository.h"
#include "schema/AtemConfiguracaoFilialModel.h"
#include "schema/AtemConfiguracaoFilialRepository.h"
#include "schema/AtemConfiguracaoModel.h"
#include "schema/AtemConfiguracaoRepository.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

namespace vx::sample {
namespace {

// Joins with commas and no spaces: {"1", "2", "4"} gives "1,2,4".
std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) {
    text += (text.empty() ? "" : ",") + item;
  }
  return text;
}

const char* Flag(bool on) {
  return on ? "S" : "N";
}

void SaveConfiguration(db::Session& session, const IntegrationSettings& settings) {
  TAtemConfiguracaoRepository repository(session);
  TAtemConfiguracaoModel config;
  // The fixed id 1, with update-or-insert below, keeps a single configuration row across repeated
  // runs.
  config.SetId(1);
  config.SetEnderecoWebService(settings.atmUrl);
  config.SetUsuarioWebService(settings.atmUser);
  config.SetSenhaWebService(settings.atmPassword);
  config.SetIntervaloSincronismo(settings.interval);
  if (repository.Buscar()) {
    repository.Atualizar(config);
  } else {
    repository.Salvar(config);
  }
}

void SaveBranchCodes(db::Session& session, const Options& options,
                     const IntegrationSettings& settings) {
  TAtemConfiguracaoFilialRepository repository(session);
  // Every code is deleted first, so rerunning with other branches leaves no stale codes.
  // branchWithoutAtmCode never receives one.
  repository.ExcluirTudo();
  for (const auto& branch : options.branches) {
    TAtemConfiguracaoFilialModel code;
    code.SetCodFilial(branch);
    // The code is the prefix followed by the branch; for example, prefix "ATM" and branch "1" give
    // "ATM1".
    code.SetCodAtem(settings.codAtmPrefix + branch);
    repository.Salvar(code);
  }
}

void SaveFilter(db::Session& session, const Options& options) {
  TAtemAverbacaoFiltrosRepository repository(session);
  std::vector<std::string> branches = options.branches;
  // The branch without a code is still chosen by the filter, which is how the BranchWithoutAtmCode
  // case arises.
  branches.push_back(options.branchWithoutAtmCode);
  std::vector<std::string> vehicles;
  for (auto vehicle : options.vehicles) {
    vehicles.push_back(std::to_string(vehicle));
  }
  const auto accepts = [&](char code) {
    return options.freightCodes.find(code) != std::string::npos;
  };

  TAtemAverbacaoFiltroModel filter;
  filter.SetId(1);
  filter.SetFilialId("MULTIPLOS");
  filter.SetFilialDescricao(Join(branches));
  filter.SetVeiculoId("MULTIPLOS");
  filter.SetVeiculoDescricao(Join(vehicles));
  filter.SetEnviarNotasCanceladas("S");
  filter.SetEnviarSimplesRemessa("S");
  filter.SetTipoAverbacaoNfe("S");
  filter.SetTipoAverbacaoCte("S");
  // Each flag is "S" when its letter appears in freightCodes. The default "CF" turns on CIF and
  // FOB only.
  filter.SetFreteDespachoCif(Flag(accepts('C')));
  filter.SetFreteDespachoFob(Flag(accepts('F')));
  filter.SetFreteDespachoTerceiros(Flag(accepts('T')));
  filter.SetFreteDespachoRemetente(Flag(accepts('R')));
  filter.SetFreteDespachoDestinatario(Flag(accepts('D')));
  // Any of G, S or N turns on the single no-transport flag.
  filter.SetFreteDespachoSemTransporte(Flag(accepts('G') || accepts('S') || accepts('N')));
  if (repository.Buscar()) {
    repository.Atualizar(filter);
  } else {
    repository.Salvar(filter);
  }
}

}  // namespace

void ConfigureIntegration(db::Session& session, const Options& options,
                          const IntegrationSettings& settings) {
  SaveConfiguration(session, settings);
  SaveBranchCodes(session, options, settings);
  if (settings.savedFilter) {
    SaveFilter(session, options);
  } else {
    TAtemAverbacaoFiltrosRepository repository(session);  // the table, without a row
    db::Query drop(session);
    // Every filter row is deleted, so the service finds no saved filter.
    drop.SQL().Add("DELETE FROM VXINTEGRACAOATEMFILTROAVERBAC");
    drop.ExecSQL();
  }
}

}  // namespace vx::sample
