/*
 * Constructor and setters of the settings model. Setters store values as given, with no range or
 * format checks.
 */
#include "schema/AtemConfiguracaoModel.h"

namespace vx {

// Id and interval start at zero, the texts empty, and the date at DateTime's default.
TAtemConfiguracaoModel::TAtemConfiguracaoModel() : FId(0), FIntervaloSincronismo(0) {}

void TAtemConfiguracaoModel::SetId(std::uint32_t value) {
  FId = value;
}

void TAtemConfiguracaoModel::SetEnderecoWebService(const std::string& value) {
  FEnderecoWebService = value;
}

void TAtemConfiguracaoModel::SetUsuarioWebService(const std::string& value) {
  FUsuarioWebService = value;
}

void TAtemConfiguracaoModel::SetSenhaWebService(const std::string& value) {
  FSenhaWebService = value;
}

void TAtemConfiguracaoModel::SetIntervaloSincronismo(std::uint32_t value) {
  FIntervaloSincronismo = value;
}

void TAtemConfiguracaoModel::SetUltimoSincronismo(const DateTime& value) {
  FUltimoSincronismo = value;
}

}  // namespace vx
