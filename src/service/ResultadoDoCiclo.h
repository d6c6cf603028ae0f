#pragma once

#include "atm/AtemWebService.h"
#include "queue/AtemAverbacaoEnvioService.h"
#include "vxframework/platform/DateTime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Where an error line of the service belongs: the cycle's phases, and the
// reading of the configuration on SIGHUP.
enum class TFase {
  Reconexao,            // the lost session could not be connected again
  Trava,                // the cycle lock could not be tried or released
  Objetos,              // phase 1: the integration tables
  EnvioParaFila,        // phase 2: the saved filter and the enqueue
  ProcessamentoDaFila,  // phase 3: the queue pass and the last synchronisation
  Configuracao,         // the configuration row read again on SIGHUP
};
inline constexpr std::size_t kFases = 6;
// The phase's label in the metrics file: "reconnect", "lock", "tables",
// "enqueue", "queue", "reload".
std::string_view RotuloDaFase(TFase fase);

// What one cycle did, as its phases counted it.
struct TResultadoDoCiclo {
  // False: the cycle was skipped before its phases (no database session,
  // the lock held by another process or not tried, no configuration row to
  // lock on Oracle); `motivo` then says why.
  bool executado = false;
  std::string motivo;
  DateTime fim;                                  // local time of its end
  std::int64_t fimUnix = 0;                      // the same in seconds since 1970
  double duracao = 0;                            // seconds
  TAtemAverbacaoEnvioService::TResultado envio;  // zero without a saved filter
  TAtemWebService::TResultado fila;
  std::array<std::size_t, kFases> erros{};  // error lines written, by phase

  std::size_t Erros() const;
  std::size_t Recusados() const { return fila.recusadosAtem + fila.recusadosNossos; }
};

// The cycle's one summary line in the daily log, after the phases' lines:
//   "Resumo do ciclo: listados 12, enfileirados 10, averbados 7, recusados 2
//   (AT&M 1, nossos 1), sem resultado 0, removidos sem envio 1 (sem cabeçalho
//   0, filial sem código AT&M 1, sem documento 0, já averbados 0, tipo
//   desconhecido 0), falhas 0, na fila 0, erros 0, duração 1,234 s"
// "na fila ?" when the pass never read the queue.
std::string LinhaDeResumo(const TResultadoDoCiclo& resultado);

// The same in short, for the service manager's status line:
//   "último ciclo às 14:05:09: averbados 7, recusados 2, sem envio 1,
//   falhas 0, na fila 0, erros 0, 1,234 s"
// or, for a skipped cycle, "último ciclo às 14:05:09 não executado: " + why.
std::string LinhaDeStatus(const TResultadoDoCiclo& resultado);

// Seconds with three decimals and a decimal comma ("1,234"), whatever the
// process's locale.
std::string SegundosComVirgula(double segundos);

}  // namespace vx
