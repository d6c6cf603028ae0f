#pragma once

#include <string>
#include <utility>

namespace vx {

// The electronic documents of one outbound transaction (VXDOCELETRONICO):
// the four XML texts of which one is sent to AT&M.
class TDocumentoEletronicoModel {
 public:
  TDocumentoEletronicoModel();

  double NumTransVenda() const { return FNumTransVenda; }
  const std::string& XmlNfe() const { return FXmlNfe; }
  const std::string& XmlNfeCancelamento() const { return FXmlNfeCancelamento; }
  const std::string& XmlCte() const { return FXmlCte; }
  const std::string& XmlCteCancelamento() const { return FXmlCteCancelamento; }

  void SetNumTransVenda(double value) { FNumTransVenda = value; }
  void SetXmlNfe(std::string value) { FXmlNfe = std::move(value); }
  void SetXmlNfeCancelamento(std::string value) { FXmlNfeCancelamento = std::move(value); }
  void SetXmlCte(std::string value) { FXmlCte = std::move(value); }
  void SetXmlCteCancelamento(std::string value) { FXmlCteCancelamento = std::move(value); }

 private:
  double FNumTransVenda = 0;
  std::string FXmlNfe;
  std::string FXmlNfeCancelamento;
  std::string FXmlCte;
  std::string FXmlCteCancelamento;
};

}  // namespace vx
