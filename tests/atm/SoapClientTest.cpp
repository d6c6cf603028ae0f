// The SOAP client against a canned-answer server: the request on the wire and
// the rules by which answers are read.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <pugixml.hpp>

#include "AtmTestSupport.h"
#include "atm/ATMWebSvrPortType.h"

namespace vx {
namespace {

using test::CannedServer;
using test::Soap11;

// Strips any prefix from an element name. The view points into the pugixml node's storage, so it
// lasts only as long as the document.
std::string_view Local(const pugi::xml_node& n) {
  std::string_view name(n.name());
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Resolves a node's namespace URI as a reader would: it looks for xmlns:prefix, or plain xmlns
// when there is no prefix, on the node and then each ancestor, and the nearest one wins. With no
// declaration it returns "", which is how unqualified parameters are recognised.
std::string NamespaceOf(const pugi::xml_node& node) {
  std::string_view n(node.name());
  const auto colon = n.find(':');
  const std::string attr =
      colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(n.substr(0, colon));
  for (pugi::xml_node at = node; at; at = at.parent()) {
    if (pugi::xml_attribute a = at.attribute(attr.c_str())) {
      return a.value();
    }
  }
  return {};
}

// A minimal result with Numero, Serie and Filial and with neither Erros nor Averbado. The fixture
// serves it wrapped in a SOAP 1.1 envelope by default.
const std::string kOkResult =
    "<Response><Numero>1</Numero><Serie>1</Serie><Filial>F</Filial></Response>";

// Every test starts with the server answering kOkResult. Port() posts straight to the URL (false,
// no description fetch) and binds to rio, so hooks set on rio apply to the calls.
class SoapClientTest : public ::testing::Test {
 protected:
  SoapClientTest() { server.Answer(200, "text/xml; charset=utf-8", Soap11(kOkResult)); }

  std::unique_ptr<ATMWebSvrPortType> Port() {
    return GetATMWebSvrPortType(false, server.Url("/20/index.soap"), &rio);
  }
  // Replaces the canned answer, then makes one averbaNFe call on a fresh port.
  std::unique_ptr<Retorno> CallWith(int status, const std::string& contentType,
                                    const std::string& body) {
    server.Answer(status, contentType, body);
    return Port()->averbaNFe("u", "p", "c", "<x/>");
  }

  CannedServer server;
  THTTPRIO rio;
};

// The document sent mixes an XML declaration, CR LF, an entity, raw < and >, non-ASCII text and a
// CDATA section, and the password holds markup characters. All of it must travel as escaped text
// and parse back unchanged.
TEST_F(SoapClientTest, RequestIsRpcLiteralSoap11WithUnqualifiedParametersInOrder) {
  const std::string documento =
      "<?xml version=\"1.0\"?>\r\n<NFe a=\"1\">Tom &amp; Jerry < > ção\r\n<![CDATA[x]]></NFe>";
  Port()->averbaNFe("usuário", "s3nh@<&>", "0042", documento);

  const auto seen = server.Seen();
  ASSERT_EQ(seen.size(), 1u);
  const test::SeenRequest& r = seen[0];
  EXPECT_EQ(r.Method, "POST");
  EXPECT_EQ(r.Target, "/20/index.soap");
  EXPECT_EQ(r.ContentType, "text/xml; charset=utf-8");
  // The action is the quoted "urn:ATMWebSvr#" followed by the operation name.
  EXPECT_EQ(r.SOAPAction, "\"urn:ATMWebSvr#averbaNFe\"");
  EXPECT_EQ(r.Connection, "Keep-Alive");
  // An XML 1.0 declaration that names no encoding; no CDATA wrapping.
  EXPECT_TRUE(r.Body.starts_with("<?xml version=\"1.0\"?>"));
  EXPECT_EQ(r.Body.find("encoding="), std::string::npos);
  EXPECT_EQ(test::Count(r.Body, "<![CDATA["), 0u);
  // The document is escaped once more: its own "&amp;" becomes "&amp;amp;", raw < and > become
  // entities, and non-ASCII text passes through as it is.
  EXPECT_NE(r.Body.find("Tom &amp;amp; Jerry &lt; &gt; ção"), std::string::npos);

  pugi::xml_document doc;
  // Parsing the request lets the checks below compare resolved namespaces rather than whichever
  // prefixes the client chose.
  ASSERT_TRUE(doc.load_buffer(r.Body.data(), r.Body.size()));
  const pugi::xml_node envelope = doc.document_element();
  EXPECT_EQ(Local(envelope), "Envelope");
  EXPECT_EQ(NamespaceOf(envelope), "http://schemas.xmlsoap.org/soap/envelope/");
  std::vector<std::string> envelopeChildren;
  for (pugi::xml_node c : envelope.children()) {
    envelopeChildren.emplace_back(Local(c));
  }
  EXPECT_EQ(envelopeChildren, std::vector<std::string>{"Body"});  // no Header
  const pugi::xml_node body = envelope.first_child();
  EXPECT_TRUE(body.attributes().empty());  // no encodingStyle
  const pugi::xml_node operation = body.first_child();
  EXPECT_EQ(Local(operation), "averbaNFe");
  EXPECT_EQ(NamespaceOf(operation), "urn:ATMWebSvr");
  // The Body holds exactly one element, the operation.
  EXPECT_FALSE(operation.next_sibling());

  std::vector<std::string> names;
  for (pugi::xml_node p : operation.children()) {
    names.emplace_back(p.name());
    // Every parameter must resolve to no namespace and carry no attributes.
    EXPECT_EQ(NamespaceOf(p), "") << p.name();
    EXPECT_TRUE(p.attributes().empty()) << p.name();  // no xsi:type
  }
  EXPECT_EQ(names, (std::vector<std::string>{"usuario", "senha", "codatm", "xmlNFe"}));
  EXPECT_EQ(std::string(operation.child("usuario").text().get()), "usuário");
  // The password's markup characters were escaped on the wire and come back intact after parsing.
  EXPECT_EQ(std::string(operation.child("senha").text().get()), "s3nh@<&>");
  // The document arrives unchanged after unescaping, CR LF included.
  EXPECT_EQ(std::string(operation.child("xmlNFe").text().get()), documento);
}

// The raw server records the request bytes as received, so header spelling and the byte count of
// the body can be checked, which the parsed view above cannot do.
TEST(SoapWireTest, HeaderLinesAsTheyTravel) {
  test::RawHttpServer raw(1);
  raw.Answers({test::Soap11(kOkResult)});
  THTTPRIO rio;
  const std::string document = "<NFe>ção</NFe>";
  GetATMWebSvrPortType(false, raw.Url("/20/index.soap"), &rio)->averbaNFe("u", "p", "c", document);
  const auto requests = raw.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& r = requests[0];
  EXPECT_TRUE(r.starts_with("POST /20/index.soap HTTP/1.1\r\n")) << r;
  EXPECT_EQ(test::RawHeader(r, "Content-Type"), "text/xml; charset=utf-8");
  EXPECT_EQ(test::RawHeader(r, "SOAPAction"), "\"urn:ATMWebSvr#averbaNFe\"");
  EXPECT_EQ(test::RawHeader(r, "Connection"), "Keep-Alive");
  // No Expect header, so the client does not wait for a 100-continue before sending the body.
  EXPECT_EQ(test::RawHeader(r, "Expect"), std::nullopt);
  // The body is UTF-8, byte for byte.
  EXPECT_NE(r.find("<xmlNFe>&lt;NFe&gt;\xC3\xA7\xC3\xA3o&lt;/NFe&gt;</xmlNFe>"), std::string::npos);
  // The body starts after the first blank line. Content-Length must count its bytes, and the
  // multibyte UTF-8 characters make that differ from a character count.
  const std::string body = r.substr(r.find("\r\n\r\n") + 4);
  EXPECT_EQ(test::RawHeader(r, "Content-Length"), std::to_string(body.size()));
}

struct OperationCase {
  std::string Name;
  std::vector<std::string> Parameters;
};

// The four operations are called in this order, and Seen() returns requests in arrival order, so
// seen[i] matches cases[i]. Each request must carry its own action and its own parameter names in
// order.
TEST_F(SoapClientTest, EveryOperationPostsItsElementAndActionFromTheTemplate) {
  const std::vector<OperationCase> cases = {
      {"averbaCTe", {"usuario", "senha", "codatm", "xmlCTe"}},
      {"averbaNFe", {"usuario", "senha", "codatm", "xmlNFe"}},
      {"declaraMDFe", {"usuario", "senha", "codatm", "xmlMDFe"}},
      {"AddBackMail",
       {"usuario", "senha", "codatm", "aplicacao", "assunto", "remetentes", "destinatarios",
        "corpo", "chave", "chaveresp"}},
  };
  auto port = Port();
  port->averbaCTe("a", "b", "c", "d");
  port->averbaNFe("a", "b", "c", "d");
  port->declaraMDFe("a", "b", "c", "d");
  port->AddBackMail("1", "2", "3", "4", "5", "6", "7", "8", "9", "10");
  const auto seen = server.Seen();
  ASSERT_EQ(seen.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    EXPECT_EQ(seen[i].SOAPAction, "\"urn:ATMWebSvr#" + cases[i].Name + "\"");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(seen[i].Body.c_str()));
    // Envelope, then Body, then operation: this path relies on the request having no Header, as
    // checked in the first test.
    const pugi::xml_node op = doc.document_element().first_child().first_child();
    EXPECT_EQ(Local(op), cases[i].Name);
    std::vector<std::string> names;
    for (pugi::xml_node p : op.children()) {
      names.emplace_back(p.name());
    }
    EXPECT_EQ(names, cases[i].Parameters);
  }
}

// A control character that XML 1.0 cannot carry, and a lone byte that is not complete UTF-8, both
// raise EATMRequisicaoInvalida before anything reaches the server.
TEST_F(SoapClientTest, DocumentWithCharacterXmlCannotCarryIsRefusedBeforeSending) {
  auto port = Port();
  EXPECT_THROW(port->averbaNFe("u", "p", "c", std::string("<a>\x01</a>")), EATMRequisicaoInvalida);
  EXPECT_THROW(port->averbaNFe("u", "p", "c", std::string("<a>\xC3</a>")), EATMRequisicaoInvalida);
  EXPECT_TRUE(server.Seen().empty());
}

// OnBeforeExecute receives the operation name and the exact body that is then posted.
// OnAfterExecute receives the raw answer text along with the decoded answer.
TEST_F(SoapClientTest, HooksSeeTheRequestSentAndTheAnswerRead) {
  std::string before;
  std::string after;
  std::string method;
  rio.OnBeforeExecute = [&](const std::string& m, std::string_view request) {
    method = m;
    before = request;
  };
  rio.OnAfterExecute = [&](const std::string&, std::string_view response,
                           const THTTPRIO::TRespostaDecodificada&) { after = response; };
  Port()->averbaCTe("u", "p", "c", "<CTe/>");
  EXPECT_EQ(method, "averbaCTe");
  EXPECT_EQ(before, server.Seen().at(0).Body);
  EXPECT_EQ(after, Soap11(kOkResult));
}

// An exception from the before-hook propagates as it is, with the same type and message, and the
// request is never sent.
TEST_F(SoapClientTest, HookErrorEndsTheCallBeforeAnythingIsSent) {
  rio.OnBeforeExecute = [](const std::string&, std::string_view) {
    throw std::runtime_error("disco cheio");
  };
  // The inner catch checks the message and rethrows, so that EXPECT_THROW still sees the original
  // type.
  EXPECT_THROW(
      {
        try {
          Port()->averbaNFe("u", "p", "c", "<x/>");
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "disco cheio");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_TRUE(server.Seen().empty());
}

// Answers that end the call with an error, and what the message must name.
struct FailingAnswer {
  std::string Name;
  int Status;
  std::string ContentType;
  std::string Body;
  std::vector<std::string> MessageParts;
};

// A status outside 2xx and not 500 fails naming the status, and also the reason for 404. A bare
// text/html or TEXT/PLAIN fails naming the type as sent. A body that is not XML, or is empty,
// fails naming XML. A wrong root or envelope namespace names Envelope and what was found instead.
// A missing or empty Body names Body.
TEST_F(SoapClientTest, AnswersThatEndTheCallWithAnError) {
  const std::vector<FailingAnswer> cases = {
      {"status 404", 404, "text/xml", Soap11(kOkResult), {"404", "Not Found"}},
      {"status 302", 302, "text/xml", Soap11(kOkResult), {"302"}},
      {"status 503", 503, "text/xml", Soap11(kOkResult), {"503"}},
      {"text/html", 200, "text/html", Soap11(kOkResult), {"text/html"}},
      {"TEXT/PLAIN", 200, "TEXT/PLAIN", Soap11(kOkResult), {"TEXT/PLAIN"}},
      {"not XML", 200, "text/xml", "Internal error", {"XML"}},
      {"empty", 200, "text/xml", "", {"XML"}},
      {"other root", 200, "text/xml", "<html><body/></html>", {"Envelope", "html"}},
      {"envelope in another namespace",
       200,
       "text/xml",
       "<e:Envelope xmlns:e=\"urn:other\"><e:Body/></e:Envelope>",
       {"Envelope", "urn:other"}},
      {"envelope without namespace", 200, "text/xml", "<Envelope><Body/></Envelope>", {"Envelope"}},
      {"no Body",
       200,
       "text/xml",
       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"/>",
       {"Body"}},
      {"empty Body",
       200,
       "text/xml",
       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body/></s:Envelope>",
       {"Body"}},
  };
  for (const FailingAnswer& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      CallWith(c.Status, c.ContentType, c.Body);
      ADD_FAILURE() << "no error";
    } catch (const ESOAPFault& e) {
      ADD_FAILURE() << "unexpected fault " << e.what();
    } catch (const std::exception& e) {
      for (const std::string& part : c.MessageParts) {
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
      }
    }
  }
}

// Fields the service never reads do not fail an answer: their text is kept
// and a typed value is read where it can be.
TEST_F(SoapClientTest, UnreadFieldsInUnexpectedFormsKeepTheirText) {
  // TpDoc text with whether an integer is read from it, and dhAverbacao text with the value
  // expected from it, if any.
  struct Caso {
    std::string Tpdoc;
    bool TpDocLido;
    std::string Data;
    std::optional<DateTime> DataLida;
  };
  // "12a", "NFe" and "" give no TpDoc, while " 57 " is read after trimming. An impossible 30
  // February and "amanhã" give no date. A space separator and an offset without a colon are
  // accepted, which is looser than TXSDateTime::Parse at the end of this file. The value read is
  // the wall-clock time as written, not shifted by the offset.
  const std::vector<Caso> casos = {
      {"12a", false, "2024-02-30T10:00:00", std::nullopt},
      {"NFe", false, "2024-03-05 10:20:30", DateTime{2024, 3, 5, 10, 20, 30, 0}},
      {" 57 ", true, "2024-03-05T10:20:30-0300", DateTime{2024, 3, 5, 10, 20, 30, 0}},
      {"", false, "amanhã", std::nullopt},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Tpdoc + " / " + c.Data);
    const auto r =
        CallWith(200, "text/xml",
                 Soap11("<Response><TpDoc>" + c.Tpdoc + "</TpDoc><Averbado><dhAverbacao>" + c.Data +
                        "</dhAverbacao><Protocolo>P1</Protocolo></Averbado></Response>"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->TpDocTexto(), c.Tpdoc);
    EXPECT_EQ(r->TpDoc_Specified(), c.TpDocLido);
    ASSERT_NE(r->Averbado(), nullptr);
    EXPECT_EQ(r->Averbado()->Protocolo(), "P1");
    EXPECT_EQ(r->Averbado()->dhAverbacaoTexto(), c.Data);
    if (c.DataLida) {
      ASSERT_NE(r->Averbado()->dhAverbacao(), nullptr);
      EXPECT_EQ(r->Averbado()->dhAverbacao()->Value(), *c.DataLida);
    } else {
      EXPECT_EQ(r->Averbado()->dhAverbacao(), nullptr);
    }
  }
}

// Answers in another charset reach the reader as UTF-8, with nothing
// replaced; what is not valid in its declared charset is read in the code
// page and said so.
TEST(SoapAnswerCharset, AnswersAreDecodedByTheirDeclaredCharset) {
  // The same name in UTF-8 and in ISO-8859-1 bytes. Every case must decode to the UTF-8 form.
  const std::string utf8 = "Seguradora Simula\xC3\xA7\xC3\xA3o";
  const std::string latin1 = "Seguradora Simula\xE7\xE3o";
  struct Caso {
    std::string Nome;
    std::string ContentType;
    std::string Bytes;
    std::string Charset;
    bool Aviso;
  };
  const std::string declaracaoLatin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>";
  // A charset in the header, quoted or not, wins over the XML declaration. With neither, valid
  // UTF-8 is read as UTF-8. Bytes that are invalid in the declared or assumed charset, or an
  // unknown charset, fall back to the code page and set Aviso.
  const std::vector<Caso> casos = {
      {"UTF-8 declarado", "text/xml; charset=utf-8", "<a>" + utf8, "utf-8", false},
      {"Latin-1 no cabeçalho", "text/xml; charset=\"ISO-8859-1\"", "<a>" + latin1, "ISO-8859-1",
       false},
      {"Latin-1 na declaração", "text/xml", declaracaoLatin + latin1, "ISO-8859-1", false},
      {"o cabeçalho vale mais que a declaração", "text/xml;charset=ISO-8859-1",
       "<?xml version='1.0' encoding='UTF-8'?><a>" + latin1, "ISO-8859-1", false},
      {"sem declaração, UTF-8 válido", "text/xml", "<a>" + utf8, "UTF-8", false},
      {"sem declaração, Latin-1", "text/xml", "<a>" + latin1, "ISO-8859-1", true},
      {"Latin-1 declarado como UTF-8", "text/xml; charset=UTF-8", "<a>" + latin1, "ISO-8859-1",
       true},
      {"conjunto desconhecido", "text/xml; charset=x-nenhum", "<a>" + latin1, "ISO-8859-1", true},
  };
  // Under the C locale the code page is UTF-8: what is not UTF-8 then reads
  // as ISO-8859-1, which takes every byte.
  ::setenv("ORVALIS_CODEPAGE", "UTF-8", 1);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    const THTTPRIO::TRespostaDecodificada r = THTTPRIO::DecodificarResposta(c.Bytes, c.ContentType);
    // Only the tail is compared, because the declaration case keeps its prologue in Texto.
    EXPECT_EQ(r.Texto.substr(r.Texto.size() - utf8.size()), utf8);
    EXPECT_EQ(r.Charset, c.Charset);
    // Aviso is non-empty exactly in the fallback cases.
    EXPECT_EQ(!r.Aviso.empty(), c.Aviso) << r.Aviso;
  }
  // With a code page of its own, an undeclared answer is read in it.
  ::setenv("ORVALIS_CODEPAGE", "CP1252", 1);
  // No charset is declared, so this answer is read in CP1252, and that is reported as the charset
  // without a warning.
  const THTTPRIO::TRespostaDecodificada r =
      THTTPRIO::DecodificarResposta("<a>" + latin1 + "\x80", "text/xml");
  // The trailing byte is where CP1252 and ISO-8859-1 differ; this expected text holds only under
  // the CP1252 reading.
  EXPECT_EQ(r.Texto, "<a>" + utf8 + "\xE2\x82\xAC");
  EXPECT_EQ(r.Charset, "CP1252");
  EXPECT_TRUE(r.Aviso.empty());
  ::unsetenv("ORVALIS_CODEPAGE");
}

// Both answers are refused with ESOAPHTTPException before the after-hook runs, so a hook never
// sees text that was not accepted.
TEST_F(SoapClientTest, RejectedAnswerDoesNotReachTheAfterHook) {
  bool called = false;
  rio.OnAfterExecute = [&](const std::string&, std::string_view,
                           const THTTPRIO::TRespostaDecodificada&) { called = true; };
  EXPECT_THROW(CallWith(404, "text/xml", Soap11(kOkResult)), ESOAPHTTPException);
  EXPECT_THROW(CallWith(200, "text/html", "<html/>"), ESOAPHTTPException);
  EXPECT_FALSE(called);
}

// Only the bare text/plain and text/html types are refused. With parameters, another type, or an
// empty header, the body is read as XML.
TEST_F(SoapClientTest, ContentTypesOtherThanBarePlainOrHtmlAreReadAsXml) {
  for (const std::string type :
       {"text/html; charset=utf-8", "application/soap+xml", "text/xml", ""}) {
    SCOPED_TRACE(type);
    const auto r = CallWith(200, type, Soap11(kOkResult));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Filial(), "F");
  }
}

// The fault's message is its faultstring and its code is kept as written, with the prefix, whether
// the status is 500 or 200.
TEST_F(SoapClientTest, Soap11FaultRaisesItsTextWithStatus500Or200) {
  const std::string fault =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
      "<faultcode>s:Server</faultcode><faultstring>Usuário bloqueado</faultstring>"
      "<detail>x</detail></s:Fault></s:Body></s:Envelope>";
  for (const int status : {500, 200}) {
    try {
      CallWith(status, "text/xml", fault);
      ADD_FAILURE() << "no fault";
    } catch (const ESOAPFault& e) {
      EXPECT_STREQ(e.what(), "Usuário bloqueado");
      EXPECT_EQ(e.FaultCode(), "s:Server");
    }
  }
}

// A 500 status without a Fault element is read as an ordinary answer.
TEST_F(SoapClientTest, Status500WithAnOrdinaryAnswerIsRead) {
  const auto r = CallWith(500, "text/xml", Soap11(kOkResult));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Numero(), "1");
}

// A SOAP 1.2 envelope is read even with a Header. For its fault, Reason/Text becomes the message
// and Code/Value the fault code.
TEST_F(SoapClientTest, Soap12EnvelopeAndFaultAreRead) {
  const std::string ok =
      "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Header><h/>"
      "</env:Header><env:Body><r:averbaNFeResponse xmlns:r=\"urn:ATMWebSvr\"><Response><Numero>9"
      "</Numero></Response></r:averbaNFeResponse></env:Body></env:Envelope>";
  const auto r = CallWith(200, "application/soap+xml", ok);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Numero(), "9");

  const std::string fault =
      "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><env:Fault>"
      "<env:Code><env:Value>env:Receiver</env:Value></env:Code><env:Reason><env:Text "
      "xml:lang=\"pt\">Serviço indisponível</env:Text></env:Reason></env:Fault></env:Body>"
      "</env:Envelope>";
  try {
    CallWith(500, "application/soap+xml", fault);
    ADD_FAILURE() << "no fault";
  } catch (const ESOAPFault& e) {
    EXPECT_STREQ(e.what(), "Serviço indisponível");
    EXPECT_EQ(e.FaultCode(), "env:Receiver");
  }
}

// Elements placed inside the operation's response, and the Numero expected from the chosen result.
struct ResultChoice {
  std::string Name;
  std::string Inner;                  // inside the response element
  std::optional<std::string> Numero;  // nullopt: no record
};

// A single child is the result whatever its name. Among several children, one named return or
// result is chosen regardless of letter case. Anything else, and a response with no child element,
// gives nullptr rather than an error.
TEST_F(SoapClientTest, ResultElementChoice) {
  const std::vector<ResultChoice> cases = {
      {"single child, any name", "<Qualquer><Numero>1</Numero></Qualquer>", "1"},
      {"Return among several", "<a/><RETURN><Numero>2</Numero></RETURN><b/>", "2"},
      {"result among several", "<a/><b/><result><Numero>3</Numero></result>", "3"},
      {"several, none named so", "<a><Numero>4</Numero></a><b/>", std::nullopt},
      {"no child", "", std::nullopt},
      {"text only", "texto", std::nullopt},
  };
  for (const ResultChoice& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto r = CallWith(200, "text/xml", Soap11(c.Inner));
    if (c.Numero) {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->Numero(), *c.Numero);
    } else {
      EXPECT_EQ(r, nullptr);
    }
  }
}

// Fields match by local name (q:Filial is read as Filial) in any order, and unknown elements,
// including Outro inside Infos, are skipped. TpDoc " 55 " is trimmed to 55.
TEST_F(SoapClientTest, FieldsMatchByLocalNameInAnyOrderAndUnknownOnesAreSkipped) {
  const auto r = CallWith(
      200, "text/xml",
      Soap11("<Response xmlns:q=\"urn:q\"><Infos><Info><Descricao>d</Descricao><Codigo>i1"
             "</Codigo></Info><Outro/></Infos><Novidade>x</Novidade><q:Filial>F9</q:Filial>"
             "<Averbado><DadosSeguro><ValorAverbado>10.5</ValorAverbado><NumeroAverbacao>N1"
             "</NumeroAverbacao></DadosSeguro><Protocolo>P</Protocolo></Averbado>"
             "<TpDoc> 55 </TpDoc><Numero>7</Numero></Response>"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Numero(), "7");
  EXPECT_EQ(r->Filial(), "F9");
  EXPECT_EQ(r->Serie(), "");  // required but missing: empty, no error
  EXPECT_TRUE(r->TpDoc_Specified());
  EXPECT_EQ(r->TpDoc(), 55);
  EXPECT_FALSE(r->CNPJCli_Specified());
  EXPECT_FALSE(r->Erros_Specified());
  ASSERT_TRUE(r->Infos_Specified());
  ASSERT_EQ(r->Infos().size(), 1u);
  EXPECT_EQ(r->Infos()[0]->Codigo(), "i1");
  ASSERT_NE(r->Averbado(), nullptr);
  EXPECT_EQ(r->Averbado()->Protocolo(), "P");
  EXPECT_EQ(r->Averbado()->dhAverbacao(), nullptr);
  ASSERT_EQ(r->Averbado()->DadosSeguro().size(), 1u);
  const DadosSeguro& d = *r->Averbado()->DadosSeguro()[0];
  EXPECT_EQ(d.NumeroAverbacao(), "N1");
  EXPECT_EQ(d.ValorAverbado(), "10.5");
  EXPECT_TRUE(d.ValorAverbado_Specified());
  EXPECT_FALSE(d.NomeSeguradora_Specified());
}

// Two Erros entries are read in order, with optional fields flagged separately. Without Averbado
// the pointer is null and its flag is false.
TEST_F(SoapClientTest, ErrosWithoutAverbado) {
  const auto r = CallWith(
      200, "text/xml",
      Soap11("<Response><Numero>1</Numero><Erros><Erro><Codigo>010</Codigo><Descricao>Usuário "
             "inválido</Descricao><ValorInformado>u</ValorInformado></Erro><Erro><Codigo>011"
             "</Codigo><Descricao>x</Descricao></Erro></Erros></Response>"));
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->Erros_Specified());
  ASSERT_EQ(r->Erros().size(), 2u);
  EXPECT_EQ(r->Erros()[0]->Codigo(), "010");
  EXPECT_EQ(r->Erros()[0]->Descricao(), "Usuário inválido");
  EXPECT_TRUE(r->Erros()[0]->ValorInformado_Specified());
  EXPECT_FALSE(r->Erros()[0]->ValorEsperado_Specified());
  EXPECT_EQ(r->Averbado(), nullptr);
  EXPECT_FALSE(r->Averbado_Specified());
}

// Erros that are absent mean the flag is false and the list is empty, not a null.
TEST_F(SoapClientTest, NeitherErrosNorAverbado) {
  const auto r = CallWith(200, "text/xml", Soap11(kOkResult));
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->Erros_Specified());
  EXPECT_TRUE(r->Erros().empty());
  EXPECT_FALSE(r->Averbado_Specified());
  EXPECT_EQ(r->Averbado(), nullptr);
}

// DadosSeguro items stand directly under Averbado, interleaved with Protocolo, and keep document
// order. ".5" seconds becomes 500 ms, and "-03:00" becomes -180 minutes. Text() writes the
// fraction back with three digits.
TEST_F(SoapClientTest, DadosSeguroItemsStandUnwrappedInDocumentOrder) {
  const auto three =
      CallWith(200, "text/xml",
               Soap11("<Response><Averbado><dhAverbacao>2024-01-15T10:20:30.5-03:00</dhAverbacao>"
                      "<DadosSeguro><NumeroAverbacao>A</NumeroAverbacao></DadosSeguro>"
                      "<Protocolo>P</Protocolo>"
                      "<DadosSeguro><NumeroAverbacao>B</NumeroAverbacao></DadosSeguro>"
                      "<DadosSeguro><NumeroAverbacao>C</NumeroAverbacao></DadosSeguro>"
                      "</Averbado></Response>"));
  ASSERT_NE(three, nullptr);
  const SuccessProcesso* a = three->Averbado();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->DadosSeguro_Specified());
  ASSERT_EQ(a->DadosSeguro().size(), 3u);
  EXPECT_EQ(a->DadosSeguro()[0]->NumeroAverbacao(), "A");
  EXPECT_EQ(a->DadosSeguro()[1]->NumeroAverbacao(), "B");
  EXPECT_EQ(a->DadosSeguro()[2]->NumeroAverbacao(), "C");
  ASSERT_NE(a->dhAverbacao(), nullptr);
  EXPECT_EQ(a->dhAverbacao()->Value(), (DateTime{2024, 1, 15, 10, 20, 30, 500}));
  EXPECT_EQ(a->dhAverbacao()->UtcOffsetMinutes(), -180);
  EXPECT_EQ(a->dhAverbacao()->Text(), "2024-01-15T10:20:30.500-03:00");

  // With no DadosSeguro the list is empty and the flag is false.
  const auto none = CallWith(200, "text/xml",
                             Soap11("<Response><Averbado><Protocolo>P</Protocolo></Averbado>"
                                    "</Response>"));
  ASSERT_NE(none, nullptr);
  ASSERT_NE(none->Averbado(), nullptr);
  EXPECT_TRUE(none->Averbado()->DadosSeguro().empty());
  EXPECT_FALSE(none->Averbado()->DadosSeguro_Specified());
}

// "Z" gives an offset of 0. AddBackMail returns the Response element's text with its entities
// resolved.
TEST_F(SoapClientTest, RetornoMDFeAndAddBackMailResults) {
  server.Answer(200, "text/xml",
                Soap11("<Response><Numero>5</Numero><Declarado><dhChancela>2024-03-01T08:00:00Z"
                       "</dhChancela><Protocolo>PM</Protocolo></Declarado></Response>"));
  auto port = Port();
  const auto mdfe = port->declaraMDFe("u", "p", "c", "<MDFe/>");
  ASSERT_NE(mdfe, nullptr);
  EXPECT_EQ(mdfe->Numero(), "5");
  ASSERT_NE(mdfe->Declarado(), nullptr);
  EXPECT_EQ(mdfe->Declarado()->Protocolo(), "PM");
  EXPECT_EQ(mdfe->Declarado()->dhChancela()->UtcOffsetMinutes(), 0);

  server.Answer(200, "text/xml", Soap11("<Response>Recebido &amp; lido</Response>"));
  EXPECT_EQ(port->AddBackMail("u", "p", "c", "a", "s", "r", "d", "b", "k", "kr"),
            "Recebido & lido");
}

// TXSDateTime::Parse is strict. It accepts 29 February in 2024 and refuses it in 2023. A missing
// offset gives nullopt, and "+05:30" gives 330 = 5*60+30. It throws invalid_argument for month 13,
// a date alone, hour 24, a one-digit offset, a fraction followed by a space, and trailing text.
TEST(XSDateTimeTest, AcceptsSchemaFormsAndRefusesOthers) {
  EXPECT_EQ(TXSDateTime::Parse("2024-02-29T23:59:59").Text(), "2024-02-29T23:59:59");
  EXPECT_FALSE(TXSDateTime::Parse("2024-02-29T23:59:59").UtcOffsetMinutes().has_value());
  EXPECT_EQ(TXSDateTime::Parse("2024-01-01T00:00:00+05:30").UtcOffsetMinutes(), 330);
  for (const char* bad :
       {"2023-02-29T00:00:00", "2024-13-01T00:00:00", "2024-01-01", "2024-01-01T24:00:00",
        "2024-01-01T10:00:00+3", "x", "2024-01-01T10:00:00. ", "2024-01-01T10:00:00Zjunk"}) {
    EXPECT_THROW(TXSDateTime::Parse(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
}  // namespace vx
