#pragma once

#include <string>
#include <string_view>

namespace vx::db {

// The SQL engine behind a session, chosen from the server value:
// "sqlite:<file>" SQLite, "postgresql://..." PostgreSQL, anything else
// (an Oracle connect identifier, or "odbc:<connection string>") Oracle.
class Dialect {
 public:
  enum class Kind { Oracle, PostgreSql, Sqlite };

  explicit Dialect(Kind kind = Kind::Oracle) : kind_(kind) {}
  static Dialect FromServer(std::string_view server);

  Kind kind() const { return kind_; }
  bool IsOracle() const { return kind_ == Kind::Oracle; }
  bool IsPostgreSql() const { return kind_ == Kind::PostgreSql; }
  bool IsSqlite() const { return kind_ == Kind::Sqlite; }
  // "oracle", "postgresql", "sqlite"
  std::string_view Name() const;

  // The database's current local date and time: SYSDATE on Oracle.
  std::string CurrentDateTime() const;
  // NVL(a, b) on Oracle, COALESCE(a, b) elsewhere.
  std::string Nvl(std::string_view a, std::string_view b) const;

  bool operator==(const Dialect&) const = default;

 private:
  Kind kind_;
};

}  // namespace vx::db
