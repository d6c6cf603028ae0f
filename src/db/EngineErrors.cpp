#include "vxframework/db/EngineErrors.h"

#include <soci/soci.h>
// SOCI's PostgreSQL error keeps the SQLSTATE (libpq's header comes with it;
// libpq itself is not linked: the backend is loaded at run time).
#include <soci/postgresql/soci-postgresql.h>
// SOCI declares SQLite's interface inside namespace sqlite_api.
#include <soci/sqlite3/soci-sqlite3.h>

#include <cstring>
#include <typeinfo>

#include <dlfcn.h>

namespace vx::db::detail {
namespace {

// SOCI's PostgreSQL error keeps its SQLSTATE in a private member and reads
// it with a function of the backend library, which is loaded at run time and
// so cannot be linked to. A pointer to the member, taken through an explicit
// instantiation (where access is not checked), reads it from the header's
// own definition of the class.
struct MembroSqlstate {
  using Tipo = char (soci::postgresql_soci_error::*)[5];
  friend Tipo Ponteiro(MembroSqlstate);
};

template <typename Marca, typename Marca::Tipo Membro>
struct Revelar {
  friend typename Marca::Tipo Ponteiro(Marca) { return Membro; }
};

template struct Revelar<MembroSqlstate, &soci::postgresql_soci_error::sqlstate_>;

// The error is SOCI's PostgreSQL error. Its type information lives in the
// backend library too: the name tells it (the Itanium C++ ABI's, stable).
bool DoPostgreSql(const soci::soci_error& error) {
  return std::strcmp(typeid(error).name(), "N4soci21postgresql_soci_errorE") == 0;
}

bool CaractereSqlstate(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// Without the sanitizer's dynamic-type check, whose type information lives
// in the backend library.
__attribute__((no_sanitize("vptr"))) std::string Sqlstate(const soci::soci_error& error) {
  const auto& erro = static_cast<const soci::postgresql_soci_error&>(error);
  const char(&estado)[5] = erro.*Ponteiro(MembroSqlstate{});
  for (const char c : estado) {
    if (!CaractereSqlstate(c)) {
      return {};  // libpq gave none (a connection lost on its side)
    }
  }
  return std::string(estado, sizeof estado);
}

// libpq's PQerrorMessage, from the copy the PostgreSQL backend loaded
// (libpq is not linked, and nothing is loaded here); nullptr without it.
using MensagemConexao = decltype(&PQerrorMessage);
MensagemConexao FuncaoMensagemConexao() {
  static const MensagemConexao funcao = []() -> MensagemConexao {
    void* biblioteca = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
    if (biblioteca == nullptr) {
      return nullptr;
    }
    return reinterpret_cast<MensagemConexao>(::dlsym(biblioteca, "PQerrorMessage"));
  }();
  return funcao;
}

__attribute__((no_sanitize("vptr"))) PGconn* ConexaoPostgreSql(soci::session& sessao) {
  soci::details::session_backend* backend = sessao.get_backend();
  return backend == nullptr ? nullptr
                            : static_cast<soci::postgresql_session_backend*>(backend)->conn_;
}

// The server's own SQLSTATE when SOCI reports only that the connection
// failed ("08000"). A server that ends a session (pg_terminate_backend, a
// fast shutdown) says so before it closes the connection; libpq keeps those
// words in the connection's message, but not their code, which they stand
// for (the server writes them with that code only).
std::string SqlstateDoServidor(soci::session* native) {
  const MensagemConexao mensagemConexao = FuncaoMensagemConexao();
  PGconn* conexao = native == nullptr ? nullptr : ConexaoPostgreSql(*native);
  if (mensagemConexao == nullptr || conexao == nullptr) {
    return {};
  }
  const char* mensagem = mensagemConexao(conexao);
  if (mensagem != nullptr &&
      std::strstr(mensagem, "FATAL:  terminating connection due to administrator command")) {
    return "57P01";  // admin_shutdown
  }
  return {};
}

__attribute__((no_sanitize("vptr"))) sqlite_api::sqlite3* ConexaoSqlite(soci::session& sessao) {
  soci::details::session_backend* backend = sessao.get_backend();
  return backend == nullptr ? nullptr : static_cast<soci::sqlite3_session_backend*>(backend)->conn_;
}

}  // namespace

std::string EngineCodeOf(const soci::soci_error& error, soci::session* native,
                         const Dialect& dialect) {
  switch (dialect.kind()) {
    case Dialect::Kind::PostgreSql: {
      std::string code = DoPostgreSql(error) ? Sqlstate(error) : std::string();
      if (code.empty() || code.starts_with("08")) {
        if (std::string own = SqlstateDoServidor(native); !own.empty()) {
          return own;
        }
      }
      return code;
    }
    case Dialect::Kind::Sqlite: {
      sqlite_api::sqlite3* conexao = native == nullptr ? nullptr : ConexaoSqlite(*native);
      if (conexao == nullptr) {
        return {};
      }
      const int codigo = sqlite_api::sqlite3_extended_errcode(conexao);
      return codigo == SQLITE_OK ? std::string() : std::to_string(codigo);
    }
    case Dialect::Kind::Oracle:
      break;
  }
  return Dialect::OracleCodeOf(error.get_error_message());
}

DatabaseError ToDatabaseError(const soci::soci_error& error, soci::session* native,
                              const Dialect& dialect, const std::string& message) {
  std::string code = EngineCodeOf(error, native, dialect);
  const int oracle = dialect.OracleErrorNumber(code, message);
  return DatabaseError(message, std::move(code), oracle);
}

}  // namespace vx::db::detail
