/*
 * Turns database errors into the user's message. NumeroErroOracle pulls the number after "ORA-".
 * TextoErroOracle maps a known number to a fixed Portuguese text, and ComOriginal puts the
 * original message below that text. TraduzirErroBanco tries the error's own Oracle number first
 * and falls back to TraduzirErroTexto. TraduzirErroTexto checks two fixed platform messages before
 * it parses the text's number. Line breaks in every message are a lone carriage return.
 */
#include "vxframework/dbmodule/TraducaoErros.h"

#include "vxframework/db/DatabaseError.h"
#include "vxframework/platform/Text.h"

#include <climits>

namespace vx::framework {
namespace {

constexpr std::string_view kCR = "\r";

// "(9800) \rrotina de atualização de procedimentos (9801, 9802, 9803, etc.)"
std::string RotinasAtualizacao() {
  std::string texto = "(" + std::to_string(kRotinaAtualizacaoBanco) + ") " + std::string(kCR) +
                      "rotina de atualização de procedimentos (";
  for (const int rotina : kRotinasAtualizacaoProcedimentos) {
    texto += std::to_string(rotina) + ", ";
  }
  return texto + "etc.)";
}

// Layout: the table's text, a blank line, the heading, then the original message indented by four
// spaces.
std::string ComOriginal(std::string_view texto, std::string_view original) {
  return std::string(texto) + std::string(kCR) + std::string(kCR) +
         "Mensagem do original do banco de dados: " + std::string(kCR) + "    " +
         std::string(original);
}

}  // namespace

// Upper-casing finds "ora-" as well, and only the first occurrence is read. Example: "ORA-00942:
// table..." reads the digits 00942 as 942, so leading zeros drop and case 942 matches. "ORA-" with
// no digit after it gives 0.
int NumeroErroOracle(std::string_view mensagem) {
  const std::string maiusculas = AsciiUpper(mensagem);
  const std::size_t inicio = maiusculas.find("ORA-");
  if (inicio == std::string::npos) {
    return 0;
  }
  long long numero = 0;
  for (std::size_t i = inicio + 4; i < maiusculas.size(); ++i) {
    const char c = maiusculas[i];
    if (c < '0' || c > '9') {
      break;
    }
    numero = numero * 10 + (c - '0');
    // The check runs after every digit, so numero never goes past INT_MAX*10+9 and stays inside
    // long long.
    if (numero > INT_MAX) {
      return 0;
    }
  }
  return static_cast<int>(numero);
}

// An empty result is the "no entry" signal both translators test; 0 has no entry.
std::string TextoErroOracle(int numero) {
  switch (numero) {
    case 28:
      return "Perda da conexão com o banco de dados, feche o aplicativo e tente conectar "
             "novamente," +
             std::string(kCR) + "caso o erro persista entre em contato o administrador da rede.";
    case 54:
      return "Registro bloqueado! O registro selecionado encontra-se em modo de edição, " +
             std::string(kCR) + "alteração não será permitida!.";
    case 904:
      return "Campo não existe na tabela. Execute rotina de atualização do banco de dados " +
             RotinasAtualizacao();
    case 923:
      return "Claúsula FROM não informada. Script inválido.";
    case 933:
    case 936:
      return "Script inválido.";
    case 942:
      return "A Tabela ou view não existe. Execute rotina de atualização do banco de dados " +
             RotinasAtualizacao();
    case 1400:
      return "Valor não informado para o campo obrigatório.";
    case 1438:
    case 12899:
      return "Valor maior que a definição especificada para esse campo.";
    case 1722:
    case 1858:
      return "Valor inválido para o campo.";
    case 3113:
      return "A conexão com o banco de dados foi perdida.";
    default:
      return {};
  }
}

std::string TraduzirErroTexto(std::string_view erro) {
  constexpr std::string_view kPontoFlutuante = "is not a valid floating point value for field";
  // The test ignores letter case, but the replacement finds only the exact-case phrase; in any
  // other case the message is returned unchanged.
  if (AsciiUpper(erro).find(AsciiUpper(kPontoFlutuante)) != std::string::npos) {
    std::string resultado(erro);
    if (const std::size_t pos = resultado.find(kPontoFlutuante); pos != std::string::npos) {
      resultado.replace(pos, kPontoFlutuante.size(), "não é um valor numérico válido para o campo");
    }
    return resultado;
  }
  // Only the whole message, matched exactly, is replaced.
  if (erro == "Translate Error. Value out of bounds.") {
    return "Valor maior que a definição especificada para esse campo.";
  }
  // A message without "ORA-" gives 0, which has no entry, so the message comes back as it is.
  const std::string texto = TextoErroOracle(NumeroErroOracle(erro));
  if (texto.empty()) {
    return std::string(erro);
  }
  return ComOriginal(texto, erro);
}

// The engine's number is tried first; when it has no entry, the text path can still find an "ORA-"
// number in the message or one of the two platform texts.
std::string TraduzirErroBanco(const db::DatabaseError& erro) {
  const std::string mensagem = erro.what();
  const std::string texto = TextoErroOracle(erro.OracleNumber());
  if (texto.empty()) {
    return TraduzirErroTexto(mensagem);
  }
  return ComOriginal(texto, mensagem);
}

}  // namespace vx::framework
