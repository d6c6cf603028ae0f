/*
 * Turns one cycle's TResultadoDoCiclo into texts: the phase labels used by the metrics file, the
 * summary line of the daily log, the short status line, and seconds written with a decimal comma.
 * N and NaFila are the shared formatters of the counts. Erros sums the error lines of all phases,
 * and both lines use that sum.
 */
#include "service/ResultadoDoCiclo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

namespace vx {
namespace {

std::string N(std::size_t n) {
  return std::to_string(n);
}

// A queue the pass never read shows as "?" rather than as a count.
std::string NaFila(const TAtemWebService::TResultado& fila) {
  return fila.filaLida ? N(fila.NaFila()) : "?";
}

}  // namespace

// All six phases are covered. "unknown" is only reached for a value cast from outside the
// enumerators.
std::string_view RotuloDaFase(TFase fase) {
  switch (fase) {
    case TFase::Reconexao:
      return "reconnect";
    case TFase::Trava:
      return "lock";
    case TFase::Objetos:
      return "tables";
    case TFase::EnvioParaFila:
      return "enqueue";
    case TFase::ProcessamentoDaFila:
      return "queue";
    case TFase::Configuracao:
      return "reload";
  }
  return "unknown";
}

// The total of error lines written, summed over every phase.
std::size_t TResultadoDoCiclo::Erros() const {
  return std::accumulate(erros.begin(), erros.end(), std::size_t{0});
}

// Negative, infinite and NaN values print as 0. to_chars ignores the locale, and the '.' it writes
// becomes ','. For example, 0.5 gives "0,500" and -2 gives "0,000".
std::string SegundosComVirgula(double segundos) {
  char texto[64];
  const double valor = std::isfinite(segundos) ? std::max(0.0, segundos) : 0.0;
  const auto [fim, ec] =
      std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::fixed, 3);
  std::string resultado = ec == std::errc() ? std::string(texto, fim) : std::string("0.000");
  std::replace(resultado.begin(), resultado.end(), '.', ',');
  return resultado;
}

std::string LinhaDeResumo(const TResultadoDoCiclo& r) {
  const TAtemWebService::TResultado& f = r.fila;
  return "Resumo do ciclo: listados " + N(r.envio.listados) + ", enfileirados " +
         N(r.envio.enfileirados) + ", averbados " + N(f.averbados) + ", recusados " +
         N(r.Recusados()) + " (AT&M " + N(f.recusadosAtem) + ", nossos " + N(f.recusadosNossos) +
         "), sem resultado " + N(f.semResultado) + ", removidos sem envio " +
         N(f.RemovidosSemEnvio()) + " (sem cabeçalho " + N(f.semCabecalho) +
         ", filial sem código AT&M " + N(f.semCodigoAtem) + ", sem documento " + N(f.semDocumento) +
         ", já averbados " + N(f.jaAverbados) + ", tipo desconhecido " + N(f.tipoDesconhecido) +
         "), falhas " + N(f.falhas) + ", na fila " + NaFila(f) + ", erros " + N(r.Erros()) +
         ", duração " + SegundosComVirgula(r.duracao) + " s";
}

// A skipped cycle reports only its time and `motivo`, since none of its counts were filled.
std::string LinhaDeStatus(const TResultadoDoCiclo& r) {
  const std::string quando = "último ciclo às " + r.fim.ToTimeOfDay();
  if (!r.executado) {
    return quando + " não executado: " + r.motivo;
  }
  const TAtemWebService::TResultado& f = r.fila;
  return quando + ": averbados " + N(f.averbados) + ", recusados " + N(r.Recusados()) +
         ", sem envio " + N(f.RemovidosSemEnvio()) + ", falhas " + N(f.falhas) + ", na fila " +
         NaFila(f) + ", erros " + N(r.Erros()) + ", " + SegundosComVirgula(r.duracao) + " s";
}

}  // namespace vx
