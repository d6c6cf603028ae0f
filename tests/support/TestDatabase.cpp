/*
 * Gives each test its own empty database, either a SQLite file in a fresh temporary folder or a
 * uniquely named PostgreSQL schema, and removes it again in the destructor. The EngineTest fixture
 * builds one TestDatabase per test in SetUp, connects `session` to it, and releases both in
 * TearDown. Exec, Text and RowsText all run SQL on that one session through db::Query.
 */
#include "support/TestDatabase.h"

#include "vxframework/db/Query.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace vx::test {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable gives an empty string. The constructor treats an empty VX_TEST_PG_URI as
  // missing, while the user and password may stay empty.
  return value == nullptr ? std::string() : std::string(value);
}

// Joins the process id, a per-process counter and a random number, so parallel processes and
// several databases in one process get different names. For example, "4242_0_123456" gives the
// schema "vxt_4242_0_123456", which is only digits and underscores and can go unquoted into CREATE
// SCHEMA.
std::string UniqueSuffix() {
  static std::atomic<int> counter{0};
  std::random_device random;
  return std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
         std::to_string(random() % 1000000);
}

void RunSql(db::Session& session, const std::string& sql) {
  db::Query query(session);
  query.SQL().Add(sql);
  query.ExecSQL();
}

}  // namespace

std::string EngineName(Engine engine) {
  return engine == Engine::Sqlite ? "sqlite" : "postgresql";
}

void PrintTo(Engine engine, std::ostream* os) {
  *os << EngineName(engine);
}

TestDatabase::TestDatabase(Engine engine) : engine_(engine) {
  if (engine == Engine::Sqlite) {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "vx-db-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so `pattern` must be a writable buffer; on
    // success it holds the created folder's path.
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary folder in " + base.string());
    }
    folder_ = pattern;
    file_ = folder_ + "/erp.db";
    server_ = "sqlite:" + file_;
    return;
  }
  adminUri_ = Env("VX_TEST_PG_URI");
  if (adminUri_.empty()) {
    throw std::runtime_error(
        "VX_TEST_PG_URI is not set: run the tests through scripts/test, which starts a private "
        "PostgreSQL cluster (or eval \"$(scripts/pg-cluster start)\" first)");
  }
  user_ = Env("VX_TEST_PG_USER");
  password_ = Env("VX_TEST_PG_PASSWORD");
  schema_ = "vxt_" + UniqueSuffix();
  db::Session admin;
  admin.Connect(adminUri_, user_, password_);
  RunSql(admin, "CREATE SCHEMA " + schema_);
  server_ = adminUri_ + (adminUri_.find('?') == std::string::npos ? "?" : "&") +
            "options=-csearch_path%3D" + schema_;
}

TestDatabase::~TestDatabase() {
  try {
    if (engine_ == Engine::Sqlite) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    } else {
      db::Session admin;
      admin.Connect(adminUri_, user_, password_);
      // Keeps the notices that DROP ... CASCADE reports for each dropped object out of the output.
      RunSql(admin, "SET client_min_messages TO WARNING");
      RunSql(admin, "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    }
  } catch (const std::exception& e) {
    // A destructor must not throw, so a failed cleanup becomes a non-fatal test failure.
    ADD_FAILURE() << "cannot remove the test database: " << e.what();
  }
}

std::unique_ptr<db::Session> TestDatabase::Connect() const {
  auto session = std::make_unique<db::Session>();
  // The first session makes the SQLite file.
  session->Connect(server_, user_, password_, db::Session::SqliteFile::CreateIfMissing);
  return session;
}

void EngineTest::SetUp() {
  try {
    database_ = std::make_unique<TestDatabase>(GetParam());
    session = database_->Connect();
  } catch (const std::exception& e) {
    // FAIL returns from SetUp, and gtest then skips the test body; `session` may stay null.
    FAIL() << EngineName(GetParam()) << ": " << e.what();
  }
}

void EngineTest::TearDown() {
  // The session is closed before the database it uses is removed.
  session.reset();
  database_.reset();
}

void EngineTest::Exec(const std::string& sql) {
  RunSql(*session, sql);
}

std::string EngineTest::Text(const std::string& sql) {
  db::Query q(*session);
  q.SQL().Add(sql);
  q.Open();
  // IsEmpty is checked first so that FieldByName is never read without a row; the query must name
  // its column V.
  return q.IsEmpty() || q.FieldByName("V").IsNull() ? std::string("<null>")
                                                    : q.FieldByName("V").AsString();
}

std::string EngineTest::RowsText(std::initializer_list<const char*> queries) {
  std::string text;
  for (const char* sql : queries) {
    db::Query q(*session);
    q.SQL().Add(sql);
    try {
      q.Open();
    } catch (const std::exception& e) {
      // A failed query adds only its error line, with no "--" after it.
      text += std::string("(") + e.what() + ")\n";
      continue;
    }
    for (q.First(); !q.Eof(); q.Next()) {
      for (const auto& column : q.Result().Columns()) {
        text += q.FieldByName(column.name).AsString() + "|";
      }
      text += "\n";
    }
    text += "--\n";
  }
  return text;
}

}  // namespace vx::test
