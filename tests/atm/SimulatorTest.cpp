// The AT&M simulator's own behaviour: answers derived from the documents,
// refusals, users, faults on demand and the ledger.

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "AtmTestSupport.h"
#include "atm/ATMWebSvrPortType.h"

namespace vx {
namespace {

using test::kChaveCTe;
using test::kChaveNFe;
using test::SimulatorFixture;
using vx::sim::Fault;

// Fixture on top of SimulatorFixture, whose running simulator FSim these helpers reach in two
// ways: through the generated SOAP port, and through a plain HTTP client for the control, ledger
// and description endpoints.
class SimulatorTest : public SimulatorFixture {
 protected:
  // Passing true with the simulator's description URL makes the port take its endpoint from the
  // description the simulator serves. Each test declares rio before calling this, so rio outlives
  // the returned port.
  std::unique_ptr<ATMWebSvrPortType> Port(THTTPRIO& rio) {
    return GetATMWebSvrPortType(true, FSim.WsdlUrl(), &rio);
  }
  // Talks to the same port as the SOAP endpoint on the loopback address. Tests use it for
  // /control, /ledger, /ledger/reset and the description.
  httplib::Client Control() { return httplib::Client("127.0.0.1", FSim.Port()); }
};

// Five accepted calls whose answers are derived from the document sent. The endorsement number is
// the access key plus a two-digit sequence. The insured value is the document's total written with
// two decimals. The policy is "APL-" followed by the codatm.
TEST_F(SimulatorTest, AcceptedDocumentsGetValuesDerivedFromTheDocument) {
  THTTPRIO rio;
  auto port = Port(rio);
  const auto nfe = port->averbaNFe("u", "p", "C1", test::NFe(kChaveNFe, "1234.5"));
  const auto again = port->averbaNFe("u", "p", "C1", test::NFe(kChaveNFe, "1234.5"));
  // A cancellation goes through the same averbaNFe operation as the authorization it cancels.
  const auto cancel = port->averbaNFe("u", "p", "C1", test::CancelamentoNFe());
  const auto cte = port->averbaCTe("u", "p", "C2", test::CTe("850"));
  const auto cteCancel = port->averbaCTe("u", "p", "C2", test::CancelamentoCTe());

  // The ASSERTs stop the test before the element accesses below could dereference a null Averbado
  // or index an empty DadosSeguro.
  for (const Retorno* r : {nfe.get(), again.get(), cancel.get(), cte.get(), cteCancel.get()}) {
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->Erros_Specified());
    ASSERT_NE(r->Averbado(), nullptr);
    ASSERT_EQ(r->Averbado()->DadosSeguro().size(), 1u);
    ASSERT_NE(r->Averbado()->dhAverbacao(), nullptr);
  }
  const DadosSeguro& d = *nfe->Averbado()->DadosSeguro()[0];
  // First endorsement of the key: kChaveNFe followed by "01".
  EXPECT_EQ(d.NumeroAverbacao(), kChaveNFe + "01");
  // Worked example: the total "1234.5" in the document comes back as "1234.50".
  EXPECT_EQ(d.ValorAverbado(), "1234.50");
  EXPECT_EQ(d.NumApolice(), "APL-C1");
  EXPECT_EQ(d.NomeSeguradora(), "Seguradora Simulação de Cargas S.A.");
  EXPECT_EQ(nfe->Numero(), "123");
  EXPECT_EQ(nfe->Serie(), "1");
  EXPECT_EQ(nfe->TpDoc(), 55);
  // Same document, same answer.
  EXPECT_EQ(again->Averbado()->Protocolo(), nfe->Averbado()->Protocolo());
  EXPECT_EQ(again->Averbado()->DadosSeguro()[0]->NumeroAverbacao(), d.NumeroAverbacao());
  // The cancellation is another endorsement of the same key, without a value.
  const DadosSeguro& c = *cancel->Averbado()->DadosSeguro()[0];
  // The second endorsement of the same key gets "02", and it carries no ValorAverbado at all
  // rather than an empty one.
  EXPECT_EQ(c.NumeroAverbacao(), kChaveNFe + "02");
  EXPECT_FALSE(c.ValorAverbado_Specified());
  EXPECT_NE(cancel->Averbado()->Protocolo(), nfe->Averbado()->Protocolo());

  // The CT-e total "850" comes back as "850.00", and its cancellation again takes the key plus
  // "02".
  EXPECT_EQ(cte->Averbado()->DadosSeguro()[0]->NumeroAverbacao(), kChaveCTe + "01");
  EXPECT_EQ(cte->Averbado()->DadosSeguro()[0]->ValorAverbado(), "850.00");
  EXPECT_EQ(cte->TpDoc(), 57);
  EXPECT_EQ(cteCancel->Averbado()->DadosSeguro()[0]->NumeroAverbacao(), kChaveCTe + "02");
}

// One refused call: which operation receives the document, and the single Erros code it must
// produce.
struct Refusal {
  std::string Name;
  std::string Operation;
  std::string Xml;
  std::string Codigo;
};

// Codes the table pins: 001 for a body that does not parse, empty included; 002 for a document of
// the wrong kind for the operation; 003 for an event other than a cancellation; 004 for no access
// key; 005 for a total that is missing or is not a dot-decimal number, such as "1,5".
TEST_F(SimulatorTest, DocumentsThatAreNotWhatTheOperationExpectsAreRefusedWithErros) {
  const std::vector<Refusal> cases = {
      {"not well-formed", "averbaNFe", "<nfeProc><NFe>", "001"},
      {"empty", "averbaNFe", "", "001"},
      {"CT-e sent as NF-e", "averbaNFe", test::CTe(), "002"},
      {"NF-e sent as CT-e", "averbaCTe", test::NFe(), "002"},
      {"CT-e event sent as NF-e", "averbaNFe", test::CancelamentoCTe(), "002"},
      {"event that is no cancellation", "averbaNFe", test::CancelamentoNFe("110110"), "003"},
      {"no access key", "averbaNFe", test::NFe("123"), "004"},
      {"total that is no number", "averbaNFe", test::NFe(kChaveNFe, "1,5"), "005"},
      {"no total", "averbaCTe", "<CTe><infCte Id=\"CTe" + kChaveCTe + "\"><ide/></infCte></CTe>",
       "005"},
  };
  THTTPRIO rio;
  auto port = Port(rio);
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.Name);
    // Any operation name other than "averbaNFe" goes to averbaCTe.
    const auto r = c.Operation == "averbaNFe" ? port->averbaNFe("u", "p", "C", c.Xml)
                                              : port->averbaCTe("u", "p", "C", c.Xml);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Averbado(), nullptr);
    ASSERT_EQ(r->Erros().size(), 1u);
    EXPECT_EQ(r->Erros()[0]->Codigo(), c.Codigo);
    EXPECT_FALSE(r->Erros()[0]->Descricao().empty());
    // Calls run one at a time, so the ledger's last entry belongs to this call; its outcome is
    // "Erro " plus the code, e.g. "Erro 005".
    EXPECT_EQ(FSim.Ledger().back().Outcome, "Erro " + c.Codigo);
  }
}

// Builds its own simulator, because it needs options that the fixture does not set.
TEST(SimulatorUsersTest, UnknownUserPasswordOrCodeIsRefused) {
  test::ScratchDir dir;
  const auto users = dir.Path() / "users.txt";
  // The temporary stream is flushed and closed at the end of this statement, before the simulator
  // is created. The format shown is one user per line: name;password;comma-separated codes. "*"
  // admits any code, and "#" starts a comment line.
  std::ofstream(users) << "# usuario;senha;codigos\nana;segredo;C1,C2\nbia;x;*\n";
  vx::sim::SimulatorOptions options;
  options.UsersFile = users.string();
  vx::sim::AtmSimulator sim(options);
  sim.Start();
  THTTPRIO rio;
  auto port = GetATMWebSvrPortType(true, sim.WsdlUrl(), &rio);
  // Returns "ok" when the answer has no Erros, otherwise the first error code.
  const auto code = [&](const std::string& u, const std::string& s, const std::string& c) {
    const auto r = port->averbaNFe(u, s, c, test::NFe());
    return r->Erros().empty() ? std::string("ok") : r->Erros()[0]->Codigo();
  };
  EXPECT_EQ(code("ana", "segredo", "C2"), "ok");
  EXPECT_EQ(code("bia", "x", "QUALQUER"), "ok");
  // A wrong password and an unknown user both give 010, so the answer does not tell which one
  // failed. A known user with a code outside its list gets 011.
  EXPECT_EQ(code("ana", "errada", "C1"), "010");
  EXPECT_EQ(code("zeca", "segredo", "C1"), "010");
  EXPECT_EQ(code("ana", "segredo", "C3"), "011");
}

// A fault armed with count=2 hits exactly the next two SOAP calls, and the third call succeeds
// again. An unknown fault name is refused with status 400.
TEST_F(SimulatorTest, FaultsChosenByTheControlEndpointLastForTheNextNCalls) {
  auto client = Control();
  const auto res = client.Post("/control?fault=FAULT&count=2", "", "text/plain");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  THTTPRIO rio;
  auto port = Port(rio);
  for (int i = 0; i < 2; ++i) {
    try {
      port->averbaNFe("u", "p", "C", test::NFe());
      ADD_FAILURE() << "no fault";
    } catch (const ESOAPFault& e) {
      EXPECT_NE(std::string(e.what()).find("Falha simulada"), std::string::npos);
    }
  }
  // Count exhausted: this third call must be accepted.
  EXPECT_NE(port->averbaNFe("u", "p", "C", test::NFe())->Averbado(), nullptr);

  const auto bad = client.Post("/control?fault=QUEBRA", "", "text/plain");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

// The codatm that triggers a fault, and a piece of text the client's error message must contain.
struct FaultCase {
  std::string CodAtm;
  std::string MessagePart;
};

// Here the fault is chosen by sending its name as the codatm instead of arming it through
// /control. Each one must reach the client as an exception, and the ledger records the fault name
// as the outcome.
TEST_F(SimulatorTest, FaultsChosenByTheCodeReachTheClientAsFailedCalls) {
  // RESET comes after DROP, on a fresh connection: nothing to send again.
  const std::vector<FaultCase> cases = {
      {"FAULT", "Falha simulada"},      {"HTTP500", "text/plain"},         {"HTML", "text/html"},
      {"DROP", "Falha na comunicação"}, {"RESET", "Falha na comunicação"},
  };
  THTTPRIO rio;
  auto port = Port(rio);
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.CodAtm);
    try {
      port->averbaNFe("u", "p", c.CodAtm, test::NFe());
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      // std::exception is caught so that both SOAP faults and transport or HTTP errors count.
      EXPECT_NE(std::string(e.what()).find(c.MessagePart), std::string::npos) << e.what();
    }
    EXPECT_EQ(FSim.Ledger().back().Outcome, c.CodAtm);
  }
}

// Two calls carry the NF-e key: the authorization and its cancellation. The CT-e body does not
// parse, so its entry has an empty key and outcome "Erro 001".
TEST_F(SimulatorTest, LedgerCountsCallsPerDocumentOverHttpAndResets) {
  THTTPRIO rio;
  auto port = Port(rio);
  port->averbaNFe("u", "p", "C1", test::NFe());
  port->averbaNFe("u", "p", "C1", test::CancelamentoNFe());
  port->averbaCTe("u", "p", "C2", "<lixo");

  auto client = Control();
  const auto ledger = client.Get("/ledger");
  ASSERT_TRUE(ledger);
  EXPECT_EQ(ledger->get_header_value("Content-Type"), "application/json");
  // The served JSON lists fields in the order operation, codatm, chave, outcome; the substring
  // searches below depend on that order.
  EXPECT_EQ(test::Count(ledger->body, "\"chave\":\"" + kChaveNFe + "\""), 2u);
  EXPECT_NE(ledger->body.find("{\"operation\":\"averbaNFe\",\"codatm\":\"C1\",\"chave\":\"" +
                              kChaveNFe + "\",\"outcome\":\"Averbado\""),
            std::string::npos)
      << ledger->body;
  EXPECT_NE(ledger->body.find("\"operation\":\"averbaCTe\",\"codatm\":\"C2\",\"chave\":\"\","
                              "\"outcome\":\"Erro 001\""),
            std::string::npos)
      << ledger->body;

  // ASSERT_TRUE checks only that a response came back. Emptiness is then checked both in the
  // process (FSim.Ledger) and through a fresh GET.
  ASSERT_TRUE(client.Post("/ledger/reset", "", "text/plain"));
  EXPECT_TRUE(FSim.Ledger().empty());
  const auto empty = client.Get("/ledger");
  ASSERT_TRUE(empty);
  EXPECT_EQ(test::Count(empty->body, "operation"), 0u);
}

// The served description's location must be FSim.EndpointUrl(), so that a client reading it posts
// back to this simulator. This test builds no port, so this GET is the only description request
// and the count is 1.
TEST_F(SimulatorTest, DescriptionNamesTheSimulatorsOwnEndpoint) {
  auto client = Control();
  const auto wsdl = client.Get("/20/index.soap?wsdl");
  ASSERT_TRUE(wsdl);
  EXPECT_NE(wsdl->body.find("location=\"" + FSim.EndpointUrl() + "\""), std::string::npos);
  EXPECT_EQ(FSim.WsdlRequests(), 1);
}

// MDFe's Numero comes from the document's nMDF, 9 here. An NF-e sent to declaraMDFe gets 002.
// AddBackMail returns a plain string, not a record.
TEST_F(SimulatorTest, DeclaraMDFeAndAddBackMailAnswerTheirShapes) {
  THTTPRIO rio;
  auto port = Port(rio);
  const std::string mdfe = "<mdfeProc><MDFe><infMDFe Id=\"MDFe" + kChaveNFe +
                           "\"><ide><serie>3</serie><nMDF>9</nMDF></ide></infMDFe></MDFe>"
                           "</mdfeProc>";
  const auto declarado = port->declaraMDFe("u", "p", "C", mdfe);
  ASSERT_NE(declarado, nullptr);
  ASSERT_NE(declarado->Declarado(), nullptr);
  EXPECT_EQ(declarado->Numero(), "9");
  EXPECT_NE(declarado->Declarado()->dhChancela(), nullptr);
  // Indexing [0] directly relies on the refusal carrying at least one Erro.
  EXPECT_EQ(port->declaraMDFe("u", "p", "C", test::NFe())->Erros()[0]->Codigo(), "002");
  EXPECT_EQ(port->AddBackMail("u", "p", "C", "a", "s", "r", "d", "corpo", "k", "kr"),
            "Mensagem registrada");
}

// The simulator holds clients to the request shape the real service expects.
TEST(SimulatorResponderTest, RequestsOutsideTheContractGetAClientFault) {
  // The responder is used without HTTP: Answer takes the body, an optional SOAPAction and the
  // fault to apply.
  const vx::sim::AtmResponder responder;
  const std::string head =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>";
  const std::string tail = "</s:Body></s:Envelope>";
  const std::string params =
      "<usuario>u</usuario><senha>p</senha><codatm>c</codatm><xmlNFe></xmlNFe>";
  // Rejected shapes: a default namespace on the operation also puts the parameters in
  // urn:ATMWebSvr, which counts as qualified. Also rejected are an operation outside
  // urn:ATMWebSvr, a missing parameter, an unknown operation name, and a SOAP 1.2 envelope. Each
  // gets 500 with a Client faultcode.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"qualified parameters",
       head + "<averbaNFe xmlns=\"urn:ATMWebSvr\">" + params + "</averbaNFe>" + tail},
      {"operation outside the namespace", head + "<averbaNFe>" + params + "</averbaNFe>" + tail},
      {"missing parameter",
       head + "<n:averbaNFe xmlns:n=\"urn:ATMWebSvr\"><usuario/></n:averbaNFe>" + tail},
      {"unknown operation",
       head + "<n:outra xmlns:n=\"urn:ATMWebSvr\">" + params + "</n:outra>" + tail},
      {"SOAP 1.2 envelope",
       "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body/></s:Envelope>"},
  };
  for (const auto& [name, body] : cases) {
    SCOPED_TRACE(name);
    // With no SOAPAction the body alone decides.
    const auto answer = responder.Answer(body, std::nullopt, Fault::None);
    EXPECT_EQ(answer.Status, 500);
    EXPECT_NE(answer.Body.find("<faultcode>SOAP-ENV:Client</faultcode>"), std::string::npos);
  }
  const std::string good =
      head + "<n:averbaNFe xmlns:n=\"urn:ATMWebSvr\">" + params + "</n:averbaNFe>" + tail;
  // The same well-formed body fails when SOAPAction names a different operation, and it passes
  // when the action matches.
  EXPECT_EQ(responder.Answer(good, "\"urn:ATMWebSvr#averbaCTe\"", Fault::None).Status, 500);
  EXPECT_EQ(responder.Answer(good, "\"urn:ATMWebSvr#averbaNFe\"", Fault::None).Status, 200);
}

}  // namespace
}  // namespace vx

namespace vx::sim {
namespace {

// --help lists every fault the simulator knows, each once, by the name that
// chooses it, and says what the ledger holds.
TEST(SimulatorHelpTest, ListsEveryFaultAndTheLedgerFields) {
  // The fault section runs from its heading to the next blank line. Every line after the heading
  // must start, after its indent, with a fault name that FaultFromName accepts, that appears once,
  // and that FaultName gives back unchanged.
  const std::string help = SimulatorHelp();
  const std::size_t begin = help.find("Faults and odd answers");
  const std::size_t end = help.find("\n\n", begin);
  ASSERT_NE(begin, std::string::npos) << help;
  std::set<Fault> listed;
  // Skips the heading line itself.
  std::size_t at = help.find('\n', begin) + 1;
  while (at < end) {
    const std::size_t lineEnd = help.find('\n', at);
    // The last listed line ends at the '\n' that starts the "\n\n" terminator, so `at` then passes
    // `end` and the loop stops.
    const std::string line = help.substr(at, lineEnd - at);
    at = lineEnd + 1;
    const std::size_t nameBegin = line.find_first_not_of(' ');
    // The name ends at the first space after it. With no space, npos minus nameBegin makes substr
    // take the rest of the line.
    const std::string name = line.substr(nameBegin, line.find(' ', nameBegin) - nameBegin);
    const std::optional<Fault> fault = FaultFromName(name);
    ASSERT_TRUE(fault.has_value()) << "not a fault name: " << name;
    EXPECT_TRUE(listed.insert(*fault).second) << "listed twice: " << name;
    EXPECT_EQ(FaultName(*fault), name);
  }
  // Every enumerator, None included, up to the last one.
  EXPECT_EQ(listed.size(), static_cast<std::size_t>(Fault::Doctype) + 1);
  // Each ledger field must appear indented by two spaces and followed by a space, as a definition
  // line rather than a passing mention.
  for (const char* field : {"operation", "codatm", "chave", "outcome", "remote_port"}) {
    EXPECT_NE(help.find(std::string("  ") + field + " "), std::string::npos) << field;
  }
  for (const char* endpoint : {"/control?fault=", "/ledger", "/ledger/reset", "/stats"}) {
    EXPECT_NE(help.find(endpoint), std::string::npos) << endpoint;
  }
}

}  // namespace
}  // namespace vx::sim
