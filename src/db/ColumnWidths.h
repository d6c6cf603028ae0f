#pragma once

#include "vxframework/db/Dialect.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::db {

class Session;

// How many characters, or bytes, a text column takes.
struct ColumnWidth {
  enum class Unit { Characters, Bytes };

  std::size_t size = 0;
  Unit unit = Unit::Characters;

  // The longest beginning of the UTF-8 `text` that fits, never splitting a
  // character (bytes are counted as UTF-8 bytes).
  std::string Cut(std::string_view text) const;

  bool operator==(const ColumnWidth&) const = default;
};

// Upper-case column name -> width.
using ColumnWidths = std::map<std::string, ColumnWidth>;

// The widths of the text columns of `table` that declare one, as the
// catalog gives them for the table that the session's unqualified,
// unquoted name reaches:
//   Oracle:     the table of the session's current schema (the user's
//               own, or the ERP owner's set with CURRENT_SCHEMA), else the
//               one behind that schema's private synonym, else behind a
//               public synonym (CHAR_LENGTH, in bytes or characters as
//               CHAR_USED says);
//   PostgreSQL: the table found on the search path
//               (character_maximum_length, in characters);
//   SQLite:     the width in the declared type of a column of text affinity
//               ("VARCHAR(200)" -> 200 characters). SQLite itself does not
//               enforce it.
// A missing table, or a column without a declared width (TEXT, CLOB,
// numbers, dates), gives no entry. Errors are the engine's.
ColumnWidths ReadColumnWidths(Session& session, std::string_view table);

// The catalog statement of an engine, with the table name bound as :TABELA.
std::vector<std::string> ColumnWidthsSql(Dialect::Kind kind);

// Oracle: a width from a row of ALL_TAB_COLUMNS; none when CHAR_LENGTH is 0
// (not a text column) or CHAR_USED is neither 'B' nor 'C'.
std::optional<ColumnWidth> OracleColumnWidth(double charLength, std::string_view charUsed);

// SQLite: the width declared in a type of text affinity (a type that names
// CHAR, CLOB or TEXT and not INT), the first number in its parentheses;
// none without one.
std::optional<std::size_t> DeclaredTextWidth(std::string_view declaredType);

}  // namespace vx::db
