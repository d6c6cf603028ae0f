#include "queue/ValidacaoFiltro.h"

#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <set>

namespace vx {

namespace {

constexpr const char* kMultiplos = "MULTIPLOS";

std::string_view NomeDoCodigo(TValidacaoFiltro::Codigo tipo) {
  switch (tipo) {
    case TValidacaoFiltro::Codigo::Filial:
      return "branch";
    case TValidacaoFiltro::Codigo::Veiculo:
      return "vehicle";
    case TValidacaoFiltro::Codigo::Cfop:
      return "CFOP";
  }
  return "code";
}

std::vector<std::string> Separar(std::string_view lista) {
  std::vector<std::string> partes;
  std::size_t inicio = 0;
  while (true) {
    const auto virgula = lista.find(',', inicio);
    partes.emplace_back(TrimBlanks(lista.substr(inicio, virgula - inicio)));
    if (virgula == std::string_view::npos) {
      break;
    }
    inicio = virgula + 1;
  }
  return partes;
}

std::string Juntar(const std::vector<std::string>& codigos) {
  std::string texto;
  for (const auto& codigo : codigos) {
    texto += (texto.empty() ? "" : ",") + codigo;
  }
  return texto;
}

std::string Texto(double numero) {
  return std::to_string(static_cast<long long>(numero));
}

}  // namespace

void TValidacaoFiltro::CodigoValido(Codigo tipo, std::string_view codigo) {
  const std::string nome(NomeDoCodigo(tipo));
  if (codigo.empty()) {
    throw EEntradaInvalida(nome + " list holds an empty code");
  }
  const bool alfanumerico = tipo == Codigo::Filial;
  for (const unsigned char c : codigo) {
    if (alfanumerico ? !std::isalnum(c) : !std::isdigit(c)) {
      throw EEntradaInvalida(nome + " code \"" + std::string(codigo) + "\" must hold " +
                             (alfanumerico ? "letters and digits" : "digits") + " only");
    }
  }
  if (tipo == Codigo::Filial && codigo.size() > 2) {
    throw EEntradaInvalida("branch code \"" + std::string(codigo) +
                           "\" is longer than 2 characters");
  }
  if (tipo == Codigo::Cfop && codigo.size() != 4) {
    throw EEntradaInvalida("CFOP code \"" + std::string(codigo) + "\" must have 4 digits");
  }
  if (tipo == Codigo::Veiculo && codigo.size() > 10) {
    throw EEntradaInvalida("vehicle code \"" + std::string(codigo) + "\" is longer than 10 digits");
  }
}

TValidacaoFiltro::Escolha TValidacaoFiltro::Codigos(Codigo tipo, std::string_view lista) {
  if (TrimBlanks(lista).empty()) {
    return {};
  }
  std::vector<std::string> codigos;
  std::set<std::string> vistos;
  for (auto& codigo : Separar(lista)) {
    CodigoValido(tipo, codigo);
    if (vistos.insert(codigo).second) {
      codigos.push_back(std::move(codigo));
    }
  }
  Escolha escolha;
  if (codigos.size() == 1) {
    escolha.id = codigos.front();
    escolha.descricao = codigos.front();
  } else {
    escolha.id = kMultiplos;
    escolha.descricao = Juntar(codigos);
  }
  if (escolha.descricao.size() > kLarguraCodigos) {
    throw EEntradaInvalida(std::string(NomeDoCodigo(tipo)) + " list is longer than " +
                           std::to_string(kLarguraCodigos) + " characters");
  }
  return escolha;
}

std::vector<std::string> TValidacaoFiltro::Escolhidos(Codigo tipo, const std::string& id,
                                                      const std::string& descricao) {
  if (id.empty() || (tipo == Codigo::Filial && id == "99")) {
    return {};
  }
  if (id != kMultiplos) {
    return {id};
  }
  std::vector<std::string> codigos;
  for (auto& codigo : Separar(descricao)) {
    if (!codigo.empty()) {
      codigos.push_back(std::move(codigo));
    }
  }
  return codigos;
}

std::string TValidacaoFiltro::Flag(std::string_view campo, std::string_view texto) {
  const std::string valor = AsciiLower(TrimBlanks(texto));
  if (valor == "s" || valor == "y" || valor == "yes" || valor == "sim") {
    return "S";
  }
  if (valor == "n" || valor == "no" || valor == "nao" || valor == "não") {
    return "N";
  }
  throw EEntradaInvalida(std::string(campo) + " \"" + std::string(texto) +
                         "\" must be S or N (yes or no)");
}

double TValidacaoFiltro::Numero(std::string_view campo, std::string_view texto) {
  const std::string_view valor = TrimBlanks(texto);
  std::uint64_t numero = 0;
  const auto* fim = valor.data() + valor.size();
  if (valor.empty() || valor.size() > 10 ||
      valor.find_first_not_of("0123456789") != std::string_view::npos ||
      std::from_chars(valor.data(), fim, numero).ptr != fim) {
    throw EEntradaInvalida(std::string(campo) + " \"" + std::string(texto) +
                           "\" is not a whole number from 0 to 9999999999");
  }
  return static_cast<double>(numero);
}

void TValidacaoFiltro::EscolhaValida(Codigo tipo, const std::string& id,
                                     const std::string& descricao) {
  const std::string nome(NomeDoCodigo(tipo));
  if (id.size() > kLarguraCodigos || descricao.size() > kLarguraCodigos) {
    throw EEntradaInvalida(nome + " choice is longer than " + std::to_string(kLarguraCodigos) +
                           " characters");
  }
  if (id.empty() || (tipo == Codigo::Filial && id == "99")) {
    return;
  }
  if (id == kMultiplos) {
    if (TrimBlanks(descricao).empty()) {
      throw EEntradaInvalida(nome + " choice MULTIPLOS names no codes");
    }
    for (const auto& codigo : Separar(descricao)) {
      CodigoValido(tipo, codigo);
    }
    return;
  }
  CodigoValido(tipo, id);
  if (TemCaractereDeControle(descricao)) {
    throw EEntradaInvalida(nome + " description must not contain control characters");
  }
}

void TValidacaoFiltro::Filtro(const TAtemAverbacaoFiltroModel& filtro) {
  const std::pair<const char*, const std::string*> flags[] = {
      {"cancelled", &filtro.EnviarNotasCanceladas()},
      {"simple-remittance", &filtro.EnviarSimplesRemessa()},
      {"nfe", &filtro.TipoAverbacaoNfe()},
      {"cte", &filtro.TipoAverbacaoCte()},
      {"freight-cif", &filtro.FreteDespachoCif()},
      {"freight-fob", &filtro.FreteDespachoFob()},
      {"freight-third-party", &filtro.FreteDespachoTerceiros()},
      {"freight-sender", &filtro.FreteDespachoRemetente()},
      {"freight-recipient", &filtro.FreteDespachoDestinatario()},
      {"freight-none", &filtro.FreteDespachoSemTransporte()},
  };
  for (const auto& [campo, valor] : flags) {
    // Empty is what a new model holds: no, as every reader takes it.
    if (*valor != "S" && *valor != "N" && !valor->empty()) {
      throw EEntradaInvalida(std::string(campo) + " \"" + *valor + "\" must be S or N");
    }
  }
  EscolhaValida(Codigo::Filial, filtro.FilialId(), filtro.FilialDescricao());
  EscolhaValida(Codigo::Veiculo, filtro.VeiculoId(), filtro.VeiculoDescricao());
  EscolhaValida(Codigo::Cfop, filtro.CfopId(), filtro.CfopDescricao());

  const std::pair<const char*, double> numeros[] = {
      {"invoice-from", filtro.NumNotaInicial()}, {"invoice-to", filtro.NumNotaFinal()},
      {"load-from", filtro.NumCarInicial()},     {"load-to", filtro.NumCarFinal()},
      {"transaction", filtro.NumTransVenda()},
  };
  for (const auto& [campo, valor] : numeros) {
    if (!(valor >= 0 && valor <= TAtemAverbacaoFiltroModel::kNumeroMaximo) ||
        std::floor(valor) != valor) {
      throw EEntradaInvalida(std::string(campo) + " is not a whole number from 0 to 9999999999");
    }
  }
  if (filtro.NumNotaInicial() > filtro.NumNotaFinal()) {
    throw EEntradaInvalida("invoice-from " + Texto(filtro.NumNotaInicial()) +
                           " is greater than invoice-to " + Texto(filtro.NumNotaFinal()));
  }
  if (filtro.NumCarInicial() > filtro.NumCarFinal()) {
    throw EEntradaInvalida("load-from " + Texto(filtro.NumCarInicial()) +
                           " is greater than load-to " + Texto(filtro.NumCarFinal()));
  }
}

}  // namespace vx
