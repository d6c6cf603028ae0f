#include "db/Dialect.h"

#include "db/ConnectTarget.h"

namespace vx::db {

Dialect Dialect::FromServer(std::string_view server) {
  switch (detail::EngineOf(server)) {
    case detail::Engine::Sqlite:
      return Dialect(Kind::Sqlite);
    case detail::Engine::PostgreSql:
      return Dialect(Kind::PostgreSql);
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
  const std::string args = std::string(a) + ", " + std::string(b) + ")";
  return IsOracle() ? "NVL(" + args : "COALESCE(" + args;
}

}  // namespace vx::db
