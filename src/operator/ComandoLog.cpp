#include "operator/ComandoLog.h"

#include "atm/AtemLogRepository.h"
#include "atm/MascaraDeSenha.h"
#include "operator/BarraDeProgresso.h"
#include "operator/Consultas.h"
#include "operator/Formatos.h"
#include "queue/ValidacaoFiltro.h"
#include "schema/AtemConfiguracaoModel.h"
#include "schema/AtemConfiguracaoRepository.h"

#include <algorithm>

namespace vx::operador {

namespace {

DateTime Dia(const char* campo, const std::string& texto) {
  DateTime dia;
  try {
    dia = DateTime::ParseIso(texto);
  } catch (const std::invalid_argument&) {
    throw EEntradaInvalida(std::string(campo) + " \"" + texto + "\" is not a date (YYYY-MM-DD)");
  }
  if (dia.year < 1900 || dia.year > 9999) {
    throw EEntradaInvalida(std::string(campo) + " \"" + texto + "\" is out of range");
  }
  return dia.StartOfDay();
}

// The AT&M password, to mask in what AT&M's answers carry (rows stored
// before their answers were masked in every spelling); empty when there is
// none or it cannot be read.
std::string SenhaAtem(db::Session& sessao) {
  try {
    const std::unique_ptr<TAtemConfiguracaoModel> config =
        TAtemConfiguracaoRepository(sessao).Buscar();
    return config ? config->SenhaWebService() : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

Json LinhaJson(const db::MemTable& tabela, bool comResposta, const std::string& senha = {}) {
  Json json;
  json["logged_at"] = DataHoraJson(tabela.FieldByName("DTLOG").AsDateTime());
  json["branch"] = Texto(tabela.FieldByName("CODFILIAL"));
  json["transaction"] = NumeroJson(tabela.FieldByName("NUMTRANSVENDA").AsFloat());
  if (tabela.HasField("NUMNOTA")) {
    json["invoice"] = NumeroJson(tabela.FieldByName("NUMNOTA").AsFloat());
  }
  json["kind"] = Texto(tabela.FieldByName("TIPOENVIO"));
  const bool recusado = !tabela.FieldByName("CODERROATEM").IsNull();
  json["endorsed"] = !recusado;
  json["error_code"] = recusado ? Json(Texto(tabela.FieldByName("CODERROATEM"))) : Json();
  json["error_text"] =
      recusado ? Json(ATMMascararSenha(Texto(tabela.FieldByName("DESCRICAOERROATEM")), senha))
               : Json();
  if (comResposta) {
    json["answer"] = ATMMascararSenhaXml(Texto(tabela.FieldByName("XMLRETORNO")), senha);
  }
  return json;
}

}  // namespace

int LogList(TContexto& contexto, const TOpcoesLog& opcoes) {
  if (opcoes.recusados && opcoes.averbados) {
    throw EEntradaInvalida("log list: --refused and --endorsed exclude each other");
  }
  TAtemLogFiltrosModel filtros;
  if (opcoes.de) {
    filtros.SetDtLogInicial(Dia("--from", *opcoes.de));
    filtros.SetDtLogFinal(filtros.DtLogInicial());
  }
  if (opcoes.ate) {
    filtros.SetDtLogFinal(Dia("--to", *opcoes.ate));
  }
  if (filtros.DtLogInicial() > filtros.DtLogFinal()) {
    throw EEntradaInvalida("log list: --from " + filtros.DtLogInicial().ToIso().substr(0, 10) +
                           " is after --to " + filtros.DtLogFinal().ToIso().substr(0, 10));
  }
  if (opcoes.filiais) {
    const auto escolha =
        TValidacaoFiltro::Codigos(TValidacaoFiltro::Codigo::Filial, *opcoes.filiais);
    if (escolha.descricao.empty()) {
      throw EEntradaInvalida("log list: --branch names no branch");
    }
    filtros.SetCodFilial(escolha.descricao);
  }
  if (opcoes.transacao) {
    const double numero = NumeroDeTransacao(*opcoes.transacao);
    filtros.SetNumTransVenda(numero);
    filtros.SetNumTransVendafim(numero);
  }
  filtros.SetTipoLog(opcoes.recusados ? 2 : opcoes.averbados ? 1 : 0);
  // Every load number, none included: a start below 0 and no end leave the
  // load-number condition out of the listing.
  filtros.SetNumCarIni(-1);
  filtros.SetNumCarFim(0);

  TAtemLogRepository repositorio(contexto.Sessao());
  auto tabela = repositorio.Listar(filtros);

  std::vector<Json> linhas;
  {
    TBarraDeProgresso barra(contexto.err(), contexto.Progresso(), "log list");
    barra.SetMax(static_cast<int>(tabela->RecordCount()));
    for (tabela->First(); !tabela->Eof(); tabela->Next()) {
      linhas.push_back(LinhaJson(*tabela, false));
      barra.StepBy(1);
    }
  }
  std::stable_sort(linhas.begin(), linhas.end(), [](const Json& a, const Json& b) {
    return std::make_pair(Celula(a["logged_at"]), a["transaction"].get<double>()) <
           std::make_pair(Celula(b["logged_at"]), b["transaction"].get<double>());
  });

  auto& saida = contexto.saida();
  const auto recusas = std::count_if(linhas.begin(), linhas.end(),
                                     [](const Json& l) { return !l["endorsed"].get<bool>(); });
  if (saida.Json()) {
    saida.Documento(Json{{"from", filtros.DtLogInicial().ToIso().substr(0, 10)},
                         {"to", filtros.DtLogFinal().ToIso().substr(0, 10)},
                         {"total", linhas.size()},
                         {"refused", recusas},
                         {"rows", linhas}});
    return kSucesso;
  }
  std::vector<std::vector<std::string>> celulas;
  for (const auto& l : linhas) {
    celulas.push_back({Celula(l["logged_at"]), Celula(l["branch"]), Celula(l["transaction"]),
                       Celula(l["invoice"]), Celula(l["kind"]), Celula(l["error_code"]),
                       Celula(l["error_text"])});
  }
  saida.Tabela({"LOGGED AT", "BRANCH", "TRANSACTION", "INVOICE", "KIND", "ERROR", "TEXT"}, celulas,
               "no log rows");
  if (!linhas.empty()) {
    saida.Linha(std::to_string(linhas.size()) + " rows, " + std::to_string(recusas) + " refused");
  }
  return kSucesso;
}

int LogShow(TContexto& contexto, const std::string& transacao) {
  const double numero = NumeroDeTransacao(transacao);
  TAtemLogRepository repositorio(contexto.Sessao());  // the table, where missing
  auto tabela = TConsultas(contexto.Sessao()).LogDaTransacao(numero);
  const std::string senha = SenhaAtem(contexto.Sessao());
  std::vector<Json> linhas;
  for (tabela->First(); !tabela->Eof(); tabela->Next()) {
    linhas.push_back(LinhaJson(*tabela, true, senha));
  }
  auto& saida = contexto.saida();
  if (saida.Json()) {
    saida.Documento(Json{{"transaction", NumeroJson(numero)}, {"rows", linhas}});
    return kSucesso;
  }
  if (linhas.empty()) {
    saida.Linha("no log rows for transaction " + Inteiro(numero));
    return kSucesso;
  }
  bool primeira = true;
  for (const auto& l : linhas) {
    if (!primeira) {
      saida.Linha("");
    }
    primeira = false;
    saida.Campos({{"logged at", Celula(l["logged_at"])},
                  {"branch", Celula(l["branch"])},
                  {"transaction", Celula(l["transaction"])},
                  {"kind", Celula(l["kind"])},
                  {"outcome", l["endorsed"].get<bool>() ? std::string("endorsed")
                                                        : "refused " + Celula(l["error_code"]) +
                                                              ": " + Celula(l["error_text"])}});
    saida.Linha("answer:");
    saida.Linha(Celula(l["answer"]));
  }
  return kSucesso;
}

}  // namespace vx::operador
