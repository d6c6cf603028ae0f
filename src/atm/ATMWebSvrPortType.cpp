/*
 * Implements the client side of a SOAP endorsement service: it builds request envelopes, sends
 * them through a THTTPRIO and turns answer bodies into Retorno or RetornoMDFe records. A call goes
 * from TATMWebSvrPort::Call through ATMSoapRequest, which refuses text XML 1.0 cannot carry, to
 * THTTPRIO::Execute. The answer then goes to TSoapAnswer, which parses it, refuses DOCTYPEs and
 * non-envelopes, raises faults and picks out the result element. The Ler* readers map that
 * element's children onto the record setters by local name, ignoring prefixes. TXSDateTime
 * parsing, the default address helpers and the factory that configures the client complete the
 * file.
 */
#include "atm/ATMWebSvrPortType.h"

#include "vxframework/platform/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <set>

namespace vx {
namespace {

// Only these two envelope namespaces are accepted. The SOAP 1.2 one also switches RaiseFault to
// the 1.2 fault layout.
constexpr std::string_view kSoap11Envelope = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr std::string_view kSoap12Envelope = "http://www.w3.org/2003/05/soap-envelope";

// Drops any prefix, so "soap:Body" and "Body" both give "Body"; every element match in this file
// therefore ignores namespaces.
std::string_view LocalName(const pugi::xml_node& node) {
  std::string_view n(node.name());
  const auto colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// The namespace URI of an element, from the xmlns declarations in scope.
std::string NamespaceOf(const pugi::xml_node& node) {
  std::string_view n(node.name());
  const auto colon = n.find(':');
  // An unprefixed name looks up the default declaration "xmlns" and a prefixed one looks up
  // "xmlns:p". The nearest ancestor that declares it wins, and if none does the result is an empty
  // string.
  const std::string attribute =
      colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(n.substr(0, colon));
  for (pugi::xml_node at = node; at; at = at.parent()) {
    if (const pugi::xml_attribute a = at.attribute(attribute.c_str())) {
      return a.value();
    }
  }
  return {};
}

// Keeps element children only and skips text, comments and other node kinds.
std::vector<pugi::xml_node> Elements(const pugi::xml_node& parent) {
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node child : parent.children()) {
    if (child.type() == pugi::node_element) {
      out.push_back(child);
    }
  }
  return out;
}

// An empty local name matches any element. A null parent has no children, so it yields a null
// node, which lets calls be chained.
pugi::xml_node FirstElement(const pugi::xml_node& parent, std::string_view local = {}) {
  for (pugi::xml_node child : parent.children()) {
    if (child.type() == pugi::node_element && (local.empty() || LocalName(child) == local)) {
      return child;
    }
  }
  return {};
}

// The element's own character data (text and CDATA children, in order).
std::string TextOf(const pugi::xml_node& node) {
  std::string out;
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      out += child.value();
    }
  }
  return out;
}

std::optional<std::int64_t> ToInt64(std::string_view text) {
  std::string_view t = TrimBlanks(text);
  // std::from_chars rejects a leading '+', so one is stripped first. " +42 " gives 42, while "12a"
  // (trailing text) and an empty or blank text give nothing.
  if (!t.empty() && t.front() == '+') {
    t.remove_prefix(1);
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
    return std::nullopt;
  }
  return value;
}

// A date the service never reads: kept as its text, and as a value when it
// reads as one.
std::unique_ptr<TXSDateTime> ToDateTime(std::string_view text) {
  // A text that still fails to parse yields null, and the caller keeps only the raw text.
  std::optional<TXSDateTime> value = TXSDateTime::TryParseLenient(TrimBlanks(text));
  return value ? std::make_unique<TXSDateTime>(*value) : nullptr;
}

// Walks the element children of a record, each local name taken once (the
// first occurrence wins; unknown names are skipped).
template <typename F>
void ForEachField(const pugi::xml_node& record, F&& onField) {
  // std::less<> allows heterogeneous lookup. insert reports whether the name is new, so a second
  // "Codigo" in the same record is skipped.
  std::set<std::string, std::less<>> seen;
  for (pugi::xml_node child : Elements(record)) {
    const std::string_view name = LocalName(child);
    if (seen.insert(std::string(name)).second) {
      onField(name, child);
    }
  }
}

std::unique_ptr<ErroProcesso> LerErro(const pugi::xml_node& node) {
  auto erro = std::make_unique<ErroProcesso>();
  ForEachField(node, [&](std::string_view name, const pugi::xml_node& field) {
    if (name == "Codigo") {
      erro->SetCodigo(TextOf(field));
    } else if (name == "Descricao") {
      erro->SetDescricao(TextOf(field));
    } else if (name == "ValorEsperado") {
      erro->SetValorEsperado(TextOf(field));
    } else if (name == "ValorInformado") {
      erro->SetValorInformado(TextOf(field));
    }
  });
  return erro;
}

std::unique_ptr<InfoProcesso> LerInfo(const pugi::xml_node& node) {
  auto info = std::make_unique<InfoProcesso>();
  ForEachField(node, [&](std::string_view name, const pugi::xml_node& field) {
    if (name == "Codigo") {
      info->SetCodigo(TextOf(field));
    } else if (name == "Descricao") {
      info->SetDescricao(TextOf(field));
    }
  });
  return info;
}

std::unique_ptr<DadosSeguro> LerDadosSeguro(const pugi::xml_node& node) {
  auto dados = std::make_unique<DadosSeguro>();
  ForEachField(node, [&](std::string_view name, const pugi::xml_node& field) {
    // The text is read for every field before the name test, including names that are then
    // ignored.
    std::string text = TextOf(field);
    if (name == "NumeroAverbacao") {
      dados->SetNumeroAverbacao(std::move(text));
    } else if (name == "CNPJSeguradora") {
      dados->SetCNPJSeguradora(std::move(text));
    } else if (name == "NomeSeguradora") {
      dados->SetNomeSeguradora(std::move(text));
    } else if (name == "NumApolice") {
      dados->SetNumApolice(std::move(text));
    } else if (name == "TpMov") {
      dados->SetTpMov(std::move(text));
    } else if (name == "TpDDR") {
      dados->SetTpDDR(std::move(text));
    } else if (name == "ValorAverbado") {
      dados->SetValorAverbado(std::move(text));
    } else if (name == "RamoAverbado") {
      dados->SetRamoAverbado(std::move(text));
    }
  });
  return dados;
}

ErrosProcesso LerErros(const pugi::xml_node& list) {
  ErrosProcesso erros;
  for (pugi::xml_node item : Elements(list)) {
    if (LocalName(item) == "Erro") {
      erros.push_back(LerErro(item));
    }
  }
  return erros;
}

InfosProcesso LerInfos(const pugi::xml_node& list) {
  InfosProcesso infos;
  for (pugi::xml_node item : Elements(list)) {
    if (LocalName(item) == "Info") {
      infos.push_back(LerInfo(item));
    }
  }
  return infos;
}

std::unique_ptr<SuccessProcesso> LerSuccessProcesso(const pugi::xml_node& node) {
  auto averbado = std::make_unique<SuccessProcesso>();
  // DadosSeguro repeats, so it is gathered in its own pass over all children, because ForEachField
  // would keep only the first. The flag leaves DadosSeguro_Specified false when the answer has
  // none.
  Array_Of_DadosSeguro dados;
  bool dadosPresentes = false;
  for (pugi::xml_node child : Elements(node)) {
    // The DadosSeguro items stand unwrapped inside Averbado, one per item.
    if (LocalName(child) == "DadosSeguro") {
      dados.push_back(LerDadosSeguro(child));
      dadosPresentes = true;
    }
  }
  ForEachField(node, [&](std::string_view name, const pugi::xml_node& field) {
    if (name == "dhAverbacao") {
      // The raw text is stored even when ToDateTime returns null, so an unreadable date is still
      // available.
      std::string text = TextOf(field);
      averbado->SetdhAverbacao(ToDateTime(text));
      averbado->SetdhAverbacaoTexto(std::move(text));
    } else if (name == "Protocolo") {
      averbado->SetProtocolo(TextOf(field));
    }
  });
  if (dadosPresentes) {
    averbado->SetDadosSeguro(std::move(dados));
  }
  return averbado;
}

std::unique_ptr<SuccessProcessoMDFe> LerSuccessProcessoMDFe(const pugi::xml_node& node) {
  auto declarado = std::make_unique<SuccessProcessoMDFe>();
  ForEachField(node, [&](std::string_view name, const pugi::xml_node& field) {
    if (name == "dhChancela") {
      std::string text = TextOf(field);
      declarado->SetdhChancela(ToDateTime(text));
      declarado->SetdhChancelaTexto(std::move(text));
    } else if (name == "Protocolo") {
      declarado->SetProtocolo(TextOf(field));
    }
  });
  return declarado;
}

std::unique_ptr<Retorno> LerRetornoRecord(const pugi::xml_node& node) {
  auto retorno = std::make_unique<Retorno>();
  ForEachField(node, [&](std::string_view name, const pugi::xml_node& field) {
    if (name == "Numero") {
      retorno->SetNumero(TextOf(field));
    } else if (name == "Serie") {
      retorno->SetSerie(TextOf(field));
    } else if (name == "Filial") {
      retorno->SetFilial(TextOf(field));
    } else if (name == "CNPJCli") {
      retorno->SetCNPJCli(TextOf(field));
    } else if (name == "TpDoc") {
      std::string text = TextOf(field);
      // TpDoc is set and marked specified only when the whole text is a number, while TpDocTexto
      // always keeps the text. "57" gives 57, while "x" leaves TpDoc at 0 and unspecified.
      if (const std::optional<std::int64_t> tipo = ToInt64(text)) {
        retorno->SetTpDoc(*tipo);
      }
      retorno->SetTpDocTexto(std::move(text));
    } else if (name == "InfAdic") {
      retorno->SetInfAdic(TextOf(field));
    } else if (name == "Erros") {
      retorno->SetErros(LerErros(field));
    } else if (name == "Averbado") {
      retorno->SetAverbado(LerSuccessProcesso(field));
    } else if (name == "Infos") {
      retorno->SetInfos(LerInfos(field));
    }
  });
  return retorno;
}

std::unique_ptr<RetornoMDFe> LerRetornoMDFeRecord(const pugi::xml_node& node) {
  auto retorno = std::make_unique<RetornoMDFe>();
  ForEachField(node, [&](std::string_view name, const pugi::xml_node& field) {
    if (name == "Numero") {
      retorno->SetNumero(TextOf(field));
    } else if (name == "Serie") {
      retorno->SetSerie(TextOf(field));
    } else if (name == "Filial") {
      retorno->SetFilial(TextOf(field));
    } else if (name == "Erros") {
      retorno->SetErros(LerErros(field));
    } else if (name == "Declarado") {
      retorno->SetDeclarado(LerSuccessProcessoMDFe(field));
    } else if (name == "Infos") {
      retorno->SetInfos(LerInfos(field));
    }
  });
  return retorno;
}

// Parses an answer and returns its result element (empty when the response
// element has none). Raises the fault of a Fault answer.
class TSoapAnswer {
 public:
  // Checks run in order: well-formed XML, no DOCTYPE, an Envelope in one of the two namespaces, a
  // Body, an element inside it, and Fault last. Each failure throws before FResponse is used.
  explicit TSoapAnswer(std::string_view body) {
    // The body is UTF-8 by now, whatever its declaration names.
    const pugi::xml_parse_result parsed =
        FDoc.load_buffer(body.data(), body.size(),
                         pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype,
                         pugi::encoding_utf8);
    // parse_ws_pcdata_single keeps whitespace-only text when it is an element's only child, so a
    // blank value reads as blanks. parse_doctype keeps the DOCTYPE node so the loop below can find
    // it. The error message reports pugixml's description and byte offset.
    if (!parsed) {
      throw std::runtime_error(std::string("A resposta do servidor não é um XML válido: ") +
                               parsed.description() + " (posição " + std::to_string(parsed.offset) +
                               ")");
    }
    // The declaration is kept by the parser only to be seen here: nothing it
    // defines is ever expanded, and its references would reach the invoice
    // as they stand.
    for (const pugi::xml_node node : FDoc.children()) {
      if (node.type() == pugi::node_doctype) {
        throw EATMRespostaComDoctype(
            "Resposta do AT&M recusada: traz uma declaração de tipo de documento (DOCTYPE)");
      }
    }
    const pugi::xml_node envelope = FDoc.document_element();
    const std::string ns = NamespaceOf(envelope);
    if (LocalName(envelope) != "Envelope" || (ns != kSoap11Envelope && ns != kSoap12Envelope)) {
      throw std::runtime_error("Resposta SOAP inválida: esperado o elemento Envelope de {" +
                               std::string(kSoap11Envelope) + "} ou {" +
                               std::string(kSoap12Envelope) + "}, encontrado {" + ns + "}" +
                               std::string(LocalName(envelope)));
    }
    // Body is matched by local name only; its namespace is not checked.
    const pugi::xml_node body_ = FirstElement(envelope, "Body");
    if (!body_) {
      throw std::runtime_error("Resposta SOAP inválida: o envelope não tem Body");
    }
    // The response is the first element child of Body, and any later siblings are ignored.
    FResponse = FirstElement(body_);
    if (!FResponse) {
      throw std::runtime_error("Resposta SOAP inválida: o Body está vazio");
    }
    if (LocalName(FResponse) == "Fault") {
      // RaiseFault never returns, so a Fault never reaches Result.
      RaiseFault(FResponse, ns == kSoap12Envelope);
    }
  }

  // A single child is taken whatever its name. With several, the first whose lowercased local name
  // is "result" or "return" is taken; otherwise the result is a null node, which the readers turn
  // into a null record.
  pugi::xml_node Result() const {
    const std::vector<pugi::xml_node> children = Elements(FResponse);
    if (children.size() == 1) {
      return children.front();
    }
    for (const pugi::xml_node& child : children) {
      const std::string name = AsciiLower(LocalName(child));
      if (name == "result" || name == "return") {
        return child;
      }
    }
    return {};
  }

 private:
  [[noreturn]] static void RaiseFault(const pugi::xml_node& fault, bool soap12) {
    std::string code;
    std::string text;
    std::string detail;
    if (soap12) {
      // FirstElement of a null node is null and TextOf of it is empty, so a fault without Code or
      // Reason gives empty parts rather than failing.
      code = TextOf(FirstElement(FirstElement(fault, "Code"), "Value"));
      text = TextOf(FirstElement(FirstElement(fault, "Reason"), "Text"));
      detail = TextOf(FirstElement(fault, "Detail"));
    } else {
      code = TextOf(FirstElement(fault, "faultcode"));
      text = TextOf(FirstElement(fault, "faultstring"));
      detail = TextOf(FirstElement(fault, "detail"));
    }
    // The code is trimmed, and a blank text becomes a stock message; code "soap:Server" gives
    // "Falha SOAP sem descrição (soap:Server)". Detail keeps only its own direct text, not that of
    // nested elements.
    code = std::string(TrimBlanks(code));
    if (TrimBlanks(text).empty()) {
      text = "Falha SOAP sem descrição" + (code.empty() ? std::string() : " (" + code + ")");
    }
    throw ESOAPFault(text, code, detail);
  }

  pugi::xml_document FDoc;
  pugi::xml_node FResponse;
};

// The value between its tags, refused when it is no UTF-8 text of characters
// XML admits.
void AppendEscaped(std::string& out, std::string_view name, std::string_view value) {
  // Every character is checked before anything is appended. The position in each message is a byte
  // offset into the value.
  for (std::size_t pos = 0; pos < value.size();) {
    const std::size_t len = Utf8CharacterSize(value, pos);
    // Utf8CharacterSize giving 1 for a byte of 0x80 or above is treated as a malformed sequence.
    if (len == 1 && static_cast<unsigned char>(value[pos]) >= 0x80) {
      throw EATMRequisicaoInvalida("O parâmetro " + std::string(name) +
                                   " não é texto UTF-8 válido (posição " + std::to_string(pos) +
                                   ")");
    }
    const char32_t cp = Utf8CodePoint(value.substr(pos, len));
    // This is the XML 1.0 Char range: tab, LF and CR, then the BMP without surrogates, U+FFFE and
    // U+FFFF, then everything from U+10000 up. NUL and U+0001 are refused.
    const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                         (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
    if (!allowed) {
      throw EATMRequisicaoInvalida("O parâmetro " + std::string(name) +
                                   " contém um caractere que o XML não admite (posição " +
                                   std::to_string(pos) + ")");
    }
    pos += len;
  }
  // The escaping itself is done by AppendXmlEscaped; the loop above only validates.
  AppendXmlEscaped(out, value);
}

// The port type bound to a client; owns the client when the factory made it.
class TATMWebSvrPort final : public ATMWebSvrPortType {
 public:
  // FRio is the client every call uses. FOwned is set only when the factory made the client, and
  // it keeps that client alive as long as this port.
  TATMWebSvrPort(THTTPRIO* rio, std::unique_ptr<THTTPRIO> owned)
      : FRio(rio), FOwned(std::move(owned)) {}

  std::unique_ptr<Retorno> averbaCTe(const std::string& usuario, const std::string& senha,
                                     const std::string& codatm,
                                     const std::string& xmlCTe) override {
    return ATMLerRetorno(
        Call("averbaCTe",
             {{"usuario", usuario}, {"senha", senha}, {"codatm", codatm}, {"xmlCTe", xmlCTe}}));
  }

  std::unique_ptr<Retorno> averbaNFe(const std::string& usuario, const std::string& senha,
                                     const std::string& codatm,
                                     const std::string& xmlNFe) override {
    return ATMLerRetorno(
        Call("averbaNFe",
             {{"usuario", usuario}, {"senha", senha}, {"codatm", codatm}, {"xmlNFe", xmlNFe}}));
  }

  std::unique_ptr<RetornoMDFe> declaraMDFe(const std::string& usuario, const std::string& senha,
                                           const std::string& codatm,
                                           const std::string& xmlMDFe) override {
    return ATMLerRetornoMDFe(
        Call("declaraMDFe",
             {{"usuario", usuario}, {"senha", senha}, {"codatm", codatm}, {"xmlMDFe", xmlMDFe}}));
  }

  std::string AddBackMail(const std::string& usuario, const std::string& senha,
                          const std::string& codatm, const std::string& aplicacao,
                          const std::string& assunto, const std::string& remetentes,
                          const std::string& destinatarios, const std::string& corpo,
                          const std::string& chave, const std::string& chaveresp) override {
    const std::string answer = Call("AddBackMail", {{"usuario", usuario},
                                                    {"senha", senha},
                                                    {"codatm", codatm},
                                                    {"aplicacao", aplicacao},
                                                    {"assunto", assunto},
                                                    {"remetentes", remetentes},
                                                    {"destinatarios", destinatarios},
                                                    {"corpo", corpo},
                                                    {"chave", chave},
                                                    {"chaveresp", chaveresp}});
    // This answer goes through the same envelope checks and fault handling as the record
    // operations. It returns the result element's text, or an empty string when there is none.
    const TSoapAnswer soap(answer);
    const pugi::xml_node result = soap.Result();
    return result ? TextOf(result) : std::string();
  }

 private:
  std::string Call(const std::string& operation,
                   const std::vector<std::pair<std::string, std::string>>& parameters) {
    // ATMSoapRequest is evaluated before Execute is called, so a rejected parameter throws before
    // anything is sent.
    return FRio->Execute(operation, ATMSoapRequest(operation, parameters));
  }

  THTTPRIO* FRio;
  std::unique_ptr<THTTPRIO> FOwned;
};

}  // namespace

std::string ATMDefaultHost() {
  const char* env = std::getenv("VX_ATM_HOST");
  // An unset VX_ATM_HOST and an empty one both fall back to the built-in host.
  return env != nullptr && *env != '\0' ? std::string(env) : std::string("webserver.averba.com.br");
}

std::string ATMDefaultEndpoint() {
  std::string host = ATMDefaultHost();
  while (!host.empty() && host.back() == '/') {
    host.pop_back();
  }
  const std::string base = host.find("://") == std::string::npos ? "https://" + host : host;
  return base + "/20/index.soap";
}

std::string ATMDefaultWSDLLocation() {
  return ATMDefaultEndpoint() + "?wsdl";
}

// Reads strictly left to right with pos as the cursor. number(n) needs exactly n digits and
// expect(c) needs one given character; both throw the same invalid_argument, which quotes the
// whole text.
TXSDateTime TXSDateTime::Parse(std::string_view text) {
  const auto fail = [&]() -> std::invalid_argument {
    return std::invalid_argument("Data e hora XML inválida: \"" + std::string(text) + "\"");
  };
  std::size_t pos = 0;
  const auto number = [&](std::size_t digits) {
    if (pos + digits > text.size()) {
      throw fail();
    }
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
      const char c = text[pos + i];
      if (c < '0' || c > '9') {
        throw fail();
      }
      value = value * 10 + (c - '0');
    }
    pos += digits;
    return value;
  };
  const auto expect = [&](char c) {
    if (pos >= text.size() || text[pos] != c) {
      throw fail();
    }
    ++pos;
  };
  TXSDateTime out;
  DateTime& v = out.FValue;
  v.year = number(4);
  expect('-');
  v.month = number(2);
  expect('-');
  v.day = number(2);
  expect('T');
  v.hour = number(2);
  expect(':');
  v.minute = number(2);
  expect(':');
  v.second = number(2);
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    // Fraction digits are weighted 100, 10, 1 and then 0, so ".5" gives 500 ms, ".123" gives 123
    // and ".1239" still gives 123. A dot with no digit after it fails.
    int scale = 100;
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      v.millisecond += (text[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) {
      throw fail();
    }
  }
  // A zone must be Z, or a sign with hh:mm up to 14:59; "-03:00" gives an offset of -180 minutes.
  // Any other trailing character is left for the final check, which fails it.
  if (pos < text.size()) {
    if (text[pos] == 'Z') {
      ++pos;
      out.FOffset = 0;
    } else if (text[pos] == '+' || text[pos] == '-') {
      const int sign = text[pos] == '-' ? -1 : 1;
      ++pos;
      const int hours = number(2);
      expect(':');
      const int minutes = number(2);
      if (hours > 14 || minutes > 59) {
        throw fail();
      }
      out.FOffset = sign * (hours * 60 + minutes);
    }
  }
  // The table allows February 29, and the leap test then refuses it in other years: 1900 is not
  // leap, 2000 is. Hour 24 and second 60 are refused.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (v.year % 4 == 0 && v.year % 100 != 0) || v.year % 400 == 0;
  if (pos != text.size() || v.month < 1 || v.month > 12 || v.day < 1 ||
      v.day > kDays[v.month - 1] || (v.month == 2 && v.day == 29 && !leap) || v.hour > 23 ||
      v.minute > 59 || v.second > 59) {
    throw fail();
  }
  return out;
}

std::optional<TXSDateTime> TXSDateTime::TryParseLenient(std::string_view text) {
  std::string t(text);
  // Index 10 is just after YYYY-MM-DD, so "YYYY-MM-DD hh:mm:ss" gets its T there.
  if (t.size() > 10 && t[10] == ' ') {
    t[10] = 'T';
  }
  // A zone written "-0300": the colon put back.
  if (t.size() >= 5) {
    const std::size_t sign = t.size() - 5;
    const bool digits = std::all_of(t.begin() + static_cast<std::ptrdiff_t>(sign) + 1, t.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
    // The test sign > 10 keeps the candidate out of the date part, and the four digits after it
    // become hh:mm, so "-0300" turns into "-03:00". A text already ending in "-03:00" has a colon
    // among its last four characters and is left alone.
    if (sign > 10 && (t[sign] == '+' || t[sign] == '-') && digits) {
      t.insert(sign + 3, 1, ':');
    }
  }
  // Only Parse's invalid_argument is turned into none.
  try {
    return Parse(t);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

// Writes the reverse of Parse: milliseconds only when nonzero (500 gives ".500"), no zone when
// none was read, "Z" for offset 0, and -180 as "-03:00".
std::string TXSDateTime::Text() const {
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", FValue.year,
                        FValue.month, FValue.day, FValue.hour, FValue.minute, FValue.second);
  std::string out(buffer, static_cast<std::size_t>(n));
  if (FValue.millisecond != 0) {
    n = std::snprintf(buffer, sizeof buffer, ".%03d", FValue.millisecond);
    out.append(buffer, static_cast<std::size_t>(n));
  }
  if (FOffset) {
    if (*FOffset == 0) {
      out += 'Z';
    } else {
      const int o = *FOffset < 0 ? -*FOffset : *FOffset;
      n = std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", *FOffset < 0 ? '-' : '+', o / 60,
                        o % 60);
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return out;
}

// The flag records that the element was present even when its text was empty, so an empty element
// and an absent one stay distinct.
void ErroProcesso::SetValorEsperado(std::string v) {
  FValorEsperado = std::move(v);
  FValorEsperado_Specified = true;
}

void ErroProcesso::SetValorInformado(std::string v) {
  FValorInformado = std::move(v);
  FValorInformado_Specified = true;
}

SuccessProcesso::~SuccessProcesso() = default;

// LerSuccessProcesso calls this only when at least one DadosSeguro item was present.
void SuccessProcesso::SetDadosSeguro(Array_Of_DadosSeguro v) {
  FDadosSeguro = std::move(v);
  FDadosSeguro_Specified = true;
}

SuccessProcessoMDFe::~SuccessProcessoMDFe() = default;

Retorno::~Retorno() = default;

void Retorno::SetCNPJCli(std::string v) {
  FCNPJCli = std::move(v);
  FCNPJCli_Specified = true;
}

// LerRetornoRecord calls this only when the TpDoc text parsed as a whole number.
void Retorno::SetTpDoc(std::int64_t v) {
  FTpDoc = v;
  FTpDoc_Specified = true;
}

void Retorno::SetInfAdic(std::string v) {
  FInfAdic = std::move(v);
  FInfAdic_Specified = true;
}

void Retorno::SetErros(ErrosProcesso v) {
  FErros = std::move(v);
  FErros_Specified = true;
}

void Retorno::SetAverbado(std::unique_ptr<SuccessProcesso> v) {
  FAverbado = std::move(v);
  FAverbado_Specified = true;
}

void Retorno::SetInfos(InfosProcesso v) {
  FInfos = std::move(v);
  FInfos_Specified = true;
}

RetornoMDFe::~RetornoMDFe() = default;

void RetornoMDFe::SetErros(ErrosProcesso v) {
  FErros = std::move(v);
  FErros_Specified = true;
}

void RetornoMDFe::SetDeclarado(std::unique_ptr<SuccessProcessoMDFe> v) {
  FDeclarado = std::move(v);
  FDeclarado_Specified = true;
}

void RetornoMDFe::SetInfos(InfosProcesso v) {
  FInfos = std::move(v);
  FInfos_Specified = true;
}

std::string ATMSoapRequest(std::string_view operation,
                           const std::vector<std::pair<std::string, std::string>>& parameters) {
  std::string out;
  // The reservation estimates the envelope's size: 400 for the fixed markup, then per parameter
  // both tags, the value plus an eighth for escapes, and 8 more. For example, "senha" with a
  // 16-byte value adds 10+16+2+8 = 36.
  std::size_t size = 400;
  for (const auto& [name, value] : parameters) {
    size += 2 * name.size() + value.size() + value.size() / 8 + 8;
  }
  out.reserve(size);
  // The envelope is always SOAP 1.1, with the operation element in the service namespace under the
  // prefix NS1 and unprefixed parameter elements. The operation and parameter names are written
  // raw; only values are checked and escaped.
  out +=
      "<?xml version=\"1.0\"?>\n"
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      "<SOAP-ENV:Body><NS1:";
  out += operation;
  out += " xmlns:NS1=\"";
  out += kATMWebSvrNamespace;
  out += "\">";
  for (const auto& [name, value] : parameters) {
    out += '<';
    out += name;
    out += '>';
    AppendEscaped(out, name, value);
    out += "</";
    out += name;
    out += '>';
  }
  out += "</NS1:";
  out += operation;
  out += "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  return out;
}

std::unique_ptr<Retorno> ATMLerRetorno(std::string_view answer) {
  const TSoapAnswer soap(answer);
  const pugi::xml_node result = soap.Result();
  // A null result element yields a null record, not an exception.
  return result ? LerRetornoRecord(result) : nullptr;
}

std::unique_ptr<RetornoMDFe> ATMLerRetornoMDFe(std::string_view answer) {
  const TSoapAnswer soap(answer);
  const pugi::xml_node result = soap.Result();
  return result ? LerRetornoMDFeRecord(result) : nullptr;
}

std::unique_ptr<ATMWebSvrPortType> GetATMWebSvrPortType(bool UseWSDL, std::string Addr,
                                                        THTTPRIO* HTTPRIO) {
  // An empty Addr takes the default for the chosen mode: the ?wsdl location or the endpoint.
  if (Addr.empty()) {
    Addr = UseWSDL ? ATMDefaultWSDLLocation() : ATMDefaultEndpoint();
  }
  // The address is checked before any client is made, so a bad address allocates nothing.
  if (THTTPRIO::HostOf(Addr).empty()) {
    throw std::invalid_argument("Endereço do serviço AT&M inválido (esperado http ou https): \"" +
                                Addr + "\"");
  }
  std::unique_ptr<THTTPRIO> owned;
  if (HTTPRIO == nullptr) {
    owned = std::make_unique<THTTPRIO>();
    HTTPRIO = owned.get();
  }
  // The SOAPAction template is set in both modes. In WSDL mode the service and port name the
  // binding inside the description; otherwise the URL is the endpoint itself.
  HTTPRIO->SetSOAPActionTemplate(std::string(kATMWebSvrSOAPAction));
  if (UseWSDL) {
    HTTPRIO->SetWSDLLocation(Addr);
    HTTPRIO->SetService(std::string(kATMWebSvrService));
    HTTPRIO->SetPort(std::string(kATMWebSvrPort));
  } else {
    HTTPRIO->SetURL(Addr);
  }
  // owned is null when the caller passed a client, and in that case the port only borrows it.
  return std::make_unique<TATMWebSvrPort>(HTTPRIO, std::move(owned));
}

}  // namespace vx
