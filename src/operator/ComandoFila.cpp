/*
 * Lists the queue. Rows are copied into memory under a progress bar, sorted oldest first and
 * counted per kind in an ordered map. The result is printed as JSON, or as a table plus a summary
 * line.
 */
#include "operator/ComandoFila.h"

#include "operator/BarraDeProgresso.h"
#include "operator/Formatos.h"
#include "queue/AtemFilaRepository.h"

#include <algorithm>
#include <map>

namespace vx::operador {

int FilaList(TContexto& contexto) {
  TAtemFilaRepository repositorio(contexto.Sessao());
  auto tabela = repositorio.Listar();

  struct Item {
    DateTime incluido;
    double numTransVenda;
    std::string tipo;
  };
  std::vector<Item> itens;
  std::map<std::string, std::int64_t> porTipo;
  {
    TBarraDeProgresso barra(contexto.err(), contexto.Progresso(), "queue list");
    barra.SetMax(static_cast<int>(tabela->RecordCount()));
    for (tabela->First(); !tabela->Eof(); tabela->Next()) {
      Item item{tabela->FieldByName("DTINCLUSAO").AsDateTime(),
                tabela->FieldByName("NUMTRANSVENDA").AsFloat(),
                Texto(tabela->FieldByName("TIPOENVIO"))};
      // std::map keeps kinds in name order, so by_kind and the summary are alphabetical.
      ++porTipo[item.tipo];
      itens.push_back(std::move(item));
      barra.StepBy(1);
    }
  }
  // Ties on queue time fall back to the transaction number and then the kind, so the order is the
  // same on every run.
  std::sort(itens.begin(), itens.end(), [](const Item& a, const Item& b) {
    return std::tie(a.incluido, a.numTransVenda, a.tipo) <
           std::tie(b.incluido, b.numTransVenda, b.tipo);
  });

  auto& saida = contexto.saida();
  if (saida.Json()) {
    Json lista = Json::array();
    for (const auto& item : itens) {
      lista.push_back(Json{{"transaction", NumeroJson(item.numTransVenda)},
                           {"kind", item.tipo},
                           {"queued_at", DataHoraJson(item.incluido)}});
    }
    Json tipos = Json::object();
    for (const auto& [tipo, quantos] : porTipo) {
      tipos[tipo] = quantos;
    }
    saida.Documento(Json{{"total", itens.size()}, {"by_kind", tipos}, {"items", lista}});
    return kSucesso;
  }
  std::vector<std::vector<std::string>> linhas;
  for (const auto& item : itens) {
    linhas.push_back({Inteiro(item.numTransVenda), item.tipo, DataHora(item.incluido)});
  }
  saida.Tabela({"TRANSACTION", "KIND", "QUEUED AT"}, linhas, "the queue is empty");
  if (!itens.empty()) {
    // Example: two items of kind A and one of kind B give "3 queued: A 2 B 1".
    std::string resumo = std::to_string(itens.size()) + " queued:";
    for (const auto& [tipo, quantos] : porTipo) {
      resumo += " " + tipo + " " + std::to_string(quantos);
    }
    saida.Linha(resumo);
  }
  return kSucesso;
}

}  // namespace vx::operador
