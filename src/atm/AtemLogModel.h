#pragma once

#include "vxframework/platform/Clock.h"
#include "vxframework/platform/DateTime.h"

#include <string>
#include <utility>

namespace vx {

// One row of the AT&M transaction log (VXINTEGRACAOATEMLOG): one answer of
// the endorsement service.
class TAtemLogModel {
 public:
  // DtLog is today's date (no time of day) on the clock; the number is 0 and
  // every text empty.
  explicit TAtemLogModel(const Clock& clock = Clock::System());

  DateTime DtLog() const { return FDtLog; }
  const std::string& TipoEnvio() const { return FTipoEnvio; }
  const std::string& XmlRetorno() const { return FXmlRetorno; }
  const std::string& CodErroAtem() const { return FCodErroAtem; }
  const std::string& DescricaoErroAtem() const { return FDescricaoErroAtem; }
  double NumTransVenda() const { return FNumTransVenda; }
  const std::string& CodFilial() const { return FCodFilial; }

  void SetDtLog(DateTime value) { FDtLog = value; }
  void SetTipoEnvio(std::string value) { FTipoEnvio = std::move(value); }
  void SetXmlRetorno(std::string value) { FXmlRetorno = std::move(value); }
  void SetCodErroAtem(std::string value) { FCodErroAtem = std::move(value); }
  void SetDescricaoErroAtem(std::string value) { FDescricaoErroAtem = std::move(value); }
  void SetNumTransVenda(double value) { FNumTransVenda = value; }
  void SetCodFilial(std::string value) { FCodFilial = std::move(value); }

 private:
  DateTime FDtLog;
  std::string FTipoEnvio;
  std::string FXmlRetorno;
  std::string FCodErroAtem;
  std::string FDescricaoErroAtem;
  double FNumTransVenda = 0;
  std::string FCodFilial;
};

}  // namespace vx
