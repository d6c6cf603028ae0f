#pragma once

// The named parameters of a statement's text, found the way the Oracle
// components find them. Private to the database layer (and its tests).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vx::db::detail {

// ":NAME" outside string literals, quoted identifiers and comments; "::" (a
// PostgreSQL cast) and ":=" are not parameters. The same name may appear
// several times, in any letter case.
struct ParsedSql {
  // Distinct names, spelled as first seen, in order of first appearance.
  std::vector<std::string> names;
  // For each placeholder in the text, in order: its index in `names`.
  std::vector<std::size_t> occurrences;
  // The text around the placeholders (occurrences.size() + 1 pieces), with
  // comments taken out, except Oracle hints ("/*+ ... */", "--+ ...").
  std::vector<std::string> pieces;
};

ParsedSql ParseSql(std::string_view text);

// How the backend wants positional placeholders written.
enum class PlaceholderStyle {
  Question,  // ?            (SQLite, ODBC)
  Dollar,    // $1, $2 ...   (PostgreSQL)
  Colon,     // :p1, :p2 ... (Oracle)
};

std::string RenderSql(const ParsedSql& parsed, PlaceholderStyle style);

}  // namespace vx::db::detail
