/*
 * Chooses the embedded schema script for the session's dialect, splits it into statements and runs
 * each one in turn. A failing statement stops the run with an error naming it. ErpSchemaExists
 * probes each of the four tables with a query that reads no rows.
 */
#include "erp-sample/ErpSample.h"
#include "vxframework/platform/Text.h"

#include "vxframework/db/Query.h"

#include <stdexcept>

namespace vx::sample {
namespace detail {
// Embedded at build time from sql/*.sql.
extern const std::string_view kOracleSchemaSql;
extern const std::string_view kPostgreSqlSchemaSql;
extern const std::string_view kSqliteSchemaSql;
}  // namespace detail

namespace {

constexpr const char* kTables[] = {"VXNFSAID", "VXCARREG", "VXMOV", "VXDOCELETRONICO"};

}  // namespace

// Oracle, and any kind value that has no case here, gets the Oracle script.
std::string_view ErpSchemaScript(db::Dialect::Kind kind) {
  switch (kind) {
    case db::Dialect::Kind::PostgreSql:
      return detail::kPostgreSqlSchemaSql;
    case db::Dialect::Kind::Sqlite:
      return detail::kSqliteSchemaSql;
    case db::Dialect::Kind::Oracle:
      break;
  }
  return detail::kOracleSchemaSql;
}

// Example: the lines "CREATE TABLE T (", "  A INT", ");" give the one statement "CREATE TABLE T
// (\n  A INT\n)".
std::vector<std::string> SplitSqlScript(std::string_view script) {
  std::vector<std::string> statements;
  std::string current;
  while (!script.empty()) {
    const auto end = script.find('\n');
    const std::string_view rawLine = script.substr(0, end);
    script = end == std::string_view::npos ? std::string_view{} : script.substr(end + 1);

    // The trimmed line only decides whether a line is blank or a comment. The untrimmed line keeps
    // its indentation, and a "--" after code on the same line is kept.
    const std::string_view line = TrimBlanks(rawLine);
    if (line.empty() || line.starts_with("--")) {
      continue;
    }
    std::string_view text = rawLine;
    // Trailing CR, spaces and tabs are removed so that a ";" followed by blanks, or a CRLF line
    // end, still ends the statement.
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
      text.remove_suffix(1);
    }
    const bool last = text.ends_with(';');
    if (last) {
      text.remove_suffix(1);
    }
    if (!current.empty()) {
      current += '\n';
    }
    current += text;
    if (last) {
      statements.emplace_back(TrimBlanks(current));
      current.clear();
    }
  }
  // Leftover text at the end of the script becomes a statement of its own.
  if (!TrimBlanks(current).empty()) {
    statements.emplace_back(TrimBlanks(current));  // a last statement without ";"
  }
  return statements;
}

void CreateErpSchema(db::Session& session) {
  for (const std::string& statement : SplitSqlScript(ErpSchemaScript(session.dialect().kind()))) {
    db::Query query(session);
    query.SQL().Add(statement);
    try {
      query.ExecSQL();
    } catch (const std::exception& e) {
      // The message quotes only the statement's first line.
      throw std::runtime_error("Creating the ERP sample schema failed at \"" +
                               statement.substr(0, statement.find('\n')) + "\": " + e.what());
    }
  }
}

bool ErpSchemaExists(db::Session& session) {
  for (const char* table : kTables) {
    db::Query query(session);
    // WHERE 1 = 0 reads no rows. Any failure, such as a missing table, counts as the schema being
    // absent.
    query.SQL().Add(std::string("SELECT COUNT(*) AS N FROM ") + table + " WHERE 1 = 0");
    try {
      query.Open();
    } catch (const std::exception&) {
      return false;
    }
  }
  return true;
}

}  // namespace vx::sample
