/*
 * Builds what the exchange tests feed to and read from the client: sample fiscal documents and
 * answer envelopes as literal XML strings, a temporary folder per test, and two loopback servers
 * that record what reaches them. CannedServer, built on httplib, gives every POST one configurable
 * answer and every GET one configurable description, and keeps a parsed copy of each request.
 * RawHttpServer works on a bare socket so a test can check the exact bytes and header lines sent,
 * read back with RawHeader. SimulatorFixture starts the AT&M simulator before each test body, and
 * SelfSignedCert makes PEM files for the TLS tests by running the openssl command.
 */
#pragma once

// Helpers of the AT&M exchange tests: sample documents, a scratch folder, a
// canned-answer HTTP server and a self-signed certificate.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AtmSimulator.h"

namespace vx::test {

// Access keys that the document builders place in their Id attributes and event elements. Every
// sample shares them, so changing one changes every test that compares against it.
inline const std::string kChaveNFe = "35240112345678000190550010000001231000001234";
inline const std::string kChaveCTe = "35240112345678000190570010000004561000004567";

// The text `extra` goes between the emitter and the totals, so a test can add elements without
// rebuilding the envelope. `vNF` is pasted in as it is and never formatted as a number.
inline std::string NFe(const std::string& chave = kChaveNFe, const std::string& vNF = "1234.56",
                       const std::string& extra = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe "
         "Id=\"NFe" +
         chave +
         "\"><ide><serie>1</serie><nNF>123</nNF></ide><emit><CNPJ>12345678000190</CNPJ>"
         "<xNome>Vexame &amp; Filhos</xNome></emit>" +
         extra + "<total><ICMSTot><vNF>" + vNF +
         "</vNF></ICMSTot></total></infNFe></NFe></nfeProc>";
}

// `tpEvento` lets a test keep this envelope and put another event type code in it.
inline std::string CancelamentoNFe(const std::string& tpEvento = "110111") {
  return "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento><infEvento>"
         "<CNPJ>12345678000190</CNPJ><chNFe>" +
         kChaveNFe + "</chNFe><tpEvento>" + tpEvento +
         "</tpEvento></infEvento></evento></procEventoNFe>";
}

// `vTPrest` is placed inside vPrest exactly as given. Only the value is a parameter; the key is
// always kCtEChave.
inline std::string CTe(const std::string& vTPrest = "850.00") {
  return "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\"><CTe><infCte Id=\"CTe" + kChaveCTe +
         "\"><ide><serie>2</serie><nCT>456</nCT></ide><emit><CNPJ>12345678000190</CNPJ></emit>"
         "<vPrest><vTPrest>" +
         vTPrest + "</vTPrest></vPrest></infCte></CTe></cteProc>";
}

inline std::string CancelamentoCTe() {
  return "<procEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><eventoCTe><infEvento>"
         "<chCTe>" +
         kChaveCTe + "</chCTe><tpEvento>110111</tpEvento></infEvento></eventoCTe></procEventoCTe>";
}

// Reads in binary mode so the CR LF pairs written by the code under test come back unchanged. A
// file that cannot be opened gives an empty string, not an error.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Counts occurrences that do not overlap. After each match the search starts again past it, so
// "aaaa" holds "aa" twice.
inline std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (auto pos = text.find(what); pos != std::string_view::npos;
       pos = text.find(what, pos + what.size())) {
    ++n;
  }
  return n;
}

// A folder of its own per test, removed at the end.
class ScratchDir {
 public:
  // mkdtemp replaces the XXXXXX in the buffer in place and creates the folder. The filled-in
  // buffer then becomes the path.
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vx_atm_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    FPath = pattern;
  }
  // The error_code overload of remove_all keeps the destructor from throwing when the folder is
  // already gone.
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  // Copies are deleted so that only one object owns, and later removes, the folder.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

// One request as the canned server saw it.
struct SeenRequest {
  std::string Method;
  std::string Target;
  std::string ContentType;
  // Kept apart from SOAPAction so a test can tell an empty header from a missing one.
  // get_header_value gives "" in both cases.
  bool HasSOAPAction = false;
  std::string SOAPAction;
  std::string Connection;
  std::string Body;
  // The client's source port. Equal ports on two requests show they came over the same kept-alive
  // connection.
  int RemotePort = -1;
};

// An HTTP server on loopback that answers every POST with a canned answer
// and GET /wsdl with a canned description, recording what it was sent.
class CannedServer {
 public:
  // The ".*" patterns match any path. Every POST therefore gets FBody and every GET gets FWsdl,
  // whatever the target.
  CannedServer() {
    FServer.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      std::lock_guard lock(FMutex);
      res.status = FStatus;
      res.set_content(FBody, FContentType.c_str());
    });
    FServer.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      std::lock_guard lock(FMutex);
      res.status = FWsdlStatus;
      res.set_content(FWsdl, "text/xml");
    });
    // The OS picks a free port. Url() builds addresses from it, so tests never hard-code a port.
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    // Waits up to about 5000 polls of 1 ms for the listen thread to start, so the first request
    // does not arrive before the server accepts.
    for (int i = 0; i < 5000 && !FServer.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // stop() makes listen_after_bind return, and only then can the thread be joined. Copies are
  // deleted because the handlers capture `this`.
  ~CannedServer() {
    FServer.stop();
    FThread.join();
  }
  CannedServer(const CannedServer&) = delete;
  CannedServer& operator=(const CannedServer&) = delete;

  // Takes effect for requests that arrive after it returns. The lock keeps the handler from
  // reading half-updated fields.
  void Answer(int status, std::string contentType, std::string body) {
    std::lock_guard lock(FMutex);
    FStatus = status;
    FContentType = std::move(contentType);
    FBody = std::move(body);
  }
  void Wsdl(std::string wsdl, int status = 200) {
    std::lock_guard lock(FMutex);
    FWsdl = std::move(wsdl);
    FWsdlStatus = status;
  }
  // Returns a copy, so a caller can go through it while the server thread keeps recording.
  std::vector<SeenRequest> Seen() const {
    std::lock_guard lock(FMutex);
    return FSeen;
  }
  std::string Url(const std::string& path = "/soap") const {
    return "http://127.0.0.1:" + std::to_string(FPort) + path;
  }

 private:
  // Copies the fields before taking the lock, so the lock is held only for the push.
  void Record(const httplib::Request& req) {
    SeenRequest seen;
    seen.Method = req.method;
    seen.Target = req.target;
    seen.ContentType = req.get_header_value("Content-Type");
    seen.HasSOAPAction = req.has_header("SOAPAction");
    seen.SOAPAction = req.get_header_value("SOAPAction");
    seen.Connection = req.get_header_value("Connection");
    seen.Body = req.body;
    seen.RemotePort = req.remote_port;
    std::lock_guard lock(FMutex);
    FSeen.push_back(std::move(seen));
  }

  httplib::Server FServer;
  std::thread FThread;
  int FPort = 0;
  mutable std::mutex FMutex;
  int FStatus = 200;
  std::string FContentType = "text/xml; charset=utf-8";
  std::string FBody;
  std::string FWsdl;
  int FWsdlStatus = 200;
  std::vector<SeenRequest> FSeen;
};

// A bare TCP server that answers the next `connections` requests, one
// connection each, with the bodies set by Answers() (status 200, text/xml) and
// keeps each request's raw bytes, head and body.
class RawHttpServer {
 public:
  // The port is left as 0, so bind gets an ephemeral loopback port and getsockname reads it back.
  // Any failed step in that chain throws.
  explicit RawHttpServer(std::size_t connections) {
    FSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (FSocket < 0 || bind(FSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(FSocket, 4) != 0 ||
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("raw server: socket setup failed");
    }
    FPort = ntohs(address.sin_port);
    // Serves connections one after another in order of arrival. Connection i gets FAnswers[i], or
    // an empty body when there are fewer answers. The thread ends after `connections` connections,
    // or when 10 s pass with none.
    FThread = std::thread([this, connections] {
      for (std::size_t i = 0; i < connections; ++i) {
        pollfd p{FSocket, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) {
          return;
        }
        const int client = accept(FSocket, nullptr, nullptr);
        if (client < 0) {
          return;
        }
        std::string request = ReadRequest(client);
        std::string answer;
        {
          std::lock_guard lock(FMutex);
          answer = i < FAnswers.size() ? FAnswers[i] : std::string();
        }
        const std::string response =
            "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
            std::to_string(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer;
        (void)!write(client, response.data(), response.size());
        close(client);
        std::lock_guard lock(FMutex);
        // The raw request is stored only after the response is written and the socket is closed.
        FRequests.push_back(std::move(request));
      }
    });
  }
  // Blocks until the thread has served all its connections or timed out waiting for one.
  ~RawHttpServer() {
    FThread.join();
    close(FSocket);
  }
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(FPort) + path;
  }
  std::vector<std::string> Requests() const {
    std::lock_guard lock(FMutex);
    return FRequests;
  }
  // Must be called before the connections it answers are accepted. Connection i reads the list
  // when its request comes in.
  void Answers(std::vector<std::string> answers) {
    std::lock_guard lock(FMutex);
    FAnswers = std::move(answers);
  }

 private:
  // Reads until the head is complete, then sets the total to head length plus Content-Length. If
  // the blank line ends at index 100 and Content-Length is 50, reading stops at 154 bytes. Without
  // that header the body counts as 0. A quiet peer for 10 s or end of stream ends the read early.
  static std::string ReadRequest(int client) {
    std::string data;
    char buffer[4096];
    std::size_t expected = std::string::npos;
    while (data.size() < expected) {
      pollfd p{client, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) {
        break;
      }
      const ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      data.append(buffer, static_cast<std::size_t>(n));
      const auto end = data.find("\r\n\r\n");
      if (end != std::string::npos && expected == std::string::npos) {
        // Matches only the exact spelling "Content-Length: " with one space, and only inside the
        // head. stoul reads the leading digits after it.
        const auto at = data.find("Content-Length: ");
        const std::size_t body =
            at != std::string::npos && at < end ? std::stoul(data.substr(at + 16)) : 0;
        expected = end + 4 + body;
      }
    }
    return data;
  }

  int FSocket = -1;
  int FPort = 0;
  std::thread FThread;
  mutable std::mutex FMutex;
  std::vector<std::string> FAnswers;
  std::vector<std::string> FRequests;
};

// The value of a header line in a raw request ("" when the line has none),
// or nullopt when there is no such line.
inline std::optional<std::string> RawHeader(const std::string& request, const std::string& name) {
  // The CR LF in front of the name means the request line never matches, and the name must begin
  // its line. Matching is case-sensitive.
  const auto at = request.find("\r\n" + name + ":");
  if (at == std::string::npos) {
    return std::nullopt;
  }
  // Skips the CR LF, the name and the colon. Leading spaces are then dropped, so "\r\nSOAPAction:
  // \"x\"\r\n" gives "\"x\"", and "SOAPAction:" with nothing after it gives "".
  const auto start = at + 2 + name.size() + 1;
  const auto end = request.find("\r\n", start);
  std::string value = request.substr(start, end - start);
  value.erase(0, value.find_first_not_of(' '));
  return value;
}

// An answer envelope around `result` inside an averbaNFeResponse element.
inline std::string Soap11(const std::string& inner) {
  // The response element is always averbaNFeResponse, even when a test uses the envelope to answer
  // another operation.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:ns1=\"urn:ATMWebSvr\"><SOAP-ENV:Body><ns1:averbaNFeResponse>" +
         inner + "</ns1:averbaNFeResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// A simulator on loopback for the length of a test.
class SimulatorFixture : public ::testing::Test {
 protected:
  // The simulator is started before the test body runs, so FSim's addresses are ready for use.
  explicit SimulatorFixture(vx::sim::SimulatorOptions options = {}) : FSim(std::move(options)) {
    FSim.Start();
  }
  vx::sim::AtmSimulator FSim;
};

// A self-signed certificate for 127.0.0.1 and localhost, made with the
// openssl command line.
struct SelfSignedCert {
  std::filesystem::path Cert;
  std::filesystem::path Key;
  // forLoopback false: a certificate for another host name only.
  static SelfSignedCert Make(const std::filesystem::path& dir, bool forLoopback = true) {
    SelfSignedCert c{dir / "cert.pem", dir / "key.pem"};
    const std::string names =
        forLoopback ? "/CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1"
                    : "/CN=other.example -addext subjectAltName=DNS:other.example";
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj " + names +
                                " -keyout " + c.Key.string() + " -out " + c.Cert.string() +
                                " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
      throw std::runtime_error("openssl could not make a certificate");
    }
    return c;
  }
};

}  // namespace vx::test
