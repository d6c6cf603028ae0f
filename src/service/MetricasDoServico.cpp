/*
 * Folds each cycle's results into running counters and latest-value gauges, renders them in
 * Prometheus's text exposition format, and writes that text to a file that readers only ever see
 * whole. Registrar adds a TResultadoDoCiclo to the totals, and ContarErro bumps the error count of
 * one phase separately, as error lines are written. Texto reads all of that state and builds each
 * family's HELP and TYPE lines and its samples through the local Exposicao builder. Numbers are
 * formatted by the Valor overloads. Gravar renders Texto, puts it into a temporary file in the
 * target's folder and renames it over the target.
 */
#include "service/MetricasDoServico.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

// A sample value: the shortest text that reads back as the same double.
std::string Valor(double valor) {
  // Infinities and NaN get the spellings the exposition format expects, because to_chars would
  // write them as "inf" and "nan".
  if (std::isinf(valor)) {
    return valor > 0 ? "+Inf" : "-Inf";
  }
  if (std::isnan(valor)) {
    return "NaN";
  }
  char texto[64];
  // With no format given, to_chars writes the shortest text that reads back as the same double:
  // 0.25 gives "0.25" and 120.0 gives "120". On an error the value becomes "NaN", which still
  // keeps the sample line well formed.
  const auto [fim, ec] = std::to_chars(texto, texto + sizeof texto, valor);
  return ec == std::errc() ? std::string(texto, fim) : std::string("NaN");
}

// Counters are printed as plain decimal integers.
std::string Valor(std::size_t valor) {
  return std::to_string(valor);
}

// Collects the exposition text in order, so Familia must be called for a name before that name's
// Amostra lines.
class Exposicao {
 public:
  void Familia(const char* nome, const char* tipo, const char* ajuda) {
    texto_ += std::string("# HELP vxsrv5914_") + nome + " " + ajuda + "\n";
    texto_ += std::string("# TYPE vxsrv5914_") + nome + " " + tipo + "\n";
  }
  // `rotulos` comes without braces. For example, Amostra("cycles_total", "3", "outcome=\"ok\"")
  // appends vxsrv5914_cycles_total{outcome="ok"} 3, and an empty `rotulos` leaves out the braces
  // altogether.
  void Amostra(const std::string& nome, const std::string& valor,
               const std::string& rotulos = std::string()) {
    texto_ +=
        "vxsrv5914_" + nome + (rotulos.empty() ? "" : "{" + rotulos + "}") + " " + valor + "\n";
  }
  const std::string& Texto() const { return texto_; }

 private:
  std::string texto_;
};

// The message names the target file, not the temporary one, followed by the text for errno.
std::runtime_error ErroDeGravacao(const std::filesystem::path& arquivo, int erro) {
  return std::runtime_error("Não foi possível gravar o arquivo de métricas " + arquivo.string() +
                            ": " + std::generic_category().message(erro));
}

}  // namespace

// The index is the enumerator's position, 0 to 5 for the six phases, which matches erros_'s size
// kFases.
void TMetricasDoServico::ContarErro(TFase fase) {
  ++erros_[static_cast<std::size_t>(fase)];
}

// Every cycle, skipped ones too, sets the last-cycle time. A skipped cycle is only counted, so the
// duration, the document totals and the gauges keep what the last cycle that ran left in them.
void TMetricasDoServico::Registrar(const TResultadoDoCiclo& ciclo) {
  fimDoUltimoCiclo_ = ciclo.fimUnix;
  if (!ciclo.executado) {
    ++ciclosNaoExecutados_;
    return;
  }
  // Only a cycle that ran with no error line in any phase counts as ok and sets the last-success
  // time.
  const bool semErro = ciclo.Erros() == 0;
  ++(semErro ? ciclosSemErro_ : ciclosComErro_);
  if (semErro) {
    fimDoUltimoCicloSemErro_ = ciclo.fimUnix;
  }
  duracaoDoUltimoCiclo_ = ciclo.duracao;
  listados_ += ciclo.envio.listados;
  enfileirados_ += ciclo.envio.enfileirados;
  const TAtemWebService::TResultado& f = ciclo.fila;
  averbados_ += f.averbados;
  recusadosAtem_ += f.recusadosAtem;
  recusadosNossos_ += f.recusadosNossos;
  semResultado_ += f.semResultado;
  semCabecalho_ += f.semCabecalho;
  semCodigoAtem_ += f.semCodigoAtem;
  semDocumento_ += f.semDocumento;
  jaAverbados_ += f.jaAverbados;
  tipoDesconhecido_ += f.tipoDesconhecido;
  falhas_ += f.falhas;
  // If the pass never read the queue, the previous depth is kept, and it stays absent if no pass
  // ever read it.
  if (f.filaLida) {
    naFila_ = f.NaFila();
  }
  guardadasRegistradas_ += f.guardadasRegistradas;
  // Pending answers are refreshed when the queue was read, and also when some are pending even
  // though it was not. Unread with 0 pending keeps the earlier value.
  if (f.filaLida || f.guardadasPendentes > 0) {
    guardadas_ = f.guardadasPendentes;
  }
  // Each call is counted once, in the first bucket whose bound is at least its duration: 0.3 s
  // falls into 0.5, at index 3. A call over 120 s goes into no bucket and shows only in chamadas_,
  // that is, under +Inf.
  for (const double segundos : f.duracoesDasChamadas) {
    ++chamadas_;
    segundosDeChamadas_ += segundos;
    for (std::size_t i = 0; i < kLimitesDasChamadas.size(); ++i) {
      if (segundos <= kLimitesDasChamadas[i]) {
        ++chamadasAte_[i];
        break;
      }
    }
  }
}

// Families come out in a fixed order, and a family whose gauge has no value yet gets its HELP and
// TYPE lines but no sample.
std::string TMetricasDoServico::Texto() const {
  Exposicao e;
  e.Familia("cycles_total", "counter",
            "Cycles since the service started, by outcome (ok: no error line; errors: some "
            "error line; skipped: not run, see the daily log).");
  e.Amostra("cycles_total", Valor(ciclosSemErro_), "outcome=\"ok\"");
  e.Amostra("cycles_total", Valor(ciclosComErro_), "outcome=\"errors\"");
  e.Amostra("cycles_total", Valor(ciclosNaoExecutados_), "outcome=\"skipped\"");

  e.Familia("documents_listed_total", "counter",
            "Candidate documents the saved filter listed since the service started.");
  e.Amostra("documents_listed_total", Valor(listados_));
  e.Familia("documents_queued_total", "counter",
            "Queue items the enqueue inserted (and committed) since the service started.");
  e.Amostra("documents_queued_total", Valor(enfileirados_));

  e.Familia("documents_endorsed_total", "counter",
            "Documents AT&M endorsed since the service started (log rows without error code).");
  e.Amostra("documents_endorsed_total", Valor(averbados_));
  e.Familia("documents_refused_total", "counter",
            "Documents refused since the service started: by AT&M's error codes (atm) or by "
            "ours, L01, L02, L03, L04 (local).");
  e.Amostra("documents_refused_total", Valor(recusadosAtem_), "by=\"atm\"");
  e.Amostra("documents_refused_total", Valor(recusadosNossos_), "by=\"local\"");
  e.Familia("documents_without_result_total", "counter",
            "AT&M answers that held no result record: the item left the queue without a log "
            "row.");
  e.Amostra("documents_without_result_total", Valor(semResultado_));
  e.Familia("documents_skipped_total", "counter",
            "Queue items removed without an AT&M call since the service started, by reason.");
  e.Amostra("documents_skipped_total", Valor(semCabecalho_), "reason=\"no_invoice_header\"");
  e.Amostra("documents_skipped_total", Valor(semCodigoAtem_), "reason=\"branch_without_atm_code\"");
  e.Amostra("documents_skipped_total", Valor(semDocumento_), "reason=\"no_document\"");
  e.Amostra("documents_skipped_total", Valor(jaAverbados_), "reason=\"already_endorsed\"");
  e.Amostra("documents_skipped_total", Valor(tipoDesconhecido_), "reason=\"unknown_kind\"");
  e.Familia("documents_failed_total", "counter",
            "Queue items whose work a failure that ended the queue pass stopped (AT&M "
            "unreachable, a transport or HTTP failure, a timeout, the database); they stay "
            "queued.");
  e.Amostra("documents_failed_total", Valor(falhas_));

  e.Familia("queue_depth", "gauge",
            "Items the last queue pass left queued (absent until a pass has read the queue).");
  if (naFila_) {
    e.Amostra("queue_depth", Valor(*naFila_));
  }
  e.Familia("kept_answers_recorded_total", "counter",
            "AT&M answers kept by a pass whose writes failed (the database lost or locked, the "
            "process killed) and recorded by a later pass, since the service started.");
  e.Amostra("kept_answers_recorded_total", Valor(guardadasRegistradas_));
  e.Familia("kept_answers", "gauge",
            "AT&M answers the last queue pass could not record and left kept in "
            "ATEM/RESPOSTAS_PENDENTES; their documents are not sent again meanwhile (absent "
            "until a pass has read the queue).");
  if (guardadas_) {
    e.Amostra("kept_answers", Valor(*guardadas_));
  }
  e.Familia("last_cycle_duration_seconds", "gauge",
            "Duration of the last cycle that ran (absent until one has).");
  if (duracaoDoUltimoCiclo_) {
    e.Amostra("last_cycle_duration_seconds", Valor(*duracaoDoUltimoCiclo_));
  }
  e.Familia("last_cycle_timestamp_seconds", "gauge",
            "When the last cycle, run or skipped, ended (Unix time; absent until one has).");
  // The Unix seconds go through the double overload. Integer seconds are exact in a double up to
  // 2^53.
  if (fimDoUltimoCiclo_) {
    e.Amostra("last_cycle_timestamp_seconds", Valor(static_cast<double>(*fimDoUltimoCiclo_)));
  }
  e.Familia("last_success_timestamp_seconds", "gauge",
            "When the last cycle that ran without an error line ended (Unix time; absent until "
            "one has).");
  if (fimDoUltimoCicloSemErro_) {
    e.Amostra("last_success_timestamp_seconds",
              Valor(static_cast<double>(*fimDoUltimoCicloSemErro_)));
  }

  e.Familia("atm_call_duration_seconds", "histogram",
            "AT&M calls from their start to their answer or failure, as the queue pass saw them.");
  // Exposition buckets are cumulative, so the per-bucket counts are summed as the loop goes. With
  // counts {2, 0, 1, …}, le="0.05" shows 2, le="0.1" shows 2 and le="0.25" shows 3.
  std::size_t acumulado = 0;
  for (std::size_t i = 0; i < kLimitesDasChamadas.size(); ++i) {
    acumulado += chamadasAte_[i];
    e.Amostra("atm_call_duration_seconds_bucket", Valor(acumulado),
              "le=\"" + Valor(kLimitesDasChamadas[i]) + "\"");
  }
  // +Inf is the total number of calls, so it also takes in the calls over 120 s that no finite
  // bucket holds.
  e.Amostra("atm_call_duration_seconds_bucket", Valor(chamadas_), "le=\"+Inf\"");
  e.Amostra("atm_call_duration_seconds_sum", Valor(segundosDeChamadas_));
  e.Amostra("atm_call_duration_seconds_count", Valor(chamadas_));

  e.Familia("errors_total", "counter",
            "Error lines of the daily log since the service started, by phase (reconnect, "
            "lock, tables, enqueue, queue, reload).");
  // Emits one sample per phase, labelled by RotuloDaFase. Casting 0 to kFases-1 back to TFase
  // relies on the six enumerators being numbered from 0.
  for (std::size_t i = 0; i < kFases; ++i) {
    e.Amostra("errors_total", Valor(erros_[i]),
              "phase=\"" + std::string(RotuloDaFase(static_cast<TFase>(i))) + "\"");
  }
  return e.Texto();
}

void TMetricasDoServico::Gravar(const std::filesystem::path& arquivo) const {
  const std::string texto = Texto();
  // Hidden and without the .prom ending, so the collector never reads it.
  const std::filesystem::path temporario =
      arquivo.parent_path() /
      ("." + arquivo.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
  // O_TRUNC drops any leftover of an earlier failed attempt under the same name. The mode given
  // here is cut down by the umask.
  const int fd = ::open(temporario.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    throw ErroDeGravacao(arquivo, errno);
  }
  // Closes the descriptor and deletes the temporary, then returns the error for the caller to
  // throw, so the target is left untouched.
  const auto falhar = [&](int erro) {
    ::close(fd);
    ::unlink(temporario.c_str());
    return ErroDeGravacao(arquivo, erro);
  };
  std::size_t feito = 0;
  // write may write fewer bytes than asked for, so the loop goes on from `feito` until everything
  // is written. EINTR retries the write.
  while (feito < texto.size()) {
    const ssize_t n = ::write(fd, texto.data() + feito, texto.size() - feito);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw falhar(errno);
    }
    feito += static_cast<std::size_t>(n);
  }
  // Sets 0644 explicitly, whatever the umask, so that other users can read the published file.
  if (::fchmod(fd, 0644) != 0) {
    throw falhar(errno);
  }
  // A failing close can report a deferred write error. The descriptor is gone by then, so the
  // temporary is only unlinked here and falhar is not used.
  if (::close(fd) != 0) {
    const int erro = errno;
    ::unlink(temporario.c_str());
    throw ErroDeGravacao(arquivo, erro);
  }
  // rename replaces the target in one step. If it fails, the old file stays as it was and the
  // temporary is removed.
  if (::rename(temporario.c_str(), arquivo.c_str()) != 0) {
    const int erro = errno;
    ::unlink(temporario.c_str());
    throw ErroDeGravacao(arquivo, erro);
  }
}

}  // namespace vx
