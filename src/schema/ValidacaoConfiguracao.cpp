/*
 * Checks values typed by an operator before they are stored in the configuration row or a branch's
 * AT&M code, and throws EEntradaInvalida carrying an English message and a Portuguese model with
 * its parameters. Each field check first tests the content of the value (control characters, URL
 * shape, digits, letters), and only then calls Caber to compare its length with the column's
 * width. A width comes from the map given to the constructor, or from the built-in defaults when
 * the column is not in that map. Configuracao and ConfiguracaoFilial run the checks of a whole row
 * in a fixed order, so the first failing field stops the rest.
 */
#include "schema/ValidacaoConfiguracao.h"

#include "vxframework/platform/Text.h"

#include <cctype>
#include <charconv>
#include <utility>

namespace vx {

namespace {

// The widths the integration tables are created with.
const db::ColumnWidths& LargurasPadrao() {
  // Built once, on the first call; the defaults count characters. The keys must match the names
  // passed to Largura.
  static const db::ColumnWidths larguras = {
      {"ENDERCOWEBSERVICE", {500, db::ColumnWidth::Unit::Characters}},
      {"USUARIOWEBSERVICE", {100, db::ColumnWidth::Unit::Characters}},
      {"SENHAWEBSERVICE", {100, db::ColumnWidth::Unit::Characters}},
  };
  return larguras;
}

const db::ColumnWidths& LargurasFilialPadrao() {
  static const db::ColumnWidths larguras = {
      {"CODFILIAL", {2, db::ColumnWidth::Unit::Characters}},
      {"CODATEM", {100, db::ColumnWidth::Unit::Characters}},
  };
  return larguras;
}

// The caller's map wins. padrao.at throws std::out_of_range for a name that is in neither map, so
// every column passed to Largura or LarguraFilial needs a default here.
db::ColumnWidth Procurar(const db::ColumnWidths& larguras, const db::ColumnWidths& padrao,
                         std::string_view coluna) {
  const std::string nome(coluna);
  if (const auto it = larguras.find(nome); it != larguras.end()) {
    return it->second;
  }
  return padrao.at(nome);
}

// Unit words for the English text only; Caber picks the Portuguese word itself.
std::string Unidade(const db::ColumnWidth& largura) {
  return largura.unit == db::ColumnWidth::Unit::Bytes ? " bytes" : " characters";
}

constexpr TValidacaoConfiguracao::Campo kEndereco{"address", "O endereço do serviço AT&M"};
constexpr TValidacaoConfiguracao::Campo kUsuario{"user", "O usuário"};
constexpr TValidacaoConfiguracao::Campo kSenha{"password", "A senha"};
constexpr TValidacaoConfiguracao::Campo kCodFilial{"branch code", "O código da filial"};
constexpr TValidacaoConfiguracao::Campo kCodAtem{"AT&M code", "O código AT&M"};

}  // namespace

// Each byte is read as unsigned char, so UTF-8 bytes of 0x80 and above never count as control
// characters.
bool TemCaractereDeControle(std::string_view texto) {
  for (const unsigned char c : texto) {
    if (c < 0x20 || c == 0x7f) {
      return true;
    }
  }
  return false;
}

TValidacaoConfiguracao::TValidacaoConfiguracao(db::ColumnWidths larguras,
                                               db::ColumnWidths largurasFilial)
    : flarguras(std::move(larguras)), flargurasFilial(std::move(largurasFilial)) {}

db::ColumnWidth TValidacaoConfiguracao::Largura(std::string_view coluna) const {
  return Procurar(flarguras, LargurasPadrao(), coluna);
}

db::ColumnWidth TValidacaoConfiguracao::LarguraFilial(std::string_view coluna) const {
  return Procurar(flargurasFilial, LargurasFilialPadrao(), coluna);
}

// A width of 0 skips the check. Otherwise the value fits only when Cut leaves its length
// unchanged. The parameters follow the order of the %s marks in the model: the value (when shown),
// then the width. For the user "abc" against a width of 2 characters that Cut shortens, the
// parameters are {"abc", "2"}.
void TValidacaoConfiguracao::Caber(Campo campo, std::string_view valor,
                                   const db::ColumnWidth& largura, bool mostrarValor) {
  if (largura.size != 0 && largura.Cut(valor).size() != valor.size()) {
    std::vector<std::string> parametros;
    if (mostrarValor) {
      parametros.emplace_back(valor);
    }
    parametros.push_back(std::to_string(largura.size));
    throw EEntradaInvalida(
        std::string(campo.ingles) +
            (mostrarValor ? " \"" + std::string(valor) + "\"" : std::string()) +
            " is longer than its column allows (" + std::to_string(largura.size) +
            Unidade(largura) + ")",
        std::string(campo.portugues) + (mostrarValor ? " \"%s\"" : "") +
            " é maior do que a coluna permite (%s " +
            (largura.unit == db::ColumnWidth::Unit::Bytes ? "bytes" : "caracteres") + ").",
        std::move(parametros));
  }
}

// An empty address is accepted at once and skips even the width check. Blanks and control
// characters are tested before the scheme.
void TValidacaoConfiguracao::EnderecoWebService(std::string_view endereco) const {
  if (endereco.empty()) {
    return;
  }
  if (TemCaractereDeControle(endereco) || endereco.find(' ') != std::string_view::npos) {
    throw EEntradaInvalida(
        "address must not contain blanks or control characters",
        "O endereço do serviço AT&M não pode conter espaços nem caracteres de controle.", {});
  }
  std::string_view resto;
  const std::string minusculo = AsciiLower(endereco.substr(0, 8));
  if (minusculo.rfind("http://", 0) == 0) {
    resto = endereco.substr(7);
  } else if (minusculo.rfind("https://", 0) == 0) {
    resto = endereco.substr(8);
  } else {
    throw EEntradaInvalida(
        "address \"" + std::string(endereco) + "\" is not an http:// or https:// URL",
        "O endereço do serviço AT&M \"%s\" não começa por http:// nem por https://.",
        {std::string(endereco)});
  }
  std::string_view autoridade = resto.substr(0, resto.find_first_of("/?#"));
  if (const auto arroba = autoridade.rfind('@'); arroba != std::string_view::npos) {
    autoridade.remove_prefix(arroba + 1);
  }
  std::string_view host = autoridade;
  // A bracketed IPv6 host such as "[::1]:80" gives "::1". A missing ']' leaves the host empty, and
  // so the address is refused.
  if (!host.empty() && host.front() == '[') {
    const auto fecha = host.find(']');
    host = fecha == std::string_view::npos ? std::string_view{} : host.substr(1, fecha - 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty()) {
    throw EEntradaInvalida("address \"" + std::string(endereco) + "\" names no host",
                           "O endereço do serviço AT&M \"%s\" não indica o servidor.",
                           {std::string(endereco)});
  }
  Caber(kEndereco, endereco, Largura("ENDERCOWEBSERVICE"));
}

// An empty user is allowed; only control characters and the width are checked.
void TValidacaoConfiguracao::UsuarioWebService(std::string_view usuario) const {
  if (TemCaractereDeControle(usuario)) {
    throw EEntradaInvalida("user must not contain control characters",
                           "O usuário não pode conter caracteres de controle.", {});
  }
  Caber(kUsuario, usuario, Largura("USUARIOWEBSERVICE"));
}

// false keeps the password out of both message texts and out of the parameters.
void TValidacaoConfiguracao::SenhaWebService(std::string_view senha) const {
  if (TemCaractereDeControle(senha)) {
    throw EEntradaInvalida("password must not contain control characters",
                           "A senha não pode conter caracteres de controle.", {});
  }
  Caber(kSenha, senha, Largura("SENHAWEBSERVICE"), false);
}

// Only 1 to 10 ASCII digits pass, so empty text, signs and blanks are refused before parsing. Ten
// digits stay below the 64-bit limit, so from_chars cannot run out of range. "007" gives 7, and
// "1000000" is above 999999 and throws.
std::uint32_t TValidacaoConfiguracao::IntervaloSincronismo(std::string_view texto) {
  std::uint64_t minutos = 0;
  const auto* fim = texto.data() + texto.size();
  const bool digitos = !texto.empty() && texto.size() <= 10 &&
                       texto.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digitos || std::from_chars(texto.data(), fim, minutos).ptr != fim ||
      minutos > kIntervaloMaximo) {
    throw EEntradaInvalida("interval \"" + std::string(texto) +
                               "\" is not a whole number of minutes from 0 to " +
                               std::to_string(kIntervaloMaximo),
                           "O intervalo \"%s\" não é um número inteiro de minutos de 0 a %s.",
                           {std::string(texto), std::to_string(kIntervaloMaximo)});
  }
  // The range check above bounds the value by kIntervaloMaximo, so it fits in 32 bits.
  return static_cast<std::uint32_t>(minutos);
}

// Same upper bound for an interval that is already a number. The type is unsigned, so no lower
// bound is needed.
void TValidacaoConfiguracao::IntervaloSincronismo(std::uint32_t minutos) const {
  if (minutos > kIntervaloMaximo) {
    throw EEntradaInvalida("interval " + std::to_string(minutos) +
                               " is not a whole number of minutes from 0 to " +
                               std::to_string(kIntervaloMaximo),
                           "O intervalo %s não é um número inteiro de minutos de 0 a %s.",
                           {std::to_string(minutos), std::to_string(kIntervaloMaximo)});
  }
}

// The fields are checked in this order; a throw leaves the later ones unchecked.
void TValidacaoConfiguracao::Configuracao(const TAtemConfiguracaoModel& config) const {
  EnderecoWebService(config.EnderecoWebService());
  UsuarioWebService(config.UsuarioWebService());
  SenhaWebService(config.SenhaWebService());
  IntervaloSincronismo(config.IntervaloSincronismo());
}

// Emptiness is tested first. In the C locale, std::isalnum passes only ASCII letters and digits.
void TValidacaoConfiguracao::CodFilial(std::string_view codFilial) const {
  if (codFilial.empty()) {
    throw EEntradaInvalida("branch code is empty", "O código da filial está vazio.", {});
  }
  for (const unsigned char c : codFilial) {
    if (!std::isalnum(c)) {
      throw EEntradaInvalida(
          "branch code \"" + std::string(codFilial) + "\" must hold letters and digits only",
          "O código da filial \"%s\" deve ter apenas letras e dígitos.", {std::string(codFilial)});
    }
  }
  Caber(kCodFilial, codFilial, LarguraFilial("CODFILIAL"));
}

// A value made only of blanks counts as empty. The width check still measures the untrimmed value.
void TValidacaoConfiguracao::CodAtem(std::string_view codAtem) const {
  if (TrimBlanks(codAtem).empty()) {
    throw EEntradaInvalida("AT&M code is empty", "O código AT&M está vazio.", {});
  }
  if (TemCaractereDeControle(codAtem)) {
    throw EEntradaInvalida("AT&M code must not contain control characters",
                           "O código AT&M não pode conter caracteres de controle.", {});
  }
  Caber(kCodAtem, codAtem, LarguraFilial("CODATEM"));
}

// CodFilial runs before CodAtem, and the first failure stops the second check.
void TValidacaoConfiguracao::ConfiguracaoFilial(const TAtemConfiguracaoFilialModel& filial) const {
  CodFilial(filial.CodFilial());
  CodAtem(filial.CodAtem());
}

}  // namespace vx
