/*
 * Turns configuration, filter and date values into the text and JSON that operator commands print.
 * Zero dates become empty text or JSON null, and passwords show only whether they are set. The
 * filter's number columns go through NumeroJson, so whole values have no decimal point. FiltroJson
 * and ResumoDoFiltro both get each chosen code list from TValidacaoFiltro::Escolhidos, using the
 * stored id and description pair. NumeroDeTransacao checks a transaction number typed by the
 * operator.
 */
#include "operator/Formatos.h"

#include "queue/ValidacaoFiltro.h"
#include "vxframework/db/Field.h"

#include <vector>

namespace vx::operador {

std::string SenhaMascarada(const std::string& senha) {
  return senha.empty() ? "(empty)" : "(set)";
}

std::string DataHora(const DateTime& momento) {
  return momento.IsZero() ? std::string() : momento.ToIso();
}

Json DataHoraJson(const DateTime& momento) {
  return momento.IsZero() ? Json() : Json(momento.ToIso());
}

// Shows two units at most, the smaller one truncated. For example, 200 gives "3 min 20 s". 7500
// gives "2 h 5 min", because 7500 % 3600 = 300 and 300 / 60 = 5. 90000 gives "1 d 1 h". A negative
// value prints its absolute value behind a minus sign.
std::string Duracao(long long segundos) {
  if (segundos < 0) {
    return "-" + Duracao(-segundos);
  }
  if (segundos < 60) {
    return std::to_string(segundos) + " s";
  }
  if (segundos < 3600) {
    return std::to_string(segundos / 60) + " min " + std::to_string(segundos % 60) + " s";
  }
  if (segundos < 86400) {
    return std::to_string(segundos / 3600) + " h " + std::to_string(segundos % 3600 / 60) + " min";
  }
  return std::to_string(segundos / 86400) + " d " + std::to_string(segundos % 86400 / 3600) + " h";
}

std::string Texto(const db::Field& campo) {
  return campo.IsNull() ? std::string() : campo.AsString();
}

Json ConfiguracaoJson(const TAtemConfiguracaoModel& config) {
  Json json;
  json["address"] = config.EnderecoWebService();
  json["user"] = config.UsuarioWebService();
  json["password"] = SenhaMascarada(config.SenhaWebService());
  json["interval_minutes"] = config.IntervaloSincronismo();
  json["last_synchronisation"] = DataHoraJson(config.UltimoSincronismo());
  return json;
}

Json FiltroJson(const TAtemAverbacaoFiltroModel& filtro) {
  using C = TValidacaoFiltro::Codigo;
  Json json;
  // Both the derived list and the stored id and description are written, so a script sees the raw
  // columns as well as how they are read.
  json["branches"] =
      TValidacaoFiltro::Escolhidos(C::Filial, filtro.FilialId(), filtro.FilialDescricao());
  json["branch_id"] = filtro.FilialId();
  json["branch_description"] = filtro.FilialDescricao();
  json["vehicles"] =
      TValidacaoFiltro::Escolhidos(C::Veiculo, filtro.VeiculoId(), filtro.VeiculoDescricao());
  json["vehicle_id"] = filtro.VeiculoId();
  json["vehicle_description"] = filtro.VeiculoDescricao();
  json["cfops"] = TValidacaoFiltro::Escolhidos(C::Cfop, filtro.CfopId(), filtro.CfopDescricao());
  json["cfop_id"] = filtro.CfopId();
  json["cfop_description"] = filtro.CfopDescricao();
  json["nfe"] = filtro.TipoAverbacaoNfe();
  json["cte"] = filtro.TipoAverbacaoCte();
  json["cancelled"] = filtro.EnviarNotasCanceladas();
  json["simple_remittance"] = filtro.EnviarSimplesRemessa();
  json["freight_cif"] = filtro.FreteDespachoCif();
  json["freight_fob"] = filtro.FreteDespachoFob();
  json["freight_third_party"] = filtro.FreteDespachoTerceiros();
  json["freight_sender"] = filtro.FreteDespachoRemetente();
  json["freight_recipient"] = filtro.FreteDespachoDestinatario();
  json["freight_none"] = filtro.FreteDespachoSemTransporte();
  // Number bounds pass through NumeroJson, so a whole value such as 0 or 1500 is a JSON integer,
  // not 1500.0.
  json["invoice_from"] = NumeroJson(filtro.NumNotaInicial());
  json["invoice_to"] = NumeroJson(filtro.NumNotaFinal());
  json["load_from"] = NumeroJson(filtro.NumCarInicial());
  json["load_to"] = NumeroJson(filtro.NumCarFinal());
  json["transaction"] = NumeroJson(filtro.NumTransVenda());
  return json;
}

namespace {

// Joins the codes with commas and no spaces. An empty list prints the word given by the caller
// instead: "all" for codes and "none" for freight.
std::string Lista(const std::vector<std::string>& codigos, const char* todos) {
  if (codigos.empty()) {
    return todos;
  }
  std::string texto;
  for (const auto& codigo : codigos) {
    texto += (texto.empty() ? "" : ",") + codigo;
  }
  return texto;
}

std::string SimNao(const std::string& flag) {
  return TAtemAverbacaoFiltroModel::Sim(flag) ? "yes" : "no";
}

}  // namespace

std::string ResumoDoFiltro(const TAtemAverbacaoFiltroModel& filtro) {
  using C = TValidacaoFiltro::Codigo;
  std::vector<std::string> fretes;
  // Pairs each freight flag with its label, in the order they are printed. Each entry points at
  // the string the model's accessor returns.
  const std::pair<const char*, const std::string*> tipos[] = {
      {"CIF", &filtro.FreteDespachoCif()},
      {"FOB", &filtro.FreteDespachoFob()},
      {"third-party", &filtro.FreteDespachoTerceiros()},
      {"sender", &filtro.FreteDespachoRemetente()},
      {"recipient", &filtro.FreteDespachoDestinatario()},
      {"none", &filtro.FreteDespachoSemTransporte()},
  };
  for (const auto& [nome, flag] : tipos) {
    if (TAtemAverbacaoFiltroModel::Sim(*flag)) {
      fretes.emplace_back(nome);
    }
  }
  // Builds one line, for example "branches all; vehicles 3,7; CFOP all; NF-e yes, CT-e no; ...;
  // freight CIF,FOB; invoices 0-999".
  std::string texto =
      "branches " +
      Lista(TValidacaoFiltro::Escolhidos(C::Filial, filtro.FilialId(), filtro.FilialDescricao()),
            "all") +
      "; vehicles " +
      Lista(TValidacaoFiltro::Escolhidos(C::Veiculo, filtro.VeiculoId(), filtro.VeiculoDescricao()),
            "all") +
      "; CFOP " +
      Lista(TValidacaoFiltro::Escolhidos(C::Cfop, filtro.CfopId(), filtro.CfopDescricao()), "all") +
      "; NF-e " + SimNao(filtro.TipoAverbacaoNfe()) + ", CT-e " +
      SimNao(filtro.TipoAverbacaoCte()) + "; cancelled " + SimNao(filtro.EnviarNotasCanceladas()) +
      "; simple remittance " + SimNao(filtro.EnviarSimplesRemessa()) + "; freight " +
      Lista(fretes, "none") + "; invoices " + Inteiro(filtro.NumNotaInicial()) + "-" +
      Inteiro(filtro.NumNotaFinal()) + "; loads " + Inteiro(filtro.NumCarInicial()) + "-" +
      Inteiro(filtro.NumCarFinal());
  // The transaction part is added only for a positive number. Zero leaves it out of the summary.
  if (filtro.NumTransVenda() > 0) {
    texto += "; transaction " + Inteiro(filtro.NumTransVenda());
  }
  return texto;
}

// TValidacaoFiltro::Numero parses and checks the text under the name "transaction". The lower
// bound of 1 is added here, so "0" is refused with this message.
double NumeroDeTransacao(std::string_view texto) {
  const double numero = TValidacaoFiltro::Numero("transaction", texto);
  if (numero < 1) {
    throw EEntradaInvalida("transaction \"" + std::string(texto) + "\" must be 1 or more");
  }
  return numero;
}

}  // namespace vx::operador
