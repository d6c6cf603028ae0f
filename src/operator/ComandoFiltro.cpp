/*
 * Shows or changes the saved send filter. FiltroSet turns each given option into a validated value
 * and a closure that writes it, so every option is checked before the database is read. The
 * closures are applied to the stored filter, or to a default one, and TValidacaoFiltro::Filtro
 * checks the whole result. The service then saves it in one transaction, and the row is re-read
 * for output.
 */
#include "operator/ComandoFiltro.h"

#include "operator/Formatos.h"
#include "queue/AtemAverbacaoEnvioService.h"
#include "queue/AtemAverbacaoFiltrosRepository.h"
#include "queue/ValidacaoFiltro.h"
#include "vxframework/db/Transaction.h"

#include <functional>

namespace vx::operador {

namespace {

// The summary comes first, then every non-array field of the filter's JSON; array-valued fields
// are left out of this view.
void Mostrar(TSaida& saida, const TAtemAverbacaoFiltroModel& filtro) {
  const Json json = FiltroJson(filtro);
  std::vector<std::pair<std::string, std::string>> campos;
  campos.emplace_back("summary", ResumoDoFiltro(filtro));
  for (const auto& [nome, valor] : json.items()) {
    if (valor.is_array()) {
      continue;
    }
    campos.emplace_back(nome, Celula(valor));
  }
  saida.Campos(campos);
}

}  // namespace

// True when none of the 18 options was given. An option holding any value, even an empty string,
// counts as given.
bool TOpcoesFiltro::Vazias() const {
  for (const auto* opcao :
       {&filiais, &veiculos, &cfops, &nfe, &cte, &canceladas, &simplesRemessa, &freteCif, &freteFob,
        &freteTerceiros, &freteRemetente, &freteDestinatario, &freteSemTransporte, &notaInicial,
        &notaFinal, &carInicial, &carFinal, &numTransVenda}) {
    if (opcao->has_value()) {
      return false;
    }
  }
  return true;
}

int FiltroShow(TContexto& contexto) {
  TAtemAverbacaoFiltrosRepository repositorio(contexto.Sessao());
  const auto filtro = repositorio.Buscar();
  auto& saida = contexto.saida();
  if (saida.Json()) {
    saida.Documento(Json{{"filter", filtro ? FiltroJson(*filtro) : Json()}});
  } else if (!filtro) {
    saida.Linha("no saved filter (the cycle queues nothing)");
  } else {
    Mostrar(saida, *filtro);
  }
  return kSucesso;
}

int FiltroSet(TContexto& contexto, const TOpcoesFiltro& opcoes) {
  using V = TValidacaoFiltro;
  if (opcoes.Vazias()) {
    throw EEntradaInvalida("filter set: nothing to change (see vxatm filter set --help)");
  }
  // Every option is read before the database is touched.
  std::vector<std::function<void(TAtemAverbacaoFiltroModel&)>> mudancas;
  // Code lists set an id and a description together. V::Codigos validates the list here, so an
  // invalid list throws before any change is collected.
  const auto escolha = [&](const std::optional<std::string>& lista, V::Codigo tipo,
                           void (TAtemAverbacaoFiltroModel::*setId)(std::string),
                           void (TAtemAverbacaoFiltroModel::*setDescricao)(std::string)) {
    if (lista) {
      const auto valor = V::Codigos(tipo, *lista);
      // The parsed value is captured by copy, so the closure stays valid after escolha returns.
      mudancas.emplace_back([=](TAtemAverbacaoFiltroModel& filtro) {
        (filtro.*setId)(valor.id);
        (filtro.*setDescricao)(valor.descricao);
      });
    }
  };
  escolha(opcoes.filiais, V::Codigo::Filial, &TAtemAverbacaoFiltroModel::SetFilialId,
          &TAtemAverbacaoFiltroModel::SetFilialDescricao);
  escolha(opcoes.veiculos, V::Codigo::Veiculo, &TAtemAverbacaoFiltroModel::SetVeiculoId,
          &TAtemAverbacaoFiltroModel::SetVeiculoDescricao);
  escolha(opcoes.cfops, V::Codigo::Cfop, &TAtemAverbacaoFiltroModel::SetCfopId,
          &TAtemAverbacaoFiltroModel::SetCfopDescricao);
  // Flag texts go through V::Flag, and the string it returns is what gets stored.
  const auto flag = [&](const std::optional<std::string>& texto, const char* campo,
                        void (TAtemAverbacaoFiltroModel::*set)(std::string)) {
    if (texto) {
      const std::string valor = V::Flag(campo, *texto);
      mudancas.emplace_back([=](TAtemAverbacaoFiltroModel& filtro) { (filtro.*set)(valor); });
    }
  };
  flag(opcoes.nfe, "nfe", &TAtemAverbacaoFiltroModel::SetTipoAverbacaoNfe);
  flag(opcoes.cte, "cte", &TAtemAverbacaoFiltroModel::SetTipoAverbacaoCte);
  flag(opcoes.canceladas, "cancelled", &TAtemAverbacaoFiltroModel::SetEnviarNotasCanceladas);
  flag(opcoes.simplesRemessa, "simple-remittance",
       &TAtemAverbacaoFiltroModel::SetEnviarSimplesRemessa);
  flag(opcoes.freteCif, "freight-cif", &TAtemAverbacaoFiltroModel::SetFreteDespachoCif);
  flag(opcoes.freteFob, "freight-fob", &TAtemAverbacaoFiltroModel::SetFreteDespachoFob);
  flag(opcoes.freteTerceiros, "freight-third-party",
       &TAtemAverbacaoFiltroModel::SetFreteDespachoTerceiros);
  flag(opcoes.freteRemetente, "freight-sender",
       &TAtemAverbacaoFiltroModel::SetFreteDespachoRemetente);
  flag(opcoes.freteDestinatario, "freight-recipient",
       &TAtemAverbacaoFiltroModel::SetFreteDespachoDestinatario);
  flag(opcoes.freteSemTransporte, "freight-none",
       &TAtemAverbacaoFiltroModel::SetFreteDespachoSemTransporte);
  // Number options go through V::Numero and are stored as double.
  const auto numero = [&](const std::optional<std::string>& texto, const char* campo,
                          void (TAtemAverbacaoFiltroModel::*set)(double)) {
    if (texto) {
      const double valor = V::Numero(campo, *texto);
      mudancas.emplace_back([=](TAtemAverbacaoFiltroModel& filtro) { (filtro.*set)(valor); });
    }
  };
  numero(opcoes.notaInicial, "invoice-from", &TAtemAverbacaoFiltroModel::SetNumNotaInicial);
  numero(opcoes.notaFinal, "invoice-to", &TAtemAverbacaoFiltroModel::SetNumNotaFinal);
  numero(opcoes.carInicial, "load-from", &TAtemAverbacaoFiltroModel::SetNumCarInicial);
  numero(opcoes.carFinal, "load-to", &TAtemAverbacaoFiltroModel::SetNumCarFinal);
  numero(opcoes.numTransVenda, "transaction", &TAtemAverbacaoFiltroModel::SetNumTransVenda);

  auto& sessao = contexto.Sessao();
  TAtemAverbacaoFiltrosRepository repositorio(sessao);
  const auto atual = repositorio.Buscar();
  // With no saved filter, the changes are applied to a default model.
  TAtemAverbacaoFiltroModel filtro;
  if (atual) {
    filtro = *atual;
  }
  // Each closure writes only its own fields, so the order in which they are applied does not
  // change the result.
  for (const auto& mudanca : mudancas) {
    mudanca(filtro);
  }
  // The merged filter is checked as a whole, so new values are judged together with the stored
  // ones before the transaction opens.
  V::Filtro(filtro);

  db::Transaction transacao(sessao);
  // The service writes the filter and also receives the spool's enqueue trace.
  TAtemAverbacaoEnvioService(filtro, sessao, contexto.spool().EnqueueTrace()).SalvarFiltros();
  transacao.Commit();

  // The filter is re-read so the output shows it as stored.
  const auto gravado = repositorio.Buscar();
  auto& saida = contexto.saida();
  if (saida.Json()) {
    saida.Documento(Json{{"saved", atual ? "updated" : "inserted"},
                         {"filter", gravado ? FiltroJson(*gravado) : Json()}});
  } else {
    saida.Linha(atual ? "saved filter updated" : "saved filter inserted");
    if (gravado) {
      Mostrar(saida, *gravado);
    }
  }
  return kSucesso;
}

}  // namespace vx::operador
