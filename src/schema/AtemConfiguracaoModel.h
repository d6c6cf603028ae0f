#pragma once

#include "vxframework/platform/DateTime.h"

#include <cstdint>
#include <string>

namespace vx {

// The integration's settings row (ID 1 of VXINTEGRACAOATEMCONFIG) in memory.
// A new model holds empty texts, zeros and the zero date.
class TAtemConfiguracaoModel {
 public:
  TAtemConfiguracaoModel();

  std::uint32_t Id() const { return FId; }
  const std::string& EnderecoWebService() const { return FEnderecoWebService; }
  const std::string& UsuarioWebService() const { return FUsuarioWebService; }
  const std::string& SenhaWebService() const { return FSenhaWebService; }
  std::uint32_t IntervaloSincronismo() const { return FIntervaloSincronismo; }  // minutes
  const DateTime& UltimoSincronismo() const { return FUltimoSincronismo; }

  void SetId(std::uint32_t value);
  void SetEnderecoWebService(const std::string& value);
  void SetUsuarioWebService(const std::string& value);
  void SetSenhaWebService(const std::string& value);
  void SetIntervaloSincronismo(std::uint32_t value);
  void SetUltimoSincronismo(const DateTime& value);

 private:
  std::uint32_t FId;
  std::string FEnderecoWebService;
  std::string FUsuarioWebService;
  std::string FSenhaWebService;
  std::uint32_t FIntervaloSincronismo;
  DateTime FUltimoSincronismo;
};

}  // namespace vx
