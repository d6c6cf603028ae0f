/*
 * Imitates the urn:ATMWebSvr SOAP service over cpp-httplib, plain or TLS, so a client can be
 * tested against it. AtmSimulator::Start binds, registers routes and runs the server on its own
 * thread. Each SOAP POST takes one fault queued through /control, lets AtmResponder::Answer
 * validate the envelope, check users and read the NF-e, CT-e or MDF-e with pugixml, then records
 * the ledger entry and sends, delays, drops or resets the answer. The ledger, fault queue and stop
 * flag are shared under FMutex. Stop wakes waiting handlers, stops the server and joins the
 * thread.
 */
#include "AtmSimulator.h"

#include "vxframework/platform/Text.h"
#include "vxframework/platform/TextFile.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <pugixml.hpp>
#include <stdexcept>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vx::sim {
namespace {

constexpr std::string_view kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr std::string_view kAtmNs = "urn:ATMWebSvr";
// Size of the handler pool set in Route; each request waiting out latency or SLOW holds one
// thread.
constexpr std::size_t kThreads = 64;

std::string Trim(std::string_view text) {
  return std::string(TrimBlanks(text));
}

// Drops any prefix: "SOAP-ENV:Body" gives "Body", and a name without a colon comes back whole.
std::string_view LocalName(const pugi::xml_node& node) {
  std::string_view n(node.name());
  const auto colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Resolves a node's namespace as XML does, by walking up from the node to the nearest xmlns:prefix
// (or plain xmlns when unprefixed) declaration. It returns empty when none is declared, which is
// how Answer tells unqualified parameters apart.
std::string NamespaceOf(const pugi::xml_node& node) {
  std::string_view n(node.name());
  const auto colon = n.find(':');
  const std::string attribute =
      colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(n.substr(0, colon));
  for (pugi::xml_node at = node; at; at = at.parent()) {
    if (const pugi::xml_attribute a = at.attribute(attribute.c_str())) {
      return a.value();
    }
  }
  return {};
}

// Returns the first element child with that local name, whatever its prefix. When none matches it
// returns a null node, whose children and text pugixml reports as empty, so a missing step makes a
// whole Path end in empty text.
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view local) {
  for (pugi::xml_node c : parent.children()) {
    if (c.type() == pugi::node_element && LocalName(c) == local) {
      return c;
    }
  }
  return {};
}

// Follows a path of local names from `node`.
pugi::xml_node Path(pugi::xml_node node, std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    node = Child(node, name);
  }
  return node;
}

std::string Text(const pugi::xml_node& node) {
  return Trim(node.text().get());
}

// 64-bit FNV-1a: each byte is xored in, then the hash is multiplied by the prime. It is
// deterministic, so the same input always gives the same protocol number.
std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// "1234.5" -> "1234.50"; nullopt when the text is no plain decimal number.
std::optional<std::string> Decimal(std::string_view text) {
  const std::string t = Trim(text);
  const auto point = t.find('.');
  const std::string whole = t.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : t.substr(point + 1);
  const auto digits = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
  };
  // Rejects an empty integer part, any non-digit, a point with nothing after it, and signs or
  // commas: "7." ".5" "-1" "1,5" and "" all give nullopt.
  if (whole.empty() || !digits(whole) || !digits(fraction) ||
      (point != std::string::npos && fraction.empty())) {
    return std::nullopt;
  }
  // Extra decimals are cut, not rounded: "12.345" gives "12.34" and "7" gives "7.00".
  std::string cents = fraction.substr(0, std::min<std::size_t>(fraction.size(), 2));
  while (cents.size() < 2) {
    cents += '0';
  }
  return whole + "." + cents;
}

// Brasília time as a fixed UTC-3: three hours are subtracted, the result is formatted as UTC, and
// "-03:00" is appended, with no daylight-saving rule.
std::string NowBrasilia() {
  const std::time_t now = std::time(nullptr) - 3 * 3600;
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buffer[40];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S-03:00", &tm);
  return buffer;
}

// A small writer of unqualified elements.
class Xml {
 public:
  // Writes no attributes and escapes no names; only Leaf escapes text.
  Xml& Open(std::string_view name) {
    FOut += '<';
    FOut += name;
    FOut += '>';
    return *this;
  }
  Xml& Close(std::string_view name) {
    FOut += "</";
    FOut += name;
    FOut += '>';
    return *this;
  }
  // Appends finished XML unchanged; used for the Erros block built by ErrosXml.
  Xml& Raw(std::string_view xml) {
    FOut += xml;
    return *this;
  }
  Xml& Leaf(std::string_view name, std::string_view text) {
    Open(name);
    FOut += XmlEscaped(text);
    return Close(name);
  }
  const std::string& Str() const { return FOut; }

 private:
  std::string FOut;
};

// Wraps result in ns1:<operation>Response inside a SOAP 1.1 body. The UTF-8 declaration written
// here is the exact prefix EmLatin1 looks for.
std::string Envelope(std::string_view operation, const std::string& result) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:ns1=\"urn:ATMWebSvr\"><SOAP-ENV:Body><ns1:";
  out += operation;
  out += "Response>";
  out += result;
  out += "</ns1:";
  out += operation;
  out += "Response></SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
  return out;
}

// The code becomes SOAP-ENV:Client or SOAP-ENV:Server; the text is escaped, and the code is
// inserted as is.
std::string FaultEnvelope(std::string_view code, std::string_view text) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:";
  out += code;
  out += "</faultcode><faultstring>";
  out += XmlEscaped(text);
  out += "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
  return out;
}

// Every request that fails validation in Answer ends here: HTTP 500 with a Client fault and ledger
// outcome "Fault", sent in UTF-8.
SoapAnswer ClientFault(std::string_view text, LedgerEntry entry) {
  SoapAnswer answer;
  answer.Status = 500;
  answer.Body = FaultEnvelope("Client", text);
  entry.Outcome = "Fault";
  answer.Entry = std::move(entry);
  return answer;
}

// What the simulator learns from a document.
struct Documento {
  std::string ErroCodigo;  // empty: the document is acceptable
  std::string ErroDescricao;
  // True for a cancellation event; it selects the ":C" protocol, the "02" endorsement suffix and
  // TpMov "C".
  bool Cancelamento = false;
  std::string Chave;
  std::string Numero;
  std::string Serie;
  std::string Cnpj;
  // Left as nullopt for MDF-e and for events, where no total is read; ValorAverbado is then
  // omitted.
  std::optional<std::string> Valor;
};

// Every field other than the error stays empty, so a refused call records an empty key in the
// ledger.
Documento Erro(std::string codigo, std::string descricao) {
  Documento d;
  d.ErroCodigo = std::move(codigo);
  d.ErroDescricao = std::move(descricao);
  return d;
}

// "NFe" followed by 44 digits gives the 44 digits; an Id without the prefix is kept whole for
// ChaveValida to judge.
std::string ChaveDoId(std::string_view id, std::string_view prefixo) {
  return id.starts_with(prefixo) ? std::string(id.substr(prefixo.size())) : std::string(id);
}

// Exactly 44 characters, every one an ASCII digit; an empty key fails.
bool ChaveValida(const std::string& chave) {
  return chave.size() == 44 &&
         std::all_of(chave.begin(), chave.end(), [](unsigned char c) { return std::isdigit(c); });
}

// kind: "NFe", "CTe" or "MDFe".
Documento Analisar(std::string_view xml, std::string_view kind) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    return Erro("001", std::string("Documento XML mal formado: ") + parsed.description());
  }
  const pugi::xml_node root = doc.document_element();
  const std::string_view rootName = LocalName(root);
  Documento d;
  // Element names are derived from kind. NFe gives nfeProc, procEventoNFe, evento and infNFe; CTe
  // gives cteProc, procEventoCTe, eventoCTe and infCte; MDFe gives mdfeProc and infMDFe.
  const std::string lower = kind == "NFe" ? "nfe" : kind == "CTe" ? "cte" : "mdfe";
  const std::string proc = lower + "Proc";
  const std::string procEvento = "procEvento" + std::string(kind);
  const std::string evento = kind == "NFe" ? "evento" : "evento" + std::string(kind);
  const std::string inf = "inf" + (kind == "NFe"   ? std::string("NFe")
                                   : kind == "CTe" ? "Cte"
                                                   : "MDFe");
  // Accepts the bare document or its Proc wrapper; missing inner elements leave empty strings
  // rather than an error.
  if (rootName == proc || rootName == kind) {
    const pugi::xml_node documento = rootName == kind ? root : Child(root, kind);
    const pugi::xml_node info = Child(documento, inf);
    d.Chave = ChaveDoId(info.attribute("Id").value(), kind);
    d.Numero = Text(Path(info, {"ide", kind == "NFe" ? "nNF" : kind == "CTe" ? "nCT" : "nMDF"}));
    d.Serie = Text(Path(info, {"ide", "serie"}));
    d.Cnpj = Text(Path(info, {"emit", "CNPJ"}));
    // The total comes from total/ICMSTot/vNF for NF-e and from vPrest/vTPrest for CT-e. A bad
    // total returns 005 before the key is checked, so a document with both problems reports 005.
    if (kind != "MDFe") {
      const pugi::xml_node total = kind == "NFe" ? Path(info, {"total", "ICMSTot", "vNF"})
                                                 : Path(info, {"vPrest", "vTPrest"});
      d.Valor = Decimal(Text(total));
      if (!d.Valor) {
        return Erro("005", "Valor total do documento ausente ou inválido: \"" + Text(total) + "\"");
      }
    }
  } else if (kind != "MDFe" && (rootName == procEvento || rootName == evento)) {
    const pugi::xml_node ev = rootName == evento ? root : Child(root, evento);
    const pugi::xml_node info = Child(ev, "infEvento");
    const std::string tipo = Text(Child(info, "tpEvento"));
    // Only tpEvento 110111 counts as a cancellation; any other type, including an empty one, is
    // refused with 003.
    if (tipo != "110111") {
      return Erro("003", "O evento não é um cancelamento (tpEvento " + tipo + ")");
    }
    d.Cancelamento = true;
    d.Chave = Text(Child(info, "ch" + std::string(kind == "NFe" ? "NFe" : "CTe")));
    d.Cnpj = Text(Child(info, "CNPJ"));
  } else {
    return Erro("002", "O documento não é " +
                           std::string(kind == "NFe"   ? "uma NF-e"
                                       : kind == "CTe" ? "um CT-e"
                                                       : "um MDF-e") +
                           " (elemento raiz " + std::string(rootName) + ")");
  }
  // Reached by both documents and cancellation events, so an event whose chNFe or chCTe is not 44
  // digits gets 004.
  if (!ChaveValida(d.Chave)) {
    return Erro("004", "Chave de acesso ausente ou inválida: \"" + d.Chave + "\"");
  }
  return d;
}

// Always exactly one Erro, holding the code and description escaped.
std::string ErrosXml(const Documento& d) {
  Xml x;
  x.Open("Erros").Open("Erro").Leaf("Codigo", d.ErroCodigo).Leaf("Descricao", d.ErroDescricao);
  x.Close("Erro").Close("Erros");
  return x.Str();
}

// The Latin-1 answers: the same text in ISO-8859-1, declared as the fault
// says.
void EmLatin1(SoapAnswer& answer) {
  constexpr std::string_view kDeclaracaoUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  std::string declaracao;
  // LATIN1 declares ISO-8859-1 in both header and XML. LATIN1NODECL removes the encoding from
  // both. LATIN1ASUTF8 keeps the UTF-8 declaration and content type. Every other kind returns with
  // the body unchanged.
  switch (answer.Kind) {
    case Fault::Latin1:
      declaracao = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
      answer.ContentType = "text/xml; charset=ISO-8859-1";
      break;
    case Fault::Latin1Undeclared:
      declaracao = "<?xml version=\"1.0\"?>";
      answer.ContentType = "text/xml";
      break;
    case Fault::Latin1AsUtf8:
      declaracao = kDeclaracaoUtf8;
      break;
    default:
      return;
  }
  // The declaration is swapped only when the body begins with the exact UTF-8 one; the whole text,
  // declaration included, is then re-encoded.
  std::string body = answer.Body;
  if (body.starts_with(kDeclaracaoUtf8)) {
    body.replace(0, kDeclaracaoUtf8.size(), declaracao);
  }
  answer.Body = ToCodePage(body, "ISO-8859-1");
}

// Returns the port in host order for IPv4 and IPv6; -1 for any other family, so such descriptors
// never match a request.
int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return -1;
}

// Resets the TCP connection a request came on: the client gets an RST where
// the answer would be. The server's socket stays open (the server closes it
// as usual), so no descriptor is closed under it.
void ResetConnection(const httplib::Request& req) {
  // Finds the request's socket by scanning the process's open descriptors on Linux; when the
  // listing cannot be opened nothing is reset and the handler's empty answer goes out.
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) {
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    // Skips the standard streams and the directory's own descriptor; "." and ".." parse as 0 and
    // are skipped too.
    if (fd <= 2 || fd == dirfd(dir)) {
      continue;
    }
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    // Non-sockets fail getsockname and listening sockets fail getpeername, so only connected
    // sockets are compared, and only by local and remote port.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
        PortOf(local) != req.local_port || PortOf(peer) != req.remote_port) {
      continue;
    }
    // Disconnecting a connected TCP socket (AF_UNSPEC) aborts it with an RST.
    sockaddr unspec{};
    unspec.sa_family = AF_UNSPEC;
    connect(fd, &unspec, sizeof unspec);
    // Only the first matching connection is reset.
    break;
  }
  closedir(dir);
}
}  // namespace

namespace {

struct FaultNameEntry {
  Fault Kind;
  std::string_view Name;
  std::string_view Description;  // for --help
};

// One table drives FaultFromName, FaultName and the --help list; its order is the order of the
// help text.
constexpr FaultNameEntry kFaultNames[] = {
    {Fault::None, "NONE", "no fault: clears what /control set"},
    {Fault::SoapFault, "FAULT", "a SOAP Fault with HTTP status 500"},
    {Fault::Http500, "HTTP500", "HTTP status 500, plain text, no envelope"},
    {Fault::Html, "HTML", "HTTP status 200 with an HTML page (a proxy's maintenance page)"},
    {Fault::Slow, "SLOW", "the answer waits --slow-ms (a client timeout)"},
    {Fault::Drop, "DROP", "headers, then the connection is closed before the body"},
    {Fault::Reset, "RESET", "the call is read, then the connection is reset before any answer"},
    {Fault::Latin1, "LATIN1", "the answer in ISO-8859-1, declared in Content-Type and XML"},
    {Fault::Latin1Undeclared, "LATIN1NODECL", "the answer in ISO-8859-1, declared nowhere"},
    {Fault::Latin1AsUtf8, "LATIN1ASUTF8", "the answer in ISO-8859-1 while declaring UTF-8"},
    {Fault::OddFields, "ODD", "endorsed, dhAverbacao \"2024-03-05 10:20:30\" and TpDoc \"NFe\""},
    {Fault::NoOutcome, "EMPTY", "an answer with neither Erros nor Averbado"},
    {Fault::BigInsurerData, "BIGDATA", "endorsed, insurer texts longer than the ERP's columns"},
    {Fault::HugeValue, "HUGEVALUE", "endorsed, ValorAverbado 1e20"},
    {Fault::EchoFault, "ECHO", "a SOAP Fault whose text repeats the request, password included"},
    {Fault::EchoError, "ECHOERR", "a refusal (012) whose description repeats the password"},
    {Fault::Doctype, "DOCTYPE",
     "endorsed, with a DOCTYPE whose entities stand in the insurer's data"},
};

// A document type declaration after the XML declaration, an entity that
// expands (lol9) and an external one (xxe) in place of the insurer's name
// and policy: what a hostile or broken server might send.
void ComDoctype(std::string& body) {
  // Replaces the content of the first unprefixed element of that name. It changes nothing when the
  // element is absent, as in MDF-e answers, which carry no DadosSeguro.
  const auto trocar = [&](const std::string& elemento, const std::string& por) {
    const std::size_t abre = body.find("<" + elemento + ">");
    const std::size_t fecha = body.find("</" + elemento + ">");
    if (abre != std::string::npos && fecha != std::string::npos) {
      const std::size_t inicio = abre + elemento.size() + 2;
      body.replace(inicio, fecha - inicio, por);
    }
  };
  trocar("NomeSeguradora", "&lol9;");
  trocar("NumApolice", "&xxe;");
  // The DOCTYPE goes right after the XML declaration, or at the very start when there is no "?>".
  const std::size_t declaracao = body.find("?>");
  body.insert(declaracao == std::string::npos ? 0 : declaracao + 2,
              "\n<!DOCTYPE SOAP-ENV:Envelope [<!ENTITY lol \"lol\">"
              "<!ENTITY lol9 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
              "<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>");
}

}  // namespace

// Trims and upper-cases, so " slow " gives SLOW. Empty gives Fault::None, which lets /control
// without a fault clear the queue. An unknown name gives nullopt: /control answers 400, and Answer
// treats the codatm as no fault.
std::optional<Fault> FaultFromName(std::string_view name) {
  const std::string n = AsciiUpper(Trim(name));
  if (n.empty()) {
    return Fault::None;
  }
  for (const FaultNameEntry& entry : kFaultNames) {
    if (entry.Name == n) {
      return entry.Kind;
    }
  }
  return std::nullopt;
}

std::string SimulatorHelp() {
  std::string text =
      "Endpoints:\n"
      "  GET  /20/index.soap?wsdl        the service description, naming this server\n"
      "  POST /20/index.soap             averbaNFe, averbaCTe, declaraMDFe, AddBackMail\n"
      "  POST /control?fault=F&count=N   the next N SOAP calls get fault F (default N 1)\n"
      "                                  curl -d '' 'http://HOST:PORT/control?fault=SLOW&count=2'\n"
      "  GET  /ledger                    the calls answered so far, as JSON (below)\n"
      "  POST /ledger/reset              empties the ledger and zeroes /stats\n"
      "  GET  /stats                     {\"wsdl\": N, \"soap\": N}: requests received\n"
      "\n"
      "Faults and odd answers, by /control or by a codatm with the fault's name (any case):\n";
  for (const FaultNameEntry& entry : kFaultNames) {
    std::string name(entry.Name);
    // Pads each name to at least 14 columns and at least two spaces past its end; "NONE" and the
    // 12-letter "LATIN1ASUTF8" both become 14 wide.
    name.resize(std::max<std::size_t>(name.size() + 2, 14), ' ');
    text += "  " + name + std::string(entry.Description) + "\n";
  }
  text +=
      "\n"
      "Refusals (Erros, Codigo and Descricao) of a call without a fault: 001 malformed XML, 002 "
      "not\n"
      "the document the operation takes, 003 an event that is not a cancellation, 004 no valid\n"
      "access key, 005 no valid total value; with --users: 010 unknown user or wrong password,\n"
      "011 a codatm the user does not have. Anything else is endorsed (Averbado, DadosSeguro).\n"
      "\n"
      "Ledger: one JSON object per SOAP call answered, in the order answered:\n"
      "  operation     averbaNFe, averbaCTe, declaraMDFe or AddBackMail\n"
      "  codatm        the branch's AT&M code the call carried\n"
      "  chave         the document's access key (44 digits) when the XML holds one\n"
      "  outcome       \"Averbado\", \"Declarado\", \"Enviado\", \"Erro <code>\" or the fault's "
      "name\n"
      "  remote_port   the client's port: calls on one kept-alive connection share it\n"
      "A call counts once per request received, so a document the client sent twice shows\n"
      "twice; e.g. curl -s http://HOST:PORT/ledger | jq -r '.[] | .chave + \" \" + .outcome'\n";
  return text;
}

// The fallback "NONE" is reached only for a kind missing from kFaultNames.
std::string FaultName(Fault fault) {
  for (const FaultNameEntry& entry : kFaultNames) {
    if (entry.Kind == fault) {
      return std::string(entry.Name);
    }
  }
  return "NONE";
}

// Reads one user per line as usuario;senha;codes, skipping blank lines and lines starting with
// '#'. "ana;x;0101, 0202" gives codes {0101, 0202}. Only the codes are trimmed one by one. A
// missing part leaves an empty password or an empty code set, and "*" and empty codes are dropped,
// so "ana;x;*" allows any codatm. An unreadable file throws.
std::vector<SimulatorUser> ReadUsersFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    throw std::runtime_error("Não foi possível ler o arquivo de usuários " + path);
  }
  std::vector<SimulatorUser> users;
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line.front() == '#') {
      continue;
    }
    const auto a = line.find(';');
    const auto b = a == std::string::npos ? std::string::npos : line.find(';', a + 1);
    SimulatorUser user;
    user.Usuario = line.substr(0, a);
    user.Senha =
        a == std::string::npos ? "" : line.substr(a + 1, b == std::string::npos ? b : b - a - 1);
    std::string codes = b == std::string::npos ? "" : line.substr(b + 1);
    std::size_t start = 0;
    // Using <= also reads the piece after a trailing comma; an empty codes string yields one empty
    // code, which is skipped.
    while (start <= codes.size()) {
      const auto comma = codes.find(',', start);
      const std::string code =
          Trim(codes.substr(start, comma == std::string::npos ? comma : comma - start));
      if (!code.empty() && code != "*") {
        user.CodAtm.insert(code);
      }
      if (comma == std::string::npos) {
        break;
      }
      start = comma + 1;
    }
    users.push_back(std::move(user));
  }
  return users;
}

std::string LedgerJson(const std::vector<LedgerEntry>& entries) {
  const auto json = [](std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (u < 0x20) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
        out += buffer;
      } else {
        out += c;
      }
    }
    return out + "\"";
  };
  std::string out = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const LedgerEntry& e = entries[i];
    out += i == 0 ? "\n" : ",\n";
    out += "{\"operation\":" + json(e.Operation) + ",\"codatm\":" + json(e.CodAtm) +
           ",\"chave\":" + json(e.Chave) + ",\"outcome\":" + json(e.Outcome) +
           ",\"remote_port\":" + std::to_string(e.RemotePort) + "}";
  }
  // An empty ledger gives "[\n]\n".
  return out + "\n]\n";
}

// Describes the four operations as rpc/literal with every part typed xsd:string, and names
// endpoint (escaped) as the service address. The part lists match those Answer requires, so a
// change to one needs the other.
std::string WsdlDocument(const std::string& endpoint) {
  struct Operation {
    std::string_view Name;
    std::vector<std::string_view> Parts;
    std::string_view Result;
  };
  const std::vector<Operation> operations = {
      {"averbaCTe", {"usuario", "senha", "codatm", "xmlCTe"}, "tns:Retorno"},
      {"averbaNFe", {"usuario", "senha", "codatm", "xmlNFe"}, "tns:Retorno"},
      {"declaraMDFe", {"usuario", "senha", "codatm", "xmlMDFe"}, "tns:RetornoMDFe"},
      {"AddBackMail",
       {"usuario", "senha", "codatm", "aplicacao", "assunto", "remetentes", "destinatarios",
        "corpo", "chave", "chaveresp"},
       "xsd:string"},
  };
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<definitions name=\"ATMWebSvr\" targetNamespace=\"urn:ATMWebSvr\" "
      "xmlns:tns=\"urn:ATMWebSvr\" xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns=\"http://schemas.xmlsoap.org/wsdl/\">\n"
      "<types><xsd:schema targetNamespace=\"urn:ATMWebSvr\">\n"
      "<xsd:complexType name=\"ErroProcesso\"><xsd:sequence>"
      "<xsd:element name=\"Codigo\" type=\"xsd:string\"/>"
      "<xsd:element name=\"Descricao\" type=\"xsd:string\"/>"
      "<xsd:element name=\"ValorEsperado\" type=\"xsd:string\" minOccurs=\"0\"/>"
      "<xsd:element name=\"ValorInformado\" type=\"xsd:string\" minOccurs=\"0\"/>"
      "</xsd:sequence></xsd:complexType>\n"
      "<xsd:complexType name=\"InfoProcesso\"><xsd:sequence>"
      "<xsd:element name=\"Codigo\" type=\"xsd:string\"/>"
      "<xsd:element name=\"Descricao\" type=\"xsd:string\"/>"
      "</xsd:sequence></xsd:complexType>\n"
      "<xsd:complexType name=\"ErrosProcesso\"><xsd:sequence>"
      "<xsd:element name=\"Erro\" type=\"tns:ErroProcesso\" minOccurs=\"0\" "
      "maxOccurs=\"unbounded\"/></xsd:sequence></xsd:complexType>\n"
      "<xsd:complexType name=\"InfosProcesso\"><xsd:sequence>"
      "<xsd:element name=\"Info\" type=\"tns:InfoProcesso\" minOccurs=\"0\" "
      "maxOccurs=\"unbounded\"/></xsd:sequence></xsd:complexType>\n"
      "<xsd:complexType name=\"DadosSeguro\"><xsd:sequence>"
      "<xsd:element name=\"NumeroAverbacao\" type=\"xsd:string\"/>"
      "<xsd:element name=\"CNPJSeguradora\" type=\"xsd:string\" minOccurs=\"0\"/>"
      "<xsd:element name=\"NomeSeguradora\" type=\"xsd:string\" minOccurs=\"0\"/>"
      "<xsd:element name=\"NumApolice\" type=\"xsd:string\" minOccurs=\"0\"/>"
      "<xsd:element name=\"TpMov\" type=\"xsd:string\" minOccurs=\"0\"/>"
      "<xsd:element name=\"TpDDR\" type=\"xsd:string\" minOccurs=\"0\"/>"
      "<xsd:element name=\"ValorAverbado\" type=\"xsd:string\" minOccurs=\"0\"/>"
      "<xsd:element name=\"RamoAverbado\" type=\"xsd:string\" minOccurs=\"0\"/>"
      "</xsd:sequence></xsd:complexType>\n"
      "<xsd:complexType name=\"SuccessProcesso\"><xsd:sequence>"
      "<xsd:element name=\"dhAverbacao\" type=\"xsd:dateTime\"/>"
      "<xsd:element name=\"Protocolo\" type=\"xsd:string\"/>"
      "<xsd:element name=\"DadosSeguro\" type=\"tns:DadosSeguro\" minOccurs=\"0\" "
      "maxOccurs=\"unbounded\"/></xsd:sequence></xsd:complexType>\n"
      "<xsd:complexType name=\"SuccessProcessoMDFe\"><xsd:sequence>"
      "<xsd:element name=\"dhChancela\" type=\"xsd:dateTime\"/>"
      "<xsd:element name=\"Protocolo\" type=\"xsd:string\"/>"
      "</xsd:sequence></xsd:complexType>\n"
      "<xsd:complexType name=\"Retorno\"><xsd:sequence>"
      "<xsd:element name=\"Numero\" type=\"xsd:string\"/>"
      "<xsd:element name=\"Serie\" type=\"xsd:string\"/>"
      "<xsd:element name=\"Filial\" type=\"xsd:string\"/>"
      "<xsd:element name=\"CNPJCli\" type=\"xsd:string\" minOccurs=\"0\"/>"
      "<xsd:element name=\"TpDoc\" type=\"xsd:long\" minOccurs=\"0\"/>"
      "<xsd:element name=\"InfAdic\" type=\"xsd:string\" minOccurs=\"0\"/>"
      "<xsd:element name=\"Erros\" type=\"tns:ErrosProcesso\" minOccurs=\"0\"/>"
      "<xsd:element name=\"Averbado\" type=\"tns:SuccessProcesso\" minOccurs=\"0\"/>"
      "<xsd:element name=\"Infos\" type=\"tns:InfosProcesso\" minOccurs=\"0\"/>"
      "</xsd:sequence></xsd:complexType>\n"
      "<xsd:complexType name=\"RetornoMDFe\"><xsd:sequence>"
      "<xsd:element name=\"Numero\" type=\"xsd:string\"/>"
      "<xsd:element name=\"Serie\" type=\"xsd:string\"/>"
      "<xsd:element name=\"Filial\" type=\"xsd:string\"/>"
      "<xsd:element name=\"Erros\" type=\"tns:ErrosProcesso\" minOccurs=\"0\"/>"
      "<xsd:element name=\"Declarado\" type=\"tns:SuccessProcessoMDFe\" minOccurs=\"0\"/>"
      "<xsd:element name=\"Infos\" type=\"tns:InfosProcesso\" minOccurs=\"0\"/>"
      "</xsd:sequence></xsd:complexType>\n"
      "</xsd:schema></types>\n";
  for (const Operation& op : operations) {
    out += "<message name=\"" + std::string(op.Name) + "Request\">";
    for (const std::string_view part : op.Parts) {
      out += "<part name=\"" + std::string(part) + "\" type=\"xsd:string\"/>";
    }
    out += "</message>\n<message name=\"" + std::string(op.Name) +
           "Response\"><part name=\"Response\" type=\"" + std::string(op.Result) +
           "\"/></message>\n";
  }
  out += "<portType name=\"ATMWebSvrPortType\">";
  for (const Operation& op : operations) {
    const std::string n(op.Name);
    out += "<operation name=\"" + n + "\"><input message=\"tns:" + n +
           "Request\"/><output message=\"tns:" + n + "Response\"/></operation>";
  }
  out +=
      "</portType>\n<binding name=\"ATMWebSvrBinding\" type=\"tns:ATMWebSvrPortType\">"
      "<soap:binding style=\"rpc\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>";
  for (const Operation& op : operations) {
    const std::string n(op.Name);
    out += "<operation name=\"" + n + "\"><soap:operation soapAction=\"urn:ATMWebSvr#" + n +
           "\" style=\"rpc\"/><input><soap:body use=\"literal\" namespace=\"urn:ATMWebSvr\"/>"
           "</input><output><soap:body use=\"literal\" namespace=\"urn:ATMWebSvr\"/></output>"
           "</operation>";
  }
  out +=
      "</binding>\n<service name=\"ATMWebSvr\"><port name=\"ATMWebSvrPort\" "
      "binding=\"tns:ATMWebSvrBinding\"><soap:address location=\"" +
      XmlEscaped(endpoint) + "\"/></port></service>\n</definitions>\n";
  return out;
}

// Checks run in order: well-formed XML, a SOAP 1.1 Envelope, a first element in Body, the
// urn:ATMWebSvr namespace, a known operation, a matching SOAPAction when one is sent, unqualified
// parameters and every expected parameter. The first failure becomes a Client fault, and injected
// is then not applied.
SoapAnswer AtmResponder::Answer(std::string_view body, const std::optional<std::string>& soapAction,
                                Fault injected) const {
  LedgerEntry entry;
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(body.data(), body.size());
  if (!parsed) {
    return ClientFault(std::string("Requisição SOAP mal formada: ") + parsed.description(), entry);
  }
  const pugi::xml_node envelope = doc.document_element();
  if (LocalName(envelope) != "Envelope" || NamespaceOf(envelope) != kSoap11) {
    return ClientFault("Requisição sem envelope SOAP 1.1", entry);
  }
  // A missing Body yields a null node with no children, so the request is refused as having no
  // operation.
  const pugi::xml_node bodyNode = Child(envelope, "Body");
  const pugi::xml_node call = [&] {
    for (pugi::xml_node c : bodyNode.children()) {
      if (c.type() == pugi::node_element) {
        return c;
      }
    }
    return pugi::xml_node();
  }();
  if (!call) {
    return ClientFault("Requisição sem operação", entry);
  }
  const std::string operation(LocalName(call));
  entry.Operation = operation;
  if (NamespaceOf(call) != kAtmNs) {
    return ClientFault("A operação " + operation + " não está no namespace urn:ATMWebSvr", entry);
  }
  std::vector<std::string_view> expected;
  if (operation == "averbaNFe") {
    expected = {"usuario", "senha", "codatm", "xmlNFe"};
  } else if (operation == "averbaCTe") {
    expected = {"usuario", "senha", "codatm", "xmlCTe"};
  } else if (operation == "declaraMDFe") {
    expected = {"usuario", "senha", "codatm", "xmlMDFe"};
  } else if (operation == "AddBackMail") {
    expected = {"usuario",    "senha",         "codatm", "aplicacao", "assunto",
                "remetentes", "destinatarios", "corpo",  "chave",     "chaveresp"};
  } else {
    return ClientFault("Operação desconhecida: " + operation, entry);
  }
  if (soapAction && !soapAction->empty()) {
    std::string action = *soapAction;
    // A quoted header such as "\"urn:ATMWebSvr#averbaNFe\"" is compared without its quotes; an
    // absent or empty header skips the check.
    if (action.size() >= 2 && action.front() == '"' && action.back() == '"') {
      action = action.substr(1, action.size() - 2);
    }
    if (action != "urn:ATMWebSvr#" + operation) {
      return ClientFault("SOAPAction \"" + action + "\" não corresponde à operação " + operation,
                         entry);
    }
  }
  // std::less<> lets the map be searched with string_view. emplace keeps the first of duplicate
  // parameters, and extra parameters are ignored.
  std::map<std::string, std::string, std::less<>> params;
  for (pugi::xml_node p : call.children()) {
    if (p.type() != pugi::node_element) {
      continue;
    }
    // A parameter under a resolvable prefix, or under a default xmlns declared on any ancestor,
    // counts as qualified and is refused.
    if (!NamespaceOf(p).empty()) {
      return ClientFault("Parâmetro qualificado: " + std::string(p.name()), entry);
    }
    params.emplace(LocalName(p), p.text().get());
  }
  for (const std::string_view name : expected) {
    if (!params.contains(name)) {
      return ClientFault("Parâmetro ausente: " + std::string(name), entry);
    }
  }
  const std::string& usuario = params.find("usuario")->second;
  const std::string& senha = params.find("senha")->second;
  const std::string& codatm = params.find("codatm")->second;
  entry.CodAtm = codatm;

  SoapAnswer answer;
  // A fault queued through /control wins; otherwise a codatm such as "slow" picks its fault, and
  // an unknown codatm picks none.
  answer.Kind = injected != Fault::None ? injected : FaultFromName(codatm).value_or(Fault::None);
  if (answer.Kind != Fault::None) {
    // The fault's name stays the ledger outcome only for the kinds that return in the switch below
    // and for EMPTY. Every other kind gets the real outcome written over it later.
    entry.Outcome = FaultName(answer.Kind);
  }
  // These kinds answer without checking the user or reading the document.
  switch (answer.Kind) {
    case Fault::SoapFault:
      answer.Status = 500;
      answer.Body = FaultEnvelope("Server", "Falha simulada do serviço AT&M");
      answer.Entry = std::move(entry);
      return answer;
    case Fault::Http500:
      answer.Status = 500;
      answer.ContentType = "text/plain";
      answer.Body = "Internal Server Error\n";
      answer.Entry = std::move(entry);
      return answer;
    case Fault::Html:
      answer.ContentType = "text/html";
      answer.Body = "<html><body><h1>Manutenção programada</h1></body></html>\n";
      answer.Entry = std::move(entry);
      return answer;
    // Drop and Reset carry no body; the route handler decides how the connection ends.
    case Fault::Drop:
    case Fault::Reset:
      answer.Entry = std::move(entry);
      return answer;
    case Fault::EchoFault:
      answer.Status = 500;
      answer.Body = FaultEnvelope("Client", "Requisição recusada: usuario=" + usuario +
                                                " senha=" + senha + " codatm=" + codatm);
      answer.Entry = std::move(entry);
      return answer;
    default:
      break;
  }

  Documento d;
  // ECHOERR takes the place of the user check. Users are checked only when a file was loaded, and
  // an empty list accepts anyone.
  if (answer.Kind == Fault::EchoError) {
    d = Erro("012", "Senha " + senha + " inválida para o usuário " + usuario);
  } else if (!FUsers.empty()) {
    const auto user = std::find_if(FUsers.begin(), FUsers.end(),
                                   [&](const SimulatorUser& u) { return u.Usuario == usuario; });
    if (user == FUsers.end() || user->Senha != senha) {
      d = Erro("010", "Usuário ou senha inválidos");
    } else if (!user->CodAtm.empty() && !user->CodAtm.contains(codatm)) {
      d = Erro("011", "Código AT&M desconhecido: " + codatm);
    }
  }

  Xml x;
  // AddBackMail reads no document: its Response is a single string, and the chave parameter is
  // recorded as sent.
  if (operation == "AddBackMail") {
    x.Leaf("Response", d.ErroCodigo.empty() ? "Mensagem registrada" : d.ErroDescricao);
    entry.Outcome = d.ErroCodigo.empty() ? "Enviado" : "Erro " + d.ErroCodigo;
    entry.Chave = params.find("chave")->second;
  } else {
    const std::string kind = operation == "averbaNFe"   ? "NFe"
                             : operation == "averbaCTe" ? "CTe"
                                                        : "MDFe";
    // The document is read only when the user checks passed, so a refused login answers with empty
    // Numero and Serie.
    if (d.ErroCodigo.empty()) {
      d = Analisar(params.find("xml" + kind)->second, kind);
    }
    entry.Chave = d.Chave;
    x.Open("Response").Leaf("Numero", d.Numero).Leaf("Serie", d.Serie).Leaf("Filial", codatm);
    if (kind != "MDFe") {
      if (!d.Cnpj.empty()) {
        x.Leaf("CNPJCli", d.Cnpj);
      }
      // CNPJCli is left out when empty; ODD sends TpDoc as the text "NFe" in place of the numeric
      // code.
      x.Leaf("TpDoc", answer.Kind == Fault::OddFields ? "NFe" : kind == "NFe" ? "55" : "57");
    }
    // A refusal answers with Erros and no Averbado. It returns before the DOCTYPE and Latin-1
    // rewrites, so refusals always go out in UTF-8.
    if (!d.ErroCodigo.empty()) {
      x.Raw(ErrosXml(d)).Close("Response");
      entry.Outcome = "Erro " + d.ErroCodigo;
      answer.Body = Envelope(operation, x.Str());
      answer.Entry = std::move(entry);
      return answer;
    }
    // The protocol is FNV-1a of e.g. "averbaNFe:<chave>:A" (":C" for a cancellation), printed
    // zero-padded. A 64-bit value has at most 20 digits, so it is always exactly 20, and a
    // document sent twice gets the same number.
    const std::string protocolo = [&] {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%020llu",
                    static_cast<unsigned long long>(
                        Fnv1a(operation + ":" + d.Chave + (d.Cancelamento ? ":C" : ":A"))));
      return std::string(buffer);
    }();
    // EMPTY closes Response right after TpDoc, with neither Erros nor Averbado or Declarado.
    if (answer.Kind == Fault::NoOutcome) {
      x.Close("Response");
      answer.Body = Envelope(operation, x.Str());
      answer.Entry = std::move(entry);
      return answer;
    }
    if (kind == "MDFe") {
      x.Open("Declarado").Leaf("dhChancela", NowBrasilia()).Leaf("Protocolo", protocolo);
      x.Close("Declarado");
      entry.Outcome = "Declarado";
    } else {
      const bool grande = answer.Kind == Fault::BigInsurerData;
      std::string nome = "Seguradora Simulação de Cargas S.A.";
      // For BIGDATA the 37-byte name grows by 20-byte pieces until it reaches 300 bytes: 37 + 14 ×
      // 20 = 317 bytes.
      while (grande && nome.size() < 300) {
        nome += " Proteção à Carga";  // 250 characters and more, accents included
      }
      x.Open("Averbado")
          .Leaf("dhAverbacao",
                answer.Kind == Fault::OddFields ? "2024-03-05 10:20:30" : NowBrasilia())
          .Leaf("Protocolo", protocolo);
      // The endorsement number is the 44-digit key plus "01", or "02" for a cancellation, so 46
      // digits. The big insurer CNPJ has 30 digits.
      x.Open("DadosSeguro")
          .Leaf("NumeroAverbacao", d.Chave + (d.Cancelamento ? "02" : "01"))
          .Leaf("CNPJSeguradora", grande ? "112223330001811122233300018199" : "11222333000181")
          .Leaf("NomeSeguradora", nome)
          .Leaf("NumApolice", "APL-" + codatm)
          .Leaf("TpMov", d.Cancelamento ? "C" : "N")
          .Leaf("TpDDR", "1");
      // HUGEVALUE overrides any total; without a total (cancellations) the element is omitted.
      if (answer.Kind == Fault::HugeValue) {
        x.Leaf("ValorAverbado", "100000000000000000000.00");
      } else if (d.Valor) {
        x.Leaf("ValorAverbado", *d.Valor);
      }
      x.Leaf("RamoAverbado", "54").Close("DadosSeguro").Close("Averbado");
      entry.Outcome = "Averbado";
    }
    x.Open("Infos")
        .Open("Info")
        .Leaf("Codigo", "000")
        .Leaf("Descricao", "Processado pelo simulador");
    x.Close("Info").Close("Infos");
    x.Close("Response");
  }
  answer.Body = Envelope(operation, x.Str());
  answer.Entry = std::move(entry);
  // Only the success path and AddBackMail reach these rewrites. The DOCTYPE goes in first, so the
  // Latin-1 conversion covers it too.
  if (answer.Kind == Fault::Doctype) {
    ComDoctype(answer.Body);
  }
  EmLatin1(answer);
  return answer;
}

// The users file is read once, here; an unreadable file makes construction throw, and an empty
// path turns user checks off.
AtmSimulator::AtmSimulator(SimulatorOptions options)
    : FOptions(std::move(options)),
      FResponder(FOptions.UsersFile.empty() ? std::vector<SimulatorUser>{}
                                            : ReadUsersFile(FOptions.UsersFile)) {}

AtmSimulator::~AtmSimulator() {
  Stop();
}

std::string AtmSimulator::BaseUrl() const {
  return std::string(Tls() ? "https://" : "http://") + FOptions.Host + ":" + std::to_string(FPort);
}

// A count of zero or less, or Fault::None, clears the queue: InjectFault(SLOW, 0) leaves nothing
// queued.
void AtmSimulator::InjectFault(Fault fault, int count) {
  std::lock_guard lock(FMutex);
  FInjected = count > 0 ? fault : Fault::None;
  FInjectedCount = fault == Fault::None ? 0 : std::max(0, count);
}

// Called once per SOAP request: after count=2, the next two calls get the fault and the third gets
// none.
Fault AtmSimulator::TakeInjectedFault() {
  std::lock_guard lock(FMutex);
  if (FInjectedCount <= 0) {
    return Fault::None;
  }
  --FInjectedCount;
  return FInjected;
}

// Returns a copy, so the JSON is built without holding the lock.
std::vector<LedgerEntry> AtmSimulator::Ledger() const {
  std::lock_guard lock(FMutex);
  return FLedger;
}

// Also zeroes the /stats counters.
void AtmSimulator::ResetLedger() {
  std::lock_guard lock(FMutex);
  FLedger.clear();
  FWsdlRequests = 0;
  FSoapRequests = 0;
}

void AtmSimulator::Record(LedgerEntry entry) {
  std::lock_guard lock(FMutex);
  FLedger.push_back(std::move(entry));
}

// Sleeps for delay but wakes at once when Stop sets FStopping; returns false in that case so the
// handler drops its answer.
bool AtmSimulator::Wait(std::chrono::milliseconds delay) {
  std::unique_lock lock(FMutex);
  return !FStopped.wait_for(lock, delay, [this] { return FStopping; });
}

// Registers every handler on FServer; Start calls it before binding. The handlers capture this, so
// the simulator must outlive the server, which Stop ensures.
void AtmSimulator::Route() {
  httplib::Server& server = *FServer;
  // Enough threads for a client with many calls in flight (each answer may
  // wait out the latency on its thread).
  server.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  server.set_keep_alive_max_count(100000);
  server.set_keep_alive_timeout(5);
  // The status line and headers go out in one write and the body in another:
  // without TCP_NODELAY the body waits for the client's delayed ACK (about
  // 40 ms on Linux) on every answer of a kept-alive connection.
  server.set_tcp_nodelay(true);
  server.Get("/20/index.soap", [this](const httplib::Request& req, httplib::Response& res) {
    // A GET without a wsdl query gets 405 and is not counted.
    if (!req.has_param("wsdl") && req.target.find("?wsdl") == std::string::npos) {
      res.status = 405;
      res.set_content("Use POST for SOAP calls or ?wsdl for the description\n", "text/plain");
      return;
    }
    ++FWsdlRequests;
    // The WSDL names the address the client used, as sent in its Host header. Without that header
    // it falls back to the configured host and the bound port.
    std::string host = req.get_header_value("Host");
    if (host.empty()) {
      host = FOptions.Host + ":" + std::to_string(FPort);
    }
    const std::string endpoint =
        std::string(Tls() ? "https://" : "http://") + host + "/20/index.soap";
    res.set_content(WsdlDocument(endpoint), "text/xml; charset=utf-8");
  });
  server.Post("/20/index.soap", [this](const httplib::Request& req, httplib::Response& res) {
    ++FSoapRequests;
    // Latency applies to every SOAP call before it is answered, and Stop cuts it short.
    if (FOptions.Latency.count() > 0) {
      Wait(FOptions.Latency);
    }
    const std::optional<std::string> action =
        req.has_header("SOAPAction") ? std::optional(req.get_header_value("SOAPAction"))
                                     : std::nullopt;
    // The queued fault is taken before validation, so a malformed request still uses up one count.
    SoapAnswer answer = FResponder.Answer(req.body, action, TakeInjectedFault());
    // Answer sees only the body, so the client's port is added here.
    answer.Entry.RemotePort = req.remote_port;
    const Fault kind = answer.Kind;
    // The call is recorded before any delay, drop or reset, so the ledger also lists calls whose
    // answers never arrive.
    Record(std::move(answer.Entry));
    if (kind == Fault::Slow && !Wait(FOptions.SlowDelay)) {
      return;  // stopping
    }
    if (kind == Fault::Reset) {
      ResetConnection(req);
      return;  // what the server writes now goes nowhere
    }
    if (kind == Fault::Drop) {
      // Announce a body, then end the connection before sending it.
      res.set_content_provider(1024, "text/xml; charset=utf-8",
                               [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
      return;
    }
    res.status = answer.Status;
    res.set_content(answer.Body, answer.ContentType.c_str());
  });
  // count defaults to 1. stoi rejects non-numbers and out-of-range values with 400, but reads "3x"
  // as 3. A count of zero or less clears the queue, and the reply echoes the number as read.
  server.Post("/control", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.get_param_value("fault");
    const std::optional<Fault> fault = FaultFromName(name);
    if (!fault) {
      res.status = 400;
      res.set_content("unknown fault: " + name + "\n", "text/plain");
      return;
    }
    const std::string countText = req.get_param_value("count");
    int count = 1;
    try {
      count = countText.empty() ? 1 : std::stoi(countText);
    } catch (const std::exception&) {
      res.status = 400;
      res.set_content("bad count: " + countText + "\n", "text/plain");
      return;
    }
    InjectFault(*fault, count);
    res.set_content(
        "{\"fault\":\"" + FaultName(*fault) + "\",\"count\":" + std::to_string(count) + "}\n",
        "application/json");
  });
  server.Get("/ledger", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(LedgerJson(Ledger()), "application/json");
  });
  server.Post("/ledger/reset", [this](const httplib::Request&, httplib::Response& res) {
    ResetLedger();
    res.set_content("[]\n", "application/json");
  });
  server.Get("/stats", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"wsdl\":" + std::to_string(FWsdlRequests) +
                        ",\"soap\":" + std::to_string(FSoapRequests) + "}\n",
                    "application/json");
  });
}

// Returns the existing port when already started. Port 0 binds any free port, and a failed bind
// gives -1, which discards the server and throws.
int AtmSimulator::Start() {
  if (FServer) {
    return FPort;
  }
  if (Tls()) {
    auto tls =
        std::make_unique<httplib::SSLServer>(FOptions.CertFile.c_str(), FOptions.KeyFile.c_str());
    if (!tls->is_valid()) {
      throw std::runtime_error("Certificado ou chave inválidos: " + FOptions.CertFile + ", " +
                               FOptions.KeyFile);
    }
    FServer = std::move(tls);
  } else {
    FServer = std::make_unique<httplib::Server>();
  }
  Route();
  if (FOptions.Port == 0) {
    FPort = FServer->bind_to_any_port(FOptions.Host);
  } else {
    FPort = FServer->bind_to_port(FOptions.Host, FOptions.Port) ? FOptions.Port : -1;
  }
  if (FPort <= 0) {
    FServer.reset();
    throw std::runtime_error("Não foi possível abrir a porta " + std::to_string(FOptions.Port) +
                             " em " + FOptions.Host);
  }
  {
    std::lock_guard lock(FMutex);
    FStopping = false;
  }
  FThread = std::thread([this] { FServer->listen_after_bind(); });
  // stop() is only heard once the server runs.
  for (int i = 0; i < 5000 && !FServer->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return FPort;
}

// A no-op before Start. FStopping is set and waiters are woken first, so handlers sleeping in Wait
// return before the server is stopped and joined. FServer is then reset so Start can run again.
void AtmSimulator::Stop() {
  if (!FServer) {
    return;
  }
  {
    std::lock_guard lock(FMutex);
    FStopping = true;
  }
  FStopped.notify_all();
  FServer->stop();
  if (FThread.joinable()) {
    FThread.join();
  }
  FServer.reset();
}

}  // namespace vx::sim
