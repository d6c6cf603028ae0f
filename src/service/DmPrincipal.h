#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "atm/ATMWebSvrPortType.h"
#include "atm/AtemWebService.h"
#include "atm/HTTPRIO.h"

namespace vx {

// The shared data module: the one SOAP client of the AT&M calls and the
// exchange files that keep a copy of every request and answer.
//
// The exchange folder is "ATEM" inside the spool folder; it is made at the
// first call (only that last folder). Each call writes
//   atem_transacao_<NumTransVenda>_request.xml   (the request as sent, with
//                                                 the password masked)
//   atem_transacao_<NumTransVenda>_response.xml  (the answer's bytes as
//                                                 received)
// replacing the files of an earlier call with the same number. The bytes stay
// as they came, in whatever charset, except that every line break becomes
// CR LF, the last line ends with CR LF too, and the AT&M password
// (SetSenhaWebService) is masked wherever it shows, also in the answer.
//
// Calls are made one at a time: nothing here is locked.
class TdmPrincipal : public TModuloDeDadosAtem {
 public:
  // What the request file shows in place of the password.
  static constexpr std::string_view kSenhaMascarada = kATMSenhaMascarada;

  explicit TdmPrincipal(std::filesystem::path pastaSpool);
  TdmPrincipal(const TdmPrincipal&) = delete;
  TdmPrincipal& operator=(const TdmPrincipal&) = delete;

  THTTPRIO& HTTPRIO1() override { return FHTTPRIO1; }

  // The transaction number that names the files of the next call. Throws
  // std::invalid_argument for a text that is no plain file-name part
  // (path separators, "..", control characters).
  void SetNumTransVenda(const std::string& Value) override;
  const std::string& NumTransVenda() const { return FNumTransVenda; }

  // The latest answer: one entry, its lines each followed by CR LF; empty
  // before the first answer. Not cleared before a call.
  const std::vector<std::string>& Xml() const { return slXml; }
  // Xml read as one text: each entry followed by CR LF.
  std::string XmlText() const override;
  // Forgets the latest answer, so that a call that gets none leaves none.
  void LimparXml() override { slXml.clear(); }

  // The password to mask in what is written of the exchanges (none: empty).
  void SetSenhaWebService(const std::string& Value) override { FSenhaWebService = Value; }

  std::filesystem::path PastaAtem() const { return FPastaAtem; }
  // "RESPOSTAS_PENDENTES" inside the exchange folder: the answers whose
  // writes are not committed yet.
  std::filesystem::path PastaRespostasGuardadas() const override {
    return FPastaAtem / "RESPOSTAS_PENDENTES";
  }
  std::filesystem::path ArquivoRequest() const;
  std::filesystem::path ArquivoResponse() const;

  // The client's hooks (wired by the constructor). Write the exchange files;
  // a write error propagates and ends the call.
  void HTTPRIO1BeforeExecute(const std::string& MethodName, std::string_view SOAPRequest);
  // SOAPResponse: the bytes as received; Texto: the same answer as UTF-8.
  void HTTPRIO1AfterExecute(const std::string& MethodName, std::string_view SOAPResponse,
                            const THTTPRIO::TRespostaDecodificada& Texto);

  // The request with the content of every <senha> element replaced by
  // kSenhaMascarada.
  static std::string MascararSenha(std::string_view SOAPRequest);

 private:
  void CriarPasta() const;

  std::filesystem::path FPastaAtem;
  THTTPRIO FHTTPRIO1;
  std::vector<std::string> slXml;
  std::vector<std::string> slXmlRequest;
  std::vector<std::string> slXmlResponse;
  std::string FNumTransVenda;
  std::string FSenhaWebService;
  // scriptDadosSeguro (the insurance write-back script) belongs to the
  // write-back unit and is not kept here.
};

}  // namespace vx
