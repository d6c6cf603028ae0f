// Widths of text columns read from each engine's catalog, and cutting a text
// to a width.

#include "support/TestDatabase.h"

#include "vxframework/db/ColumnWidths.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vx::db {
namespace {

using Unit = ColumnWidth::Unit;

TEST(ColumnWidths, OracleCatalogStatement) {
  // ORDEM ranks where each row came from: 1 for the current schema's own table, 2 for a private
  // synonym in that schema, 3 for a PUBLIC one, as the DECODE writes it.
  EXPECT_EQ(ColumnWidthsSql(Dialect::Kind::Oracle),
            (std::vector<std::string>{
                // The tables of the session's current schema (the ERP's
                // tables reached through CURRENT_SCHEMA), then the synonyms
                // that resolve there.
                "SELECT C.COLUMN_NAME, C.CHAR_LENGTH, C.CHAR_USED, 1 AS ORDEM",
                "  FROM ALL_TAB_COLUMNS C",
                " WHERE C.OWNER = SYS_CONTEXT('USERENV','CURRENT_SCHEMA')",
                "   AND C.TABLE_NAME = :TABELA",
                "UNION ALL",
                "SELECT C.COLUMN_NAME, C.CHAR_LENGTH, C.CHAR_USED, "
                "DECODE(S.OWNER, 'PUBLIC', 3, 2) AS ORDEM",
                "  FROM ALL_SYNONYMS S, ALL_TAB_COLUMNS C",
                " WHERE S.SYNONYM_NAME = :TABELA",
                "   AND S.OWNER IN (SYS_CONTEXT('USERENV','CURRENT_SCHEMA'), 'PUBLIC')",
                "   AND C.OWNER = S.TABLE_OWNER",
                "   AND C.TABLE_NAME = S.TABLE_NAME",
            }));
}

TEST(ColumnWidths, OracleRowsGiveBytesOrCharactersAsCharUsedSays) {
  struct Caso {
    double charLength;
    const char* charUsed;
    std::optional<ColumnWidth> esperado;
  };
  const std::vector<Caso> casos = {
      {200, "B", ColumnWidth{200, Unit::Bytes}},
      {200, "C", ColumnWidth{200, Unit::Characters}},
      {20, "C", ColumnWidth{20, Unit::Characters}},
      {0, "", std::nullopt},   // NUMBER, DATE
      {0, "B", std::nullopt},  // CLOB
      {4000, "", std::nullopt},
      {100, "b", std::nullopt},
  };
  // A width comes only from CHAR_USED "B" or "C" with a length above zero, in bytes or characters
  // respectively; a zero length, an empty flag or lowercase "b" give none.
  for (const auto& caso : casos) {
    EXPECT_EQ(OracleColumnWidth(caso.charLength, caso.charUsed), caso.esperado)
        << caso.charLength << " " << caso.charUsed;
  }
}

TEST(ColumnWidths, SqliteDeclaredTypesOfTextAffinityGiveTheirWidth) {
  struct Caso {
    const char* tipo;
    std::optional<std::size_t> esperado;
  };
  const std::vector<Caso> casos = {
      {"VARCHAR(200)", 200},
      {"varchar( 20 )", 20},
      {"NVARCHAR(50)", 50},
      {"CHARACTER(2)", 2},
      {"VARCHAR2(100 CHAR)", 100},
      {"CLOB(1000)", 1000},
      {"CHAR(10, 2)", 10},
      {"TEXT", std::nullopt},
      {"VARCHAR", std::nullopt},
      {"", std::nullopt},
      {"VARCHAR(0)", std::nullopt},
      {"VARCHAR(abc)", std::nullopt},
      {"VARCHAR(12x)", std::nullopt},
      {"VARCHAR(99999999999999999999999)", std::nullopt},
      {"NUMERIC(18,2)", std::nullopt},
      {"INTEGER(10)", std::nullopt},
      {"CHARINT(5)", std::nullopt},  // INT wins: integer affinity
      {"TIMESTAMP", std::nullopt},
  };
  // A width is the first number in the parentheses of a type with text affinity. Blanks around it
  // are allowed, a second argument is ignored ("CHAR(10, 2)" gives 10) and "100 CHAR" gives 100.
  // Missing parentheses, zero, letters, trailing characters or a number too big for size_t give
  // none, as do numeric, integer and timestamp types.
  for (const auto& caso : casos) {
    EXPECT_EQ(DeclaredTextWidth(caso.tipo), caso.esperado) << caso.tipo;
  }
}

TEST(ColumnWidths, CutCountsCharactersOrUtf8Bytes) {
  struct Caso {
    ColumnWidth largura;
    std::string texto;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {{3, Unit::Characters}, "ação", "açã"},   {{3, Unit::Bytes}, "ação", "aç"},
      {{4, Unit::Bytes}, "ação", "aç"},         {{6, Unit::Bytes}, "ação", "ação"},
      {{10, Unit::Characters}, "ação", "ação"}, {{1, Unit::Bytes}, "ç", ""},
  };
  // "ação" holds 4 characters in 6 UTF-8 bytes: a and o take one each, ç and ã two each. A byte
  // cut never splits a character, so 3 bytes keep "aç", 4 bytes still keep "aç" because ã would
  // need bytes 4 and 5, and 1 byte of "ç" gives "".
  for (const auto& caso : casos) {
    EXPECT_EQ(caso.largura.Cut(caso.texto), caso.esperado) << caso.texto;
  }
}

// Runs each test below on every engine that VX_INSTANTIATE_ENGINE_TESTS lists, using the session
// and Exec from test::EngineTest.
class ColumnWidthsDb : public test::EngineTest {};

TEST_P(ColumnWidthsDb, ReadsTheDeclaredWidthsOfTextColumnsOnly) {
  Exec(
      "CREATE TABLE VXLARGURA(CURTO VARCHAR(20), Longo VARCHAR(200), FIXO CHAR(2), LIVRE TEXT, "
      "VALOR NUMERIC(18,2), QUANDO TIMESTAMP, NUMERO INTEGER)");
  // Widths come back keyed in upper case ("Longo" as LONGO) and counted in characters; the TEXT,
  // NUMERIC, TIMESTAMP and INTEGER columns get no entry.
  const ColumnWidths esperado = {{"CURTO", {20, Unit::Characters}},
                                 {"LONGO", {200, Unit::Characters}},
                                 {"FIXO", {2, Unit::Characters}}};
  EXPECT_EQ(ReadColumnWidths(*session, "VXLARGURA"), esperado);
  // The name reaches the table the way an unquoted name in a statement does.
  EXPECT_EQ(ReadColumnWidths(*session, "vxlargura"), esperado);
}

TEST_P(ColumnWidthsDb, AMissingTableHasNoWidths) {
  // A table the catalog does not have gives an empty map rather than an error.
  EXPECT_TRUE(ReadColumnWidths(*session, "VXNAOEXISTE").empty());
}

TEST_P(ColumnWidthsDb, ReadingInsideATransactionNeitherEndsNorCommitsIt) {
  Exec("CREATE TABLE VXLARGURA(NOME VARCHAR(5))");
  session->StartTransaction();
  Exec("INSERT INTO VXLARGURA(NOME) VALUES('a')");
  // The read sits between two inserts of the open transaction; after the rollback a count of 0
  // shows both inserts were still uncommitted, so the read neither committed nor closed it.
  EXPECT_EQ(ReadColumnWidths(*session, "VXLARGURA").at("NOME").size, 5u);
  Exec("INSERT INTO VXLARGURA(NOME) VALUES('b')");
  session->Rollback();
  Query query(*session);
  query.SQL().Add("SELECT COUNT(*) AS N FROM VXLARGURA");
  query.Open();
  EXPECT_EQ(query.FieldByName("N").AsInteger(), 0);
}

// A schema beside the test's own, dropped at the end.
class OutroEsquema {
 public:
  // Creates the schema at once and drops it with CASCADE, its tables included, when the object
  // goes out of scope.
  OutroEsquema(Session& session, std::string nome) : session_(session), nome_(std::move(nome)) {
    Run("CREATE SCHEMA " + nome_);
  }
  ~OutroEsquema() {
    try {
      Run("DROP SCHEMA IF EXISTS " + nome_ + " CASCADE");
    } catch (const std::exception& e) {
      // A destructor must not throw, so a failed drop is reported as a test failure instead.
      ADD_FAILURE() << e.what();
    }
  }
  // Copies are deleted so that the schema is dropped only once.
  OutroEsquema(const OutroEsquema&) = delete;
  OutroEsquema& operator=(const OutroEsquema&) = delete;

  const std::string& Nome() const { return nome_; }
  void Run(const std::string& sql) {
    Query query(session_);
    query.SQL().Add(sql);
    query.ExecSQL();
  }

 private:
  Session& session_;
  std::string nome_;
};

TEST_P(ColumnWidthsDb, ReadsTheTableThatUnqualifiedNamesReach) {
  Exec("CREATE TABLE VXLARGURA(NOME VARCHAR(200))");
  const ColumnWidths proprio = {{"NOME", {200, Unit::Characters}}};
  const ColumnWidths outro = {{"NOME", {7, Unit::Characters}}, {"CNPJ", {9, Unit::Characters}}};
  // SQLite has no search path, so here the table that shadows the database's own is a temporary
  // one.
  if (IsSqlite()) {
    // A temporary table of the same name comes before the database's own.
    Exec("CREATE TEMP TABLE VXLARGURA(NOME VARCHAR(7), CNPJ VARCHAR(9))");
    EXPECT_EQ(ReadColumnWidths(*session, "VXLARGURA"), outro);
    Exec("DROP TABLE temp.VXLARGURA");
    EXPECT_EQ(ReadColumnWidths(*session, "VXLARGURA"), proprio);
    return;
  }
  const std::string esquema = Database().Schema();
  OutroEsquema segundo(*session, esquema + "_outro");
  segundo.Run("CREATE TABLE " + segundo.Nome() + ".VXLARGURA(NOME VARCHAR(7), CNPJ VARCHAR(9))");

  // Off the search path, the other schema's table does not count.
  EXPECT_EQ(ReadColumnWidths(*session, "VXLARGURA"), proprio);
  // First on the path, it is the one statements reach.
  Exec("SET search_path TO " + segundo.Nome() + ", " + esquema);
  EXPECT_EQ(ReadColumnWidths(*session, "VXLARGURA"), outro);
  // Second on the path, it is reached once the first schema has none.
  Exec("SET search_path TO " + esquema + ", " + segundo.Nome());
  EXPECT_EQ(ReadColumnWidths(*session, "VXLARGURA"), proprio);
  Exec("DROP TABLE " + esquema + ".VXLARGURA");
  EXPECT_EQ(ReadColumnWidths(*session, "VXLARGURA"), outro);
  // Puts the path back to the test's own schema before segundo drops the other one.
  Exec("SET search_path TO " + esquema);
}

VX_INSTANTIATE_ENGINE_TESTS(ColumnWidthsDb);

}  // namespace
}  // namespace vx::db
