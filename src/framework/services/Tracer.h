#pragma once

// Timing trace of the named steps of a process: how often each step started,
// how long it took in total, and a plain-text report of both.

#include "vxframework/platform/Clock.h"
#include "vxframework/platform/DateTime.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::framework {

// A monotonic millisecond count, for durations that must not follow changes
// of the wall clock.
class TempoMonotonico {
 public:
  virtual ~TempoMonotonico() = default;
  virtual std::int64_t Milissegundos() const = 0;

  // std::chrono::steady_clock.
  static const TempoMonotonico& Sistema();
};

// The decimal separator of the process's numeric regional settings
// (localeconv, LC_NUMERIC); "." when the locale names none.
std::string SeparadorDecimalDoLocale();

// One traced step.
class TItemTrace {
 public:
  explicit TItemTrace(std::string descricao) : fDescricao(std::move(descricao)) {}

  const std::string& Descricao() const { return fDescricao; }
  std::int32_t Qtde() const { return fQtde; }
  std::int64_t Tempo() const { return fTempo; }
  const DateTime& Inicio() const { return fInicio; }
  const DateTime& Fim() const { return fFim; }

  void Iniciar(const DateTime& agora, std::int64_t agoraMs);
  void Finalizar(const DateTime& agora, std::int64_t agoraMs);

 private:
  std::string fDescricao;   // upper case
  std::int32_t fQtde = 0;   // number of starts
  std::int64_t fTempo = 0;  // total milliseconds
  DateTime fInicio;         // last start
  DateTime fFim;            // last end
  std::int64_t fInicioMs = 0;
};

// Not safe for use from several threads.
class TTracer {
 public:
  using SeparadorDecimal = std::function<std::string()>;

  explicit TTracer(const Clock& relogio = Clock::System(),
                   const TempoMonotonico& tempo = TempoMonotonico::Sistema(),
                   SeparadorDecimal separadorDecimal = SeparadorDecimalDoLocale);

  // Starts the step; a step is named case-insensitively.
  void Iniciar(std::string_view pDescricao);
  // Ends the step, adding the whole milliseconds since its last start; a step
  // never started is ignored.
  void Finalizar(std::string_view pDescricao);
  // Writes the report to the file (created or replaced; a byte-order mark of
  // the replaced file is kept). The lines built so far are written even when
  // building the report fails; the failure then propagates.
  void GerarRelatorio(const std::filesystem::path& pNomeArquivo) const;

  // The report's lines.
  std::vector<std::string> Relatorio() const;

  // The steps, in the order in which they were first started.
  const std::vector<TItemTrace>& Lista() const { return fLista; }

 private:
  TItemTrace* Procurar(const std::string& descricao);
  void GerarLinhas(std::vector<std::string>& linhas) const;

  const Clock& relogio_;
  const TempoMonotonico& tempo_;
  SeparadorDecimal separadorDecimal_;
  std::vector<TItemTrace> fLista;
};

}  // namespace vx::framework
