#pragma once

#include <string>
#include <utility>

namespace vx {

// The four arguments of one endorsement call (averbaNFe / averbaCTe): the
// web-service user and password, the branch's AT&M code and the document XML.
// One instance serves a whole queue pass and is overwritten for each item.
class TAtemWebServiceParametros {
 public:
  TAtemWebServiceParametros();

  const std::string& Usuario() const { return FUsuario; }
  const std::string& Senha() const { return FSenha; }
  const std::string& CodAtem() const { return FCodAtem; }
  const std::string& Xml() const { return FXml; }

  void SetUsuario(std::string value) { FUsuario = std::move(value); }
  void SetSenha(std::string value) { FSenha = std::move(value); }
  void SetCodAtem(std::string value) { FCodAtem = std::move(value); }
  void SetXml(std::string value) { FXml = std::move(value); }

 private:
  std::string FUsuario;
  std::string FSenha;
  std::string FCodAtem;
  std::string FXml;
};

}  // namespace vx
