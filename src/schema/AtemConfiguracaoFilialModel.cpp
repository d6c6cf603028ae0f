/*
 * Out-of-line constructor and setters of the branch mapping model; each setter stores its argument
 * unchanged, without checks.
 */
#include "schema/AtemConfiguracaoFilialModel.h"

namespace vx {

TAtemConfiguracaoFilialModel::TAtemConfiguracaoFilialModel() = default;

void TAtemConfiguracaoFilialModel::SetCodFilial(const std::string& value) {
  FCodFilial = value;
}

void TAtemConfiguracaoFilialModel::SetCodAtem(const std::string& value) {
  FCodAtem = value;
}

}  // namespace vx
