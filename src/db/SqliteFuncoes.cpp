/*
 * Provides, on a SQLite connection, functions named after the PARAMFILIAL package's calls, which
 * read a branch's parameter value. RegistrarFuncoesParamFilial registers them on the session's raw
 * SQLite connection. Each call of Funcao gets the value through ValorParametro, which falls back
 * to branch "99", and returns it as text, number, date or a yes/no answer. SqlChamadaPacote
 * rewrites "PARAMFILIAL." outside quotes as "PARAMFILIAL_", so that calls in a statement's text
 * match the registered names. Failures inside a function reach SQLite as the function's error.
 */
#include "vxframework/db/SqliteFuncoes.h"

#include "vxframework/db/Session.h"
#include "vxframework/platform/Text.h"

#include <soci/soci.h>
// SOCI declares SQLite's interface inside namespace sqlite_api.
#include <soci/sqlite3/soci-sqlite3.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

namespace vx::db {
namespace {

using namespace sqlite_api;

constexpr std::string_view kPacote = "PARAMFILIAL";

// A statement of the function's own, finalised on every path.
class Comando {
 public:
  Comando(sqlite3* conexao, const char* texto) {
    // A throwing constructor means the destructor never runs, so the handle is finalised here; the
    // message is copied first.
    if (sqlite3_prepare_v2(conexao, texto, -1, &stmt_, nullptr) != SQLITE_OK) {
      const std::string erro = sqlite3_errmsg(conexao);
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
      throw std::runtime_error(erro);
    }
  }
  ~Comando() { sqlite3_finalize(stmt_); }
  Comando(const Comando&) = delete;
  Comando& operator=(const Comando&) = delete;

  void Texto(int posicao, const std::string& valor) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so `valor` need not outlive the binding.
    sqlite3_bind_text(stmt_, posicao, valor.c_str(), static_cast<int>(valor.size()),
                      SQLITE_TRANSIENT);
  }
  // The next row; throws the connection's error.
  bool Proxima(sqlite3* conexao) {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
      return true;
    }
    if (rc == SQLITE_DONE) {
      return false;
    }
    // Any result other than ROW or DONE counts as an error.
    throw std::runtime_error(sqlite3_errmsg(conexao));
  }
  std::optional<std::string> Coluna(int indice) {
    // The type is checked first, so that a NULL is told apart from an empty text.
    if (sqlite3_column_type(stmt_, indice) == SQLITE_NULL) {
      return std::nullopt;
    }
    const auto* texto = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, indice));
    // The byte count is taken after the text is fetched, so it gives the length of that text,
    // embedded zeros included.
    return std::string(texto ? texto : "",
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, indice)));
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

std::string Argumento(sqlite3_value* valor) {
  const auto* texto = reinterpret_cast<const char*>(sqlite3_value_text(valor));
  // A NULL argument becomes an empty string.
  return texto ? std::string(texto, static_cast<std::size_t>(sqlite3_value_bytes(valor))) : "";
}

// The parameter's value for the branch: its own when not NULL, else the one
// of "99"; throws for a name nobody knows.
std::optional<std::string> ValorParametro(sqlite3* conexao, const std::string& nome,
                                          const std::string& filial) {
  // The branch's own row is tried first, then "99". The query skips rows whose VALOR is NULL, so a
  // branch with X NULL and "99" with X "10" gives "10".
  for (const std::string& codigo : {filial, std::string("99")}) {
    Comando busca(conexao,
                  "SELECT VALOR FROM VXPARAMFILIAL WHERE NOME = ?1 AND CODFILIAL = ?2 "
                  "AND VALOR IS NOT NULL");
    busca.Texto(1, nome);
    busca.Texto(2, codigo);
    if (busca.Proxima(conexao)) {
      return busca.Coluna(0);
    }
  }
  // When neither branch has a value, the name decides: one known to either table gives NULL, an
  // unknown one throws. Both ?1 take the same bound name.
  Comando conhecido(conexao,
                    "SELECT 1 FROM VXMETAPARAMFILIAL WHERE NOME = ?1 "
                    "UNION ALL SELECT 1 FROM VXPARAMFILIAL WHERE NOME = ?1");
  conhecido.Texto(1, nome);
  if (!conhecido.Proxima(conexao)) {
    throw std::runtime_error("Parâmetro não cadastrado: " + nome);
  }
  return std::nullopt;
}

enum class Conversao { Texto, Numero, Data, Logico };

std::optional<double> LerNumero(std::string_view texto) {
  std::string numero(TrimBlanks(texto));
  // A comma counts as the decimal mark only when there is no dot. "1,5" reads as 1.5, while
  // "1.234,5" fails, because parsing stops at the comma.
  if (numero.find('.') == std::string::npos) {
    for (char& c : numero) {
      if (c == ',') {
        c = '.';
      }
    }
  }
  double valor = 0;
  const auto [fim, erro] = std::from_chars(numero.data(), numero.data() + numero.size(), valor);
  // The whole trimmed text must be consumed; an empty text fails.
  if (numero.empty() || erro != std::errc() || fim != numero.data() + numero.size()) {
    return std::nullopt;
  }
  return valor;
}

int Digitos(std::string_view texto, std::size_t inicio, std::size_t quantos) {
  // -1 for a short or non-digit field makes the range check below reject it.
  if (inicio + quantos > texto.size()) {
    return -1;
  }
  int valor = 0;
  for (std::size_t i = inicio; i < inicio + quantos; ++i) {
    if (texto[i] < '0' || texto[i] > '9') {
      return -1;
    }
    valor = valor * 10 + (texto[i] - '0');
  }
  return valor;
}

// "DD/MM/YYYY[ HH:MM[:SS]]" (the ERP's form) or ISO, as "YYYY-MM-DD HH:MM:SS".
std::optional<std::string> LerData(std::string_view bruto) {
  const std::string_view texto = TrimBlanks(bruto);
  int dia = -1;
  int mes = -1;
  int ano = -1;
  // Both date forms are ten characters long, so any time part starts at index 10. If neither form
  // matched, the day stays -1 and the result is nothing.
  std::size_t resto = 10;
  if (texto.size() >= 10 && texto[2] == '/' && texto[5] == '/') {
    dia = Digitos(texto, 0, 2);
    mes = Digitos(texto, 3, 2);
    ano = Digitos(texto, 6, 4);
  } else if (texto.size() >= 10 && texto[4] == '-' && texto[7] == '-') {
    ano = Digitos(texto, 0, 4);
    mes = Digitos(texto, 5, 2);
    dia = Digitos(texto, 8, 2);
  }
  int hora = 0;
  int minuto = 0;
  int segundo = 0;
  if (texto.size() > resto) {
    // A time needs ' ' or 'T' and then "HH:MM" (16 characters in all); seconds need exactly 19.
    // "DD/MM/YYYY HH:MM" is taken with seconds 0.
    if ((texto[resto] != ' ' && texto[resto] != 'T') || texto.size() < resto + 6 ||
        texto[resto + 3] != ':') {
      return std::nullopt;
    }
    hora = Digitos(texto, resto + 1, 2);
    minuto = Digitos(texto, resto + 4, 2);
    if (texto.size() > resto + 6) {
      if (texto.size() != resto + 9 || texto[resto + 6] != ':') {
        return std::nullopt;
      }
      segundo = Digitos(texto, resto + 7, 2);
    }
  }
  if (dia < 1 || dia > 31 || mes < 1 || mes > 12 || ano < 1 || hora < 0 || hora > 23 ||
      minuto < 0 || minuto > 59 || segundo < 0 || segundo > 59) {
    return std::nullopt;
  }
  char saida[32];
  std::snprintf(saida, sizeof saida, "%04d-%02d-%02d %02d:%02d:%02d", ano, mes, dia, hora, minuto,
                segundo);
  // Four digits keep the year at or below 9999, so the output is exactly 19 characters.
  return std::string(saida, 19);
}

bool Verdadeiro(std::string_view texto) {
  const std::string valor = AsciiUpper(TrimBlanks(texto));
  // Case is ignored; any other text gives the false answer.
  return valor == "S" || valor == "SIM" || valor == "T" || valor == "TRUE" || valor == "1";
}

template <Conversao C>
void Funcao(sqlite3_context* contexto, int argc, sqlite3_value** argv) {
  try {
    sqlite3* conexao = sqlite3_context_db_handle(contexto);
    const std::string nome = Argumento(argv[0]);
    const std::optional<std::string> valor = ValorParametro(conexao, nome, Argumento(argv[1]));
    if constexpr (C == Conversao::Logico) {
      // With four arguments the caller supplies the true and false answers; with two they are "S"
      // and "N".
      const std::string verdade = argc >= 4 ? Argumento(argv[2]) : "S";
      const std::string falso = argc >= 4 ? Argumento(argv[3]) : "N";
      // A parameter with no value gives the false answer here, where the other conversions return
      // NULL.
      const std::string& resposta = valor && Verdadeiro(*valor) ? verdade : falso;
      sqlite3_result_text(contexto, resposta.c_str(), static_cast<int>(resposta.size()),
                          SQLITE_TRANSIENT);
      return;
    }
    if (!valor) {
      sqlite3_result_null(contexto);
      return;
    }
    if constexpr (C == Conversao::Numero) {
      const auto numero = LerNumero(*valor);
      if (!numero) {
        throw std::runtime_error("O parâmetro " + nome + " não é um número: '" + *valor + "'");
      }
      sqlite3_result_double(contexto, *numero);
    } else if constexpr (C == Conversao::Data) {
      const auto data = LerData(*valor);
      if (!data) {
        throw std::runtime_error("O parâmetro " + nome + " não é uma data: '" + *valor + "'");
      }
      sqlite3_result_text(contexto, data->c_str(), static_cast<int>(data->size()),
                          SQLITE_TRANSIENT);
    } else {
      sqlite3_result_text(contexto, valor->c_str(), static_cast<int>(valor->size()),
                          SQLITE_TRANSIENT);
    }
  } catch (const std::exception& e) {
    // No exception crosses into SQLite: its message becomes the statement's error.
    sqlite3_result_error(contexto, e.what(), -1);
  }
}

void Registrar(sqlite3* conexao, const char* nome, int argumentos,
               void (*funcao)(sqlite3_context*, int, sqlite3_value**)) {
  if (sqlite3_create_function_v2(conexao, nome, argumentos, SQLITE_UTF8, nullptr, funcao, nullptr,
                                 nullptr, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string("The SQLite function ") + nome +
                             " cannot be registered: " + sqlite3_errmsg(conexao));
  }
}

// The connection of SOCI's sqlite3 backend. The backend's library is loaded
// at run time, so its type information is not linked here: the sanitizer's
// check of the dynamic type, which would need it, is left out of this one
// function.
__attribute__((no_sanitize("vptr"))) sqlite3* ConexaoSqlite(soci::session& sessao) {
  return static_cast<soci::sqlite3_session_backend*>(sessao.get_backend())->conn_;
}

}  // namespace

void RegistrarFuncoesParamFilial(Session& sessao) {
  // On any other engine nothing is registered.
  if (!sessao.dialect().IsSqlite()) {
    return;
  }
  sqlite3* conexao = ConexaoSqlite(sessao.Native());
  Registrar(conexao, "PARAMFILIAL_OBTERCOMOVARCHAR2", 2, &Funcao<Conversao::Texto>);
  Registrar(conexao, "PARAMFILIAL_OBTERCOMONUMBER", 2, &Funcao<Conversao::Numero>);
  Registrar(conexao, "PARAMFILIAL_OBTERCOMODATE", 2, &Funcao<Conversao::Data>);
  Registrar(conexao, "PARAMFILIAL_OBTERCOMOBOOLEAN", 2, &Funcao<Conversao::Logico>);
  // SQLite tells functions apart by argument count, so the two- and four-argument forms share one
  // name.
  Registrar(conexao, "PARAMFILIAL_OBTERCOMOBOOLEAN", 4, &Funcao<Conversao::Logico>);
}

std::string SqlChamadaPacote(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  bool literal = false;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    // Every quote toggles the literal flag, so a doubled quote leaves it as it was.
    if (texto[i] == '\'') {
      literal = !literal;
    }
    // A match needs the dot right after the name, any letter case, and no letter, digit or '_'
    // before it, so "XPARAMFILIAL.F" is left as is.
    if (!literal && i + kPacote.size() < texto.size() && texto[i + kPacote.size()] == '.' &&
        SameIgnoringCase(texto.substr(i, kPacote.size()), kPacote) &&
        (i == 0 ||
         !(std::isalnum(static_cast<unsigned char>(texto[i - 1])) || texto[i - 1] == '_'))) {
      saida.append(texto.substr(i, kPacote.size()));
      saida += '_';
      // i lands on the dot, and the loop's ++i skips it, so '_' takes its place; the name keeps
      // its case.
      i += kPacote.size();
      continue;
    }
    saida += texto[i];
  }
  return saida;
}

}  // namespace vx::db
