/*
 * Checks the database and then AT&M, timing each with the steady clock, and reports both as JSON
 * or as fields. The database step also reads the configured address. When the database step fails,
 * AT&M is not tried. The exit code is kBancoInacessivel, then kNaoSaudavel, then kSucesso, in that
 * order of precedence.
 */
#include "operator/ComandoCheck.h"

#include "atm/ATMWebSvrPortType.h"
#include "operator/Consultas.h"
#include "operator/Formatos.h"
#include "schema/AtemConfiguracaoRepository.h"
#include "vxframework/platform/Text.h"

#include <chrono>

namespace vx::operador {

namespace {

// Gives the elapsed whole milliseconds since inicio, truncated by duration_cast.
long long Milissegundos(std::chrono::steady_clock::time_point inicio) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               inicio)
      .count();
}

}  // namespace

int Check(TContexto& contexto, const THTTPRIOSettings& http) {
  auto& saida = contexto.saida();
  Json banco;
  const auto inicioBanco = std::chrono::steady_clock::now();
  std::string endereco;
  try {
    // Timing starts before Conexao, so opening the connection counts toward the database
    // milliseconds.
    auto& conexao = contexto.Conexao();
    TConsultas(conexao.Sessao()).Agora();
    banco = Json{{"reachable", true},
                 {"engine", conexao.Motor()},
                 {"server", conexao.Servidor()},
                 {"milliseconds", Milissegundos(inicioBanco)}};
    TAtemConfiguracaoRepository repositorio(conexao.Sessao());
    if (const auto config = repositorio.Buscar()) {
      endereco = config->EnderecoWebService();
    }
  } catch (const EBancoInacessivel& e) {
    banco = Json{{"reachable", false}, {"error", e.what()}};
  }
  if (!banco["reachable"].get<bool>()) {
    if (saida.Json()) {
      saida.Documento(Json{{"ok", false}, {"database", banco}, {"atm", nullptr}});
    } else {
      saida.Campos({{"database", "UNREACHABLE: " + banco["error"].get<std::string>()}});
    }
    return kBancoInacessivel;
  }

  // Only the shown description falls back to the default WSDL location. endereco itself, possibly
  // empty, goes to GetATMWebSvrPortType.
  const std::string descricao = endereco.empty() ? ATMDefaultWSDLLocation() : endereco;
  Json atm{{"description", descricao},
           {"tls", AsciiLower(descricao).rfind("https://", 0) == 0 ? "verified" : "not used"}};
  const auto inicioAtm = std::chrono::steady_clock::now();
  try {
    THTTPRIO rio;
    rio.Settings = http;
    const auto porta = GetATMWebSvrPortType(true, endereco, &rio);
    // AT&M counts as reachable once the description was read and the averbaNFe operation resolved
    // to an endpoint.
    const auto alvo = rio.Resolve("averbaNFe");
    atm["reachable"] = true;
    atm["endpoint"] = alvo.Endpoint;
    atm["milliseconds"] = Milissegundos(inicioAtm);
  } catch (const std::exception& e) {
    atm["reachable"] = false;
    atm["error"] = e.what();
    atm["milliseconds"] = Milissegundos(inicioAtm);
  }
  const bool ok = atm["reachable"].get<bool>();
  if (saida.Json()) {
    saida.Documento(Json{{"ok", ok}, {"database", banco}, {"atm", atm}});
  } else {
    saida.Campos({
        {"database", "ok, " + banco["engine"].get<std::string>() + " " +
                         banco["server"].get<std::string>() + " (" +
                         std::to_string(banco["milliseconds"].get<long long>()) + " ms)"},
        {"AT&M description", descricao},
        {"AT&M", (ok ? "ok, endpoint " + atm["endpoint"].get<std::string>()
                     : "UNREACHABLE: " + atm["error"].get<std::string>()) +
                     " (" + std::to_string(atm["milliseconds"].get<long long>()) + " ms)"},
        {"TLS", atm["tls"].get<std::string>() == "verified"
                    ? (http.AcceptInvalidCertsForHost.empty()
                           ? "certificate and host name verified"
                           : "verified, except for host " + http.AcceptInvalidCertsForHost)
                    : "not used (http)"},
    });
  }
  return ok ? kSucesso : kNaoSaudavel;
}

}  // namespace vx::operador
