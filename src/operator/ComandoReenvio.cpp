#include "operator/ComandoReenvio.h"

#include "atm/AtemLogRepository.h"
#include "operator/Consultas.h"
#include "operator/Formatos.h"
#include "queue/AtemFilaRepository.h"
#include "vxframework/db/Transaction.h"

namespace vx::operador {

int Reenviar(TContexto& contexto, const std::string& transacao) {
  const double numero = NumeroDeTransacao(transacao);
  auto& sessao = contexto.Sessao();
  TAtemLogRepository repositorioLog(sessao);  // the table, where missing
  auto log = TConsultas(sessao).LogDaTransacao(numero);
  std::string tipo;
  std::string codigo;
  std::string descricao;
  for (log->First(); !log->Eof(); log->Next()) {
    if (!log->FieldByName("CODERROATEM").IsNull()) {
      tipo = Texto(log->FieldByName("TIPOENVIO"));
      codigo = Texto(log->FieldByName("CODERROATEM"));
      descricao = Texto(log->FieldByName("DESCRICAOERROATEM"));
      break;
    }
  }
  const std::string nome = "transaction " + Inteiro(numero);
  if (tipo.empty()) {
    throw ERecusa(nome + " has no refused log row: nothing queued");
  }
  if (repositorioLog.Buscar(numero, tipo, true)) {
    throw ERecusa(nome + " is already endorsed as " + tipo + ": not sent again");
  }

  TAtemFilaRepository fila(sessao);
  db::Transaction transacaoDb(sessao);
  const bool jaNaFila = fila.Buscar(numero, tipo) != nullptr;
  if (!jaNaFila) {
    fila.Inserir(TAtemFilaModel(DateTime{}, numero, tipo));
  }
  transacaoDb.Commit();

  auto& saida = contexto.saida();
  if (saida.Json()) {
    saida.Documento(
        Json{{"transaction", NumeroJson(numero)},
             {"kind", tipo},
             {"queued", !jaNaFila},
             {"already_queued", jaNaFila},
             {"last_refusal", Json{{"error_code", codigo}, {"error_text", descricao}}}});
  } else if (jaNaFila) {
    saida.Linha(nome + " is already queued as " + tipo + ": nothing to do");
  } else {
    saida.Linha(nome + " queued again as " + tipo + " (last refusal " + codigo + ": " + descricao +
                ")");
  }
  return kSucesso;
}

}  // namespace vx::operador
