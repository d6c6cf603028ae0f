/*
 * Back-fills the insurance fields of one invoice. SeguroJson snapshots the first row of the Seguro
 * query, and the script runs only when that snapshot has no endorsement number. The row is then
 * re-read, so the output reports what the database now holds, as a JSON document or as a line plus
 * fields.
 */
#include "operator/ComandoBackfill.h"

#include "atm/AtemLogRepository.h"
#include "atm/AtemSeguraRepository.h"
#include "operator/Consultas.h"
#include "operator/Formatos.h"
#include "vxframework/db/Transaction.h"

namespace vx::operador {

namespace {

Json SeguroJson(db::MemTable& tabela) {
  // Only the first row of the query is read; Backfill has already refused an empty result before
  // calling this.
  tabela.First();
  const auto valor = tabela.FieldByName("VLRAVERBACAO");
  return Json{{"invoice", NumeroJson(tabela.FieldByName("NUMNOTA").AsFloat())},
              {"kind", Texto(tabela.FieldByName("ESPECIE"))},
              {"branch", Texto(tabela.FieldByName("CODFILIAL"))},
              {"endorsement_number", tabela.FieldByName("NUMEROAVERBACAO").IsNull()
                                         ? Json()
                                         : Json(Texto(tabela.FieldByName("NUMEROAVERBACAO")))},
              {"policy", Texto(tabela.FieldByName("NUMEROAPOLICE"))},
              {"insurer_cnpj", Texto(tabela.FieldByName("CNPJSEGURADORA"))},
              {"insurer_name", Texto(tabela.FieldByName("NOMESEGURADORA"))},
              {"endorsed_value", valor.IsNull() ? Json() : Json(valor.AsFloat())}};
}

}  // namespace

int Backfill(TContexto& contexto, const std::string& transacao) {
  const double numero = NumeroDeTransacao(transacao);
  const std::string nome = "transaction " + Inteiro(numero);
  auto& sessao = contexto.Sessao();
  TAtemLogRepository repositorioLog(sessao);  // the table, where missing
  TConsultas consultas(sessao);
  auto antes = consultas.Seguro(numero);
  // With no header row there is nothing to fill, and the command is refused before any write.
  if (antes->IsEmpty()) {
    throw ERecusa(nome + " has no invoice header (VXNFSAID): nothing to fill");
  }
  const Json seguroAntes = SeguroJson(*antes);
  std::string resultado;
  // It starts as a copy, so the already-filled path reports identical before and after states.
  Json seguroDepois = seguroAntes;
  if (!seguroAntes["endorsement_number"].is_null()) {
    resultado = "already filled";
  } else {
    // The script and the commit share one transaction; Commit is reached only when the script
    // returns.
    db::Transaction transacaoDb(sessao);
    TAtemSeguraRepository(sessao).ExecutarScriptDadosSeguro(numero);
    transacaoDb.Commit();
    // The row is re-read after the commit, and the result depends on whether the script actually
    // wrote an endorsement number.
    auto depois = consultas.Seguro(numero);
    seguroDepois = SeguroJson(*depois);
    resultado = seguroDepois["endorsement_number"].is_null() ? "nothing to fill" : "filled";
  }

  auto& saida = contexto.saida();
  if (saida.Json()) {
    saida.Documento(Json{{"transaction", NumeroJson(numero)},
                         {"result", resultado},
                         {"before", seguroAntes},
                         {"after", seguroDepois}});
    return kSucesso;
  }
  // This branches on the three result strings set above; "filled" is the remaining case.
  if (resultado == "already filled") {
    saida.Linha(nome + " already has endorsement number " +
                Celula(seguroAntes["endorsement_number"]) + ": left as it is");
  } else if (resultado == "nothing to fill") {
    saida.Linha(nome + ": no accepted answer in the log to fill from");
  } else {
    saida.Linha(nome + ": insurance data filled from the log");
  }
  saida.Campos({{"invoice", Celula(seguroDepois["invoice"])},
                {"endorsement number", Celula(seguroDepois["endorsement_number"])},
                {"policy", Celula(seguroDepois["policy"])},
                {"insurer CNPJ", Celula(seguroDepois["insurer_cnpj"])},
                {"insurer name", Celula(seguroDepois["insurer_name"])},
                {"endorsed value", Celula(seguroDepois["endorsed_value"])}});
  return kSucesso;
}

}  // namespace vx::operador
