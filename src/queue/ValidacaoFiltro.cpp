/*
 * Checks filter input: single branch, vehicle and CFOP codes, comma lists typed by the user,
 * yes/no and whole-number text, and a complete filter model. Codigos turns a user list into the
 * stored id and description pair, and Escolhidos turns a stored pair back into codes.
 * EscolhaValida checks a stored pair, and Filtro applies it to all three choices after checking
 * flags, and then checks numbers. Each failure throws EEntradaInvalida with an English text, a
 * Portuguese template with %s placeholders, and the values listed for them.
 */
#include "queue/ValidacaoFiltro.h"

#include "vxframework/platform/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <set>

namespace vx {

namespace {

// The id of a choice of several codes. The codes themselves then sit comma-joined in the
// description.
constexpr const char* kMultiplos = "MULTIPLOS";

// Supplies the English code names used in error texts. The return after the switch covers enum
// values outside the three cases.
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

// The kind of code in the Portuguese texts: "de filial", "de filiais".
struct TNomePortugues {
  const char* um;
  const char* lista;
};

TNomePortugues NomePortugues(TValidacaoFiltro::Codigo tipo) {
  switch (tipo) {
    case TValidacaoFiltro::Codigo::Filial:
      return {"de filial", "de filiais"};
    case TValidacaoFiltro::Codigo::Veiculo:
      return {"de veículo", "de veículos"};
    case TValidacaoFiltro::Codigo::Cfop:
      return {"de CFOP", "de CFOP"};
  }
  return {"", ""};
}

// Splits on every comma, trims each part and keeps empty parts: "1, ,2" gives "1", "", "2", and ""
// gives one empty part. When no comma remains, virgula is npos and substr takes the rest.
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

// Joins with commas and no spaces, so {"01","02"} becomes "01,02".
std::string Juntar(const std::vector<std::string>& codigos) {
  std::string texto;
  for (const auto& codigo : codigos) {
    texto += (texto.empty() ? "" : ",") + codigo;
  }
  return texto;
}

// Truncates toward zero for messages, so 12.0 prints as "12" instead of std::to_string's
// "12.000000".
std::string Texto(double numero) {
  return std::to_string(static_cast<long long>(numero));
}

}  // namespace

void TValidacaoFiltro::CodigoValido(Codigo tipo, std::string_view codigo) {
  const std::string nome(NomeDoCodigo(tipo));
  const TNomePortugues pt = NomePortugues(tipo);
  const std::string texto(codigo);
  if (codigo.empty()) {
    throw EEntradaInvalida(nome + " list holds an empty code",
                           std::string("A lista ") + pt.lista + " tem um código vazio.", {});
  }
  // Branch codes allow letters and digits, while vehicle and CFOP codes allow digits only. The
  // character test runs before the length tests, so a branch "1a-" fails on its characters, not
  // its length.
  const bool alfanumerico = tipo == Codigo::Filial;
  for (const unsigned char c : codigo) {
    // The cast to unsigned char keeps isalnum and isdigit defined for bytes above 127.
    if (alfanumerico ? !std::isalnum(c) : !std::isdigit(c)) {
      throw EEntradaInvalida(nome + " code \"" + texto + "\" must hold " +
                                 (alfanumerico ? "letters and digits" : "digits") + " only",
                             std::string("O código ") + pt.um + " \"%s\" deve ter apenas " +
                                 (alfanumerico ? "letras e dígitos." : "dígitos."),
                             {texto});
    }
  }
  // Length rules by kind: a branch code has at most 2 characters, a CFOP exactly 4 digits ("5102"
  // passes, "510" fails), and a vehicle code at most 10 digits.
  if (tipo == Codigo::Filial && codigo.size() > 2) {
    throw EEntradaInvalida("branch code \"" + texto + "\" is longer than 2 characters",
                           "O código de filial \"%s\" tem mais de 2 caracteres.", {texto});
  }
  if (tipo == Codigo::Cfop && codigo.size() != 4) {
    throw EEntradaInvalida("CFOP code \"" + texto + "\" must have 4 digits",
                           "O código de CFOP \"%s\" deve ter 4 dígitos.", {texto});
  }
  if (tipo == Codigo::Veiculo && codigo.size() > 10) {
    throw EEntradaInvalida("vehicle code \"" + texto + "\" is longer than 10 digits",
                           "O código de veículo \"%s\" tem mais de 10 dígitos.", {texto});
  }
}

TValidacaoFiltro::Escolha TValidacaoFiltro::Codigos(Codigo tipo, std::string_view lista) {
  // A blank list returns a default Escolha, so nothing is validated or stored as codes.
  if (TrimBlanks(lista).empty()) {
    return {};
  }
  std::vector<std::string> codigos;
  std::set<std::string> vistos;
  // Each part is validated before the duplicate check, so the empty part in "1,,2" throws. A
  // repeat keeps its first position: "2,1,2" gives 2 then 1.
  for (auto& codigo : Separar(lista)) {
    CodigoValido(tipo, codigo);
    if (vistos.insert(codigo).second) {
      codigos.push_back(std::move(codigo));
    }
  }
  Escolha escolha;
  // One distinct code becomes both id and description. Two or more become id MULTIPLOS with the
  // joined list, e.g. branch list "01, 02" gives MULTIPLOS and "01,02".
  if (codigos.size() == 1) {
    escolha.id = codigos.front();
    escolha.descricao = codigos.front();
  } else {
    escolha.id = kMultiplos;
    escolha.descricao = Juntar(codigos);
  }
  // Only the description is measured: with one code it equals the id, and with several the id is
  // the fixed MULTIPLOS.
  if (escolha.descricao.size() > kLarguraCodigos) {
    throw EEntradaInvalida(
        std::string(NomeDoCodigo(tipo)) + " list is longer than " +
            std::to_string(kLarguraCodigos) + " characters",
        std::string("A lista ") + NomePortugues(tipo).lista + " tem mais de %s caracteres.",
        {std::to_string(kLarguraCodigos)});
  }
  return escolha;
}

std::vector<std::string> TValidacaoFiltro::Escolhidos(Codigo tipo, const std::string& id,
                                                      const std::string& descricao) {
  // An empty id, or branch id "99", yields no codes. A plain id yields just itself.
  if (id.empty() || (tipo == Codigo::Filial && id == "99")) {
    return {};
  }
  if (id != kMultiplos) {
    return {id};
  }
  std::vector<std::string> codigos;
  // Empty parts are dropped here, so "01,,02" yields 01 and 02.
  for (auto& codigo : Separar(descricao)) {
    if (!codigo.empty()) {
      codigos.push_back(std::move(codigo));
    }
  }
  return codigos;
}

// Trims and lower-cases before comparing, so " Sim " gives S and "NO" gives N. Anything else,
// including empty text, throws, and the message shows the untrimmed text.
std::string TValidacaoFiltro::Flag(std::string_view campo, std::string_view texto) {
  const std::string valor = AsciiLower(TrimBlanks(texto));
  if (valor == "s" || valor == "y" || valor == "yes" || valor == "sim") {
    return "S";
  }
  if (valor == "n" || valor == "no" || valor == "nao" || valor == "não") {
    return "N";
  }
  throw EEntradaInvalida(
      std::string(campo) + " \"" + std::string(texto) + "\" must be S or N (yes or no)",
      "O valor \"%s\" de %s deve ser S ou N (sim ou não).",
      {std::string(texto), std::string(campo)});
}

double TValidacaoFiltro::Numero(std::string_view campo, std::string_view texto) {
  const std::string_view valor = TrimBlanks(texto);
  std::uint64_t numero = 0;
  const auto* fim = valor.data() + valor.size();
  // Accepts 1 to 10 decimal digits after trimming, giving 0 to 9999999999. Signs, inner spaces,
  // decimal points and 11-digit texts are rejected. Ten digits always fit in uint64, and the ptr
  // test confirms from_chars consumed the whole text.
  if (valor.empty() || valor.size() > 10 ||
      valor.find_first_not_of("0123456789") != std::string_view::npos ||
      std::from_chars(valor.data(), fim, numero).ptr != fim) {
    throw EEntradaInvalida(std::string(campo) + " \"" + std::string(texto) +
                               "\" is not a whole number from 0 to 9999999999",
                           "O valor \"%s\" de %s não é um número inteiro de 0 a 9999999999.",
                           {std::string(texto), std::string(campo)});
  }
  // Returned as double to match the model's numeric fields; every integer up to 9999999999 is
  // exact in a double.
  return static_cast<double>(numero);
}

void TValidacaoFiltro::EscolhaValida(Codigo tipo, const std::string& id,
                                     const std::string& descricao) {
  const std::string nome(NomeDoCodigo(tipo));
  const std::string lista(NomePortugues(tipo).lista);
  // Lengths are checked before anything else, so even an empty or "99" choice fails when its
  // description is too long.
  if (id.size() > kLarguraCodigos || descricao.size() > kLarguraCodigos) {
    throw EEntradaInvalida(
        nome + " choice is longer than " + std::to_string(kLarguraCodigos) + " characters",
        "A escolha " + lista + " tem mais de %s caracteres.", {std::to_string(kLarguraCodigos)});
  }
  // These are the same no-filter cases that Escolhidos returns empty for; they need no code check.
  if (id.empty() || (tipo == Codigo::Filial && id == "99")) {
    return;
  }
  if (id == kMultiplos) {
    if (TrimBlanks(descricao).empty()) {
      throw EEntradaInvalida(nome + " choice MULTIPLOS names no codes",
                             "A escolha MULTIPLOS " + lista + " não traz nenhum código.", {});
    }
    // Every part must be a valid code, so an empty part as in "01,,02" throws here.
    for (const auto& codigo : Separar(descricao)) {
      CodigoValido(tipo, codigo);
    }
    return;
  }
  // For a single code only the id is checked as a code. The description is free text that must
  // only avoid control characters.
  CodigoValido(tipo, id);
  if (TemCaractereDeControle(descricao)) {
    throw EEntradaInvalida(
        nome + " description must not contain control characters",
        "A descrição da escolha " + lista + " não pode conter caracteres de controle.", {});
  }
}

void TValidacaoFiltro::Filtro(const TAtemAverbacaoFiltroModel& filtro) {
  struct TMarca {
    const char* campo;
    const char* portugues;
    const std::string* valor;
  };
  // Pointers to the filter's own strings, which stay valid for this call because filtro outlives
  // it.
  const TMarca flags[] = {
      {"cancelled", "Enviar notas canceladas", &filtro.EnviarNotasCanceladas()},
      {"simple-remittance", "Enviar simples remessa", &filtro.EnviarSimplesRemessa()},
      {"nfe", "NF-e", &filtro.TipoAverbacaoNfe()},
      {"cte", "CT-e", &filtro.TipoAverbacaoCte()},
      {"freight-cif", "Frete CIF", &filtro.FreteDespachoCif()},
      {"freight-fob", "Frete FOB", &filtro.FreteDespachoFob()},
      {"freight-third-party", "Frete de terceiros", &filtro.FreteDespachoTerceiros()},
      {"freight-sender", "Frete do remetente", &filtro.FreteDespachoRemetente()},
      {"freight-recipient", "Frete do destinatário", &filtro.FreteDespachoDestinatario()},
      {"freight-none", "Sem transporte", &filtro.FreteDespachoSemTransporte()},
  };
  for (const auto& [campo, portugues, valor] : flags) {
    // Empty is what a new model holds: no, as every reader takes it.
    if (*valor != "S" && *valor != "N" && !valor->empty()) {
      throw EEntradaInvalida(
          std::string(campo) + " \"" + *valor + "\" must be S or N",
          std::string("A marca \"") + portugues + "\" do filtro guarda \"%s\", e deve ser S ou N.",
          {*valor});
    }
  }
  // The three choices are checked after all flags pass, so a bad flag is reported before a bad
  // code.
  EscolhaValida(Codigo::Filial, filtro.FilialId(), filtro.FilialDescricao());
  EscolhaValida(Codigo::Veiculo, filtro.VeiculoId(), filtro.VeiculoDescricao());
  EscolhaValida(Codigo::Cfop, filtro.CfopId(), filtro.CfopDescricao());

  struct TNumero {
    const char* campo;
    const char* portugues;
    double valor;
  };
  const TNumero numeros[] = {
      {"invoice-from", "A nota inicial", filtro.NumNotaInicial()},
      {"invoice-to", "A nota final", filtro.NumNotaFinal()},
      {"load-from", "O carregamento inicial", filtro.NumCarInicial()},
      {"load-to", "O carregamento final", filtro.NumCarFinal()},
      {"transaction", "A transação", filtro.NumTransVenda()},
  };
  for (const auto& [campo, portugues, valor] : numeros) {
    // The negated test also rejects NaN, because every comparison with NaN is false; floor catches
    // fractions such as 12.5.
    if (!(valor >= 0 && valor <= TAtemAverbacaoFiltroModel::kNumeroMaximo) ||
        std::floor(valor) != valor) {
      throw EEntradaInvalida(
          std::string(campo) + " is not a whole number from 0 to 9999999999",
          std::string(portugues) + " do filtro não é um número inteiro de 0 a 9999999999.", {});
    }
  }
  // Equal ends pass. For example, invoices from 10 to 5 throw, while 5 to 5 passes.
  if (filtro.NumNotaInicial() > filtro.NumNotaFinal()) {
    throw EEntradaInvalida("invoice-from " + Texto(filtro.NumNotaInicial()) +
                               " is greater than invoice-to " + Texto(filtro.NumNotaFinal()),
                           "A nota inicial %s é maior do que a nota final %s.",
                           {Texto(filtro.NumNotaInicial()), Texto(filtro.NumNotaFinal())});
  }
  // Same rule for loads; this runs only after every number has passed the range check.
  if (filtro.NumCarInicial() > filtro.NumCarFinal()) {
    throw EEntradaInvalida("load-from " + Texto(filtro.NumCarInicial()) +
                               " is greater than load-to " + Texto(filtro.NumCarFinal()),
                           "O carregamento inicial %s é maior do que o carregamento final %s.",
                           {Texto(filtro.NumCarInicial()), Texto(filtro.NumCarFinal())});
  }
}

}  // namespace vx
