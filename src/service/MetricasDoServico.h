#pragma once

#include "service/ResultadoDoCiclo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vx {

// The service's figures since it started, for node_exporter's textfile
// collector: documents endorsed, refused, skipped and failed, the queue's
// depth, the cycles' durations and times, the AT&M calls' durations and the
// error lines by phase, in Prometheus's text exposition format. Every name
// begins with "vxsrv5914_".
class TMetricasDoServico {
 public:
  // Upper bounds (seconds) of the AT&M call duration buckets; +Inf follows.
  static constexpr std::array<double, 12> kLimitesDasChamadas = {0.05, 0.1, 0.25, 0.5, 1,  2.5,
                                                                 5,    10,  15,   30,  60, 120};

  // Adds what a cycle (run or skipped) did. Its error lines are counted by
  // ContarErro as they are written.
  void Registrar(const TResultadoDoCiclo& ciclo);
  void ContarErro(TFase fase);

  // The whole exposition, HELP and TYPE lines included.
  std::string Texto() const;

  // Writes Texto() into a temporary file of the same folder and renames it
  // over `arquivo`, so that a reader sees the old file or the new one, never
  // half of one. Throws std::runtime_error naming the file.
  void Gravar(const std::filesystem::path& arquivo) const;

 private:
  std::size_t ciclosSemErro_ = 0;
  std::size_t ciclosComErro_ = 0;
  std::size_t ciclosNaoExecutados_ = 0;
  std::size_t listados_ = 0;
  std::size_t enfileirados_ = 0;
  std::size_t averbados_ = 0;
  std::size_t recusadosAtem_ = 0;
  std::size_t recusadosNossos_ = 0;
  std::size_t semResultado_ = 0;
  std::size_t semCabecalho_ = 0;
  std::size_t semCodigoAtem_ = 0;
  std::size_t semDocumento_ = 0;
  std::size_t jaAverbados_ = 0;
  std::size_t tipoDesconhecido_ = 0;
  std::size_t falhas_ = 0;
  std::optional<std::size_t> naFila_;
  std::size_t guardadasRegistradas_ = 0;
  std::optional<std::size_t> guardadas_;
  std::optional<double> duracaoDoUltimoCiclo_;
  std::optional<std::int64_t> fimDoUltimoCiclo_;
  std::optional<std::int64_t> fimDoUltimoCicloSemErro_;
  std::array<std::size_t, kLimitesDasChamadas.size()> chamadasAte_{};  // not cumulative
  std::size_t chamadas_ = 0;
  double segundosDeChamadas_ = 0;
  std::array<std::size_t, kFases> erros_{};
};

}  // namespace vx
