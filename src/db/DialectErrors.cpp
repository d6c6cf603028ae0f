// Which Oracle error an engine's error stands for: the framework explains
// errors by their Oracle numbers, whatever the engine.

#include "vxframework/db/Dialect.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <utility>

namespace vx::db {
namespace {

// Oracle's numbers for what the framework explains to the user.
constexpr int kSessaoEncerrada = 28;       // ORA-00028: your session has been killed
constexpr int kRecursoOcupado = 54;        // ORA-00054: resource busy (NOWAIT)
constexpr int kColunaInexistente = 904;    // ORA-00904: invalid identifier
constexpr int kScriptInvalido = 933;       // ORA-00933: SQL command not properly ended
constexpr int kTabelaInexistente = 942;    // ORA-00942: table or view does not exist
constexpr int kNuloEmObrigatorio = 1400;   // ORA-01400: cannot insert NULL
constexpr int kNumeroGrandeDemais = 1438;  // ORA-01438: value larger than precision
constexpr int kNumeroInvalido = 1722;      // ORA-01722: invalid number
constexpr int kFormatoInvalido =
    1858;  // ORA-01858: non-numeric character where a numeric was expected
constexpr int kComunicacaoPerdida = 3113;  // ORA-03113: end-of-file on communication channel
constexpr int kTextoGrandeDemais = 12899;  // ORA-12899: value too large for column

struct Equivalencia {
  std::string_view codigo;
  int oracle;
};

// PostgreSQL's SQLSTATEs.
constexpr std::array<Equivalencia, 12> kPostgreSql = {{
    {"42601", kScriptInvalido},      // syntax_error
    {"55P03", kRecursoOcupado},      // lock_not_available (FOR UPDATE NOWAIT)
    {"42703", kColunaInexistente},   // undefined_column
    {"42P01", kTabelaInexistente},   // undefined_table
    {"23502", kNuloEmObrigatorio},   // not_null_violation
    {"22001", kTextoGrandeDemais},   // string_data_right_truncation
    {"22003", kNumeroGrandeDemais},  // numeric_value_out_of_range
    {"22P02", kNumeroInvalido},      // invalid_text_representation
    {"22007", kFormatoInvalido},     // invalid_datetime_format
    {"22008", kFormatoInvalido},     // datetime_field_overflow (a day or month out of range)
    {"57P01", kSessaoEncerrada},     // admin_shutdown (pg_terminate_backend)
    {"57P02", kComunicacaoPerdida},  // crash_shutdown
}};

// SQLite's extended result codes (a primary code stands for all of its
// extended ones when no extended one is listed).
constexpr int kSqliteErro = 1;
constexpr std::array<std::pair<int, int>, 7> kSqlite = {{
    {1299, kNuloEmObrigatorio},  // SQLITE_CONSTRAINT_NOTNULL
    {3091, kNumeroInvalido},     // SQLITE_CONSTRAINT_DATATYPE (STRICT tables)
    {20, kNumeroInvalido},       // SQLITE_MISMATCH
    {18, kTextoGrandeDemais},    // SQLITE_TOOBIG
    {5, kRecursoOcupado},        // SQLITE_BUSY: another connection holds the lock
    {6, kRecursoOcupado},        // SQLITE_LOCKED
    {kSqliteErro, 0},            // SQLITE_ERROR: told by its message (below)
}};

char Maiuscula(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool Contem(std::string_view texto, std::string_view trecho) {
  return texto.find(trecho) != std::string_view::npos;
}

// Where the first "ORA-" (any case) of `message` starts; npos without one.
std::size_t InicioOra(std::string_view message) {
  for (std::size_t i = 0; i + 4 <= message.size(); ++i) {
    if (Maiuscula(message[i]) == 'O' && Maiuscula(message[i + 1]) == 'R' &&
        Maiuscula(message[i + 2]) == 'A' && message[i + 3] == '-') {
      return i;
    }
  }
  return std::string_view::npos;
}

int PorMensagemPostgreSql(std::string_view message) {
  if (Contem(message, "terminating connection due to administrator command")) {
    return kSessaoEncerrada;
  }
  if (Contem(message, "server closed the connection unexpectedly") ||
      Contem(message, "no connection to the server") ||
      Contem(message, "connection to server was lost") ||
      Contem(message, "could not receive data from server") ||
      Contem(message, "could not send data to server")) {
    return kComunicacaoPerdida;
  }
  return 0;
}

int PorMensagemSqlite(std::string_view message) {
  if (Contem(message, "no such table") || Contem(message, "no such view")) {
    return kTabelaInexistente;
  }
  if (Contem(message, "no such column") || Contem(message, "has no column named")) {
    return kColunaInexistente;
  }
  if (Contem(message, "cannot store")) {  // STRICT table, value of another type
    return kNumeroInvalido;
  }
  if (Contem(message, "syntax error") || Contem(message, "incomplete input") ||
      Contem(message, "unrecognized token")) {
    return kScriptInvalido;
  }
  return 0;
}

int PostgreSql(std::string_view code, std::string_view message) {
  for (const Equivalencia& e : kPostgreSql) {
    if (code == e.codigo) {
      return e.oracle;
    }
  }
  if (code.size() == 5 && code.starts_with("08")) {  // connection_exception and its kind
    return kComunicacaoPerdida;
  }
  if (code.empty()) {
    // libpq tells of a connection lost on its side without a SQLSTATE.
    return PorMensagemPostgreSql(message);
  }
  return 0;
}

int Sqlite(std::string_view code, std::string_view message) {
  int numero = 0;
  const auto [fim, erro] = std::from_chars(code.data(), code.data() + code.size(), numero);
  if (erro != std::errc() || fim != code.data() + code.size()) {
    return PorMensagemSqlite(message);
  }
  for (const auto& [codigo, oracle] : kSqlite) {
    if (numero == codigo) {
      return oracle != 0 ? oracle : PorMensagemSqlite(message);
    }
  }
  const int primario = numero & 0xff;
  for (const auto& [codigo, oracle] : kSqlite) {
    if (primario == codigo) {
      return oracle != 0 ? oracle : PorMensagemSqlite(message);
    }
  }
  return 0;
}

}  // namespace

int Dialect::OracleNumberOf(std::string_view message) {
  const std::size_t inicio = InicioOra(message);
  if (inicio == std::string_view::npos) {
    return 0;
  }
  int numero = 0;
  for (std::size_t i = inicio + 4; i < message.size() && message[i] >= '0' && message[i] <= '9';
       ++i) {
    if (numero > 99999999) {
      break;  // more digits than any Oracle error has
    }
    numero = numero * 10 + (message[i] - '0');
  }
  return numero;
}

std::string Dialect::OracleCodeOf(std::string_view message) {
  const int numero = OracleNumberOf(message);
  if (numero == 0) {
    return {};
  }
  char codigo[16];
  std::snprintf(codigo, sizeof codigo, "ORA-%05d", numero);
  return codigo;
}

int Dialect::OracleErrorNumber(std::string_view engineCode, std::string_view message) const {
  switch (kind_) {
    case Kind::PostgreSql:
      return PostgreSql(engineCode, message);
    case Kind::Sqlite:
      return Sqlite(engineCode, message);
    case Kind::Oracle:
      break;
  }
  return engineCode.empty() ? OracleNumberOf(message) : OracleNumberOf(engineCode);
}

}  // namespace vx::db
