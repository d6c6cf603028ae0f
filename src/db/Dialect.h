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

  // The number of the Oracle error that means what this engine's error
  // means, from its code (PostgreSQL's SQLSTATE, SQLite's extended result
  // code in decimal) and, where the engine tells only that, its message;
  // 0 when no Oracle error of the ones the framework explains matches. On
  // Oracle: the number of the first "ORA-" of the message.
  int OracleErrorNumber(std::string_view engineCode, std::string_view message) const;
  // The digits after the first "ORA-" (any letter case) of `message`, up to
  // the first other character, as a number; 0 without "ORA-" or digits.
  static int OracleNumberOf(std::string_view message);
  // "ORA-" and the first Oracle error number of `message` in five digits
  // ("ORA-00054"); empty without one.
  static std::string OracleCodeOf(std::string_view message);
  // True for a name that may be written into a statement as it is on every
  // engine: ASCII letters, digits, "_" and "$", not beginning with a digit
  // or "$".
  static bool IsPlainName(std::string_view name);

  bool operator==(const Dialect&) const = default;

 private:
  Kind kind_;
};

}  // namespace vx::db
