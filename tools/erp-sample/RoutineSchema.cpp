/*
 * Builds the routine tables from a SQL script compiled into the program for each dialect.
 * RoutineSchemaScript picks the text, and SplitRoutineScript cuts it into statements at lines that
 * hold only "/". CreateRoutineTables runs those statements one by one inside a single transaction
 * and commits only after the last one succeeds. On PostgreSQL the whole run sits inside a session
 * advisory lock, which is taken before the transaction and released on both the success and the
 * failure path. RoutineTablesExist probes for the tables without reading a row.
 */
#include "erp-sample/RoutineSchema.h"

#include "vxframework/db/Query.h"
#include "vxframework/db/Transaction.h"
#include "vxframework/platform/Text.h"

#include <stdexcept>

namespace vx::sample {
namespace detail {
// Embedded at build time from sql/routines-*.sql.
extern const std::string_view kOracleRoutineSql;
extern const std::string_view kPostgreSqlRoutineSql;
extern const std::string_view kSqliteRoutineSql;
}  // namespace detail

namespace {

// Taken while the shared paramfilial schema is made or replaced.
constexpr const char* kTravaParamFilial = "591411";

// Runs one statement. On failure it rethrows as std::runtime_error and quotes only the statement's
// first line, so a long routine body still gives a short message.
void Executar(db::Session& session, const std::string& statement) {
  db::Query query(session);
  query.SQL().Add(statement);
  try {
    query.ExecSQL();
  } catch (const std::exception& e) {
    throw std::runtime_error("Creating the routine tables failed at \"" +
                             statement.substr(0, statement.find('\n')) + "\": " + e.what());
  }
}

// Opened rather than executed, because the advisory-lock calls are SELECTs that return a row.
void Consultar(db::Session& session, const std::string& statement) {
  db::Query query(session);
  query.SQL().Add(statement);
  query.Open();
}

}  // namespace

// Every kind other than PostgreSQL and SQLite falls through to the Oracle script.
std::string_view RoutineSchemaScript(db::Dialect::Kind kind) {
  switch (kind) {
    case db::Dialect::Kind::PostgreSql:
      return detail::kPostgreSqlRoutineSql;
    case db::Dialect::Kind::Sqlite:
      return detail::kSqliteRoutineSql;
    case db::Dialect::Kind::Oracle:
      break;
  }
  return detail::kOracleRoutineSql;
}

std::vector<std::string> SplitRoutineScript(std::string_view script) {
  std::vector<std::string> statements;
  std::string current;
  while (!script.empty()) {
    const auto end = script.find('\n');
    std::string_view line = script.substr(0, end);
    script = end == std::string_view::npos ? std::string_view{} : script.substr(end + 1);
    // Trailing blanks and a carriage return are cut from the line that is kept. Leading blanks
    // stay, so each statement keeps its indentation; the fully trimmed copy is used only for the
    // tests below.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    const std::string_view trimmed = TrimBlanks(line);
    // A comment is skipped only when it fills a whole line; a "--" after code stays in the
    // statement.
    if (trimmed.empty() || trimmed.starts_with("--")) {
      continue;
    }
    // A "/" with nothing collected, as when two come in a row, adds no empty statement. Example:
    // "A;\n/\n/\nB;" gives "A;" and "B;".
    if (trimmed == "/") {
      if (!current.empty()) {
        statements.push_back(std::move(current));
      }
      current.clear();
      continue;
    }
    if (!current.empty()) {
      current += '\n';
    }
    current += line;
  }
  // A last statement with no closing "/" is still kept.
  if (!current.empty()) {
    statements.push_back(std::move(current));
  }
  return statements;
}

void CreateRoutineTables(db::Session& session) {
  const bool postgres = session.dialect().IsPostgreSql();
  // Blocks while another session holds the same lock. The lock belongs to the session, not the
  // transaction, so the commit does not release it.
  if (postgres) {
    Consultar(session,
              std::string("SELECT 1 AS N FROM pg_advisory_lock(") + kTravaParamFilial + ")");
  }
  try {
    db::Transaction transaction(session);
    for (const std::string& statement :
         SplitRoutineScript(RoutineSchemaScript(session.dialect().kind()))) {
      Executar(session, statement);
    }
    transaction.Commit();
  } catch (...) {
    // On failure the lock is released before rethrowing. An error from the unlock itself is
    // swallowed, so the caller sees the statement's error.
    if (postgres) {
      try {
        Consultar(session, std::string("SELECT CASE WHEN pg_advisory_unlock(") + kTravaParamFilial +
                               ") THEN 1 END AS N");
      } catch (...) {
        // The lock goes with the session in the end; the first error counts.
      }
    }
    throw;
  }
  if (postgres) {
    Consultar(session, std::string("SELECT CASE WHEN pg_advisory_unlock(") + kTravaParamFilial +
                           ") THEN 1 END AS N");
  }
}

bool RoutineTablesExist(db::Session& session) {
  db::Query query(session);
  // WHERE 1 = 0 reads no rows, so the query fails only when VXCONSUM cannot be read. Only
  // std::exception is turned into false; anything else propagates.
  query.SQL().Add("SELECT COUNT(*) AS N FROM VXCONSUM WHERE 1 = 0");
  try {
    query.Open();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace vx::sample
