#pragma once

#include "vxframework/platform/DateTime.h"

#include <string>
#include <utility>

namespace vx {

// One item of the averbação queue (VXINTEGRACAOATEMFILA): a document's
// transaction number and the endorsement kind to send for it. A new item
// holds the zero date, 0 and the empty text.
class TAtemFilaModel {
 public:
  // The endorsement kinds, stored and compared exactly as written.
  static constexpr const char* kAverbarNfe = "AVERBARNFE";
  static constexpr const char* kAverbarNfeCancelada = "AVERBARNFECANCELADA";
  static constexpr const char* kAverbarCte = "AVERBARCTE";
  static constexpr const char* kAverbarCteCancelado = "AVERBARCTECANCELADO";

  TAtemFilaModel() = default;
  TAtemFilaModel(DateTime dtInclusao, double numTransVenda, std::string tipoEnvio);

  const DateTime& DtInclusao() const { return FDtInclusao; }
  double NumTransVenda() const { return FNumTransVenda; }
  const std::string& TipoEnvio() const { return FTipoEnvio; }

  void SetDtInclusao(DateTime value) { FDtInclusao = value; }
  void SetNumTransVenda(double value) { FNumTransVenda = value; }
  void SetTipoEnvio(std::string value) { FTipoEnvio = std::move(value); }

 private:
  DateTime FDtInclusao;
  double FNumTransVenda = 0;
  std::string FTipoEnvio;
};

}  // namespace vx
