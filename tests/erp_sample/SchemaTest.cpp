// The stand-in ERP tables as the databases see them after CreateErpSchema.

#include "ErpSampleTestSupport.h"
#include "vxframework/db/ColumnWidths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace vx::test {
namespace {

// PostgreSQL reports unquoted names in lower case, so every catalog name is upper-cased before it
// is compared with the tables below.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The expected columns of each table. ColumnsOf is compared for equality, so an extra column fails
// as surely as a missing one.
const std::map<std::string, std::set<std::string>> kColumns = {
    {"VXNFSAID",
     {"NUMTRANSVENDA", "CODFILIAL", "NUMNOTA", "ESPECIE", "DTSAIDA", "DTCANCEL", "NUMCAR",
      "FRETEDESPACHO", "SITUACAONFE", "SITUACAOCTE", "NUMEROAVERBACAO", "NUMEROAPOLICE",
      "CNPJSEGURADORA", "NOMESEGURADORA", "VLRAVERBACAO"}},
    {"VXCARREG", {"NUMCAR", "CODVEICULO"}},
    {"VXMOV", {"NUMTRANSVENDA", "CODFISCAL", "CODOPER"}},
    {"VXDOCELETRONICO",
     {"NUMTRANSACAO", "MOVIMENTO", "XMLNFE", "XMLNFECANCELAMENTO", "XMLCTE", "XMLCTECANCELAMENTO"}},
};

// One index as the catalog reports it. Every expected index has exactly one column.
struct IndexInfo {
  std::string table;
  std::string column;
  bool unique = false;
  bool operator==(const IndexInfo&) const = default;
};

std::ostream& operator<<(std::ostream& out, const IndexInfo& info) {
  return out << info.table << "(" << info.column << ")" << (info.unique ? " unique" : "");
}

// The whole map is compared, so an index with another name, an extra index or a missing one fails
// the test.
const std::map<std::string, IndexInfo> kIndexes = {
    {"VXNFSAID_PK", {"VXNFSAID", "NUMTRANSVENDA", true}},
    {"VXNFSAID_IDX_DTSAIDA", {"VXNFSAID", "DTSAIDA", false}},
    {"VXNFSAID_IDX_DTCANCEL", {"VXNFSAID", "DTCANCEL", false}},
    {"VXNFSAID_IDX_NUMCAR", {"VXNFSAID", "NUMCAR", false}},
    {"VXCARREG_PK", {"VXCARREG", "NUMCAR", true}},
    {"VXMOV_IDX_NUMTRANSVENDA", {"VXMOV", "NUMTRANSVENDA", false}},
    {"VXDOCELETRONICO_IDX_NUMTRANS", {"VXDOCELETRONICO", "NUMTRANSACAO", false}},
};

class ErpSchemaTest : public EngineTest {
 protected:
  std::set<std::string> ColumnsOf(const std::string& table) {
    auto rows =
        Rows(*session, IsPostgreSql()
                           ? "SELECT column_name AS NAME FROM information_schema.columns "
                             "WHERE table_schema = current_schema() AND table_name = lower('" +
                                 table + "')"
                           : "SELECT name AS NAME FROM pragma_table_info('" + table + "')");
    std::set<std::string> names;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      names.insert(Upper(rows->FieldByName("NAME").AsString()));
    }
    return names;
  }

  // Every index of the four tables, with its single column.
  std::map<std::string, IndexInfo> Indexes() {
    std::map<std::string, IndexInfo> found;
    for (const auto& [table, columns] : kColumns) {
      if (IsPostgreSql()) {
        // Only the first key column, indkey[0], is joined, so NCOLS is checked to be 1.
        // indisunique becomes 1 or 0, and the namespace filter keeps to the test's schema.
        auto rows = Rows(*session,
                         "SELECT i.relname AS NAME, a.attname AS COL, "
                         "CASE WHEN x.indisunique THEN 1 ELSE 0 END AS UNIQ, "
                         "x.indnatts AS NCOLS "
                         "FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid "
                         "JOIN pg_class t ON t.oid = x.indrelid "
                         "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = x.indkey[0] "
                         "WHERE t.relnamespace = current_schema()::regnamespace "
                         "AND t.relname = lower('" +
                             table + "')");
        for (rows->First(); !rows->Eof(); rows->Next()) {
          EXPECT_EQ(Whole(rows->FieldByName("NCOLS")), 1);
          found[Upper(rows->FieldByName("NAME").AsString())] =
              IndexInfo{table, Upper(rows->FieldByName("COL").AsString()),
                        Whole(rows->FieldByName("UNIQ")) == 1};
        }
      } else {
        auto rows = Rows(*session,
                         "SELECT l.name AS NAME, l.\"unique\" AS UNIQ, c.name AS COL "
                         "FROM pragma_index_list('" +
                             table + "') l, pragma_index_info(l.name) c");
        for (rows->First(); !rows->Eof(); rows->Next()) {
          const std::string name = Upper(rows->FieldByName("NAME").AsString());
          EXPECT_FALSE(found.contains(name)) << name << " has more than one column";
          found[name] = IndexInfo{table, Upper(rows->FieldByName("COL").AsString()),
                                  Whole(rows->FieldByName("UNIQ")) == 1};
        }
      }
    }
    return found;
  }
};

TEST_P(ErpSchemaTest, TablesHaveExactlyTheNamedColumns) {
  // On a fresh database the schema is reported missing until it is created.
  EXPECT_FALSE(sample::ErpSchemaExists(*session));
  sample::CreateErpSchema(*session);
  EXPECT_TRUE(sample::ErpSchemaExists(*session));
  for (const auto& [table, expected] : kColumns) {
    EXPECT_EQ(ColumnsOf(table), expected) << table;
  }
}

TEST_P(ErpSchemaTest, LookupColumnsAreIndexedAndKeysAreUnique) {
  sample::CreateErpSchema(*session);
  EXPECT_EQ(Indexes(), kIndexes);
}

TEST_P(ErpSchemaTest, KeysRefuseDuplicatesAndMissingNumbers) {
  sample::CreateErpSchema(*session);
  // The first rows take key 1 and load 7, so the next two inserts repeat them.
  Exec("INSERT INTO VXNFSAID (NUMTRANSVENDA, CODFILIAL) VALUES (1, '1')");
  Exec("INSERT INTO VXCARREG (NUMCAR, CODVEICULO) VALUES (7, 101)");
  EXPECT_THROW(Exec("INSERT INTO VXNFSAID (NUMTRANSVENDA, CODFILIAL) VALUES (1, '2')"),
               std::runtime_error);
  EXPECT_THROW(Exec("INSERT INTO VXCARREG (NUMCAR, CODVEICULO) VALUES (7, 102)"),
               std::runtime_error);
  // Inserts without the transaction number are refused in both detail tables.
  EXPECT_THROW(Exec("INSERT INTO VXMOV (CODFISCAL) VALUES (5102)"), std::runtime_error);
  EXPECT_THROW(Exec("INSERT INTO VXDOCELETRONICO (MOVIMENTO) VALUES ('S')"), std::runtime_error);
  // Lines and documents of one transaction may repeat.
  Exec("INSERT INTO VXMOV (NUMTRANSVENDA, CODFISCAL, CODOPER) VALUES (1, 5102, 'S')");
  Exec("INSERT INTO VXMOV (NUMTRANSVENDA, CODFISCAL, CODOPER) VALUES (1, 5102, 'S')");
  Exec("INSERT INTO VXDOCELETRONICO (NUMTRANSACAO, MOVIMENTO) VALUES (1, 'S')");
  Exec("INSERT INTO VXDOCELETRONICO (NUMTRANSACAO, MOVIMENTO) VALUES (1, 'S')");
  EXPECT_EQ(CountOf(*session, "SELECT COUNT(*) AS N FROM VXMOV"), 2);
  EXPECT_EQ(CountOf(*session, "SELECT COUNT(*) AS N FROM VXDOCELETRONICO"), 2);
}

// Checks the round trip of the largest ten-digit transaction number (past 32-bit range) sent as a
// float, a leap-day date, a two-decimal amount and a name with non-ASCII characters.
TEST_P(ErpSchemaTest, ValuesKeepTheirTypesAndWidths) {
  sample::CreateErpSchema(*session);
  db::Query insert(*session);
  insert.SQL().Add(
      "INSERT INTO VXNFSAID (NUMTRANSVENDA, CODFILIAL, DTSAIDA, VLRAVERBACAO, NOMESEGURADORA)");
  insert.SQL().Add("VALUES (:N, :F, :D, :V, :NOME)");
  insert.ParamByName("N").SetAsFloat(9999999999.0);
  insert.ParamByName("F").SetAsString("99");
  insert.ParamByName("D").SetAsDateTime(DateTime{2024, 2, 29, 0, 0, 0, 0});
  insert.ParamByName("V").SetAsFloat(1234.56);
  insert.ParamByName("NOME").SetAsString("Seguradora São Tomé & Príncipe S.A.");
  insert.ExecSQL();

  auto rows = Rows(*session,
                   "SELECT NUMTRANSVENDA, CODFILIAL, DTSAIDA, VLRAVERBACAO, NOMESEGURADORA "
                   "FROM VXNFSAID");
  ASSERT_EQ(rows->RecordCount(), 1u);
  EXPECT_EQ(Whole(rows->FieldByName("NUMTRANSVENDA")), 9999999999);
  EXPECT_EQ(rows->FieldByName("CODFILIAL").AsString(), "99");
  EXPECT_EQ(rows->FieldByName("DTSAIDA").AsDateTime(), (DateTime{2024, 2, 29, 0, 0, 0, 0}));
  EXPECT_DOUBLE_EQ(rows->FieldByName("VLRAVERBACAO").AsFloat(), 1234.56);
  EXPECT_EQ(rows->FieldByName("NOMESEGURADORA").AsString(), "Seguradora São Tomé & Príncipe S.A.");
  // Only PostgreSQL enforces the declared width of a text column; SQLite stores longer text
  // anyway.
  if (IsPostgreSql()) {
    // A branch code has two characters at most.
    EXPECT_THROW(Exec("INSERT INTO VXNFSAID (NUMTRANSVENDA, CODFILIAL) VALUES (2, '123')"),
                 std::runtime_error);
  }
}

// Both engines must report the same declared widths, counted in characters.
TEST_P(ErpSchemaTest, InsurerTextsDeclareTheErpsWidthsOnEveryEngine) {
  // What the insurance write-back reads from the catalog to cut its texts.
  sample::CreateErpSchema(*session);
  const db::ColumnWidths widths = db::ReadColumnWidths(*session, "VXNFSAID");
  using Unit = db::ColumnWidth::Unit;
  EXPECT_EQ(widths.at("NUMEROAVERBACAO"), (db::ColumnWidth{100, Unit::Characters}));
  EXPECT_EQ(widths.at("NUMEROAPOLICE"), (db::ColumnWidth{100, Unit::Characters}));
  EXPECT_EQ(widths.at("CNPJSEGURADORA"), (db::ColumnWidth{20, Unit::Characters}));
  EXPECT_EQ(widths.at("NOMESEGURADORA"), (db::ColumnWidth{200, Unit::Characters}));
}

// The second creation fails at its first statement, and the error includes that statement's text.
TEST_P(ErpSchemaTest, CreatingTwiceFailsNamingTheStatement) {
  sample::CreateErpSchema(*session);
  try {
    sample::CreateErpSchema(*session);
    FAIL() << "the second creation succeeded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("CREATE TABLE VXNFSAID"), std::string::npos) << e.what();
  }
}

VX_INSTANTIATE_ENGINE_TESTS(ErpSchemaTest);

}  // namespace
}  // namespace vx::test
