/*
 * Lists, sets and removes branch-to-AT&M-code rows. Codigos reads every row into sorted pairs,
 * which list prints and remove uses to rebuild the table. Set validates the pair twice, with
 * default rules and then with the catalog widths, before one transaction inserts or updates.
 */
#include "operator/ComandoFilial.h"

#include "operator/Formatos.h"
#include "schema/AtemConfiguracaoFilialRepository.h"
#include "schema/ValidacaoConfiguracao.h"
#include "vxframework/db/ColumnWidths.h"
#include "vxframework/db/Transaction.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vx::operador {

namespace {

using Par = std::pair<std::string, std::string>;

std::vector<Par> Codigos(TAtemConfiguracaoFilialRepository& repositorio) {
  std::vector<Par> pares;
  auto tabela = repositorio.Listar();
  for (tabela->First(); !tabela->Eof(); tabela->Next()) {
    pares.emplace_back(Texto(tabela->FieldByName("CODFILIAL")),
                       Texto(tabela->FieldByName("CODATEM")));
  }
  // Pairs sort by branch and then by code, which is the listing order.
  std::sort(pares.begin(), pares.end());
  return pares;
}

}  // namespace

int FilialList(TContexto& contexto) {
  TAtemConfiguracaoFilialRepository repositorio(contexto.Sessao());
  const auto pares = Codigos(repositorio);
  auto& saida = contexto.saida();
  if (saida.Json()) {
    Json lista = Json::array();
    for (const auto& [filial, atem] : pares) {
      lista.push_back(Json{{"branch", filial}, {"atm_code", atem}});
    }
    saida.Documento(Json{{"branches", lista}});
    return kSucesso;
  }
  std::vector<std::vector<std::string>> linhas;
  for (const auto& [filial, atem] : pares) {
    linhas.push_back({filial, atem});
  }
  saida.Tabela({"BRANCH", "AT&M CODE"}, linhas, "no branch has an AT&M code");
  return kSucesso;
}

int FilialSet(TContexto& contexto, const std::string& codFilial, const std::string& codAtem) {
  TAtemConfiguracaoFilialModel filial;
  filial.SetCodFilial(codFilial);
  filial.SetCodAtem(codAtem);
  // The pair is checked with default rules before any database work.
  TValidacaoConfiguracao().ConfiguracaoFilial(filial);

  auto& sessao = contexto.Sessao();
  TAtemConfiguracaoFilialRepository repositorio(sessao);
  // A second check uses the columns' widths read from the catalog.
  TValidacaoConfiguracao({}, db::ReadColumnWidths(sessao, "VXINTEGRACAOATEMCONFIGFILIAL"))
      .ConfiguracaoFilial(filial);
  db::Transaction transacao(sessao);
  // The existing row is read inside the transaction. It decides between update and insert and
  // supplies the previous code for the output.
  const auto atual = repositorio.Buscar(codFilial);
  if (atual) {
    repositorio.Atualizar(filial);
  } else {
    repositorio.Salvar(filial);
  }
  transacao.Commit();

  auto& saida = contexto.saida();
  if (saida.Json()) {
    Json json{
        {"branch", codFilial}, {"atm_code", codAtem}, {"saved", atual ? "updated" : "inserted"}};
    if (atual) {
      json["previous_atm_code"] = atual->CodAtem();
    }
    saida.Documento(json);
  } else if (atual) {
    saida.Linha("branch " + codFilial + ": AT&M code " + codAtem + " (was " + atual->CodAtem() +
                ")");
  } else {
    saida.Linha("branch " + codFilial + ": AT&M code " + codAtem + " (added)");
  }
  return kSucesso;
}

int FilialRemove(TContexto& contexto, const std::string& codFilial) {
  TValidacaoConfiguracao().CodFilial(codFilial);
  auto& sessao = contexto.Sessao();
  TAtemConfiguracaoFilialRepository repositorio(sessao);
  db::Transaction transacao(sessao);
  // All rows are read inside the same transaction that rewrites them.
  const auto pares = Codigos(repositorio);
  const auto removido = std::find_if(pares.begin(), pares.end(),
                                     [&](const Par& par) { return par.first == codFilial; });
  if (removido == pares.end()) {
    throw ERecusa("branch " + codFilial + " has no AT&M code: nothing removed");
  }
  // Example: with rows 01→A, 02→B and 03→C, removing 02 deletes all three rows and then saves 01→A
  // and 03→C again.
  repositorio.ExcluirTudo();
  for (const auto& [filial, atem] : pares) {
    if (filial != codFilial) {
      TAtemConfiguracaoFilialModel modelo;
      modelo.SetCodFilial(filial);
      modelo.SetCodAtem(atem);
      repositorio.Salvar(modelo);
    }
  }
  transacao.Commit();

  auto& saida = contexto.saida();
  if (saida.Json()) {
    // removido still points into pares, which has not changed since the search.
    saida.Documento(Json{{"branch", codFilial}, {"removed_atm_code", removido->second}});
  } else {
    saida.Linha("branch " + codFilial + ": AT&M code " + removido->second + " removed");
  }
  return kSucesso;
}

}  // namespace vx::operador
