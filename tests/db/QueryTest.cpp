/*
 * Integration tests that run Query against a live engine supplied by the EngineTest fixture, with
 * PostgreSQL-only cases skipped on other engines. Each test builds SQL text line by line through
 * SQL().Add and binds :NAME parameters through ParamByName setters. It then calls ExecSQL for
 * statements, or Open for result sets read through FieldByName. SetUp creates table V with
 * per-engine column types, so that NUM, BIG, TXT and DT report Float, Integer, String and DateTime
 * on every engine. The tests pin down parameter parsing, null handling, error messages and the
 * MemTable snapshot a result can be copied into.
 */
#include "support/TestDatabase.h"

#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::db {
namespace {

using test::EngineTest;

std::string Lower(std::string text) {
  // Casts through unsigned char because std::tolower is undefined for negative char values, which
  // UTF-8 bytes in engine messages can produce.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

class QueryTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // If the base SetUp failed fatally there may be no usable session, so table creation is
    // skipped.
    if (HasFatalFailure()) {
      return;
    }
    // The stand-ins of Oracle's NUMBER, DATE, VARCHAR2 and CLOB.
    if (IsPostgreSql()) {
      Exec(
          "CREATE TABLE V (ID INTEGER, NUM NUMERIC(15,2), BIG BIGINT, TXT VARCHAR(200), "
          "DT TIMESTAMP(0), CLOBV TEXT)");
    } else {
      Exec(
          "CREATE TABLE V (ID INTEGER, NUM NUMBER(15,2), BIG INTEGER, TXT VARCHAR2(200), "
          "DT DATE, CLOBV CLOB)");
    }
  }

  // Each row gets TXT 'row N', which later tests read back; every other column stays null.
  void InsertIds(std::initializer_list<int> ids) {
    for (const int id : ids) {
      Query q(*session);
      q.SQL().Add("INSERT INTO V (ID, TXT) VALUES (:ID, :TXT)");
      q.ParamByName("ID").SetAsInteger(id);
      q.ParamByName("TXT").SetAsString("row " + std::to_string(id));
      q.ExecSQL();
    }
  }

  // Reads COUNT(*) through AsInteger; the where text is appended verbatim, so it must be complete
  // SQL.
  std::int64_t Count(const std::string& where) {
    Query q(*session);
    q.SQL().Add("SELECT COUNT(*) AS N FROM V WHERE " + where);
    q.Open();
    return q.FieldByName("N").AsInteger();
  }
};

struct RoundTrip {
  const char* label;
  const char* column;
  Value bound;
  bool isNull;
  std::string asString;
  // The FieldType the engine reports for the column, which depends on the column rather than on
  // the bound value.
  FieldType type;
};

TEST_P(QueryTest, ValuesOfEveryTypeRoundTrip) {
  const std::vector<RoundTrip> cases = {
      {"ten digit float", "NUM", 9999999999.0, false, "9999999999", FieldType::Float},
      {"fraction", "NUM", 1.5, false, "1.5", FieldType::Float},
      {"whole float", "NUM", 123.0, false, "123", FieldType::Float},
      {"float zero", "NUM", 0.0, false, "0", FieldType::Float},
      {"integer above 2^32", "BIG", std::int64_t{5000000000}, false, "5000000000",
       FieldType::Integer},
      {"negative big integer", "BIG", std::int64_t{-3000000000}, false, "-3000000000",
       FieldType::Integer},
      {"accents", "TXT", std::string("Descrição: Data do retorno da AT&M — ção ÁÉÍ"), false,
       "Descrição: Data do retorno da AT&M — ção ÁÉÍ", FieldType::String},
      {"quotes and colon", "TXT", std::string("it's 'quoted' :NOT -- no comment"), false,
       "it's 'quoted' :NOT -- no comment", FieldType::String},
      {"date", "DT", DateTime{2024, 2, 29, 23, 59, 58, 0}, false, "2024-02-29 23:59:58",
       FieldType::DateTime},
      {"null number", "NUM", Value{}, true, "", FieldType::Float},
      {"null date", "DT", Value{}, true, "", FieldType::DateTime},
  };
  // A fresh ID per case lets the SELECT find exactly the row just inserted.
  int id = 0;
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.label);
    ++id;
    Query insert(*session);
    insert.SQL().Add(std::string("INSERT INTO V (ID, ") + c.column + ")");
    insert.SQL().Add("VALUES (:ID, :VALUE)");
    insert.ParamByName("ID").SetAsInteger(id);
    // Lower-case 'value' still finds :VALUE, because parameter names ignore case.
    Param& value = insert.ParamByName("value");
    // Picks the setter from the held alternative; the null cases call Clear, so the parameter
    // binds SQL NULL.
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, double>) {
            value.SetAsFloat(v);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            value.SetAsInteger(v);
          } else if constexpr (std::is_same_v<T, std::string>) {
            value.SetAsString(v);
          } else if constexpr (std::is_same_v<T, DateTime>) {
            value.SetAsDateTime(v);
          } else {
            value.Clear();
          }
        },
        c.bound);
    insert.ExecSQL();
    EXPECT_EQ(insert.RowsAffected(), 1);

    Query select(*session);
    select.SQL().Add(std::string("SELECT ") + c.column + " AS C FROM V WHERE ID = :ID");
    select.ParamByName("ID").SetAsFloat(id);  // numbers are bound as floating point
    select.Open();
    ASSERT_EQ(select.RecordCount(), 1u);
    const Field field = select.FieldByName("C");
    EXPECT_EQ(field.IsNull(), c.isNull);
    EXPECT_EQ(field.AsString(), c.asString);
    EXPECT_EQ(field.Type(), c.type);
    // Exact comparison holds because the values used fit NUMERIC(15,2) exactly; for example,
    // 9999999999 needs 10 of its 13 integer digits.
    if (const auto* d = std::get_if<double>(&c.bound)) {
      EXPECT_EQ(field.AsFloat(), *d);
    } else if (const auto* i = std::get_if<std::int64_t>(&c.bound)) {
      EXPECT_EQ(field.AsInteger(), *i);
    } else if (const auto* dt = std::get_if<DateTime>(&c.bound)) {
      EXPECT_EQ(field.AsDateTime(), *dt);
    }
  }
}

TEST_P(QueryTest, EmptyTextIsBoundAsNull) {
  Query insert(*session);
  // Empty text is sent as NULL on every engine, so the row is counted under TXT IS NULL.
  insert.SQL().Add("INSERT INTO V (ID, TXT) VALUES (1, :TXT)");
  insert.ParamByName("TXT").SetAsString("");
  insert.ExecSQL();
  EXPECT_EQ(Count("TXT IS NULL"), 1);

  Query select(*session);
  // Binding '' in a WHERE clause is likewise NULL.
  select.SQL().Add("SELECT COUNT(*) AS N FROM V WHERE TXT = :TXT");
  select.ParamByName("TXT").SetAsString("");
  select.Open();
  EXPECT_EQ(select.FieldByName("N").AsInteger(), 0);  // NULL never equals anything
}

TEST_P(QueryTest, NullReadsAsEmptyZeroAndTheZeroDate) {
  // InsertIds fills only ID and TXT, so NUM, BIG, DT and CLOBV are null while TXT is not.
  InsertIds({1});
  Query q(*session);
  q.SQL().Add("SELECT NUM, BIG, TXT, DT, CLOBV FROM V");
  q.Open();
  for (const char* name : {"NUM", "BIG", "DT", "CLOBV"}) {
    SCOPED_TRACE(name);
    const Field f = q.FieldByName(name);
    EXPECT_TRUE(f.IsNull());
    EXPECT_EQ(f.AsString(), "");
    EXPECT_EQ(f.AsFloat(), 0.0);
    EXPECT_EQ(f.AsInteger(), 0);
    EXPECT_EQ(f.AsDateTime(), DateTime{});
    EXPECT_TRUE(f.AsDateTime().IsZero());
  }
  EXPECT_FALSE(q.FieldByName("TXT").IsNull());
}

TEST_P(QueryTest, RepeatedNamesCommentsAndLiteralsInTheText) {
  InsertIds({1, 2, 3});
  Query q(*session);
  q.SQL().Add("SELECT COUNT(*) AS N --Descrição: Data do retorno da AT&M");
  q.SQL().Add("  FROM V -- it's a comment with :COLON and 'quotes'");
  q.SQL().Add("/* block: it's :NOT_A_PARAM */");
  // Line comments, block comments and quoted literals, including the doubled '' escape, are
  // skipped, so :COLON and :NOT_A_PARAM are not parameters. :ID, :id and :Id are one parameter,
  // set once.
  q.SQL().Add(" WHERE (ID = :ID OR ID = :id + 1 OR ID = :Id + 2)");
  q.SQL().Add("   AND TXT <> 'x :NOT_A_PARAM it''s' -- trailing: comment");
  EXPECT_THROW(q.ParamByName("NOT_A_PARAM"), std::runtime_error);
  EXPECT_THROW(q.ParamByName("COLON"), std::runtime_error);
  q.ParamByName("iD").SetAsInteger(1);
  q.Open();
  // With ID 1 the clause matches IDs 1, 2 and 3.
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 3);
  // The same query again with another value.
  q.ParamByName("ID").SetAsInteger(3);
  q.Open();
  // With ID 3 it matches 3, 4 and 5, of which only 3 exists; Open runs the same text again with
  // the new value.
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 1);
}

TEST_P(QueryTest, UnknownParameterThrowsNamingIt) {
  Query q(*session);
  q.SQL().Add("SELECT ID FROM V WHERE ID = :ID");
  try {
    q.ParamByName("NUMTRANSVENDA");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Parameter 'NUMTRANSVENDA' not found");
  }
}

TEST_P(QueryTest, UnsetParameterIsNull) {
  InsertIds({1});
  Query q(*session);
  // PostgreSQL needs the type of a parameter that only meets IS NULL.
  q.SQL().Add("SELECT COUNT(*) AS N FROM V WHERE TXT = :TXT OR CAST(:TXT AS VARCHAR(200)) IS NULL");
  // TXT = NULL is unknown, but the cast IS NULL is true, so the single row is counted.
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 1);
}

TEST_P(QueryTest, ErrorsAboutAParameterNameItAsWritten) {
  if (!IsPostgreSql()) {
    GTEST_SKIP() << "only PostgreSQL cannot type a bare parameter";
  }
  Query q(*session);
  q.SQL().Add("SELECT COUNT(*) AS N FROM V WHERE :TXT IS NULL");
  try {
    q.Open();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    // The engine's complaint must name the parameter as :TXT, the form used in the SQL text, and
    // must not be wrapped in a message starting with 'Cannot'.
    EXPECT_NE(message.find("could not determine data type of parameter :TXT"), std::string::npos)
        << message;
    EXPECT_FALSE(message.starts_with("Cannot")) << message;
  }
}

TEST_P(QueryTest, PostgresCastsAreNotParameters) {
  if (!IsPostgreSql()) {
    GTEST_SKIP() << "'::' casts are PostgreSQL syntax";
  }
  Query q(*session);
  // '::' is a cast, so :V ends before it and both uses of :V take 1.25; '41'::integer + 1 gives
  // 42.
  q.SQL().Add("SELECT :V::numeric * 2 AS R, '41'::integer + 1 AS S, :V::text AS T");
  q.ParamByName("V").SetAsFloat(1.25);
  q.Open();
  EXPECT_EQ(q.FieldByName("R").AsFloat(), 2.5);
  EXPECT_EQ(q.FieldByName("S").AsInteger(), 42);
  EXPECT_EQ(q.FieldByName("T").AsString(), "1.25");
}

TEST_P(QueryTest, FieldNamesInAnyCase) {
  InsertIds({7});
  Query q(*session);
  // Engines may fold an unquoted alias to upper or lower case; FieldByName matches either.
  q.SQL().Add("SELECT ID AS NumTransVenda, TXT FROM V");
  q.Open();
  EXPECT_EQ(q.FieldByName("NUMTRANSVENDA").AsInteger(), 7);
  EXPECT_EQ(q.FieldByName("numtransvenda").AsInteger(), 7);
  EXPECT_EQ(q.FieldByName("Txt").AsString(), "row 7");
  try {
    (void)q.FieldByName("NUMERO");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Field 'NUMERO' not found");
  }
}

TEST_P(QueryTest, DatesCompareAndTheDatabaseClockIsLocal) {
  Query insert(*session);
  insert.SQL().Add("INSERT INTO V (ID, DT) VALUES (1, :D)");
  insert.ParamByName("D").SetAsDateTime(DateTime{2024, 1, 10, 8, 0, 0, 0});
  insert.ExecSQL();
  Query insertNow(*session);
  // CurrentDateTime supplies the dialect's SQL expression for the current time, which the engine
  // evaluates.
  insertNow.SQL().Add("INSERT INTO V (ID, DT) VALUES (2, " + session->dialect().CurrentDateTime() +
                      ")");
  insertNow.ExecSQL();

  Query q(*session);
  // A half-open range of one whole day that contains the bound value.
  q.SQL().Add("SELECT ID, DT FROM V WHERE DT >= :FROM AND DT < :TO ORDER BY ID");
  q.ParamByName("FROM").SetAsDateTime(DateTime{2024, 1, 10, 0, 0, 0, 0});
  q.ParamByName("TO").SetAsDateTime(DateTime{2024, 1, 11, 0, 0, 0, 0});
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1u);
  EXPECT_EQ(q.FieldByName("DT").AsDateTime(), (DateTime{2024, 1, 10, 8, 0, 0, 0}));

  Query now(*session);
  now.SQL().Add("SELECT DT FROM V WHERE ID = 2");
  now.Open();
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  // localtime_r is the POSIX reentrant form; the engine's time must fall within a day either side
  // of local time.
  localtime_r(&t, &local);
  const DateTime here = DateTime::FromTm(local);
  const DateTime there = now.FieldByName("DT").AsDateTime();
  EXPECT_LT(there, here.AddDays(1));
  EXPECT_GT(there, here.AddDays(-1));
}

TEST_P(QueryTest, ClobSizedTextRoundTrips) {
  std::string text;
  // Builds at least 1 MiB of text with multibyte UTF-8 letters; each chunk carries the current
  // size, so no two chunks are equal.
  while (text.size() < 1024 * 1024) {
    text += "Averbação nº " + std::to_string(text.size()) + " çãõéíú;\n";
  }
  Query insert(*session);
  insert.SQL().Add("INSERT INTO V (ID, CLOBV) VALUES (1, :XML)");
  insert.ParamByName("XML").SetAsString(text);
  insert.ExecSQL();
  Query q(*session);
  q.SQL().Add("SELECT CLOBV FROM V WHERE ID = 1");
  q.Open();
  const std::string back = q.FieldByName("CLOBV").AsString();
  EXPECT_EQ(back.size(), text.size());
  // A plain bool comparison, so a mismatch does not make gtest print megabytes of text; the size
  // check above gives the short diagnosis.
  EXPECT_TRUE(back == text);
}

TEST_P(QueryTest, MemTableOutlivesQueryAndSession) {
  InsertIds({1, 2, 3});
  std::unique_ptr<MemTable> table;
  {
    Query q(*session);
    q.SQL().Add("SELECT ID, TXT FROM V ORDER BY ID");
    q.Open();
    // ToMemTable hands over an owned copy of the rows and columns.
    table = q.ToMemTable();
  }
  // Reading after the session is destroyed checks that the table does not depend on it.
  session.reset();
  std::vector<std::string> rows;
  for (table->First(); !table->Eof(); table->Next()) {
    rows.push_back(table->FieldByName("id").AsString() + ":" +
                   table->FieldByName("txt").AsString());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"1:row 1", "2:row 2", "3:row 3"}));
  EXPECT_EQ(table->Columns().size(), 2u);
}

TEST_P(QueryTest, EmptyResultKeepsItsColumns) {
  Query q(*session);
  q.SQL().Add("SELECT ID, TXT FROM V WHERE 1 = 0");
  q.Open();
  // A query with no rows is still active and keeps its column list, but FieldByName throws because
  // there is no current row.
  EXPECT_TRUE(q.Active());
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(q.Result().Columns().size(), 2u);
  EXPECT_TRUE(q.Result().HasField("TXT"));
  EXPECT_THROW((void)q.FieldByName("TXT"), std::runtime_error);
  q.Close();
  EXPECT_FALSE(q.Active());
}

TEST_P(QueryTest, RowsAffectedByUpdateAndDelete) {
  InsertIds({1, 2, 3});
  Query update(*session);
  update.SQL().Add("UPDATE V SET TXT = :TXT WHERE ID <= :ID");
  update.ParamByName("TXT").SetAsString("changed");
  update.ParamByName("ID").SetAsInteger(2);
  update.ExecSQL();
  EXPECT_EQ(update.RowsAffected(), 2);
  // RowsAffected reflects only the latest ExecSQL: ID <= 0 matches no row, and the Count below
  // confirms that the two rows changed earlier stay changed.
  update.ParamByName("ID").SetAsInteger(0);
  update.ExecSQL();
  EXPECT_EQ(update.RowsAffected(), 0);
  EXPECT_EQ(Count("TXT = 'changed'"), 2);

  Query remove(*session);
  remove.SQL().Add("DELETE FROM V");
  remove.ExecSQL();
  EXPECT_EQ(remove.RowsAffected(), 3);
}

struct BadSql {
  const char* label;
  const char* sql;
  // Compared against the message after Lower, since engines spell identifiers in different case.
  const char* mentions;  // lower case
};

TEST_P(QueryTest, BadSqlThrowsTheEngineMessage) {
  const std::vector<BadSql> cases = {
      {"missing table", "SELECT * FROM NO_SUCH_TABLE", "no_such_table"},
      {"missing column", "SELECT NO_SUCH_COLUMN FROM V", "no_such_column"},
      {"syntax", "SELEKT 1", "selekt"},
  };
  for (const BadSql& c : cases) {
    SCOPED_TRACE(c.label);
    // Each bad statement goes through both Open and ExecSQL, and each must surface the engine's
    // own text without a 'while preparing' or 'while executing' wrapper.
    for (const bool open : {true, false}) {
      Query q(*session);
      q.SQL().Add(c.sql);
      try {
        open ? q.Open() : q.ExecSQL();
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& e) {
        const std::string message = Lower(e.what());
        EXPECT_NE(message.find(c.mentions), std::string::npos) << e.what();
        EXPECT_EQ(message.find("while preparing"), std::string::npos) << e.what();
        EXPECT_EQ(message.find("while executing"), std::string::npos) << e.what();
      }
    }
  }
  // The session stays usable.
  InsertIds({1});
  EXPECT_EQ(Count("ID = 1"), 1);
}

TEST_P(QueryTest, BoundValuesNeverShowInErrors) {
  Query q(*session);
  q.SQL().Add("INSERT INTO NO_SUCH_TABLE (A) VALUES (:SECRET)");
  q.ParamByName("SECRET").SetAsString("hunter2-value");
  try {
    q.ExecSQL();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // Bound values must stay out of the message, while the engine's complaint about the table must
    // remain.
    EXPECT_EQ(std::string(e.what()).find("hunter2-value"), std::string::npos) << e.what();
    EXPECT_NE(Lower(e.what()).find("no_such_table"), std::string::npos) << e.what();
  }
}

// Instantiates the TEST_P cases above for the engines the fixture runs; IsPostgreSql inside them
// picks the per-engine SQL.
VX_INSTANTIATE_ENGINE_TESTS(QueryTest);

}  // namespace
}  // namespace vx::db
