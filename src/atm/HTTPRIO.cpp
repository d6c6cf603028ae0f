/*
 * Implements a SOAP-over-HTTP client on libcurl. A caller binds it to a WSDL location or to a
 * fixed URL, Resolve turns an operation into an endpoint and a SOAPAction, and the request is
 * POSTed as XML. WSDL documents are fetched synchronously by Perform through the single TCurl easy
 * handle and cached per location in FDescriptions. SOAP calls go through TMulti: Iniciar builds a
 * TTransferencia, adds it to the multi handle and returns an id, and Concluir drives every
 * transfer until that one ends. Ler then checks status and content type, and DecodificarResposta
 * turns the bytes into UTF-8. Easy handles are pooled so libcurl can keep connections alive, and
 * transport failures or refused statuses erase the cached description in use.
 */
#include "atm/HTTPRIO.h"

#include "vxframework/platform/Text.h"
#include "vxframework/platform/TextFile.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <pugixml.hpp>
#include <vector>

namespace vx {
namespace {

std::string Trim(std::string_view text) {
  return std::string(TrimBlanks(text));
}

// Drops a namespace prefix, so "wsdl:service" gives "service" while "service" stays as is; only
// the first colon counts.
std::string_view LocalName(const char* name) {
  std::string_view n(name);
  const auto colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Returns the first element child whose local name matches, ignoring prefixes, and whose name
// attribute equals nameAttribute exactly; an empty nameAttribute takes the first matching element.
// With no match it returns a null node, and since pugixml's null nodes have no children, a null
// parent also gives a null node.
pugi::xml_node ChildByLocalName(pugi::xml_node parent, std::string_view local,
                                std::string_view nameAttribute = {}) {
  for (pugi::xml_node child : parent.children()) {
    if (child.type() == pugi::node_element && LocalName(child.name()) == local &&
        (nameAttribute.empty() || child.attribute("name").value() == nameAttribute)) {
      return child;
    }
  }
  return {};
}

// The value of `name=` in a header's parameters ("text/xml; charset=UTF-8"),
// without quotes; empty when absent.
std::string HeaderParameter(std::string_view header, std::string_view name) {
  // Parameters start after the first ';', so the media type is never taken as one, and each round
  // cuts out the text up to the next ';'. Example: "text/xml; charset=\"UTF-8\"" with name
  // "charset" gives part "charset=\"UTF-8\""; the name matches ignoring case, the quotes are
  // stripped and "UTF-8" is returned.
  std::size_t pos = header.find(';');
  while (pos != std::string_view::npos) {
    const std::size_t next = header.find(';', pos + 1);
    const std::string_view part =
        TrimBlanks(header.substr(pos + 1, next == std::string_view::npos ? next : next - pos - 1));
    const std::size_t eq = part.find('=');
    if (eq != std::string_view::npos && SameIgnoringCase(TrimBlanks(part.substr(0, eq)), name)) {
      std::string_view value = TrimBlanks(part.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return std::string(value);
    }
    pos = next;
  }
  return {};
}

// The encoding named by an XML declaration at the start of the bytes.
std::string XmlDeclarationEncoding(std::string_view bytes) {
  // Only bytes that begin exactly with "<?xml" are looked at, so leading whitespace or a
  // byte-order mark gives an empty result.
  if (!bytes.starts_with("<?xml")) {
    return {};
  }
  // Without "?>" the find gives npos and the whole input is searched.
  const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
  const std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) {
    return {};
  }
  std::size_t pos = declaration.find('=', at);
  if (pos == std::string_view::npos) {
    return {};
  }
  // Either quote character may open the value, and the closing quote must be the same character.
  // Example: "<?xml version=\"1.0\" encoding='ISO-8859-1'?>" finds the single quote after '=' and
  // returns ISO-8859-1.
  pos = declaration.find_first_of("\"'", pos);
  if (pos == std::string_view::npos) {
    return {};
  }
  const std::size_t end = declaration.find(declaration[pos], pos + 1);
  if (end == std::string_view::npos) {
    return {};
  }
  return std::string(declaration.substr(pos + 1, end - pos - 1));
}

std::optional<std::string> TryDecode(std::string_view bytes, const std::string& charset) {
  try {
    // Any std::runtime_error from the strict conversion becomes an empty optional, so
    // DecodificarResposta moves on to its next charset instead of failing.
    return FromCodePageStrict(bytes, charset);
  } catch (const std::runtime_error&) {
    return std::nullopt;  // a charset iconv does not know
  }
}

bool IsHttpUrl(std::string_view url) {
  const std::string lower = AsciiLower(url.substr(0, 8));
  return lower.starts_with("http://") || lower.starts_with("https://");
}

void GlobalInit() {
  static std::once_flag once;
  // THTTPRIO's constructor builds a TCurl, which calls this, so the global init has run before
  // TMulti makes any easy handle. call_once limits it to one call per process, however many
  // clients exist.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks collect during one exchange.
struct TTransfer {
  std::string Body;
  std::string StatusLine;
  // Set from Settings.MaxResponseSize for each exchange; the default 0 would refuse any non-empty
  // body.
  std::size_t Limit = 0;
  // Records that CollectBody, not the network, cut the transfer, so Resultado can report the size
  // limit instead of libcurl's generic write error.
  bool TooLarge = false;
};

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<TTransfer*>(user);
  const size_t bytes = size * count;
  // The check comes before appending, so Body never exceeds Limit. Example: with Limit 10 and Body
  // at 8 bytes, a chunk of 4 gives 12 > 10, so the chunk is dropped.
  if (transfer->Body.size() + bytes > transfer->Limit) {
    transfer->TooLarge = true;
    return 0;  // aborts the transfer
  }
  transfer->Body.append(data, bytes);
  return bytes;
}

// The request's body as libcurl reads it. libcurl sends a request again at
// once on a fresh connection when a kept-alive one dies before any answer;
// for that it must rewind the body, and a body already (partly) sent is not
// given again: the server may have received and acted on it, and a call is
// never repeated without anyone seeing it.
struct TCorpo {
  std::string Bytes;
  // Counts how many bytes of Bytes libcurl has already taken; RewindBody uses it to tell an
  // untouched body from one partly sent.
  std::size_t Lidos = 0;
  // Set when a rewind is refused, so Resultado can say the call was not repeated instead of
  // reporting libcurl's generic error.
  bool ReenvioRecusado = false;
};

size_t ReadBody(char* buffer, size_t size, size_t count, void* user) {
  auto* corpo = static_cast<TCorpo*>(user);
  // Gives at most what libcurl asks for and what is left. Once Lidos reaches the size this returns
  // 0, which ends the body.
  const size_t bytes = std::min(size * count, corpo->Bytes.size() - corpo->Lidos);
  std::copy_n(corpo->Bytes.data() + corpo->Lidos, bytes, buffer);
  corpo->Lidos += bytes;
  return bytes;
}

int RewindBody(void* user, curl_off_t offset, int origin) {
  auto* corpo = static_cast<TCorpo*>(user);
  // Accepts only a rewind to the start of a body none of which was read. Any other seek, or any
  // seek after bytes went out, fails and makes libcurl end the exchange with an error.
  if (origin == SEEK_SET && offset == 0 && corpo->Lidos == 0) {
    return CURL_SEEKFUNC_OK;  // nothing went out yet
  }
  corpo->ReenvioRecusado = true;
  return CURL_SEEKFUNC_FAIL;
}

size_t CollectHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<TTransfer*>(user);
  const size_t bytes = size * count;
  std::string_view line(data, bytes);
  // Each response's status line starts with "HTTP/"; all other header lines are accepted and
  // ignored.
  if (line.starts_with("HTTP/")) {
    transfer->StatusLine = Trim(line);  // the last one wins (after "100 Continue")
  }
  return bytes;
}

}  // namespace

// The one easy handle of the client: libcurl keeps its connection open
// between exchanges with the same host.
class THTTPRIO::TCurl {
 public:
  // Used only by Perform for the synchronous WSDL fetches; SOAP calls use TMulti's pooled handles
  // instead.
  TCurl() {
    GlobalInit();
    FHandle = curl_easy_init();
    if (FHandle == nullptr) {
      throw std::runtime_error("Não foi possível iniciar o cliente HTTP");
    }
  }
  ~TCurl() { curl_easy_cleanup(FHandle); }
  TCurl(const TCurl&) = delete;
  TCurl& operator=(const TCurl&) = delete;
  CURL* Handle() const { return FHandle; }

 private:
  CURL* FHandle = nullptr;
};

namespace {

// "HTTP/1.1 404 Not Found" -> "Not Found"
std::string ReasonPhrase(const std::string& statusLine) {
  const auto first = statusLine.find(' ');
  if (first == std::string::npos) {
    return {};
  }
  // A status line without a reason phrase, such as "HTTP/2 200", has no second space and gives an
  // empty string.
  const auto second = statusLine.find(' ', first + 1);
  return second == std::string::npos ? std::string() : statusLine.substr(second + 1);
}

class THeaderList {
 public:
  THeaderList() = default;
  ~THeaderList() { curl_slist_free_all(FList); }
  THeaderList(const THeaderList&) = delete;
  THeaderList& operator=(const THeaderList&) = delete;
  // curl_slist_append returns null on failure without touching the list, so FList is replaced only
  // on success and the destructor still frees everything built so far.
  void Add(const std::string& header) {
    curl_slist* next = curl_slist_append(FList, header.c_str());
    if (next == nullptr) {
      throw std::bad_alloc();
    }
    FList = next;
  }
  curl_slist* Get() const { return FList; }

 private:
  curl_slist* FList = nullptr;
};

}  // namespace

THTTPRIO::THTTPRIO() : FCurl(std::make_unique<TCurl>()) {}

THTTPRIO::~THTTPRIO() = default;

// The two bindings exclude each other: setting one clears the other, and Resolve uses the WSDL
// location whenever it is set.
void THTTPRIO::SetWSDLLocation(const std::string& Value) {
  FWSDLLocation = Value;
  FURL.clear();
}

void THTTPRIO::SetURL(const std::string& Value) {
  FURL = Value;
  FWSDLLocation.clear();
}

std::string THTTPRIO::HostOf(const std::string& Url) {
  // Schemes other than http and https give an empty host before any parsing, so such a URL never
  // matches AcceptInvalidCertsForHost.
  if (!IsHttpUrl(Url)) {
    return {};
  }
  CURLU* u = curl_url();
  if (u == nullptr) {
    return {};
  }
  std::string host;
  if (curl_url_set(u, CURLUPART_URL, Url.c_str(), 0) == CURLUE_OK) {
    char* part = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK && part != nullptr) {
      host = part;
      curl_free(part);
    }
  }
  curl_url_cleanup(u);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return AsciiLower(host);
}

// One exchange: its easy handle and everything libcurl reads from or writes
// to while it runs, kept at fixed addresses until it has ended.
class THTTPRIO::TTransferencia {
 public:
  TTransferencia(CURL* Handle, const THTTPRIOSettings& Settings, std::string Url,
                 const std::string* PostBody, const std::optional<std::string>& SOAPAction)
      : FHandle(Handle), FUrl(std::move(Url)) {
    // The check runs before the handle is touched, so a refused URL leaves the handle as it was,
    // ready for the caller to return it to the pool.
    if (!IsHttpUrl(FUrl)) {
      throw ESOAPHTTPException("Endereço não suportado (apenas http e https): \"" + FUrl + "\"");
    }
    // The reset drops every option a previous exchange left on a pooled handle, so all the options
    // below must be set again each time.
    CURL* h = FHandle;
    // A handle keeps its connection cache across a reset.
    curl_easy_reset(h);
    FTransfer.Limit = Settings.MaxResponseSize;
    // Copied apart from FTransfer.Limit so the error message can name the limit; the two timeouts
    // are kept for the same reason.
    FLimite = Settings.MaxResponseSize;
    FConnectTimeout = Settings.ConnectTimeout;
    FTimeout = Settings.Timeout;
    curl_easy_setopt(h, CURLOPT_URL, FUrl.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so a 3xx answer comes back as a status above 299, which
    // Description and Ler treat as an error.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    // The error buffer is a member of this object, so libcurl writes into it; the destructor
    // unsets the pointer before the object goes away.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, FErrorBuffer);
    // The timeout is clamped to at least 1 ms because libcurl reads 0 as no timeout, so even a
    // zero setting still bounds the exchange.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<std::int64_t>(1, Settings.ConnectTimeout.count())));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::max<std::int64_t>(1, Settings.Timeout.count())));
    curl_easy_setopt(h, CURLOPT_USERAGENT, Settings.UserAgent.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CollectBody);
    // These pointers into the object are why it can be neither copied nor moved, and why it lives
    // behind a unique_ptr until the exchange ends.
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &FTransfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CollectHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &FTransfer);

    const bool https = AsciiLower(FUrl.substr(0, 8)) == "https://";
    const bool insecure = https && !Settings.AcceptInvalidCertsForHost.empty() &&
                          HostOf(FUrl) == AsciiLower(Settings.AcceptInvalidCertsForHost);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, insecure ? 0L : 1L);
    // With VERIFYHOST at 2, libcurl checks that the certificate names the host.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, insecure ? 0L : 2L);
    if (!Settings.CAFile.empty()) {
      curl_easy_setopt(h, CURLOPT_CAINFO, Settings.CAFile.c_str());
    }
    if (insecure) {
      FAviso = "Aviso: o certificado do servidor " + HostOf(FUrl) +
               " não é verificado (aceitação de certificados inválidos ligada para este "
               "endereço)";
    }

    if (PostBody != nullptr) {
      // The body is copied here, so the caller's string need not live until Concluir.
      FCorpo.Bytes = *PostBody;
      FHeaders.Add("Content-Type: text/xml; charset=utf-8");
      if (SOAPAction) {
        FHeaders.Add("SOAPAction: \"" + *SOAPAction + "\"");
      } else {
        FHeaders.Add("SOAPAction;");  // the header without a value
      }
      FHeaders.Add("Connection: Keep-Alive");
      FHeaders.Add("Expect:");  // no "100 Continue" round trip
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadBody);
      curl_easy_setopt(h, CURLOPT_READDATA, &FCorpo);
      curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &RewindBody);
      curl_easy_setopt(h, CURLOPT_SEEKDATA, &FCorpo);
      // A known size makes libcurl send Content-Length, and it lets ReadBody stop exactly at the
      // last byte.
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(FCorpo.Bytes.size()));
    } else {
      FHeaders.Add("Connection: Keep-Alive");
      // This is the WSDL download from Perform: there is no body, so no read or seek callbacks are
      // set.
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, FHeaders.Get());
  }
  ~TTransferencia() {
    // The handle outlives this object, in TCurl or in TMulti's pool, so every pointer into this
    // object is cleared before it goes away.
    curl_easy_setopt(FHandle, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(FHandle, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(FHandle, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(FHandle, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(FHandle, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(FHandle, CURLOPT_SEEKDATA, nullptr);
  }
  TTransferencia(const TTransferencia&) = delete;
  TTransferencia& operator=(const TTransferencia&) = delete;

  CURL* Handle() const { return FHandle; }
  const std::string& Url() const { return FUrl; }
  // The warning of an exchange whose certificate is not verified.
  const std::string& Aviso() const { return FAviso; }

  // What the exchange ended with: the answer, or the error that ended it.
  TAnswer Resultado(CURLcode rc) {
    if (rc != CURLE_OK) {
      // libcurl's own message, when it wrote one, is more specific than the generic text for the
      // code.
      const std::string detail = FErrorBuffer[0] != '\0' ? FErrorBuffer : curl_easy_strerror(rc);
      // Order matters here: a size abort and a refused rewind surface as other libcurl codes, so
      // their own messages are chosen before the timeout and certificate cases.
      if (FTransfer.TooLarge) {
        throw ESOAPHTTPException("A resposta de " + FUrl + " excede o limite de " +
                                 std::to_string(FLimite) + " bytes");
      }
      if (FCorpo.ReenvioRecusado) {
        throw ESOAPHTTPException(
            "A conexão com " + FUrl +
            " caiu depois do envio da chamada, antes de qualquer resposta; a chamada não foi "
            "repetida (o servidor pode tê-la recebido)");
      }
      if (rc == CURLE_OPERATION_TIMEDOUT) {
        throw ESOAPHTTPException("Tempo esgotado na comunicação com " + FUrl + " (conexão " +
                                 std::to_string(FConnectTimeout.count()) + " ms, total " +
                                 std::to_string(FTimeout.count()) + " ms): " + detail);
      }
      if (rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE ||
          rc == CURLE_SSL_CERTPROBLEM) {
        throw ESOAPHTTPException("Certificado do servidor recusado em " + FUrl + ": " + detail);
      }
      throw ESOAPHTTPException("Falha na comunicação com " + FUrl + ": " + detail);
    }
    // On success the body is moved out, so a second successful call would return an empty body.
    TAnswer answer;
    curl_easy_getinfo(FHandle, CURLINFO_RESPONSE_CODE, &answer.Status);
    char* contentType = nullptr;
    curl_easy_getinfo(FHandle, CURLINFO_CONTENT_TYPE, &contentType);
    // A response without a Content-Type gives a null pointer, which is kept as an empty string.
    answer.ContentType = contentType != nullptr ? contentType : "";
    answer.StatusText = ReasonPhrase(FTransfer.StatusLine);
    answer.Body = std::move(FTransfer.Body);
    return answer;
  }

  // For Concluir: what the exchange was for.
  std::string Operation;
  std::string Wsdl;
  std::string Endpoint;
  // Set by TMulti::Avancar when libcurl reports the transfer done; the result code goes into
  // Codigo at the same time.
  bool Terminada = false;
  CURLcode Codigo = CURLE_OK;

 private:
  CURL* FHandle;
  std::string FUrl;
  TCorpo FCorpo;
  TTransfer FTransfer;
  char FErrorBuffer[CURL_ERROR_SIZE] = {};
  THeaderList FHeaders;
  std::string FAviso;
  std::size_t FLimite = 0;
  std::chrono::milliseconds FConnectTimeout{0};
  std::chrono::milliseconds FTimeout{0};
};

// The multi handle of the exchanges in flight and the easy handles kept for
// reuse (the multi handle keeps their connections alive between exchanges).
class THTTPRIO::TMulti {
 public:
  TMulti() : FMulti(curl_multi_init()) {
    if (FMulti == nullptr) {
      throw std::runtime_error("Não foi possível iniciar o cliente HTTP");
    }
  }
  ~TMulti() {
    // In-flight transfers are abandoned. Each handle leaves the multi handle, then its
    // TTransferencia is destroyed while the handle still exists, because that destructor sets
    // options on it, and only then is the handle cleaned up.
    for (auto& [id, transferencia] : FEmAndamento) {
      curl_multi_remove_handle(FMulti, transferencia->Handle());
      CURL* h = transferencia->Handle();
      transferencia.reset();
      curl_easy_cleanup(h);
    }
    for (CURL* h : FLivres) {
      curl_easy_cleanup(h);
    }
    curl_multi_cleanup(FMulti);
  }
  TMulti(const TMulti&) = delete;
  TMulti& operator=(const TMulti&) = delete;

  // A pooled handle keeps its connections, and a new handle is made only when the pool is empty.
  CURL* Handle() {
    if (!FLivres.empty()) {
      CURL* h = FLivres.back();
      FLivres.pop_back();
      return h;
    }
    CURL* h = curl_easy_init();
    if (h == nullptr) {
      throw std::runtime_error("Não foi possível iniciar o cliente HTTP");
    }
    return h;
  }
  void Devolver(CURL* h) { FLivres.push_back(h); }

  TChamada Adicionar(std::unique_ptr<TTransferencia> transferencia) {
    const CURLMcode rc = curl_multi_add_handle(FMulti, transferencia->Handle());
    if (rc != CURLM_OK) {
      // On failure the handle goes back to the pool, the TTransferencia is destroyed on leaving,
      // and no id is issued.
      Devolver(transferencia->Handle());
      throw ESOAPHTTPException(std::string("Falha ao iniciar a chamada: ") +
                               curl_multi_strerror(rc));
    }
    // Ids start at 1 and only grow, so a concluded id is never issued again and Buscar rejects it.
    const TChamada id = ++FUltimo;
    FEmAndamento.emplace(id, std::move(transferencia));
    return id;
  }

  TTransferencia& Buscar(TChamada id) {
    const auto found = FEmAndamento.find(id);
    if (found == FEmAndamento.end()) {
      throw std::logic_error("Chamada desconhecida ou já concluída");
    }
    return *found->second;
  }

  // Moves every transfer on; with `esperar`, waits up to a moment for one.
  void Avancar(bool esperar) {
    int correndo = 0;
    // A first perform moves every transfer on without waiting. Only with esperar, and while
    // transfers are still running, does poll wait, for at most 100 ms, before a second perform;
    // this keeps a caller that loops on this method from spinning.
    curl_multi_perform(FMulti, &correndo);
    if (esperar && correndo > 0) {
      curl_multi_poll(FMulti, nullptr, 0, 100, nullptr);
      curl_multi_perform(FMulti, &correndo);
    }
    int restantes = 0;
    // Finished transfers are drained from libcurl's message queue, and each is matched to its call
    // by easy handle through a linear search over the calls in flight.
    while (CURLMsg* msg = curl_multi_info_read(FMulti, &restantes)) {
      if (msg->msg != CURLMSG_DONE) {
        continue;
      }
      for (auto& [id, transferencia] : FEmAndamento) {
        if (transferencia->Handle() == msg->easy_handle) {
          transferencia->Terminada = true;
          transferencia->Codigo = msg->data.result;
          break;
        }
      }
    }
  }

  std::unique_ptr<TTransferencia> Retirar(TChamada id) {
    const auto found = FEmAndamento.find(id);
    // The id must be in flight, which Concluir checks through Buscar first. Removing the handle
    // from the multi handle lets it return to the pool.
    std::unique_ptr<TTransferencia> transferencia = std::move(found->second);
    FEmAndamento.erase(found);
    curl_multi_remove_handle(FMulti, transferencia->Handle());
    return transferencia;
  }

  std::size_t EmAndamento() const { return FEmAndamento.size(); }

 private:
  CURLM* FMulti;
  std::vector<CURL*> FLivres;
  std::map<TChamada, std::unique_ptr<TTransferencia>> FEmAndamento;
  TChamada FUltimo = 0;
};

THTTPRIO::TAnswer THTTPRIO::Perform(const std::string& Url, const std::string* PostBody,
                                    const std::optional<std::string>& SOAPAction) {
  // Blocks on the one TCurl handle; the transfer object can live on the stack because nothing
  // refers to it after this call.
  TTransferencia transferencia(FCurl->Handle(), Settings, Url, PostBody, SOAPAction);
  const CURLcode rc = curl_easy_perform(transferencia.Handle());
  // The certificate warning is raised before Resultado, so it reaches OnWarning even when the
  // exchange failed.
  if (!transferencia.Aviso().empty() && OnWarning) {
    OnWarning(transferencia.Aviso());
  }
  return transferencia.Resultado(rc);
}

const THTTPRIO::TDescription& THTTPRIO::Description() {
  // The time is taken before the download, so a description's age counts from when its loading
  // began.
  const auto now = std::chrono::steady_clock::now();
  // The key is the WSDL location exactly as set, so two spellings of one URL are cached
  // separately; an entry older than DescriptionMaxAge is erased and read again.
  if (auto found = FDescriptions.find(FWSDLLocation); found != FDescriptions.end()) {
    if (now - found->second.Loaded < Settings.DescriptionMaxAge) {
      return found->second;
    }
    FDescriptions.erase(found);
  }
  const std::string& location = FWSDLLocation;
  const TAnswer answer = Perform(location, nullptr, std::nullopt);
  // Any status above 299, redirects included, is an error that carries the status; unlike Ler,
  // this never reads a 500 answer.
  if (answer.Status > 299) {
    throw ESOAPHTTPException("Não foi possível carregar o WSDL de " + location + ": HTTP " +
                                 std::to_string(answer.Status) +
                                 (answer.StatusText.empty() ? "" : " " + answer.StatusText),
                             answer.Status);
  }
  if (Trim(answer.Body).empty()) {
    throw ESOAPHTTPException("O WSDL de " + location + " está vazio");
  }
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(answer.Body.data(), answer.Body.size());
  if (!parsed) {
    throw ESOAPHTTPException("O WSDL de " + location +
                             " não é um XML válido: " + parsed.description() + " (posição " +
                             std::to_string(parsed.offset) + ")");
  }
  const pugi::xml_node definitions = doc.document_element();
  // When FService or FPort is empty, the first service or port element is taken. Missing elements
  // give null nodes whose children and attributes are null too, so any gap ends in an empty
  // endpoint and the error below.
  const pugi::xml_node service = ChildByLocalName(definitions, "service", FService);
  const pugi::xml_node port = ChildByLocalName(service, "port", FPort);
  const pugi::xml_node address = ChildByLocalName(port, "address");
  const std::string endpoint = Trim(address.attribute("location").value());
  if (endpoint.empty()) {
    throw ESOAPHTTPException("O WSDL de " + location + " não tem endereço para o serviço \"" +
                             FService + "\", porta \"" + FPort + "\"");
  }
  TDescription description;
  description.Endpoint = endpoint;
  description.Loaded = now;
  // The binding attribute holds a qualified name such as "tns:ServiceBinding", and its local part
  // names the binding element.
  const std::string bindingName(LocalName(port.attribute("binding").value()));
  const pugi::xml_node binding = ChildByLocalName(definitions, "binding", bindingName);
  for (pugi::xml_node operation : binding.children()) {
    if (operation.type() != pugi::node_element || LocalName(operation.name()) != "operation") {
      continue;
    }
    const pugi::xml_node soapOperation = ChildByLocalName(operation, "operation");
    const pugi::xml_attribute action = soapOperation.attribute("soapAction");
    // Only non-empty soapAction values are kept. An operation without one gets no entry, so
    // Resolve returns no action and the request carries an empty SOAPAction header.
    if (action && *action.value() != '\0') {
      description.Actions.emplace(operation.attribute("name").value(), action.value());
    }
  }
  // The returned reference stays valid until the entry is erased, which happens on a refresh, a
  // failed call or DiscardDescriptions.
  return FDescriptions.emplace(location, std::move(description)).first->second;
}

THTTPRIO::TTarget THTTPRIO::Resolve(const std::string& Operation) {
  TTarget target;
  if (!FWSDLLocation.empty()) {
    const TDescription& description = Description();
    target.Endpoint = description.Endpoint;
    if (auto action = description.Actions.find(Operation); action != description.Actions.end()) {
      target.SOAPAction = action->second;
    }
    return target;
  }
  if (FURL.empty()) {
    throw ESOAPHTTPException("Cliente SOAP sem endereço: nem WSDL nem URL definidos");
  }
  target.Endpoint = FURL;
  std::string action = FSOAPActionTemplate;
  static constexpr std::string_view kMarker = "%operationName%";
  // Only the first marker is replaced. Example: the template "urn:Svc#%operationName%" with
  // operation "Enviar" gives "urn:Svc#Enviar"; a template without the marker is sent unchanged,
  // and an empty one sends SOAPAction: "".
  if (const auto at = action.find(kMarker); at != std::string::npos) {
    action.replace(at, kMarker.size(), Operation);
  }
  target.SOAPAction = action;
  return target;
}

THTTPRIO::TRespostaDecodificada THTTPRIO::DecodificarResposta(std::string_view Bytes,
                                                              std::string_view ContentType) {
  TRespostaDecodificada out;
  // Anything DetectEncoding does not call Ansi goes to DecodeText. Every such encoding except
  // Utf8Bom is reported as UTF-16, and none of them gives a warning.
  if (DetectEncoding(Bytes) != TextEncoding::Ansi) {
    TextEncoding encoding = TextEncoding::Ansi;
    out.Texto = DecodeText(Bytes, &encoding);
    out.Charset = encoding == TextEncoding::Utf8Bom ? "UTF-8" : "UTF-16";
    return out;
  }
  // The Content-Type charset wins, and the XML declaration is read only when the header names no
  // charset.
  std::string declarado = HeaderParameter(ContentType, "charset");
  if (declarado.empty()) {
    declarado = XmlDeclarationEncoding(Bytes);
  }
  if (!declarado.empty()) {
    if (std::optional<std::string> texto = TryDecode(Bytes, declarado)) {
      out.Texto = std::move(*texto);
      out.Charset = declarado;
      return out;
    }
  } else if (std::optional<std::string> texto = TryDecode(Bytes, "UTF-8")) {
    out.Texto = std::move(*texto);
    out.Charset = "UTF-8";
    return out;
  }
  // Reached when the declared charset failed, or when undeclared bytes are not valid UTF-8; the
  // code page is tried first, then ISO-8859-1.
  const std::string codePage = AnsiCodePage();
  std::optional<std::string> texto = TryDecode(Bytes, codePage);
  out.Charset = codePage;
  if (!texto) {
    texto = FromCodePageStrict(Bytes, "ISO-8859-1");
    out.Charset = "ISO-8859-1";
  }
  out.Texto = std::move(*texto);
  // A declared charset that failed always warns. Without a declaration, falling back to the code
  // page is silent and only ISO-8859-1 warns: undeclared bytes that are invalid UTF-8 but valid in
  // the code page come back with no Aviso.
  if (!declarado.empty()) {
    out.Aviso = "Aviso: a resposta do AT&M não é texto " + declarado +
                " válido, como declara; lida como " + out.Charset;
  } else if (out.Charset != codePage) {
    out.Aviso = "Aviso: a resposta do AT&M não declara o conjunto de caracteres e não é texto " +
                codePage + " válido; lida como " + out.Charset;
  }
  return out;
}

std::string THTTPRIO::Execute(const std::string& Operation, const std::string& Request) {
  return Concluir(Iniciar(Operation, Request));
}

THTTPRIO::TChamada THTTPRIO::Iniciar(const std::string& Operation, const std::string& Request) {
  // Copied before Resolve, so the cache entry erased on failure is the one this call used even if
  // the binding changes later.
  const std::string wsdl = FWSDLLocation;
  const TTarget target = Resolve(Operation);
  // The hook runs after Resolve, so a WSDL failure ends the call before the hook runs, and a hook
  // that throws leaves no handle taken.
  if (OnBeforeExecute) {
    OnBeforeExecute(Operation, Request);
  }
  if (!FMulti) {
    FMulti = std::make_unique<TMulti>();
  }
  CURL* handle = FMulti->Handle();
  std::unique_ptr<TTransferencia> transferencia;
  try {
    transferencia = std::make_unique<TTransferencia>(handle, Settings, target.Endpoint, &Request,
                                                     target.SOAPAction);
  } catch (...) {
    FMulti->Devolver(handle);
    FDescriptions.erase(wsdl);  // the endpoint may have moved
    throw;
  }
  transferencia->Operation = Operation;
  transferencia->Wsdl = wsdl;
  transferencia->Endpoint = target.Endpoint;
  const TChamada chamada = FMulti->Adicionar(std::move(transferencia));
  FMulti->Avancar(false);  // on its way at once
  return chamada;
}

bool THTTPRIO::Terminada(TChamada Chamada) {
  if (!FMulti) {
    throw std::logic_error("Chamada desconhecida ou já concluída");
  }
  // Transfers are moved on, without waiting, only while this one is unfinished; the second Buscar
  // sees whatever Avancar changed.
  if (!FMulti->Buscar(Chamada).Terminada) {
    FMulti->Avancar(false);
  }
  return FMulti->Buscar(Chamada).Terminada;
}

std::size_t THTTPRIO::EmAndamento() const {
  return FMulti ? FMulti->EmAndamento() : 0;
}

std::string THTTPRIO::Concluir(TChamada Chamada) {
  if (!FMulti) {
    throw std::logic_error("Chamada desconhecida ou já concluída");
  }
  // Each round waits at most about 100 ms in poll and moves every in-flight transfer, so the other
  // calls progress too.
  while (!FMulti->Buscar(Chamada).Terminada) {
    FMulti->Avancar(true);
  }
  const std::unique_ptr<TTransferencia> transferencia = FMulti->Retirar(Chamada);
  // The guard returns the handle to the pool when this function ends, whether Ler returns or
  // throws.
  struct TDevolucao {
    TMulti& Multi;
    CURL* Handle;
    ~TDevolucao() { Multi.Devolver(Handle); }
  } devolucao{*FMulti, transferencia->Handle()};
  return Ler(*transferencia);
}

std::string THTTPRIO::Ler(TTransferencia& Transferencia) {
  // As in Perform, the certificate warning comes before any error check.
  if (!Transferencia.Aviso().empty() && OnWarning) {
    OnWarning(Transferencia.Aviso());
  }
  const std::string& wsdl = Transferencia.Wsdl;
  TAnswer answer;
  try {
    // Resultado is given the code that Avancar stored, and it throws on any transport failure.
    answer = Transferencia.Resultado(Transferencia.Codigo);
  } catch (...) {
    // The endpoint may have moved: read the description again next time.
    FDescriptions.erase(wsdl);
    throw;
  }
  // A 500 is read like a success so its body reaches the caller. Every other status above 299
  // throws with that status and forgets the description.
  if (answer.Status > 299 && answer.Status != 500) {
    FDescriptions.erase(wsdl);
    throw ESOAPHTTPException("Erro HTTP " + std::to_string(answer.Status) +
                                 (answer.StatusText.empty() ? "" : " " + answer.StatusText) +
                                 " em " + Transferencia.Endpoint,
                             answer.Status);
  }
  // The comparison is exact after trimming and lowering, so "TEXT/HTML" is refused but "text/html;
  // charset=utf-8" passes. This rejection does not forget the description.
  const std::string contentType = AsciiLower(Trim(answer.ContentType));
  if (contentType == "text/plain" || contentType == "text/html") {
    throw ESOAPHTTPException("Tipo de conteúdo inválido na resposta de " + Transferencia.Endpoint +
                                 ": \"" + answer.ContentType + "\" (HTTP " +
                                 std::to_string(answer.Status) + ")",
                             answer.Status);
  }
  // Decoding warnings reach OnWarning before OnAfterExecute, which receives both the raw bytes and
  // the decoded result.
  TRespostaDecodificada texto = DecodificarResposta(answer.Body, answer.ContentType);
  if (!texto.Aviso.empty() && OnWarning) {
    OnWarning(texto.Aviso);
  }
  if (OnAfterExecute) {
    OnAfterExecute(Transferencia.Operation, answer.Body, texto);
  }
  return std::move(texto.Texto);
}

}  // namespace vx
