#pragma once

// Client binding of the AT&M endorsement ("averbação") web service: the port
// type ATMWebSvrPortType, the records of its answers and the factory that
// binds the port type to a SOAP client.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "atm/HTTPRIO.h"
#include "atm/MascaraDeSenha.h"
#include "vxframework/platform/DateTime.h"

namespace vx {

inline constexpr std::string_view kATMWebSvrNamespace = "urn:ATMWebSvr";
inline constexpr std::string_view kATMWebSvrService = "ATMWebSvr";
inline constexpr std::string_view kATMWebSvrPort = "ATMWebSvrPort";
inline constexpr std::string_view kATMWebSvrSOAPAction = "urn:ATMWebSvr#%operationName%";

// The AT&M host of the default addresses: VX_ATM_HOST when set ("host",
// "host:port", or with a scheme "http://host:port"; https when none is
// given), else webserver.averba.com.br.
std::string ATMDefaultHost();
// https://<host>/20/index.soap?wsdl and https://<host>/20/index.soap
std::string ATMDefaultWSDLLocation();
std::string ATMDefaultEndpoint();

// A request that cannot be sent: a parameter that is not valid UTF-8 or holds
// a character XML 1.0 cannot carry. It belongs to the document, not to the
// connection.
class EATMRequisicaoInvalida : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// An answer that carries a document type declaration. AT&M's answers never
// do; what such a declaration defines (entities, external files) is never
// read, and the answer is refused whole.
class EATMRespostaComDoctype : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A SOAP fault answered by the service. The message is the fault's text.
class ESOAPFault : public std::runtime_error {
 public:
  ESOAPFault(const std::string& faultString, std::string faultCode, std::string detail)
      : std::runtime_error(faultString),
        FFaultCode(std::move(faultCode)),
        FDetail(std::move(detail)) {}
  const std::string& FaultCode() const { return FFaultCode; }
  const std::string& Detail() const { return FDetail; }

 private:
  std::string FFaultCode;
  std::string FDetail;
};

// An XML Schema dateTime value: the civil date and time as written and the
// zone offset when one was given.
class TXSDateTime {
 public:
  // "YYYY-MM-DDThh:mm:ss[.fff...][Z|(+|-)hh:mm]"; throws std::invalid_argument.
  static TXSDateTime Parse(std::string_view text);
  // As Parse, but also takes a blank in place of the "T" and a zone written
  // without its colon ("-0300"); none when the text still does not read.
  static std::optional<TXSDateTime> TryParseLenient(std::string_view text);
  const DateTime& Value() const { return FValue; }
  // Minutes east of UTC; empty when the text had no zone.
  std::optional<int> UtcOffsetMinutes() const { return FOffset; }
  std::string Text() const;

 private:
  DateTime FValue;
  std::optional<int> FOffset;
};

// Base of the answer records.
class TRemotable {
 public:
  TRemotable() = default;
  virtual ~TRemotable() = default;
  TRemotable(const TRemotable&) = delete;
  TRemotable& operator=(const TRemotable&) = delete;
};

class ErroProcesso : public TRemotable {
 public:
  const std::string& Codigo() const { return FCodigo; }
  void SetCodigo(std::string v) { FCodigo = std::move(v); }
  const std::string& Descricao() const { return FDescricao; }
  void SetDescricao(std::string v) { FDescricao = std::move(v); }
  const std::string& ValorEsperado() const { return FValorEsperado; }
  void SetValorEsperado(std::string v);
  bool ValorEsperado_Specified() const { return FValorEsperado_Specified; }
  const std::string& ValorInformado() const { return FValorInformado; }
  void SetValorInformado(std::string v);
  bool ValorInformado_Specified() const { return FValorInformado_Specified; }

 private:
  std::string FCodigo;
  std::string FDescricao;
  std::string FValorEsperado;
  bool FValorEsperado_Specified = false;
  std::string FValorInformado;
  bool FValorInformado_Specified = false;
};

class InfoProcesso : public TRemotable {
 public:
  const std::string& Codigo() const { return FCodigo; }
  void SetCodigo(std::string v) { FCodigo = std::move(v); }
  const std::string& Descricao() const { return FDescricao; }
  void SetDescricao(std::string v) { FDescricao = std::move(v); }

 private:
  std::string FCodigo;
  std::string FDescricao;
};

class DadosSeguro : public TRemotable {
 public:
  const std::string& NumeroAverbacao() const { return FNumeroAverbacao; }
  void SetNumeroAverbacao(std::string v) { FNumeroAverbacao = std::move(v); }
  const std::string& CNPJSeguradora() const { return FCNPJSeguradora.Value; }
  void SetCNPJSeguradora(std::string v) { FCNPJSeguradora.Set(std::move(v)); }
  bool CNPJSeguradora_Specified() const { return FCNPJSeguradora.Specified; }
  const std::string& NomeSeguradora() const { return FNomeSeguradora.Value; }
  void SetNomeSeguradora(std::string v) { FNomeSeguradora.Set(std::move(v)); }
  bool NomeSeguradora_Specified() const { return FNomeSeguradora.Specified; }
  const std::string& NumApolice() const { return FNumApolice.Value; }
  void SetNumApolice(std::string v) { FNumApolice.Set(std::move(v)); }
  bool NumApolice_Specified() const { return FNumApolice.Specified; }
  const std::string& TpMov() const { return FTpMov.Value; }
  void SetTpMov(std::string v) { FTpMov.Set(std::move(v)); }
  bool TpMov_Specified() const { return FTpMov.Specified; }
  const std::string& TpDDR() const { return FTpDDR.Value; }
  void SetTpDDR(std::string v) { FTpDDR.Set(std::move(v)); }
  bool TpDDR_Specified() const { return FTpDDR.Specified; }
  // A decimal number as text, with a point as decimal separator.
  const std::string& ValorAverbado() const { return FValorAverbado.Value; }
  void SetValorAverbado(std::string v) { FValorAverbado.Set(std::move(v)); }
  bool ValorAverbado_Specified() const { return FValorAverbado.Specified; }
  const std::string& RamoAverbado() const { return FRamoAverbado.Value; }
  void SetRamoAverbado(std::string v) { FRamoAverbado.Set(std::move(v)); }
  bool RamoAverbado_Specified() const { return FRamoAverbado.Specified; }

 private:
  struct TOptionalText {
    std::string Value;
    bool Specified = false;
    void Set(std::string v) {
      Value = std::move(v);
      Specified = true;
    }
  };
  std::string FNumeroAverbacao;
  TOptionalText FCNPJSeguradora;
  TOptionalText FNomeSeguradora;
  TOptionalText FNumApolice;
  TOptionalText FTpMov;
  TOptionalText FTpDDR;
  TOptionalText FValorAverbado;
  TOptionalText FRamoAverbado;
};

using ErrosProcesso = std::vector<std::unique_ptr<ErroProcesso>>;
using InfosProcesso = std::vector<std::unique_ptr<InfoProcesso>>;
using Array_Of_DadosSeguro = std::vector<std::unique_ptr<DadosSeguro>>;

class SuccessProcesso : public TRemotable {
 public:
  ~SuccessProcesso() override;
  // Null when the answer had none, or a text no dateTime reading accepts
  // (dhAverbacaoTexto keeps what was written).
  const TXSDateTime* dhAverbacao() const { return FdhAverbacao.get(); }
  void SetdhAverbacao(std::unique_ptr<TXSDateTime> v) { FdhAverbacao = std::move(v); }
  const std::string& dhAverbacaoTexto() const { return FdhAverbacaoTexto; }
  void SetdhAverbacaoTexto(std::string v) { FdhAverbacaoTexto = std::move(v); }
  const std::string& Protocolo() const { return FProtocolo; }
  void SetProtocolo(std::string v) { FProtocolo = std::move(v); }
  const Array_Of_DadosSeguro& DadosSeguro() const { return FDadosSeguro; }
  void SetDadosSeguro(Array_Of_DadosSeguro v);
  bool DadosSeguro_Specified() const { return FDadosSeguro_Specified; }

 private:
  std::unique_ptr<TXSDateTime> FdhAverbacao;
  std::string FdhAverbacaoTexto;
  std::string FProtocolo;
  Array_Of_DadosSeguro FDadosSeguro;
  bool FDadosSeguro_Specified = false;
};

class SuccessProcessoMDFe : public TRemotable {
 public:
  ~SuccessProcessoMDFe() override;
  const TXSDateTime* dhChancela() const { return FdhChancela.get(); }
  void SetdhChancela(std::unique_ptr<TXSDateTime> v) { FdhChancela = std::move(v); }
  const std::string& dhChancelaTexto() const { return FdhChancelaTexto; }
  void SetdhChancelaTexto(std::string v) { FdhChancelaTexto = std::move(v); }
  const std::string& Protocolo() const { return FProtocolo; }
  void SetProtocolo(std::string v) { FProtocolo = std::move(v); }

 private:
  std::unique_ptr<TXSDateTime> FdhChancela;
  std::string FdhChancelaTexto;
  std::string FProtocolo;
};

class Retorno : public TRemotable {
 public:
  ~Retorno() override;
  const std::string& Numero() const { return FNumero; }
  void SetNumero(std::string v) { FNumero = std::move(v); }
  const std::string& Serie() const { return FSerie; }
  void SetSerie(std::string v) { FSerie = std::move(v); }
  const std::string& Filial() const { return FFilial; }
  void SetFilial(std::string v) { FFilial = std::move(v); }
  const std::string& CNPJCli() const { return FCNPJCli; }
  void SetCNPJCli(std::string v);
  bool CNPJCli_Specified() const { return FCNPJCli_Specified; }
  // Specified only when the text read as a whole number; TpDocTexto keeps
  // what was written.
  std::int64_t TpDoc() const { return FTpDoc; }
  void SetTpDoc(std::int64_t v);
  bool TpDoc_Specified() const { return FTpDoc_Specified; }
  const std::string& TpDocTexto() const { return FTpDocTexto; }
  void SetTpDocTexto(std::string v) { FTpDocTexto = std::move(v); }
  const std::string& InfAdic() const { return FInfAdic; }
  void SetInfAdic(std::string v);
  bool InfAdic_Specified() const { return FInfAdic_Specified; }
  const ErrosProcesso& Erros() const { return FErros; }
  void SetErros(ErrosProcesso v);
  bool Erros_Specified() const { return FErros_Specified; }
  // Null when the answer had none: test before use.
  const SuccessProcesso* Averbado() const { return FAverbado.get(); }
  void SetAverbado(std::unique_ptr<SuccessProcesso> v);
  bool Averbado_Specified() const { return FAverbado_Specified; }
  const InfosProcesso& Infos() const { return FInfos; }
  void SetInfos(InfosProcesso v);
  bool Infos_Specified() const { return FInfos_Specified; }

 private:
  std::string FNumero;
  std::string FSerie;
  std::string FFilial;
  std::string FCNPJCli;
  bool FCNPJCli_Specified = false;
  std::int64_t FTpDoc = 0;
  bool FTpDoc_Specified = false;
  std::string FTpDocTexto;
  std::string FInfAdic;
  bool FInfAdic_Specified = false;
  ErrosProcesso FErros;
  bool FErros_Specified = false;
  std::unique_ptr<SuccessProcesso> FAverbado;
  bool FAverbado_Specified = false;
  InfosProcesso FInfos;
  bool FInfos_Specified = false;
};

class RetornoMDFe : public TRemotable {
 public:
  ~RetornoMDFe() override;
  const std::string& Numero() const { return FNumero; }
  void SetNumero(std::string v) { FNumero = std::move(v); }
  const std::string& Serie() const { return FSerie; }
  void SetSerie(std::string v) { FSerie = std::move(v); }
  const std::string& Filial() const { return FFilial; }
  void SetFilial(std::string v) { FFilial = std::move(v); }
  const ErrosProcesso& Erros() const { return FErros; }
  void SetErros(ErrosProcesso v);
  bool Erros_Specified() const { return FErros_Specified; }
  const SuccessProcessoMDFe* Declarado() const { return FDeclarado.get(); }
  void SetDeclarado(std::unique_ptr<SuccessProcessoMDFe> v);
  bool Declarado_Specified() const { return FDeclarado_Specified; }
  const InfosProcesso& Infos() const { return FInfos; }
  void SetInfos(InfosProcesso v);
  bool Infos_Specified() const { return FInfos_Specified; }

 private:
  std::string FNumero;
  std::string FSerie;
  std::string FFilial;
  ErrosProcesso FErros;
  bool FErros_Specified = false;
  std::unique_ptr<SuccessProcessoMDFe> FDeclarado;
  bool FDeclarado_Specified = false;
  InfosProcesso FInfos;
  bool FInfos_Specified = false;
};

// The AT&M port type. Each operation makes one SOAP call; it returns the
// answer's record, owned by the caller, or null when the answer carries no
// result record; every failure (description, connection, HTTP, content type,
// no envelope, SOAP fault) is an exception and no record.
class ATMWebSvrPortType {
 public:
  virtual ~ATMWebSvrPortType() = default;
  virtual std::unique_ptr<Retorno> averbaCTe(const std::string& usuario, const std::string& senha,
                                             const std::string& codatm,
                                             const std::string& xmlCTe) = 0;
  virtual std::unique_ptr<Retorno> averbaNFe(const std::string& usuario, const std::string& senha,
                                             const std::string& codatm,
                                             const std::string& xmlNFe) = 0;
  virtual std::unique_ptr<RetornoMDFe> declaraMDFe(const std::string& usuario,
                                                   const std::string& senha,
                                                   const std::string& codatm,
                                                   const std::string& xmlMDFe) = 0;
  virtual std::string AddBackMail(const std::string& usuario, const std::string& senha,
                                  const std::string& codatm, const std::string& aplicacao,
                                  const std::string& assunto, const std::string& remetentes,
                                  const std::string& destinatarios, const std::string& corpo,
                                  const std::string& chave, const std::string& chaveresp) = 0;
};

// Binds the port type to a client. UseWSDL: Addr is the location of the
// service description (empty: ATMDefaultWSDLLocation()), else the endpoint
// (empty: ATMDefaultEndpoint()). HTTPRIO: the client to bind, borrowed (it
// must outlive the result); null makes a client owned by the result. Throws
// when the address is no http or https URL.
std::unique_ptr<ATMWebSvrPortType> GetATMWebSvrPortType(bool UseWSDL = true, std::string Addr = {},
                                                        THTTPRIO* HTTPRIO = nullptr);

// The request envelope of an operation, exactly as sent (exposed for tests
// and tools). Parameters are (name, value) pairs in order. Throws
// EATMRequisicaoInvalida when a value is not valid UTF-8 or holds a character
// XML 1.0 cannot carry.
std::string ATMSoapRequest(std::string_view operation,
                           const std::vector<std::pair<std::string, std::string>>& parameters);

// Reads an answer body of averbaNFe/averbaCTe (null: no result record). The
// body is UTF-8 text (the transport decodes what arrives in another charset);
// an encoding named by its XML declaration is not applied again. Fields the
// service does not read never fail an answer: a TpDoc or a date that does not
// read keeps its text only. Throws on a SOAP fault (ESOAPFault), on an
// answer with a DOCTYPE (EATMRespostaComDoctype) or on an answer that is no
// SOAP envelope.
std::unique_ptr<Retorno> ATMLerRetorno(std::string_view answer);
std::unique_ptr<RetornoMDFe> ATMLerRetornoMDFe(std::string_view answer);

}  // namespace vx
