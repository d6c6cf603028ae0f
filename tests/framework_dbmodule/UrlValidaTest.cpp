// isUrlValida against servers on loopback: status 200 only, an address
// without a scheme, a closed port, redirects, and the environment's proxy.

#include "vxframework/dbmodule/DmLogin.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vx::framework {
namespace {

// A server on loopback that answers each path with a fixed status, and
// any other with `padrao`; it keeps the targets of the requests it saw.
class Servidor {
 public:
  explicit Servidor(std::map<std::string, int> respostas, int padrao = 404)
      : respostas_(std::move(respostas)), padrao_(padrao) {
    servidor_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard trava(mutex_);
      alvos_.push_back(req.target);
      if (req.path == "/redir") {
        res.set_redirect("/ok");
        return;
      }
      const auto resposta = respostas_.find(req.path);
      res.status = resposta == respostas_.end() ? padrao_ : resposta->second;
      res.set_content("x", "text/plain");
    });
    porta_ = servidor_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { servidor_.listen_after_bind(); });
    for (int i = 0; i < 5000 && !servidor_.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~Servidor() {
    servidor_.stop();
    thread_.join();
  }
  int Porta() const { return porta_; }
  std::string Base() const { return "127.0.0.1:" + std::to_string(porta_); }
  std::vector<std::string> Alvos() {
    std::lock_guard trava(mutex_);
    return alvos_;
  }

 private:
  std::map<std::string, int> respostas_;
  int padrao_;
  httplib::Server servidor_;
  std::thread thread_;
  int porta_ = 0;
  std::mutex mutex_;
  std::vector<std::string> alvos_;
};

// The proxy variables of the environment, cleared for a test and put back.
class SemProxy {
 public:
  SemProxy() {
    for (const char* nome : kNomes) {
      if (const char* valor = std::getenv(nome)) {
        guardadas_[nome] = valor;
      }
      ::unsetenv(nome);
    }
  }
  ~SemProxy() {
    for (const char* nome : kNomes) {
      ::unsetenv(nome);
    }
    for (const auto& [nome, valor] : guardadas_) {
      ::setenv(nome.c_str(), valor.c_str(), 1);
    }
  }

 private:
  static constexpr const char* kNomes[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
  std::map<std::string, std::string> guardadas_;
};

TEST(isUrlValida, OnlyStatus200IsValid) {
  SemProxy semProxy;
  Servidor servidor({{"/ok", 200}, {"/criado", 201}, {"/erro", 500}});
  struct Caso {
    std::string url;
    bool valida;
  };
  const std::vector<Caso> casos = {
      {"http://" + servidor.Base() + "/ok", true},
      {"HTTP://" + servidor.Base() + "/ok", true},
      {servidor.Base() + "/ok", true},                // no scheme: tried with http://
      {"http://" + servidor.Base() + "/nao", false},  // 404
      {"http://" + servidor.Base() + "/criado", false},
      {"http://" + servidor.Base() + "/erro", false},
      {"http://" + servidor.Base() + "/redir", true},  // followed to /ok
      {"https://" + servidor.Base() + "/ok", false},   // no TLS there: no answer
      {"", false},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(TdmLogin::isUrlValida(caso.url), caso.valida) << caso.url;
  }
}

TEST(isUrlValida, AClosedPortIsNotValid) {
  SemProxy semProxy;
  int porta = 0;
  {
    Servidor servidor({});
    porta = servidor.Porta();
  }
  EXPECT_FALSE(TdmLogin::isUrlValida("http://127.0.0.1:" + std::to_string(porta) + "/ok"));
}

TEST(isUrlValida, GoesThroughTheEnvironmentsProxy) {
  SemProxy semProxy;
  // The proxy answers 200 for any address it is asked for; the address
  // itself cannot be reached without it.
  Servidor proxy({}, 200);
  Servidor destino({{"/ok", 200}});
  EXPECT_FALSE(TdmLogin::isUrlValida("http://nao-existe.invalid/ok"));
  ::setenv("http_proxy", ("http://" + proxy.Base()).c_str(), 1);
  EXPECT_TRUE(TdmLogin::isUrlValida("http://nao-existe.invalid/ok"));
  const std::vector<std::string> alvos = proxy.Alvos();
  ASSERT_EQ(alvos.size(), 1u);
  EXPECT_EQ(alvos[0], "http://nao-existe.invalid/ok");

  // An address the environment exempts goes straight to its server.
  ::setenv("no_proxy", "127.0.0.1", 1);
  EXPECT_TRUE(TdmLogin::isUrlValida("http://" + destino.Base() + "/ok"));
  EXPECT_EQ(proxy.Alvos().size(), 1u);
}

}  // namespace
}  // namespace vx::framework
