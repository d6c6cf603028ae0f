/*
 * Reads the declared widths of a table's text columns from the catalog of Oracle, PostgreSQL or
 * SQLite, keyed by the upper-cased column name. ColumnWidthsSql gives each engine's statement.
 * ReadColumnWidths binds the table name, opens the query and passes the rows to that engine's
 * reader. Each width is in bytes or characters, and Cut truncates UTF-8 text in that unit. Columns
 * with no usable width get no entry.
 */
#include "vxframework/db/ColumnWidths.h"

#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vx::db {
namespace {

constexpr const char* kNome = "COLUMN_NAME";

// The current schema's table comes first (ORDEM 1), then the table of that
// schema's private synonym (2), then that of a public synonym (3), as Oracle
// resolves a name without owner.
ColumnWidths ReadOracle(Query& query) {
  ColumnWidths widths;
  // The first pass finds the lowest ORDEM present, so only the table Oracle would resolve is read.
  // For example, rows with ORDEM 2 and 3 keep only the private synonym's columns.
  double first = std::numeric_limits<double>::max();
  for (query.First(); !query.Eof(); query.Next()) {
    first = std::min(first, query.FieldByName("ORDEM").AsFloat());
  }
  for (query.First(); !query.Eof(); query.Next()) {
    if (query.FieldByName("ORDEM").AsFloat() != first) {
      continue;
    }
    const auto width = OracleColumnWidth(query.FieldByName("CHAR_LENGTH").AsFloat(),
                                         query.FieldByName("CHAR_USED").AsString());
    // A length below 1, or a CHAR_USED other than B or C, gives no width, and that column is left
    // out.
    if (width) {
      widths[AsciiUpper(query.FieldByName(kNome).AsString())] = *width;
    }
  }
  return widths;
}

ColumnWidths ReadPostgreSql(Query& query) {
  ColumnWidths widths;
  for (query.First(); !query.Eof(); query.Next()) {
    const Field length = query.FieldByName("CHAR_LENGTH");
    // CHARACTER_MAXIMUM_LENGTH is null for types without a length, such as integer or unbounded
    // text, so those columns get no entry.
    if (!length.IsNull() && length.AsFloat() >= 1) {
      widths[AsciiUpper(query.FieldByName(kNome).AsString())] = {
          static_cast<std::size_t>(length.AsFloat()), ColumnWidth::Unit::Characters};
    }
  }
  return widths;
}

ColumnWidths ReadSqlite(Query& query) {
  ColumnWidths widths;
  for (query.First(); !query.Eof(); query.Next()) {
    // SQLite keeps only the declared type text, so the width is parsed out of it.
    if (const auto size = DeclaredTextWidth(query.FieldByName("DECLARED_TYPE").AsString())) {
      widths[AsciiUpper(query.FieldByName(kNome).AsString())] = {*size,
                                                                 ColumnWidth::Unit::Characters};
    }
  }
  return widths;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string ColumnWidth::Cut(std::string_view text) const {
  // The unit decides whether the limit counts bytes or characters.
  return unit == Unit::Bytes ? Utf8TruncateBytes(text, size) : Utf8TruncateChars(text, size);
}

std::vector<std::string> ColumnWidthsSql(Dialect::Kind kind) {
  switch (kind) {
    case Dialect::Kind::PostgreSql:
      // to_regclass resolves the name as an unqualified name in a statement
      // does: folded to lower case, looked up along the search path.
      return {
          "SELECT C.COLUMN_NAME, C.CHARACTER_MAXIMUM_LENGTH AS CHAR_LENGTH",
          "  FROM INFORMATION_SCHEMA.COLUMNS C",
          "  JOIN PG_CATALOG.PG_CLASS T ON T.RELNAME = C.TABLE_NAME",
          "  JOIN PG_CATALOG.PG_NAMESPACE N ON N.OID = T.RELNAMESPACE AND N.NSPNAME = "
          "C.TABLE_SCHEMA",
          " WHERE T.OID = TO_REGCLASS(:TABELA)",
      };
    case Dialect::Kind::Sqlite:
      return {
          "SELECT NAME AS COLUMN_NAME, TYPE AS DECLARED_TYPE",
          "  FROM PRAGMA_TABLE_INFO(:TABELA)",
      };
    case Dialect::Kind::Oracle:
      break;
  }
  // Both branches bind :TABELA. The second finds the table that a synonym of that name points to,
  // with DECODE ranking the schema's own synonym 2 and a PUBLIC one 3.
  return {
      "SELECT C.COLUMN_NAME, C.CHAR_LENGTH, C.CHAR_USED, 1 AS ORDEM",
      "  FROM ALL_TAB_COLUMNS C",
      " WHERE C.OWNER = SYS_CONTEXT('USERENV','CURRENT_SCHEMA')",
      "   AND C.TABLE_NAME = :TABELA",
      "UNION ALL",
      "SELECT C.COLUMN_NAME, C.CHAR_LENGTH, C.CHAR_USED, DECODE(S.OWNER, 'PUBLIC', 3, 2) AS ORDEM",
      "  FROM ALL_SYNONYMS S, ALL_TAB_COLUMNS C",
      " WHERE S.SYNONYM_NAME = :TABELA",
      "   AND S.OWNER IN (SYS_CONTEXT('USERENV','CURRENT_SCHEMA'), 'PUBLIC')",
      "   AND C.OWNER = S.TABLE_OWNER",
      "   AND C.TABLE_NAME = S.TABLE_NAME",
  };
}

ColumnWidths ReadColumnWidths(Session& session, std::string_view table) {
  const Dialect::Kind kind = session.dialect().kind();
  Query query(session);
  for (auto& line : ColumnWidthsSql(kind)) {
    query.SQL().Add(std::move(line));
  }
  // Upper case matches Oracle's catalog for unquoted names. to_regclass folds it back to lower
  // case, and SQLite matches table names without regard to case.
  query.ParamByName("TABELA").SetAsString(AsciiUpper(table));
  query.Open();
  switch (kind) {
    case Dialect::Kind::PostgreSql:
      return ReadPostgreSql(query);
    case Dialect::Kind::Sqlite:
      return ReadSqlite(query);
    case Dialect::Kind::Oracle:
      break;
  }
  return ReadOracle(query);
}

std::optional<ColumnWidth> OracleColumnWidth(double charLength, std::string_view charUsed) {
  // The test is written as !(x >= 1) so that NaN is refused too. Infinity is refused because
  // casting it to size_t is undefined.
  if (!(charLength >= 1) || !std::isfinite(charLength)) {
    return std::nullopt;
  }
  // The cast truncates, so 200.7 becomes 200.
  const auto size = static_cast<std::size_t>(charLength);
  if (charUsed == "B") {
    return ColumnWidth{size, ColumnWidth::Unit::Bytes};
  }
  if (charUsed == "C") {
    return ColumnWidth{size, ColumnWidth::Unit::Characters};
  }
  return std::nullopt;
}

std::optional<std::size_t> DeclaredTextWidth(std::string_view declaredType) {
  const std::string type = AsciiUpper(declaredType);
  // This follows SQLite's affinity rules: INT wins over text, so "CHARINT(5)" gives no width,
  // while CHAR, CLOB or TEXT mean text.
  const bool text =
      type.find("INT") == std::string::npos &&
      (type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
       type.find("TEXT") != std::string::npos);
  const std::size_t open = type.find('(');
  if (!text || open == std::string::npos) {
    return std::nullopt;
  }
  const std::string_view inside = TrimBlanks(std::string_view(type).substr(open + 1));
  std::size_t size = 0;
  std::size_t digits = 0;
  while (digits < inside.size() && IsDigit(inside[digits])) {
    // The bound is checked before multiplying, so size * 10 + 9 always fits in size_t.
    if (size > (std::numeric_limits<std::size_t>::max() - 9) / 10) {
      return std::nullopt;  // no width anyone declares
    }
    size = size * 10 + static_cast<std::size_t>(inside[digits] - '0');
    ++digits;
  }
  // "VARCHAR()" and "VARCHAR(0)" give nothing.
  if (digits == 0 || size == 0) {
    return std::nullopt;
  }
  // "(200)", "(200, 0)", or a unit word after the number ("(200 CHAR)").
  const std::string_view after = inside.substr(digits);
  // For "VARCHAR(200 CHAR)" the digits stop at 3 and what follows starts with a blank, so the
  // width is 200. "VARCHAR(200" leaves nothing after the digits and "VARCHAR(20x)" leaves 'x', so
  // both are refused.
  if (after.empty() || (after.front() != ')' && after.front() != ',' && after.front() != ' ')) {
    return std::nullopt;
  }
  return size;
}

}  // namespace vx::db
