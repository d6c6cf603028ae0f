#pragma once

// The yardstick of the queue pass's AT&M exchanges: a bare libcurl client
// that posts given SOAP requests one after the other on one kept-alive
// connection, with the headers the service's client sends, and reads each
// answer into memory. No SOAP parsing, no files, no database.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vx::bench {

// One request as the service's client sent it.
struct SoapRequest {
  std::string operation;  // "averbaNFe", "averbaCTe"
  std::string body;       // the envelope's bytes
};

class BareSoapClient {
 public:
  BareSoapClient();
  ~BareSoapClient();
  BareSoapClient(const BareSoapClient&) = delete;
  BareSoapClient& operator=(const BareSoapClient&) = delete;

  // Posts the body to the endpoint with the SOAPAction (none: the header
  // without a value) and returns the answer's body. Throws
  // std::runtime_error when the transfer fails or the status is neither
  // 200 nor 500.
  std::string Post(const std::string& endpoint, const std::optional<std::string>& soapAction,
                   const std::string& body);

  // Connections opened so far (1 when every exchange reused the first).
  std::size_t Connections() const { return connections_; }

 private:
  void* handle_;  // CURL*
  std::size_t connections_ = 0;
};

}  // namespace vx::bench
