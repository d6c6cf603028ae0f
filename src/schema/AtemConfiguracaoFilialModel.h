#pragma once

#include <string>

namespace vx {

// The AT&M code ("codatm") of one ERP branch (a row of
// VXINTEGRACAOATEMCONFIGFILIAL).
class TAtemConfiguracaoFilialModel {
 public:
  TAtemConfiguracaoFilialModel();

  const std::string& CodFilial() const { return FCodFilial; }
  const std::string& CodAtem() const { return FCodAtem; }

  void SetCodFilial(const std::string& value);
  void SetCodAtem(const std::string& value);

 private:
  std::string FCodFilial;
  std::string FCodAtem;
};

}  // namespace vx
