/*
 * Checks the SQL parameter scanner: ParseSql reads text with :NAME placeholders into a ParsedSql,
 * and RenderSql writes it back in the placeholder style an engine takes. One parameterized test
 * runs a table of cases, comparing the distinct names, the name index of each placeholder and the
 * '?' rendering. A last test covers the numbered styles. Colons inside literals, quoted
 * identifiers, casts, assignments and dollar-quoted text stay untouched. The expected renderings
 * drop comments but keep an Oracle hint.
 */
#include "vxframework/db/SqlParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx::db::detail {
namespace {

struct ScanCase {
  const char* label;
  std::string text;
  // Names match without regard to case and keep their first spelling: ":X ... :x ... :Y ... :X"
  // gives {"X", "Y"}.
  std::vector<std::string> names;        // distinct, in order of first appearance
  // Each entry indexes names, so the case above gives {0, 0, 1, 0}.
  std::vector<std::size_t> occurrences;  // per placeholder
  std::string question;                  // rendered with '?'
};

// Lets a failing case print as its label rather than as the struct's raw bytes.
void PrintTo(const ScanCase& c, std::ostream* os) {
  *os << c.label;
}

class SqlParamsScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(SqlParamsScan, FindsParametersOnlyOutsideLiteralsAndComments) {
  const ScanCase& c = GetParam();
  // One parse serves both the name checks and the rendering, as it does for a query.
  const ParsedSql parsed = ParseSql(c.text);
  EXPECT_EQ(parsed.names, c.names);
  EXPECT_EQ(parsed.occurrences, c.occurrences);
  EXPECT_EQ(RenderSql(parsed, PlaceholderStyle::Question), c.question);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqlParamsScan,
    ::testing::Values(
        ScanCase{"plain",
                 "SELECT * FROM T WHERE A = :NUM AND B = :b_2",
                 {"NUM", "b_2"},
                 {0, 1},
                 "SELECT * FROM T WHERE A = ? AND B = ?"},
        ScanCase{"repeated any case",
                 "UPDATE T SET A = :X WHERE B = :x OR C = :Y OR D = :X",
                 {"X", "Y"},
                 {0, 0, 1, 0},
                 "UPDATE T SET A = ? WHERE B = ? OR C = ? OR D = ?"},
        ScanCase{"string literal",
                 "SELECT ':NOT', 'it''s :NOT' FROM T WHERE A = :YES",
                 {"YES"},
                 {0},
                 "SELECT ':NOT', 'it''s :NOT' FROM T WHERE A = ?"},
        ScanCase{"quoted identifier",
                 "SELECT \"A:NOT\" FROM T WHERE A = :YES",
                 {"YES"},
                 {0},
                 "SELECT \"A:NOT\" FROM T WHERE A = ?"},
        ScanCase{"line comments with colons, quotes, accents",
                 "SELECT A, --Descrição: Data do retorno da AT&M\n"
                 "  B -- it's :NOT a parameter\n"
                 "FROM T WHERE A = :YES -- last: 'x",
                 {"YES"},
                 {0},
                 "SELECT A, \n  B \nFROM T WHERE A = ? "},
        ScanCase{"line comment ended by a carriage return alone",
                 "--Script: it's :NOT\r EXISTS(SELECT 1 FROM T WHERE A = :YES)",
                 {"YES"},
                 {0},
                 "\r EXISTS(SELECT 1 FROM T WHERE A = ?)"},
        ScanCase{"block comment",
                 "SELECT /* :NOT, it's */ A FROM T WHERE A = :YES",
                 {"YES"},
                 {0},
                 "SELECT   A FROM T WHERE A = ?"},
        ScanCase{"oracle hint kept",
                 "SELECT /*+ INDEX(T IX) */ A FROM T WHERE A = :P",
                 {"P"},
                 {0},
                 "SELECT /*+ INDEX(T IX) */ A FROM T WHERE A = ?"},
        ScanCase{"postgres cast",
                 "SELECT :V::numeric, '1'::integer, A::text FROM T",
                 {"V"},
                 {0},
                 "SELECT ?::numeric, '1'::integer, A::text FROM T"},
        ScanCase{
            "assignment and time text", "BEGIN X := :V; END;", {"V"}, {0}, "BEGIN X := ?; END;"},
        ScanCase{
            "escaped string", "SELECT E'a\\':NOT', :YES", {"YES"}, {0}, "SELECT E'a\\':NOT', ?"},
        ScanCase{"dollar quoted",
                 "SELECT $$ :NOT $$, $t$:NOT$t$, V$SESSION.X, :YES",
                 {"YES"},
                 {0},
                 "SELECT $$ :NOT $$, $t$:NOT$t$, V$SESSION.X, ?"},
        ScanCase{"no parameters", "SELECT 1 FROM DUAL", {}, {}, "SELECT 1 FROM DUAL"},
        ScanCase{"unterminated literal", "SELECT 'abc :NOT", {}, {}, "SELECT 'abc :NOT"}),
    [](const ::testing::TestParamInfo<ScanCase>& param) {
      // Turns each label into a gtest test name, which allows only letters, digits and
      // underscores. For example, "postgres cast" becomes "postgres_cast". The cast to unsigned
      // char keeps isalnum defined for bytes above 127.
      std::string name;
      for (const char ch : std::string(param.param.label)) {
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      }
      return name;
    });

// Numbering follows occurrences, not distinct names. :A and :a share one name yet get $1 and $3,
// so the engine binds that value twice.
TEST(SqlParamsRender, NumbersEveryPlaceholderForPostgresAndOracle) {
  const ParsedSql parsed = ParseSql("SELECT :A, :B, :a FROM T");
  EXPECT_EQ(RenderSql(parsed, PlaceholderStyle::Dollar), "SELECT $1, $2, $3 FROM T");
  EXPECT_EQ(RenderSql(parsed, PlaceholderStyle::Colon), "SELECT :p1, :p2, :p3 FROM T");
}

}  // namespace
}  // namespace vx::db::detail
