// The embedded schema scripts and how they are cut into statements. The
// Oracle script cannot run here, so its text is compared with the others.

#include "ErpSampleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

namespace vx::test {
namespace {

using sample::SplitSqlScript;
using Kind = db::Dialect::Kind;

// One splitting case: its name becomes the test's suffix, script is the input, and statements
// lists what SplitSqlScript must return, in order and without the semicolons that ended them.
struct SplitCase {
  const char* name;
  const char* script;
  std::vector<std::string> statements;
};

class SplitSqlScriptTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitSqlScriptTest, CutsAtSemicolonsThatEndALine) {
  EXPECT_EQ(SplitSqlScript(GetParam().script), GetParam().statements);
}

// A semicolon ends a statement only when just blanks or a CR follow it on its line, so 'SELECT 1;
// SELECT 2' stays inside one two-line statement. A line whose first non-blank text is -- is
// dropped whole, even in the middle of a statement or when it ends in a semicolon. Other lines
// keep their newlines and indentation, and a last statement without a semicolon still counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitSqlScriptTest,
    ::testing::Values(
        SplitCase{"Empty", "", {}},
        SplitCase{"OnlyCommentsAndBlanks", "-- a comment;\n\n   -- another;\n  \n", {}},
        SplitCase{"MultiLine",
                  "CREATE TABLE T (\n    A NUMBER\n   ,B DATE\n);\nCREATE INDEX I ON T (A);\n",
                  {"CREATE TABLE T (\n    A NUMBER\n   ,B DATE\n)", "CREATE INDEX I ON T (A)"}},
        SplitCase{"SemicolonInsideALineStays",
                  "INSERT INTO T VALUES ('a;b');\nSELECT 1; SELECT 2\nFROM X;",
                  {"INSERT INTO T VALUES ('a;b')", "SELECT 1; SELECT 2\nFROM X"}},
        SplitCase{"CrLfAndTrailingBlanks",
                  "DROP TABLE A;  \r\nDROP TABLE B;\r\n",
                  {"DROP TABLE A", "DROP TABLE B"}},
        SplitCase{"LastStatementWithoutSemicolon",
                  "DROP TABLE A;\nDROP TABLE B\n",
                  {"DROP TABLE A", "DROP TABLE B"}},
        SplitCase{"CommentBetweenLinesOfOneStatement",
                  "CREATE TABLE T (\n-- the key;\n A NUMBER\n);",
                  {"CREATE TABLE T (\n A NUMBER\n)"}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// What a script declares: table -> (column -> type), the NOT NULL columns as
// "TABLE.COLUMN", index -> "TABLE(COLUMN)".
struct Declared {
  std::map<std::string, std::map<std::string, std::string>> tables;
  std::set<std::string> notNull;
  std::map<std::string, std::string> indexes;
  std::set<std::string> uniqueIndexes;  // primary keys and unique indexes
};

// Pads each parenthesis and comma with blanks so it becomes a word of its own, then splits on
// whitespace of any kind, newlines and CRs included. E.g. 'NUMBER(10,2)' gives NUMBER, (, 10, ,,
// 2, ).
std::vector<std::string> Words(const std::string& text) {
  std::string spaced;
  for (const char c : text) {
    spaced += (c == '(' || c == ')' || c == ',') ? std::string(" ") + c + " " : std::string(1, c);
  }
  std::istringstream stream(spaced);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) {
    words.push_back(word);
  }
  return words;
}

// CREATE TABLE name ( col type [ ( n [, m] ) ] [NOT NULL] { , col ... } )
void ParseColumns(const std::vector<std::string>& w, Declared& declared) {
  // w holds the words of a CREATE TABLE statement, so w[2] is the table and w[3] its opening
  // parenthesis; the column words start at w[4].
  const std::string& table = w[2];
  std::vector<std::string> definition;
  // Parenthesis depth within the column list, so the comma inside a width such as ( 10 , 2 ) does
  // not end the column.
  int depth = 0;
  for (std::size_t i = 4; i < w.size(); ++i) {
    // A column ends at a comma outside any width, or at the last word, which is the list's closing
    // parenthesis; the ending word itself is never stored. E.g. for T ( A NUMBER ( 10 , 2 ) NOT
    // NULL , B DATE ), the commas inside the width come at depth 1. The comma before B ends A, and
    // the final ) ends B as B DATE.
    const bool end = depth == 0 && (w[i] == "," || i + 1 == w.size());
    if (!end) {
      depth += w[i] == "(" ? 1 : (w[i] == ")" ? -1 : 0);
      definition.push_back(w[i]);
      continue;
    }
    // ASSERT inside a void helper returns from ParseColumns alone, so a column of fewer than two
    // words drops the rest of this table while Parse goes on with the next statement; the failure
    // is still recorded.
    ASSERT_GE(definition.size(), 2u) << table;
    // Only the word after the name is kept as the type, so widths vanish: VARCHAR2 ( 100 ) is
    // stored as VARCHAR2.
    declared.tables[table][definition[0]] = definition[1];
    for (std::size_t k = 2; k + 1 < definition.size(); ++k) {
      if (definition[k] == "NOT" && definition[k + 1] == "NULL") {
        declared.notNull.insert(table + "." + definition[0]);
      }
    }
    definition.clear();
  }
}

// Sorts each statement by its leading words into a column list, a plain or unique index, or an
// ALTER TABLE primary key. Any other statement adds a failure, and parsing still goes on.
Declared Parse(std::string_view script) {
  Declared declared;
  for (const std::string& statement : SplitSqlScript(script)) {
    const std::vector<std::string> w = Words(statement);
    if (w.size() > 3 && w[0] == "CREATE" && w[1] == "TABLE" && w[3] == "(") {
      ParseColumns(w, declared);
    } else if (w.size() >= 7 && w[0] == "CREATE" && (w[1] == "INDEX" || w[2] == "INDEX")) {
      const bool unique = w[1] == "UNIQUE";
      const std::size_t at = unique ? 2 : 1;  // INDEX name ON table ( column )
      // Only the first word after the parenthesis is taken, so the entry names the leading column.
      // E.g. CREATE INDEX VXNFSAID_IDX_NUMCAR ON VXNFSAID ( NUMCAR ) has at = 1 and records
      // VXNFSAID(NUMCAR).
      declared.indexes[w[at + 1]] = w[at + 3] + "(" + w[at + 5] + ")";
      if (unique) {
        declared.uniqueIndexes.insert(w[at + 1]);
      }
    } else if (w.size() >= 10 && w[0] == "ALTER" && w[3] == "ADD" && w[6] == "PRIMARY") {
      // ALTER TABLE t ADD CONSTRAINT name PRIMARY KEY ( column )
      declared.indexes[w[5]] = w[2] + "(" + w[9] + ")";
      declared.uniqueIndexes.insert(w[5]);
    } else {
      ADD_FAILURE() << "unexpected statement: " << statement;
    }
  }
  return declared;
}

// The columns each script must declare, per table, with a kind letter that TypeFamily turns into
// the dialect's expected type word. The table is built once, on the first call.
const std::map<std::string, std::map<std::string, char>>& Expected() {
  // N number, T text, D date, C long text (the XML).
  static const std::map<std::string, std::map<std::string, char>> expected = {
      {"VXNFSAID",
       {{"NUMTRANSVENDA", 'N'},
        {"CODFILIAL", 'T'},
        {"NUMNOTA", 'N'},
        {"ESPECIE", 'T'},
        {"DTSAIDA", 'D'},
        {"DTCANCEL", 'D'},
        {"NUMCAR", 'N'},
        {"FRETEDESPACHO", 'T'},
        {"SITUACAONFE", 'N'},
        {"SITUACAOCTE", 'N'},
        {"NUMEROAVERBACAO", 'T'},
        {"NUMEROAPOLICE", 'T'},
        {"CNPJSEGURADORA", 'T'},
        {"NOMESEGURADORA", 'T'},
        {"VLRAVERBACAO", 'N'}}},
      {"VXCARREG", {{"NUMCAR", 'N'}, {"CODVEICULO", 'N'}}},
      {"VXMOV", {{"NUMTRANSVENDA", 'N'}, {"CODFISCAL", 'N'}, {"CODOPER", 'T'}}},
      {"VXDOCELETRONICO",
       {{"NUMTRANSACAO", 'N'},
        {"MOVIMENTO", 'T'},
        {"XMLNFE", 'C'},
        {"XMLNFECANCELAMENTO", 'C'},
        {"XMLCTE", 'C'},
        {"XMLCTECANCELAMENTO", 'C'}}},
  };
  return expected;
}

// Every key and index the scripts must declare, in the TABLE(COLUMN) form Parse records. The test
// demands equality, so an extra or a missing one fails.
const std::map<std::string, std::string> kIndexes = {
    {"VXNFSAID_PK", "VXNFSAID(NUMTRANSVENDA)"},
    {"VXNFSAID_IDX_DTSAIDA", "VXNFSAID(DTSAIDA)"},
    {"VXNFSAID_IDX_DTCANCEL", "VXNFSAID(DTCANCEL)"},
    {"VXNFSAID_IDX_NUMCAR", "VXNFSAID(NUMCAR)"},
    {"VXCARREG_PK", "VXCARREG(NUMCAR)"},
    {"VXMOV_IDX_NUMTRANSVENDA", "VXMOV(NUMTRANSVENDA)"},
    {"VXDOCELETRONICO_IDX_NUMTRANS", "VXDOCELETRONICO(NUMTRANSACAO)"},
};

// VXNFSAID's columns that take the insurer's texts, with the ERP's widths.
const std::map<std::string, std::string> kInsurerTexts = {{"NUMEROAVERBACAO", "100"},
                                                          {"NUMEROAPOLICE", "100"},
                                                          {"CNPJSEGURADORA", "20"},
                                                          {"NOMESEGURADORA", "200"}};

// The type words each dialect may use for each kind of column.
std::string TypeFamily(Kind kind, char columnKind) {
  // at() throws std::out_of_range for a letter not in the map, and that exception fails the
  // calling test.
  const std::map<char, std::string> oracle = {
      {'N', "NUMBER"}, {'T', "VARCHAR2"}, {'D', "DATE"}, {'C', "CLOB"}};
  const std::map<char, std::string> postgres = {
      {'N', "NUMERIC"}, {'T', "VARCHAR"}, {'D', "TIMESTAMP"}, {'C', "TEXT"}};
  const std::map<char, std::string> sqlite = {
      {'N', "INTEGER"}, {'T', "TEXT"}, {'D', "TIMESTAMP"}, {'C', "TEXT"}};
  switch (kind) {
    case Kind::Oracle:
      return oracle.at(columnKind);
    case Kind::PostgreSql:
      return postgres.at(columnKind);
    case Kind::Sqlite:
      break;
  }
  return sqlite.at(columnKind);
}

class SchemaScriptTest : public ::testing::TestWithParam<Kind> {};

// Checks the table count, then the exact set of column names per table, then each declared type
// word against the dialect's family. A missing column is reported by the name-set check and
// skipped in the type loop, so at() does not throw.
TEST_P(SchemaScriptTest, DeclaresExactlyTheNamedColumnsWithTheDialectsTypes) {
  const Declared declared = Parse(sample::ErpSchemaScript(GetParam()));
  ASSERT_EQ(declared.tables.size(), Expected().size());
  for (const auto& [table, columns] : Expected()) {
    ASSERT_TRUE(declared.tables.contains(table)) << table;
    const auto& found = declared.tables.at(table);
    std::set<std::string> names;
    for (const auto& [name, type] : found) {
      names.insert(name);
    }
    std::set<std::string> expectedNames;
    for (const auto& [name, kind] : columns) {
      expectedNames.insert(name);
    }
    EXPECT_EQ(names, expectedNames) << table;
    for (const auto& [name, kind] : columns) {
      if (!found.contains(name)) {
        continue;
      }
      std::string family = TypeFamily(GetParam(), kind);
      // The endorsed value keeps its cents (REAL in SQLite).
      if (GetParam() == Kind::Sqlite && name == "VLRAVERBACAO") {
        family = "REAL";
      }
      // The insurer's texts declare their widths in SQLite too.
      if (GetParam() == Kind::Sqlite && kInsurerTexts.contains(name)) {
        family = "VARCHAR";
      }
      EXPECT_EQ(found.at(name), family) << table << "." << name;
    }
  }
}

TEST_P(SchemaScriptTest, DeclaresTheKeysAndIndexesOnTheLookupColumns) {
  const Declared declared = Parse(sample::ErpSchemaScript(GetParam()));
  // Exact equality: the scripts declare these seven and no other, and no index besides the two
  // primary keys may be UNIQUE.
  EXPECT_EQ(declared.indexes, kIndexes);
  EXPECT_EQ(declared.uniqueIndexes, (std::set<std::string>{"VXNFSAID_PK", "VXCARREG_PK"}));
}

TEST_P(SchemaScriptTest, KeyColumnsAreNotNullAndNamesFitOracle) {
  const Declared declared = Parse(sample::ErpSchemaScript(GetParam()));
  EXPECT_EQ(declared.notNull,
            (std::set<std::string>{"VXNFSAID.NUMTRANSVENDA", "VXCARREG.NUMCAR",
                                   "VXMOV.NUMTRANSVENDA", "VXDOCELETRONICO.NUMTRANSACAO"}));
  // Oracle before 12.2 allows 30 characters per name.
  for (const auto& [index, target] : declared.indexes) {
    EXPECT_LE(index.size(), 30u) << index;
  }
  for (const auto& [table, columns] : declared.tables) {
    EXPECT_LE(table.size(), 30u) << table;
    for (const auto& [name, type] : columns) {
      EXPECT_LE(name.size(), 30u) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Dialects, SchemaScriptTest,
                         ::testing::Values(Kind::Oracle, Kind::PostgreSql, Kind::Sqlite),
                         [](const auto& dialectInfo) {
                           return std::string(db::Dialect(dialectInfo.param).Name());
                         });

TEST_P(SchemaScriptTest, InsurerTextsHaveTheErpsWidths) {
  // CREATE TABLE VXNFSAID ( ... , NAME TYPE ( WIDTH ) , ... )
  const std::vector<std::string> words =
      Words(SplitSqlScript(sample::ErpSchemaScript(GetParam())).front());
  ASSERT_GE(words.size(), 3u);
  ASSERT_EQ(words[2], "VXNFSAID");
  for (const auto& [column, width] : kInsurerTexts) {
    // For each insurer column the four words after it must read TYPE ( WIDTH ). E.g.
    // CNPJSEGURADORA VARCHAR2 ( 20 ) gives at+2 '(', at+3 '20' and at+4 ')', whatever the type
    // word is.
    const auto at = std::find(words.begin(), words.end(), column);
    // Stops the test when fewer than four words follow the column, including when find found none.
    ASSERT_LT(at + 4, words.end()) << column;
    EXPECT_EQ(*(at + 2), "(") << column;
    EXPECT_EQ(*(at + 3), width) << column;
    EXPECT_EQ(*(at + 4), ")") << column;
  }
}

TEST(SchemaScriptTest, OracleWidthsMatchThePostgreSqlOnes) {
  // PostgreSQL's script is the Oracle one with the types renamed: the widths
  // of every column agree.
  std::string oracle(sample::ErpSchemaScript(Kind::Oracle));
  const std::string postgres(sample::ErpSchemaScript(Kind::PostgreSql));
  // Turns the Oracle text into the PostgreSQL one, one pair after another over the whole text. The
  // comparison is of the full text, so comments, spacing and widths must agree character for
  // character.
  for (const auto& [from, to] :
       std::vector<std::pair<std::string, std::string>>{{"NUMBER(", "NUMERIC("},
                                                        {"VARCHAR2(", "VARCHAR("},
                                                        {" DATE\n", " TIMESTAMP(0)\n"},
                                                        {" CLOB\n", " TEXT\n"},
                                                        {"(Oracle)", "(PostgreSQL)"}}) {
    for (auto at = oracle.find(from); at != std::string::npos; at = oracle.find(from, at)) {
      oracle.replace(at, from.size(), to);
      // Resuming after the inserted text means a replacement is never scanned again, so a pair
      // whose replacement contains its own search text cannot loop.
      at += to.size();
    }
  }
  EXPECT_EQ(oracle, postgres);
}

}  // namespace
}  // namespace vx::test
