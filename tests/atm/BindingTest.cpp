// Binding through the service description, its caching, the default
// addresses, timeouts, faults and TLS, against the simulator over loopback.

#include <gtest/gtest.h>

#include <set>

#include "AtmTestSupport.h"
#include "atm/ATMWebSvrPortType.h"

namespace vx {
namespace {

using test::CannedServer;
using test::NFe;
using test::SimulatorFixture;
using vx::sim::Fault;

// Binds through the simulator's description each time, as the first argument true selects, and
// sends one averbaNFe.
class BindingTest : public SimulatorFixture {
 protected:
  std::unique_ptr<Retorno> Averbar(THTTPRIO& client) {
    return GetATMWebSvrPortType(true, FSim.WsdlUrl(), &client)->averbaNFe("u", "p", "C1", NFe());
  }
};

// Four rounds of getting the port and calling it give one description fetch in total and one POST
// per call. The ledger shows every POST from a single client port, which proves the connection was
// reused.
TEST_F(BindingTest, APassCostsOneDescriptionFetchAndOnePostPerDocumentOnOneConnection) {
  THTTPRIO rio;
  for (int i = 0; i < 4; ++i) {
    // The port is obtained anew before every call, as the queue pass does.
    const auto r = Averbar(rio);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->Averbado(), nullptr);
  }
  EXPECT_EQ(FSim.WsdlRequests(), 1);
  EXPECT_EQ(FSim.SoapRequests(), 4);
  const auto ledger = FSim.Ledger();
  ASSERT_EQ(ledger.size(), 4u);
  std::set<int> ports;
  for (const auto& e : ledger) {
    ports.insert(e.RemotePort);
  }
  EXPECT_EQ(ports.size(), 1u) << "the connection was not reused";
}

// DiscardDescriptions empties the description cache, so the second bind downloads it again.
TEST_F(BindingTest, DiscardingDescriptionsFetchesAgain) {
  THTTPRIO rio;
  Averbar(rio);
  rio.DiscardDescriptions();
  Averbar(rio);
  EXPECT_EQ(FSim.WsdlRequests(), 2);
}

// A maximum age of 0 makes every cached description stale, so each of the two calls fetches it
// again.
TEST_F(BindingTest, DescriptionOlderThanItsMaximumAgeIsReadAgain) {
  THTTPRIO rio;
  rio.Settings.DescriptionMaxAge = std::chrono::milliseconds(0);
  Averbar(rio);
  Averbar(rio);
  EXPECT_EQ(FSim.WsdlRequests(), 2);
  EXPECT_EQ(FSim.SoapRequests(), 2);
}

TEST_F(BindingTest, FailedExchangeDropsTheCachedDescription) {
  THTTPRIO rio;
  Averbar(rio);
  // Drops the next exchange. The failure must also clear the cached description, so the following
  // call fetches it again, for 2 fetches in total.
  FSim.InjectFault(Fault::Drop, 1);
  EXPECT_THROW(Averbar(rio), ESOAPHTTPException);
  EXPECT_EQ(rio.LoadedDescriptions(), 0u);
  ASSERT_NE(Averbar(rio), nullptr);
  EXPECT_EQ(FSim.WsdlRequests(), 2);
}

TEST_F(BindingTest, CallResetBeforeAnyAnswerOnAKeptAliveConnectionIsNotSentAgain) {
  THTTPRIO rio;
  ASSERT_NE(Averbar(rio), nullptr);  // opens the connection the next call reuses
  FSim.InjectFault(Fault::Reset, 1);
  try {
    Averbar(rio);
    ADD_FAILURE() << "the reset call should fail";
  } catch (const ESOAPHTTPException& e) {
    // The error text must say the call was not sent again. SoapRequests then stays at 2.
    EXPECT_NE(std::string(e.what()).find("a chamada não foi repetida"), std::string::npos)
        << e.what();
  }
  // Once with the first call, once the reset call: never a second time.
  EXPECT_EQ(FSim.SoapRequests(), 2);
  const auto ledger = FSim.Ledger();
  ASSERT_EQ(ledger.size(), 2u);
  EXPECT_EQ(ledger[1].Outcome, "RESET");
  // The same client port as the first call shows the reset hit the reused connection, not a fresh
  // one.
  EXPECT_EQ(ledger[1].RemotePort, ledger[0].RemotePort);
  // The client goes on with a fresh connection.
  const auto r = Averbar(rio);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->Averbado(), nullptr);
  EXPECT_EQ(FSim.SoapRequests(), 3);
}

TEST_F(BindingTest, CallResetOnAFreshConnectionFailsOnce) {
  THTTPRIO rio;
  FSim.InjectFault(Fault::Reset, 1);
  EXPECT_THROW(Averbar(rio), ESOAPHTTPException);
  EXPECT_EQ(FSim.SoapRequests(), 1);
}

// Iniciar sends a request and Concluir waits for its answer. Three calls in flight at once keep
// three connections open, and the second round reuses them.
TEST_F(BindingTest, OneResetAmongCallsInFlightFailsOnlyThatCall) {
  THTTPRIO rio;
  rio.SetWSDLLocation(FSim.WsdlUrl());
  std::vector<THTTPRIO::TChamada> chamadas;
  const std::string pedido = ATMSoapRequest(
      "averbaNFe", {{"usuario", "u"}, {"senha", "p"}, {"codatm", "C1"}, {"xmlNFe", NFe()}});
  for (int i = 0; i < 3; ++i) {
    chamadas.push_back(rio.Iniciar("averbaNFe", pedido));
  }
  for (const auto c : chamadas) {
    rio.Concluir(c);  // three kept-alive connections
  }
  // Clears the simulator's record so that the counts below cover only the second round.
  FSim.ResetLedger();
  chamadas.clear();
  FSim.InjectFault(Fault::Reset, 1);
  for (int i = 0; i < 3; ++i) {
    chamadas.push_back(rio.Iniciar("averbaNFe", pedido));
  }
  int falhas = 0;
  for (const auto c : chamadas) {
    try {
      rio.Concluir(c);
    } catch (const ESOAPHTTPException& e) {
      ++falhas;
      EXPECT_NE(std::string(e.what()).find("não foi repetida"), std::string::npos) << e.what();
    }
  }
  // Only the reset call fails. Three requests in total show that it was not sent again.
  EXPECT_EQ(falhas, 1);
  EXPECT_EQ(FSim.SoapRequests(), 3);
}

// With false the address is the endpoint itself. No description is fetched and the client's
// description location is cleared.
TEST_F(BindingTest, EndpointBindingPostsWithoutFetchingADescription) {
  THTTPRIO rio;
  const auto r =
      GetATMWebSvrPortType(false, FSim.EndpointUrl(), &rio)->averbaNFe("u", "p", "C", NFe());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(FSim.WsdlRequests(), 0);
  EXPECT_EQ(rio.URL(), FSim.EndpointUrl());
  EXPECT_EQ(rio.WSDLLocation(), "");
}

TEST_F(BindingTest, RebindingSwitchesBetweenDescriptionAndEndpoint) {
  THTTPRIO rio;
  // This endpoint is never contacted. Rebinding through the description must replace it, leaving
  // URL empty and taking the service, port, address and SOAPAction from the description.
  GetATMWebSvrPortType(false, "http://127.0.0.1:1/x", &rio);
  GetATMWebSvrPortType(true, FSim.WsdlUrl(), &rio);
  EXPECT_EQ(rio.URL(), "");
  EXPECT_EQ(rio.Service(), "ATMWebSvr");
  EXPECT_EQ(rio.Port(), "ATMWebSvrPort");
  const THTTPRIO::TTarget target = rio.Resolve("averbaCTe");
  EXPECT_EQ(target.Endpoint, FSim.EndpointUrl());
  EXPECT_EQ(target.SOAPAction, "urn:ATMWebSvr#averbaCTe");
}

// Sets an environment variable for one scope and then restores the old value, or unsets it when
// there was none. FName is kept as a pointer, so the name must outlive the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : FName(name) {
    if (const char* old = std::getenv(name)) {
      FOld = old;
    }
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (FOld) {
      setenv(FName, FOld->c_str(), 1);
    } else {
      unsetenv(FName);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

// VX_ATM_HOST holds the simulator's base URL, scheme included. Both default addresses then point
// at it. A null client makes the call use a client of its own. The endpoint call adds a POST but
// no fetch.
TEST_F(BindingTest, EmptyAddressTakesTheConfiguredDefaultsWithAClientOfItsOwn) {
  const ScopedEnv host("VX_ATM_HOST", FSim.BaseUrl());
  EXPECT_EQ(ATMDefaultWSDLLocation(), FSim.WsdlUrl());
  EXPECT_EQ(ATMDefaultEndpoint(), FSim.EndpointUrl());
  ASSERT_NE(GetATMWebSvrPortType(true, "", nullptr)->averbaNFe("u", "p", "C", NFe()), nullptr);
  EXPECT_EQ(FSim.WsdlRequests(), 1);
  ASSERT_NE(GetATMWebSvrPortType(false)->averbaCTe("u", "p", "C", test::CTe()), nullptr);
  EXPECT_EQ(FSim.WsdlRequests(), 1);
  EXPECT_EQ(FSim.SoapRequests(), 2);
}

// A host without a scheme gets https and the default path. Once the variable is unset, the
// built-in host is used.
TEST(DefaultAddressTest, BuiltInHostAndSchemeForms) {
  {
    const ScopedEnv host("VX_ATM_HOST", "atm.example:8443");
    EXPECT_EQ(ATMDefaultWSDLLocation(), "https://atm.example:8443/20/index.soap?wsdl");
  }
  unsetenv("VX_ATM_HOST");
  EXPECT_EQ(ATMDefaultEndpoint(), "https://webserver.averba.com.br/20/index.soap");
}

TEST(GetATMWebSvrPortTypeTest, AddressThatIsNoHttpUrlFailsAndLeavesTheClientAsItWas) {
  THTTPRIO rio;
  rio.SetURL("http://127.0.0.1:9/kept");
  // Schemes other than http(s), and text with no scheme at all, throw before the client is
  // touched, with or without a client. The URL set earlier survives.
  for (const char* bad : {"ftp://host/x", "file:///etc/passwd", "sem esquema"}) {
    EXPECT_THROW(GetATMWebSvrPortType(true, bad, &rio), std::invalid_argument) << bad;
    EXPECT_THROW(GetATMWebSvrPortType(false, bad, nullptr), std::invalid_argument) << bad;
  }
  EXPECT_EQ(rio.URL(), "http://127.0.0.1:9/kept");
}

struct BadDescription {
  std::string Name;
  int Status;
  std::string Wsdl;
  // Substrings the error text must contain for that case.
  std::vector<std::string> MessageParts;
};

TEST(DescriptionTest, DescriptionsThatCannotBeUsedFailTheCallWithoutAPost) {
  // The service lists only a port named Outra, so no address is found for ATMWebSvrPort.
  const std::string noPort =
      "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\"><service name=\"ATMWebSvr\">"
      "<port name=\"Outra\"><address location=\"http://x/\"/></port></service></definitions>";
  const std::vector<BadDescription> cases = {
      {"404", 404, "nada", {"404"}},
      {"empty", 200, "", {"vazio"}},
      {"not XML", 200, "<definitions", {"XML"}},
      {"no address for the port", 200, noPort, {"ATMWebSvr", "ATMWebSvrPort"}},
  };
  for (const BadDescription& c : cases) {
    SCOPED_TRACE(c.Name);
    CannedServer server;
    server.Wsdl(c.Wsdl, c.Status);
    THTTPRIO rio;
    try {
      GetATMWebSvrPortType(true, server.Url("/wsdl"), &rio)->averbaNFe("u", "p", "c", "<x/>");
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      for (const std::string& part : c.MessageParts) {
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
      }
    }
    const auto seen = server.Seen();
    // Each case must stop after the one GET for the description. No POST may follow.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Method, "GET");
  }
}

TEST(DescriptionTest, OperationWithoutActionIsPostedWithAnEmptySOAPActionHeader) {
  // Three connections: the description, then one per call.
  test::RawHttpServer raw(3);
  // The description's binding gives averbaNFe no soapAction and averbaCTe "acao:cte". Its address
  // sends the POSTs to /post-here.
  raw.Answers(
      {"<w:definitions xmlns:w=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:s="
       "\"http://schemas.xmlsoap.org/wsdl/soap/\" xmlns:t=\"urn:ATMWebSvr\">"
       "<w:binding name=\"B\"><w:operation name=\"averbaNFe\"><s:operation/>"
       "</w:operation><w:operation name=\"averbaCTe\"><s:operation "
       "soapAction=\"acao:cte\"/></w:operation></w:binding><w:service "
       "name=\"ATMWebSvr\"><w:port name=\"ATMWebSvrPort\" binding=\"t:B\"><s:address "
       "location=\"" +
           raw.Url("/post-here") + "\"/></w:port></w:service></w:definitions>",
       test::Soap11("<Response/>"), test::Soap11("<Response/>")});
  THTTPRIO rio;
  auto port = GetATMWebSvrPortType(true, raw.Url("/wsdl"), &rio);
  port->averbaNFe("u", "p", "c", "<x/>");
  port->averbaCTe("u", "p", "c", "<x/>");
  const auto requests = raw.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(requests[0].starts_with("GET /wsdl HTTP/1.1\r\n")) << requests[0];
  EXPECT_TRUE(requests[1].starts_with("POST /post-here HTTP/1.1\r\n")) << requests[1];
  // The optional must hold "": the header is present but empty, not missing. The second call sends
  // the action in double quotes.
  EXPECT_EQ(test::RawHeader(requests[1], "SOAPAction"), "");
  EXPECT_EQ(test::RawHeader(requests[2], "SOAPAction"), "\"acao:cte\"");
}

class TimeoutTest : public SimulatorFixture {
 protected:
  // Both limits are set short, so the test ends soon after the call goes unanswered.
  TimeoutTest() {
    rio.Settings.Timeout = std::chrono::milliseconds(400);
    rio.Settings.ConnectTimeout = std::chrono::milliseconds(400);
  }
  THTTPRIO rio;
};

TEST_F(TimeoutTest, UnansweredCallEndsWithATimeoutError) {
  try {
    // With the code SLOW, no answer comes within 400 ms. The error text must carry "Tempo
    // esgotado", and the same client must then succeed at once.
    GetATMWebSvrPortType(true, FSim.WsdlUrl(), &rio)->averbaNFe("u", "p", "SLOW", NFe());
    ADD_FAILURE() << "no error";
  } catch (const ESOAPHTTPException& e) {
    EXPECT_NE(std::string(e.what()).find("Tempo esgotado"), std::string::npos) << e.what();
  }
  // The client is usable again at once.
  ASSERT_NE(GetATMWebSvrPortType(true, FSim.WsdlUrl(), &rio)->averbaNFe("u", "p", "C", NFe()),
            nullptr);
}

// A client without any settings still has positive connect and call limits, no call limit above
// five minutes, and no host exempt from certificate checks.
TEST(TransportDefaultsTest, EveryCallIsBoundedByDefault) {
  const THTTPRIO rio;
  EXPECT_GT(rio.Settings.ConnectTimeout.count(), 0);
  EXPECT_GT(rio.Settings.Timeout.count(), 0);
  EXPECT_LE(rio.Settings.Timeout, std::chrono::minutes(5));
  EXPECT_TRUE(rio.Settings.AcceptInvalidCertsForHost.empty());
}

TEST(ConnectionTest, RefusedConnectionIsAnOrdinaryFailure) {
  int port = 0;
  {
    CannedServer closed;  // a port that was free a moment ago
    port = std::stoi(closed.Url("").substr(std::string("http://127.0.0.1:").size()));
  }
  THTTPRIO rio;
  EXPECT_THROW(GetATMWebSvrPortType(false, "http://127.0.0.1:" + std::to_string(port) + "/x", &rio)
                   ->averbaNFe("u", "p", "c", "<x/>"),
               ESOAPHTTPException);
}

class TlsTest : public ::testing::Test {
 protected:
  // Options that give the simulator the certificate and key files.
  static vx::sim::SimulatorOptions Tls(const test::SelfSignedCert& cert) {
    vx::sim::SimulatorOptions o;
    o.CertFile = cert.Cert.string();
    o.KeyFile = cert.Key.string();
    return o;
  }
  static std::unique_ptr<Retorno> Call(vx::sim::AtmSimulator& sim, THTTPRIO& rio) {
    return GetATMWebSvrPortType(true, sim.WsdlUrl(), &rio)->averbaNFe("u", "p", "C", NFe());
  }
  // Declared as a member, so the certificate files exist before each test's simulator starts and
  // remain while it runs.
  test::ScratchDir dir;
  std::vector<std::string> warnings;
};

TEST_F(TlsTest, SelfSignedCertificateIsRefusedByDefaultAndTrustedThroughACAFile) {
  const auto cert = test::SelfSignedCert::Make(dir.Path());
  vx::sim::AtmSimulator sim(Tls(cert));
  sim.Start();
  THTTPRIO rio;  // closed before the simulator stops
  rio.OnWarning = [&](const std::string& w) { warnings.push_back(w); };
  try {
    Call(sim, rio);
    ADD_FAILURE() << "accepted an untrusted certificate";
  } catch (const ESOAPHTTPException& e) {
    EXPECT_NE(std::string(e.what()).find("Certificado"), std::string::npos) << e.what();
  }
  // The TLS handshake fails before any HTTP request, so the simulator counts no description fetch.
  EXPECT_EQ(sim.WsdlRequests(), 0);

  // Naming the certificate as the CA file makes the same client succeed, and no warning is raised.
  rio.Settings.CAFile = cert.Cert.string();
  ASSERT_NE(Call(sim, rio), nullptr);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(TlsTest, HostNameMismatchIsRefusedEvenWithATrustedIssuer) {
  const auto cert = test::SelfSignedCert::Make(dir.Path(), false);
  vx::sim::AtmSimulator sim(Tls(cert));
  sim.Start();
  THTTPRIO rio;  // closed before the simulator stops
  rio.Settings.CAFile = cert.Cert.string();
  EXPECT_THROW(Call(sim, rio), ESOAPHTTPException);
}

TEST_F(TlsTest, InvalidCertificatesAcceptedOnlyForTheNamedHostWithAWarning) {
  const auto cert = test::SelfSignedCert::Make(dir.Path(), false);
  vx::sim::AtmSimulator sim(Tls(cert));
  sim.Start();
  THTTPRIO rio;  // closed before the simulator stops
  rio.OnWarning = [&](const std::string& w) { warnings.push_back(w); };

  // An exemption for a different host has no effect: the call still fails and nothing is warned.
  rio.Settings.AcceptInvalidCertsForHost = "legado.example";
  EXPECT_THROW(Call(sim, rio), ESOAPHTTPException);
  EXPECT_TRUE(warnings.empty());

  rio.Settings.AcceptInvalidCertsForHost = "127.0.0.1";
  const auto r = Call(sim, rio);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->Averbado(), nullptr);
  ASSERT_FALSE(warnings.empty());
  // The warning must name the exempted host and contain "certificado".
  EXPECT_NE(warnings[0].find("127.0.0.1"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("certificado"), std::string::npos) << warnings[0];
}

}  // namespace
}  // namespace vx
