#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vx {

// A failed HTTP exchange: no connection, a timeout, a refused certificate, an
// HTTP status the client does not read, a refused content type. StatusCode is
// the HTTP status when an answer arrived, else 0.
class ESOAPHTTPException : public std::runtime_error {
 public:
  ESOAPHTTPException(const std::string& message, long statusCode = 0)
      : std::runtime_error(message), FStatusCode(statusCode) {}
  long StatusCode() const { return FStatusCode; }

 private:
  long FStatusCode;
};

// Transport settings of the client. The defaults are the safe ones: every call
// ends within Timeout, and https certificates and host names are verified
// against the system's trust store.
struct THTTPRIOSettings {
  std::chrono::milliseconds ConnectTimeout{15000};
  std::chrono::milliseconds Timeout{120000};  // whole exchange, connection included
  // A CA bundle to trust instead of the system's store (empty: system store).
  std::string CAFile;
  // The one host (name or address, letter case ignored) whose certificate
  // problems are accepted: an untrusted issuer, a host-name mismatch, an
  // expired certificate. Empty: none. Every exchange that uses it raises a
  // warning.
  std::string AcceptInvalidCertsForHost;
  // A loaded service description is used for this long, then read again
  // (DiscardDescriptions() forgets it at once, e.g. at the start of a pass).
  std::chrono::milliseconds DescriptionMaxAge{std::chrono::minutes(10)};
  // Answers longer than this end the exchange with an error.
  std::size_t MaxResponseSize = std::size_t{64} * 1024 * 1024;
  std::string UserAgent = "vxsrv5914";
  // AT&M calls a queue pass keeps in flight at once (1: one at a time).
  int ChamadasSimultaneas = 4;
};

// The SOAP client's transport: binds to a service description (WSDL) or to an
// endpoint address, resolves where and with which SOAPAction an operation is
// posted, and makes the HTTP exchanges over kept-alive connections.
//
// A description is loaded once per WSDL location and kept by the client until
// it is older than Settings.DescriptionMaxAge, until DiscardDescriptions() or
// until an exchange with the endpoint it named fails.
//
// Not safe for use by two threads at once: several exchanges may be in
// flight, all driven by the one thread that uses the client.
class THTTPRIO {
 public:
  // Called just before the request is sent (the bytes are sent unchanged) and
  // just after an answer that will be read has arrived. An exception thrown
  // by a hook ends the call with that exception.
  using TBeforeExecuteEvent =
      std::function<void(const std::string& MethodName, std::string_view SOAPRequest)>;

  using TWarningEvent = std::function<void(const std::string& Message)>;

  THTTPRIO();
  ~THTTPRIO();
  THTTPRIO(const THTTPRIO&) = delete;
  THTTPRIO& operator=(const THTTPRIO&) = delete;

  // Binding through a service description: clears the endpoint URL.
  void SetWSDLLocation(const std::string& Value);
  const std::string& WSDLLocation() const { return FWSDLLocation; }
  void SetService(const std::string& Value) { FService = Value; }
  const std::string& Service() const { return FService; }
  void SetPort(const std::string& Value) { FPort = Value; }
  const std::string& Port() const { return FPort; }
  // Binding straight to an endpoint: clears the WSDL location.
  void SetURL(const std::string& Value);
  const std::string& URL() const { return FURL; }
  // The SOAPAction used with an endpoint URL; "%operationName%" is replaced by
  // the operation's name.
  void SetSOAPActionTemplate(const std::string& Value) { FSOAPActionTemplate = Value; }

  THTTPRIOSettings Settings;
  TBeforeExecuteEvent OnBeforeExecute;
  TWarningEvent OnWarning;

  // One SOAP exchange: POSTs `Request` (a complete envelope in UTF-8) for the
  // operation and returns the answer's body as UTF-8 text. An HTTP status
  // above 299 other than 500, or a content type of exactly text/plain or
  // text/html, is an error. Throws ESOAPHTTPException or std::runtime_error.
  // A request is sent once: when a kept-alive connection dies after the
  // request went out and before any answer, the call fails (the server may
  // have acted on it) instead of being sent again on a fresh connection.
  // The same as Concluir(Iniciar(Operation, Request)).
  std::string Execute(const std::string& Operation, const std::string& Request);

  // Several exchanges in flight at once, on the calling thread (libcurl's
  // multi interface; kept-alive connections are reused). Iniciar resolves
  // where the operation goes (the description is read once, as for Execute),
  // runs OnBeforeExecute and starts the transfer; its errors are Execute's.
  // Concluir waits for that exchange (moving the others on meanwhile) and
  // reads it as Execute does, OnAfterExecute and warnings included, at the
  // moment the caller chooses; it throws what Execute would have thrown.
  // Every started exchange must be concluded (the destructor abandons the
  // rest).
  using TChamada = std::uint64_t;
  TChamada Iniciar(const std::string& Operation, const std::string& Request);
  std::string Concluir(TChamada Chamada);
  // True when the exchange's transfer has ended (Concluir will not wait).
  bool Terminada(TChamada Chamada);
  std::size_t EmAndamento() const;

  // An answer's bytes as UTF-8 text, never with a character silently
  // replaced: a byte-order mark decides first; then the charset the answer
  // declares (the Content-Type's charset, else the XML declaration's
  // encoding); without one, text that is valid UTF-8 is UTF-8 and anything
  // else is in the code page (AnsiCodePage()). Bytes that are not valid in
  // the declared charset, or a charset iconv does not know, are read in the
  // code page instead (ISO-8859-1 when they are not valid there either, which
  // takes every byte), and Aviso says so.
  struct TRespostaDecodificada {
    std::string Texto;
    std::string Charset;  // what the text was read as ("UTF-8", "ISO-8859-1"...)
    std::string Aviso;    // empty when the declared charset (or none) served
  };
  static TRespostaDecodificada DecodificarResposta(std::string_view Bytes,
                                                   std::string_view ContentType);

  // SOAPResponse: the answer's bytes as received; Texto: the same answer
  // read as UTF-8 text (DecodificarResposta).
  using TAfterExecuteEvent =
      std::function<void(const std::string& MethodName, std::string_view SOAPResponse,
                         const TRespostaDecodificada& Texto)>;
  TAfterExecuteEvent OnAfterExecute;

  // Where and with which action an operation is posted under the current
  // binding (loads the description when needed). An empty optional action
  // means the description names none.
  struct TTarget {
    std::string Endpoint;
    std::optional<std::string> SOAPAction;
  };
  TTarget Resolve(const std::string& Operation);

  void DiscardDescriptions() { FDescriptions.clear(); }
  std::size_t LoadedDescriptions() const { return FDescriptions.size(); }

  // An http or https URL's host name, without brackets, port or credentials
  // (empty when the text is not such a URL).
  static std::string HostOf(const std::string& Url);

 private:
  struct TDescription {
    std::string Endpoint;
    std::map<std::string, std::string> Actions;  // operation -> soapAction
    std::chrono::steady_clock::time_point Loaded;
  };
  struct TAnswer {
    long Status = 0;
    std::string StatusText;
    std::string ContentType;
    std::string Body;
  };
  class TCurl;
  class TTransferencia;
  class TMulti;

  const TDescription& Description();
  TAnswer Perform(const std::string& Url, const std::string* PostBody,
                  const std::optional<std::string>& SOAPAction);
  std::string Ler(TTransferencia& Transferencia);

  std::unique_ptr<TCurl> FCurl;
  std::unique_ptr<TMulti> FMulti;
  std::string FWSDLLocation;
  std::string FService;
  std::string FPort;
  std::string FURL;
  std::string FSOAPActionTemplate;
  std::map<std::string, TDescription> FDescriptions;  // by WSDL location
};

}  // namespace vx
