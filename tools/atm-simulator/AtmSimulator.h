#pragma once

// A local AT&M endorsement service for tests, demos and homologation: serves
// its service description and answers averbaNFe, averbaCTe, declaraMDFe and
// AddBackMail over HTTP or HTTPS, with faults on demand and a ledger of the
// calls it answered.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace vx::sim {

// What a call gets instead of its usual answer.
enum class Fault {
  None,
  SoapFault,  // "FAULT": a SOAP Fault with status 500
  Http500,    // "HTTP500": status 500, plain text, no envelope
  Html,       // "HTML": status 200 with an HTML page
  Slow,       // "SLOW": the answer waits SlowDelay (or until Stop)
  Drop,       // "DROP": headers, then the connection is closed
  Reset,      // "RESET": the request is read, then the connection is reset (TCP RST)
              // before a byte of the answer
  // Answers as odd as real servers write them:
  Latin1,            // "LATIN1": in ISO-8859-1, declared in the Content-Type and the XML
  Latin1Undeclared,  // "LATIN1NODECL": in ISO-8859-1, declared nowhere
  Latin1AsUtf8,      // "LATIN1ASUTF8": in ISO-8859-1 while declaring UTF-8
  OddFields,         // "ODD": accepted, dhAverbacao "2024-03-05 10:20:30", TpDoc "NFe"
  NoOutcome,         // "EMPTY": neither Erros nor Averbado
  BigInsurerData,    // "BIGDATA": accepted, insurer texts longer than the ERP's columns
  HugeValue,         // "HUGEVALUE": accepted, ValorAverbado 1e20
  EchoFault,         // "ECHO": a SOAP Fault whose text repeats the request, password included
  EchoError,         // "ECHOERR": a refusal whose description repeats the password
  Doctype,  // "DOCTYPE": endorsed, with a DOCTYPE whose entities stand in the insurer's data
};

// The names above (and "NONE"); letter case ignored. nullopt for another
// name; an empty one is None.
std::optional<Fault> FaultFromName(std::string_view name);
std::string FaultName(Fault fault);

struct SimulatorOptions {
  std::string Host = "127.0.0.1";
  int Port = 0;          // 0: a free port
  std::string CertFile;  // both set: HTTPS
  std::string KeyFile;
  std::chrono::milliseconds Latency{0};  // before every SOAP answer
  std::chrono::milliseconds SlowDelay{std::chrono::minutes(10)};
  std::string UsersFile;  // empty: every user, password and codatm accepted
};

// An accepted user. CodAtm empty: any code.
struct SimulatorUser {
  std::string Usuario;
  std::string Senha;
  std::set<std::string> CodAtm;
};

// Lines "usuario;senha;codatm1,codatm2" ("*" or nothing: any code); blank
// lines and lines starting with '#' are skipped. Throws std::runtime_error.
std::vector<SimulatorUser> ReadUsersFile(const std::string& path);

struct LedgerEntry {
  std::string Operation;
  std::string CodAtm;
  std::string Chave;    // the document's access key, when found
  std::string Outcome;  // "Averbado", "Declarado", "Enviado", "Erro <code>" or a fault name
  int RemotePort = -1;  // tells the client's connections apart
};

std::string LedgerJson(const std::vector<LedgerEntry>& entries);

// What --help prints after the options: the endpoints, every fault by name,
// the refusals and how to read the ledger.
std::string SimulatorHelp();

// The service description naming `endpoint` as the address of the port.
std::string WsdlDocument(const std::string& endpoint);

// One SOAP answer before it is put on the wire.
struct SoapAnswer {
  int Status = 200;
  std::string ContentType = "text/xml; charset=utf-8";
  std::string Body;
  Fault Kind = Fault::None;
  LedgerEntry Entry;
};

// The answering logic, without HTTP: a request body and its SOAPAction header
// value (nullopt: no header) to an answer.
class AtmResponder {
 public:
  explicit AtmResponder(std::vector<SimulatorUser> users = {}) : FUsers(std::move(users)) {}
  // `injected`: a fault chosen by the control endpoint, or None.
  SoapAnswer Answer(std::string_view body, const std::optional<std::string>& soapAction,
                    Fault injected) const;

 private:
  std::vector<SimulatorUser> FUsers;
};

class AtmSimulator {
 public:
  explicit AtmSimulator(SimulatorOptions options);
  ~AtmSimulator();
  AtmSimulator(const AtmSimulator&) = delete;
  AtmSimulator& operator=(const AtmSimulator&) = delete;

  // Binds and serves on a thread of its own; returns the port. Throws
  // std::runtime_error when the port cannot be bound or the certificate
  // cannot be loaded.
  int Start();
  // Ends waiting answers, stops serving and joins the thread.
  void Stop();

  int Port() const { return FPort; }
  bool Tls() const { return !FOptions.CertFile.empty(); }
  // "http://127.0.0.1:PORT" (https with TLS)
  std::string BaseUrl() const;
  std::string EndpointUrl() const { return BaseUrl() + "/20/index.soap"; }
  std::string WsdlUrl() const { return EndpointUrl() + "?wsdl"; }

  // The next `count` SOAP calls get `fault` (None clears).
  void InjectFault(Fault fault, int count);
  std::vector<LedgerEntry> Ledger() const;
  void ResetLedger();
  int WsdlRequests() const { return FWsdlRequests; }
  int SoapRequests() const { return FSoapRequests; }

 private:
  void Route();
  // Waits up to `delay`; false when Stop() cut it short.
  bool Wait(std::chrono::milliseconds delay);
  Fault TakeInjectedFault();
  void Record(LedgerEntry entry);

  SimulatorOptions FOptions;
  AtmResponder FResponder;
  std::unique_ptr<httplib::Server> FServer;
  std::thread FThread;
  int FPort = 0;
  std::atomic<int> FWsdlRequests{0};
  std::atomic<int> FSoapRequests{0};

  mutable std::mutex FMutex;
  std::condition_variable FStopped;
  bool FStopping = false;
  std::vector<LedgerEntry> FLedger;
  Fault FInjected = Fault::None;
  int FInjectedCount = 0;
};

}  // namespace vx::sim
