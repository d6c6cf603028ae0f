#include "support/TestDatabase.h"

#include "vxframework/db/Query.h"
#include "vxframework/db/Savepoint.h"
#include "vxframework/db/Session.h"
#include "vxframework/db/StatementCache.h"

#include <gtest/gtest.h>
#include <soci/soci.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::db {
namespace {

using test::EngineTest;

// SOCI's query log: every text SOCI prepares, in order.
class Recorder : public soci::logger_impl {
 public:
  explicit Recorder(std::shared_ptr<std::vector<std::string>> texts) : texts_(std::move(texts)) {}
  void start_query(const std::string& query) override { texts_->push_back(query); }

 private:
  logger_impl* do_clone() const override { return new Recorder(texts_); }
  std::shared_ptr<std::vector<std::string>> texts_;
};

std::size_t Seen(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

class StatementCacheTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    Exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, TXT VARCHAR(20), NUM NUMERIC(15,2))");
    Listen();
  }

  // Records what SOCI prepares on `session` from now on.
  void Listen() {
    prepared = std::make_shared<std::vector<std::string>>();
    session->Native().set_logger(soci::logger(new Recorder(prepared)));
  }

  void Insert(int id, const std::string& txt = "") {
    Query q(*session);
    q.SQL().Add("INSERT INTO T (ID, TXT) VALUES (:ID, :TXT)");
    q.ParamByName("ID").SetAsInteger(id);
    q.ParamByName("TXT").SetAsString(txt);
    q.ExecSQL();
  }

  std::int64_t Count() {
    Query q(*session);
    q.SQL().Add("SELECT COUNT(*) AS N FROM T");
    q.Open();
    return q.FieldByName("N").AsInteger();
  }

  // The text the backend is handed for INSERT INTO T (ID, TXT) VALUES (:ID, :TXT).
  std::string InsertText() const {
    return IsPostgreSql() ? "INSERT INTO T (ID, TXT) VALUES (:p1, :p2)"
                          : "INSERT INTO T (ID, TXT) VALUES (?, ?)";
  }

  // PostgreSQL: this session's prepared statements of that text, as the
  // server lists them, with how often the server ran them.
  struct ServerSide {
    std::int64_t statements = 0;
    std::int64_t executions = 0;
  };
  ServerSide OnTheServer(const std::string& numberedText) {
    Query q(*session);
    q.SQL().Add("SELECT COUNT(*) AS N, COALESCE(SUM(generic_plans + custom_plans), 0) AS E");
    q.SQL().Add("  FROM pg_prepared_statements WHERE statement = :S");
    q.ParamByName("S").SetAsString(numberedText);
    q.Open();
    return {q.FieldByName("N").AsInteger(), q.FieldByName("E").AsInteger()};
  }

  std::shared_ptr<std::vector<std::string>> prepared;
};

// Every repository makes a new Query per operation: the session still
// prepares each text once, and the engine runs that one statement again.
TEST_P(StatementCacheTest, ATextIsPreparedOnceForManyRuns) {
  const Session::Traffic before = session->Counts();
  constexpr int kRuns = 6;
  for (int id = 1; id <= kRuns; ++id) {
    Insert(id, id % 2 == 0 ? "" : "odd");  // NULL and text through one statement
    EXPECT_EQ(Count(), id);
  }
  EXPECT_EQ(Seen(*prepared, InsertText()), 1u);
  EXPECT_EQ(Seen(*prepared, "SELECT COUNT(*) AS N FROM T"), 1u);
  const Session::Traffic after = session->Counts();
  EXPECT_EQ(after.prepared - before.prepared, 2u);
  EXPECT_EQ(after.executed - before.executed, 2u * kRuns);
  EXPECT_EQ(after.reused - before.reused, 2u * (kRuns - 1));
  EXPECT_EQ(after.dropped, before.dropped);
  if (IsPostgreSql()) {
    const ServerSide server = OnTheServer("INSERT INTO T (ID, TXT) VALUES ($1, $2)");
    EXPECT_EQ(server.statements, 1);
    EXPECT_EQ(server.executions, kRuns);
  }
  Query odd(*session);
  odd.SQL().Add("SELECT COUNT(*) AS N FROM T WHERE TXT IS NULL");
  odd.Open();
  EXPECT_EQ(odd.FieldByName("N").AsInteger(), kRuns / 2);
}

struct KindCase {
  const char* label;
  Value first;
  Value second;
  std::size_t preparedOnSqlite;  // PostgreSQL takes every value as text: always 1
};

// SQLite binds each placeholder to one type: a value of another kind needs
// a statement of its own, and each reads the right rows.
TEST_P(StatementCacheTest, AValueOfAnotherKindGetsItsOwnStatementWhereTheEngineNeedsIt) {
  Insert(7, "7");
  const std::vector<KindCase> cases = {
      {"integer then integer", std::int64_t{7}, std::int64_t{7}, 1},
      {"integer then float", std::int64_t{7}, 7.0, 2},
      {"float then text", 7.0, std::string("7"), 2},
      {"null then text", Value{}, std::string("7"), 1},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.label);
    Listen();
    // A text of its own for each case (a comment would not do: comments
    // are not sent).
    const std::string sql =
        std::string("SELECT COUNT(*) AS N FROM T WHERE ID = :V AND '") + c.label + "' <> ''";
    for (const Value* value : {&c.first, &c.second}) {
      Query q(*session);
      q.SQL().Add(sql);
      Param& p = q.ParamByName("V");
      if (const auto* i = std::get_if<std::int64_t>(value)) {
        p.SetAsInteger(*i);
      } else if (const auto* d = std::get_if<double>(value)) {
        p.SetAsFloat(*d);
      } else if (const auto* s = std::get_if<std::string>(value)) {
        p.SetAsString(*s);
      }
      q.Open();
      EXPECT_EQ(q.FieldByName("N").AsInteger(),
                std::holds_alternative<std::monostate>(*value) ? 0 : 1);
    }
    EXPECT_EQ(prepared->size(), IsPostgreSql() ? 1u : c.preparedOnSqlite);
  }
}

// Values of every kind change between runs of one kept statement, NULL
// included, and each run binds its own.
TEST_P(StatementCacheTest, EachRunOfAKeptStatementBindsItsOwnValues) {
  struct Row {
    std::int64_t id;
    std::string txt;  // "" binds as NULL
    std::optional<double> num;
  };
  const std::vector<Row> rows = {
      {1, "one", 1.5}, {2, "", std::nullopt},     {3, "three", 0.0},
      {4, "", 2.25},   {5, "five", std::nullopt},
  };
  for (const Row& row : rows) {
    Query q(*session);
    q.SQL().Add("INSERT INTO T (ID, TXT, NUM) VALUES (:ID, :TXT, :NUM)");
    q.ParamByName("ID").SetAsInteger(row.id);
    q.ParamByName("TXT").SetAsString(row.txt);
    if (row.num) {
      q.ParamByName("NUM").SetAsFloat(*row.num);
    }
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 1);
  }
  Query q(*session);
  q.SQL().Add("SELECT ID, TXT, NUM FROM T ORDER BY ID");
  q.Open();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), row.id);
    EXPECT_EQ(q.FieldByName("TXT").IsNull(), row.txt.empty());
    EXPECT_EQ(q.FieldByName("TXT").AsString(), row.txt);
    EXPECT_EQ(q.FieldByName("NUM").IsNull(), !row.num.has_value());
    EXPECT_EQ(q.FieldByName("NUM").AsFloat(), row.num.value_or(0.0));
    q.Next();
  }
  EXPECT_TRUE(q.Eof());
}

// The least recently used statement goes first, and never more than the
// limit stay prepared on the engine.
TEST_P(StatementCacheTest, AtMostTheLimitIsKeptTheLeastRecentlyUsedGoingFirst) {
  const std::size_t limit = Session::kKeptStatements;
  const auto text = [](std::size_t k) { return "SELECT " + std::to_string(k) + " AS K"; };
  const auto run = [&](std::size_t k) {
    Query q(*session);
    q.SQL().Add(text(k));
    q.Open();
    EXPECT_EQ(q.FieldByName("K").AsInteger(), static_cast<std::int64_t>(k));
  };
  for (std::size_t k = 1; k <= limit + 6; ++k) {
    run(k);
  }
  run(1);      // pushed out long ago: prepared again
  run(limit);  // still kept
  EXPECT_EQ(Seen(*prepared, text(1)), 2u);
  EXPECT_EQ(Seen(*prepared, text(limit)), 1u);
  if (IsPostgreSql()) {
    Query q(*session);
    q.SQL().Add("SELECT COUNT(*) AS N FROM pg_prepared_statements");
    q.Open();
    // The kept ones, and this query, prepared and not yet kept.
    EXPECT_EQ(q.FieldByName("N").AsInteger(), static_cast<std::int64_t>(limit) + 1);
  }
}

// A failed statement is let go (on PostgreSQL: deallocated, once the
// transaction it aborted has been rolled back) and prepared afresh.
TEST_P(StatementCacheTest, AFailedStatementIsLetGoAndPreparedAgain) {
  for (const bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
    Exec("DELETE FROM T");
    Insert(1);
    Listen();
    if (inTransaction) {
      session->StartTransaction();
    }
    EXPECT_THROW(Insert(1), std::runtime_error);  // duplicate key
    if (inTransaction) {
      session->Rollback();
    }
    Insert(2);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Seen(*prepared, InsertText()), 1u);  // the kept one failed and went
    if (IsPostgreSql()) {
      EXPECT_EQ(OnTheServer("INSERT INTO T (ID, TXT) VALUES ($1, $2)").statements, 1);
    }
  }
}

// The error of a kept statement is the engine's own, as for a new one.
TEST_P(StatementCacheTest, AKeptStatementFailsWithTheEnginesMessage) {
  Insert(1, "secret-value");
  try {
    Insert(1, "secret-value");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(IsPostgreSql() ? "duplicate key value violates unique constraint"
                                          : "UNIQUE constraint failed"),
              std::string::npos)
        << message;
    EXPECT_EQ(message.find("while executing"), std::string::npos) << message;
    EXPECT_EQ(message.find("secret-value"), std::string::npos) << message;
  }
}

// A change of the schema lets go of what was kept: the columns of "*" are
// read again.
TEST_P(StatementCacheTest, ASchemaChangeLetsGoOfTheKeptStatements) {
  Insert(1, "a");
  const auto columns = [&] {
    Query q(*session);
    q.SQL().Add("SELECT * FROM T");
    q.Open();
    return q.Result().Columns().size();
  };
  EXPECT_EQ(columns(), 3u);
  Exec("ALTER TABLE T ADD EXTRA VARCHAR(5)");
  EXPECT_EQ(columns(), 4u);
  EXPECT_EQ(Seen(*prepared, "SELECT * FROM T"), 2u);
}

// A row nobody reads is not left open: on SQLite it would hold a lock that
// keeps every other writer out.
TEST_P(StatementCacheTest, AStatementWithRowsLeftUnreadIsNotKept) {
  Insert(1);
  Insert(2);
  Query q(*session);
  q.SQL().Add("SELECT ID FROM T");
  q.ExecSQL();
  auto other = NewSession();
  other->StartTransaction();
  Query write(*other);
  write.SQL().Add("INSERT INTO T (ID) VALUES (3)");
  write.ExecSQL();
  EXPECT_NO_THROW(other->Commit());
  EXPECT_EQ(Count(), 3);
}

// A new connection prepares again: nothing kept survives Disconnect.
TEST_P(StatementCacheTest, DisconnectLetsGoOfEverything) {
  Insert(1);
  const Session::Traffic before = session->Counts();
  session->Disconnect();
  EXPECT_GE(session->Counts().dropped - before.dropped, 1u);
  session->Connect(Server(), User(), Password());
  Listen();
  Insert(2);
  EXPECT_EQ(Seen(*prepared, InsertText()), 1u);
  EXPECT_EQ(Count(), 2);
}

struct SchemaCase {
  const char* text;
  bool changes;
};

TEST(StatementCacheText, SchemaChangesAreToldByTheirFirstWord) {
  const std::vector<SchemaCase> cases = {
      {"CREATE TABLE T (A INTEGER)", true},
      {"  alter table T add B INTEGER", true},
      {"\n(DROP INDEX X)", true},
      {"TRUNCATE TABLE T", true},
      {"COMMENT ON TABLE T IS 'x'", true},
      {"SELECT CREATED FROM T", false},
      {"INSERT INTO DROPS VALUES (1)", false},
      {"UPDATE T SET A = 'ALTER'", false},
      {"CREATED_AT", false},
      {"BEGIN NULL; END;", false},
      {"", false},
  };
  for (const SchemaCase& c : cases) {
    EXPECT_EQ(detail::ChangesSchema(c.text), c.changes) << c.text;
  }
}

VX_INSTANTIATE_ENGINE_TESTS(StatementCacheTest);

}  // namespace
}  // namespace vx::db
