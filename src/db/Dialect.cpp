/*
 * Chooses the SQL dialect from a server value and gives each engine's spelling of a few SQL
 * pieces. FromServer relies on detail::EngineOf, and every switch here lets Oracle, and any kind
 * it does not list, fall through to the Oracle answer after the switch.
 */
#include "vxframework/db/Dialect.h"

#include "vxframework/db/ConnectTarget.h"

#include <cctype>

namespace vx::db {

Dialect Dialect::FromServer(std::string_view server) {
  switch (detail::EngineOf(server)) {
    case detail::Engine::Sqlite:
      return Dialect(Kind::Sqlite);
    case detail::Engine::PostgreSql:
      return Dialect(Kind::PostgreSql);
    // ODBC has no dialect of its own, so it gets Oracle's.
    case detail::Engine::Odbc:
    case detail::Engine::Oracle:
      break;
  }
  return Dialect(Kind::Oracle);
}

std::string_view Dialect::Name() const {
  switch (kind_) {
    case Kind::PostgreSql:
      return "postgresql";
    case Kind::Sqlite:
      return "sqlite";
    case Kind::Oracle:
      break;
  }
  return "oracle";
}

std::string Dialect::CurrentDateTime() const {
  switch (kind_) {
    case Kind::PostgreSql:
      return "LOCALTIMESTAMP(0)";
    case Kind::Sqlite:
      return "datetime('now','localtime')";
    case Kind::Oracle:
      break;
  }
  return "SYSDATE";
}

std::string Dialect::Nvl(std::string_view a, std::string_view b) const {
  // a and b are pasted unquoted: ("X", "0") gives "NVL(X, 0)" on Oracle, "COALESCE(X, 0)"
  // elsewhere.
  const std::string args = std::string(a) + ", " + std::string(b) + ")";
  return IsOracle() ? "NVL(" + args : "COALESCE(" + args;
}

bool Dialect::IsPlainName(std::string_view name) {
  if (name.empty()) {
    return false;
  }
  const auto first = static_cast<unsigned char>(name.front());
  if (!(std::isalpha(first) != 0 || first == '_')) {
    return false;
  }
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    // The 0x7F test keeps out non-ASCII bytes that a locale's isalnum might accept. "$" passes
    // here but not as the first character.
    if (c > 0x7F || !(std::isalnum(c) != 0 || c == '_' || c == '$')) {
      return false;
    }
  }
  return true;
}

}  // namespace vx::db
