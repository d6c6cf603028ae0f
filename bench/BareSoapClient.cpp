/*
 * Posts SOAP envelopes over HTTP/1.1 with libcurl, through one easy handle reused for every call
 * so that libcurl can keep the connection open. Each Post builds its headers, collects the answer
 * in memory and returns its body. It counts the connections libcurl opened, and it throws on
 * transfer errors and on status codes other than 200 or 500.
 */
#include "BareSoapClient.h"

#include <curl/curl.h>

#include <stdexcept>

namespace vx::bench {
namespace {

// libcurl's write callback: it appends the chunk to the std::string given as WRITEDATA. Returning
// the full byte count tells libcurl the chunk was taken; any other count would abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Owns a curl_slist and frees it on every exit from Post, including throws. It has to outlive
// curl_easy_perform.
class HeaderList {
 public:
  ~HeaderList() { curl_slist_free_all(list_); }
  void Add(const std::string& header) {
    curl_slist* added = curl_slist_append(list_, header.c_str());
    // On failure the earlier list is still held in list_ and is freed by the destructor.
    if (added == nullptr) {
      throw std::runtime_error("curl_slist_append failed");
    }
    list_ = added;
  }
  curl_slist* Get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

}  // namespace

BareSoapClient::BareSoapClient() : handle_(curl_easy_init()) {
  if (handle_ == nullptr) {
    throw std::runtime_error("curl_easy_init failed");
  }
}

BareSoapClient::~BareSoapClient() {
  curl_easy_cleanup(static_cast<CURL*>(handle_));
}

std::string BareSoapClient::Post(const std::string& endpoint,
                                 const std::optional<std::string>& soapAction,
                                 const std::string& body) {
  CURL* h = static_cast<CURL*>(handle_);
  HeaderList headers;
  headers.Add("Content-Type: text/xml; charset=utf-8");
  // libcurl sends a header ending in ";" with an empty value, so the request still carries a
  // SOAPAction header.
  headers.Add(soapAction ? "SOAPAction: \"" + *soapAction + "\"" : std::string("SOAPAction;"));
  headers.Add("Connection: Keep-Alive");
  // An empty "Expect:" stops libcurl from sending Expect: 100-continue with POST bodies.
  headers.Add("Expect:");
  std::string answer;
  // Zeroed so that a failure that writes no message falls back to curl_easy_strerror.
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_URL, endpoint.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "vxsrv5914");
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  // The body is not copied by libcurl here; it stays valid because curl_easy_perform runs before
  // Post returns.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.Get());
  const CURLcode code = curl_easy_perform(h);
  // These options point at locals of this call and are cleared so the reused handle keeps no
  // dangling pointers.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
  if (code != CURLE_OK) {
    throw std::runtime_error("POST " + endpoint + ": " +
                             (error[0] != '\0' ? std::string(error) : curl_easy_strerror(code)));
  }
  long status = 0;
  long opened = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // New connections opened for this transfer: 0 when the kept connection was reused.
  curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &opened);
  connections_ += static_cast<std::size_t>(opened);
  // 500 is accepted because SOAP faults arrive with status 500 and a fault envelope as the body.
  if (status != 200 && status != 500) {
    throw std::runtime_error("POST " + endpoint + ": HTTP status " + std::to_string(status));
  }
  return answer;
}

}  // namespace vx::bench
