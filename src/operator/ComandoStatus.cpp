#include "operator/ComandoStatus.h"

#include "atm/AtemLogRepository.h"
#include "operator/Consultas.h"
#include "operator/DiarioDoServico.h"
#include "operator/EstadoSystemd.h"
#include "operator/Formatos.h"
#include "queue/AtemAverbacaoFiltrosRepository.h"
#include "queue/AtemFilaRepository.h"
#include "queue/ValidacaoFiltro.h"
#include "schema/AtemConfiguracaoFilialRepository.h"
#include "schema/AtemConfiguracaoRepository.h"
#include "service/VXSRV5914_Service_Atem.h"

#include <cmath>
#include <map>
#include <set>

namespace vx::operador {

namespace {

long long SegundosEntre(const DateTime& de, const DateTime& ate) {
  return std::llround((ate.ToSerial() - de.ToSerial()) * 86400.0);
}

// What the database says; throws EBancoInacessivel when it cannot be reached.
Json LerBanco(TContexto& contexto, int& codigo) {
  auto& conexao = contexto.Conexao();
  auto& sessao = conexao.Sessao();
  // The tables the statements below read, made where missing as the
  // service's first phase makes them.
  TAtemLogRepository repositorioLog(sessao);
  TConsultas consultas(sessao);
  const DateTime agora = consultas.Agora();
  Json json;
  json["database"] = Json{{"reachable", true},
                          {"engine", conexao.Motor()},
                          {"server", conexao.Servidor()},
                          {"user", conexao.Usuario()},
                          {"clock", agora.ToIso()}};

  const auto config = TAtemConfiguracaoRepository(sessao).Buscar();
  Json configuracao = config ? ConfiguracaoJson(*config) : Json();
  std::string estado = "healthy";
  if (!config || config->IntervaloSincronismo() == 0) {
    estado = "idle";
  } else if (SincronismoAtrasado(config->IntervaloSincronismo(), config->UltimoSincronismo(),
                                 agora)) {
    estado = "stale";
    codigo = kNaoSaudavel;
  }
  if (config && !config->UltimoSincronismo().IsZero()) {
    configuracao["seconds_since_synchronisation"] =
        SegundosEntre(config->UltimoSincronismo(), agora);
  }
  json["state"] = estado;
  json["configuration"] = configuracao;

  const auto filtro = TAtemAverbacaoFiltrosRepository(sessao).Buscar();
  json["filter"] = filtro ? Json(ResumoDoFiltro(*filtro)) : Json();

  Json fila = Json{{"total", 0}, {"by_kind", Json::object()}};
  {
    auto itens = TAtemFilaRepository(sessao).Listar();
    std::map<std::string, std::int64_t> porTipo;
    for (itens->First(); !itens->Eof(); itens->Next()) {
      ++porTipo[Texto(itens->FieldByName("TIPOENVIO"))];
    }
    fila["total"] = itens->RecordCount();
    for (const auto& [tipo, quantos] : porTipo) {
      fila["by_kind"][tipo] = quantos;
    }
  }
  json["queue"] = fila;

  const auto hoje = consultas.ContarLog(agora.StartOfDay(), agora.StartOfDay().AddDays(1));
  json["log_today"] = Json{{"endorsed", hoje.averbados}, {"refused", hoje.total - hoje.averbados}};

  // Branches the saved filter chooses that have no AT&M code.
  Json semCodigo;
  if (filtro) {
    const auto escolhidas = TValidacaoFiltro::Escolhidos(
        TValidacaoFiltro::Codigo::Filial, filtro->FilialId(), filtro->FilialDescricao());
    if (!escolhidas.empty()) {
      std::set<std::string> comCodigo;
      auto codigos = TAtemConfiguracaoFilialRepository(sessao).Listar();
      for (codigos->First(); !codigos->Eof(); codigos->Next()) {
        if (!Texto(codigos->FieldByName("CODATEM")).empty()) {
          comCodigo.insert(Texto(codigos->FieldByName("CODFILIAL")));
        }
      }
      semCodigo = Json::array();
      for (const auto& filial : escolhidas) {
        if (!comCodigo.count(filial)) {
          semCodigo.push_back(filial);
        }
      }
    }
  }
  json["branches_without_atm_code"] = semCodigo;

  auto recusa = consultas.UltimaRecusa();
  if (recusa->IsEmpty()) {
    json["last_refusal"] = nullptr;
  } else {
    recusa->First();
    json["last_refusal"] =
        Json{{"logged_at", DataHoraJson(recusa->FieldByName("DTLOG").AsDateTime())},
             {"transaction", NumeroJson(recusa->FieldByName("NUMTRANSVENDA").AsFloat())},
             {"branch", Texto(recusa->FieldByName("CODFILIAL"))},
             {"kind", Texto(recusa->FieldByName("TIPOENVIO"))},
             {"error_code", Texto(recusa->FieldByName("CODERROATEM"))},
             {"error_text", Texto(recusa->FieldByName("DESCRICAOERROATEM"))}};
  }
  return json;
}

void Imprimir(TSaida& saida, const Json& json) {
  std::vector<std::pair<std::string, std::string>> campos;
  campos.emplace_back("state", json["state"].get<std::string>());
  const Json& banco = json["database"];
  if (banco["reachable"].get<bool>()) {
    const std::string usuario = banco["user"].get<std::string>();
    campos.emplace_back("database", banco["engine"].get<std::string>() + " " +
                                        banco["server"].get<std::string>() +
                                        (usuario.empty() ? "" : " (user " + usuario + ")"));
  } else {
    campos.emplace_back("database", "UNREACHABLE: " + banco["error"].get<std::string>());
  }
  if (json.contains("configuration")) {
    const Json& config = json["configuration"];
    if (config.is_null()) {
      campos.emplace_back("configuration", "no configuration row (idle)");
    } else {
      const std::string endereco = config["address"].get<std::string>();
      campos.emplace_back("AT&M address", endereco.empty() ? "(AT&M's own address)" : endereco);
      campos.emplace_back("AT&M user", config["user"].get<std::string>() + ", password " +
                                           config["password"].get<std::string>());
      const auto intervalo = config["interval_minutes"].get<std::uint32_t>();
      campos.emplace_back("interval", intervalo == 0 ? std::string("0 (idle)")
                                                     : std::to_string(intervalo) + " min");
      std::string ultimo = Celula(config["last_synchronisation"]);
      if (config.contains("seconds_since_synchronisation")) {
        ultimo += " (" + Duracao(config["seconds_since_synchronisation"].get<long long>()) +
                  " ago by the database's clock)";
      }
      campos.emplace_back("last synchronisation", ultimo.empty() ? "never" : ultimo);
    }
    campos.emplace_back("saved filter", json["filter"].is_null()
                                            ? "none (the cycle queues nothing)"
                                            : json["filter"].get<std::string>());
    std::string fila = std::to_string(json["queue"]["total"].get<std::int64_t>());
    for (const auto& [tipo, quantos] : json["queue"]["by_kind"].items()) {
      fila += (fila.find(' ') == std::string::npos ? ": " : ", ") + tipo + " " +
              std::to_string(quantos.get<std::int64_t>());
    }
    campos.emplace_back("queue", fila);
    campos.emplace_back(
        "log today",
        std::to_string(json["log_today"]["endorsed"].get<std::int64_t>()) + " endorsed, " +
            std::to_string(json["log_today"]["refused"].get<std::int64_t>()) + " refused");
    const Json& semCodigo = json["branches_without_atm_code"];
    std::string filiais;
    if (semCodigo.is_null()) {
      filiais = "(the filter chooses every branch)";
    } else {
      for (const auto& filial : semCodigo) {
        filiais += (filiais.empty() ? "" : ",") + filial.get<std::string>();
      }
      if (filiais.empty()) {
        filiais = "none";
      }
    }
    campos.emplace_back("branches without AT&M code", filiais);
    const Json& recusa = json["last_refusal"];
    campos.emplace_back(
        "last refusal",
        recusa.is_null() ? std::string("none")
                         : Celula(recusa["logged_at"]) + " transaction " +
                               Celula(recusa["transaction"]) + " " + Celula(recusa["kind"]) + ": " +
                               Celula(recusa["error_code"]) + " " + Celula(recusa["error_text"]));
  }
  const Json& systemd = json["systemd"];
  if (systemd.is_null()) {
    campos.emplace_back("systemd", "not running on this machine");
  } else if (!systemd["error"].get<std::string>().empty()) {
    campos.emplace_back("systemd", systemd["error"].get<std::string>());
  } else {
    std::string texto = systemd["active_state"].get<std::string>() + " (" +
                        systemd["sub_state"].get<std::string>() + ")";
    if (!systemd["status_text"].get<std::string>().empty()) {
      texto += ": " + systemd["status_text"].get<std::string>();
    }
    campos.emplace_back("systemd", texto);
  }
  const Json& erro = json["daily_log_last_error"];
  campos.emplace_back("daily log's last error", erro.is_null() ? std::string("none")
                                                : erro.contains("error")
                                                    ? erro["error"].get<std::string>()
                                                    : erro["line"].get<std::string>() + " (" +
                                                          erro["file"].get<std::string>() + ")");
  saida.Campos(campos);
}

}  // namespace

bool SincronismoAtrasado(std::uint32_t intervaloMinutos, const DateTime& ultimo,
                         const DateTime& agora) {
  if (intervaloMinutos == 0) {
    return false;
  }
  if (ultimo.IsZero()) {
    return true;
  }
  return SegundosEntre(ultimo, agora) > 3LL * 60 * intervaloMinutos;
}

int Status(TContexto& contexto, const TOpcoesStatus& opcoes) {
  int codigo = kSucesso;
  Json json;
  try {
    json = LerBanco(contexto, codigo);
  } catch (const EBancoInacessivel& e) {
    codigo = kBancoInacessivel;
    json["state"] = "database unreachable";
    json["database"] = Json{{"reachable", false}, {"error", e.what()}};
  }
  json["healthy"] = codigo == kSucesso;
  json["exit_status"] = codigo;

  const auto systemd = EstadoDaUnidade(TVXSRV5914_Service_Atem::kNome, opcoes.marcaDoSystemd);
  json["systemd"] = systemd ? Json{{"unit", TVXSRV5914_Service_Atem::kNome},
                                   {"active_state", systemd->ActiveState},
                                   {"sub_state", systemd->SubState},
                                   {"status_text", systemd->StatusText},
                                   {"error", systemd->Erro}}
                            : Json();
  try {
    const auto erro = TDiarioDoServico(contexto.spool()).UltimoErro();
    json["daily_log_last_error"] =
        erro ? Json{{"file", erro->arquivo.string()}, {"line", erro->linha}} : Json();
  } catch (const std::exception& e) {
    json["daily_log_last_error"] = Json{{"error", e.what()}};
  }

  // Keys in a fixed order for scripts: health first.
  Json documento;
  for (const char* chave : {"healthy", "state", "exit_status", "database", "configuration",
                            "filter", "queue", "log_today", "branches_without_atm_code",
                            "last_refusal", "systemd", "daily_log_last_error"}) {
    if (json.contains(chave)) {
      documento[chave] = json[chave];
    }
  }
  auto& saida = contexto.saida();
  if (saida.Json()) {
    saida.Documento(documento);
  } else {
    Imprimir(saida, documento);
  }
  return codigo;
}

}  // namespace vx::operador
