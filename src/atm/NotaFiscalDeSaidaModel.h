#pragma once

#include <string>
#include <utility>

namespace vx {

// The header of an outbound invoice (VXNFSAID) as the queue pass needs it:
// its transaction number and the branch that issued it.
class TNotaFiscalDeSaidaModel {
 public:
  TNotaFiscalDeSaidaModel();

  double NumTransVenda() const { return FNumTransVenda; }
  const std::string& CodFilial() const { return FCodFilial; }

  void SetNumTransVenda(double value) { FNumTransVenda = value; }
  void SetCodFilial(std::string value) { FCodFilial = std::move(value); }

 private:
  double FNumTransVenda = 0;
  std::string FCodFilial;
};

}  // namespace vx
