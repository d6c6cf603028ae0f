#pragma once

// A fresh database per test, on each engine the service runs on here.
//
//   SQLite:     a new database file in a new temporary folder, removed with
//               the folder afterwards.
//   PostgreSQL: a new schema with a unique name in the cluster given by
//               VX_TEST_PG_URI, VX_TEST_PG_USER and VX_TEST_PG_PASSWORD
//               (scripts/test starts a private cluster and exports them;
//               by hand: eval "$(scripts/pg-cluster start)"). The schema is
//               dropped afterwards, so tests can run in parallel processes.
//               Without VX_TEST_PG_URI the PostgreSQL cases fail, saying to
//               run scripts/test: they are never skipped silently.
//
// Server() is the server value that reaches the test's own database, the
// same text a settings file would carry, so another process (the service
// executable) can connect to it with User() and Password(). For PostgreSQL
// it is the cluster URI with "options=-csearch_path%3D<schema>" added, which
// makes the test's schema the only one unqualified names resolve in.
//
// Use:
//   class MyTest : public vx::test::EngineTest {};
//   TEST_P(MyTest, Works) { vx::db::Query q(*session); ... }
//   VX_INSTANTIATE_ENGINE_TESTS(MyTest);

#include "vxframework/db/Session.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>

namespace vx::test {

enum class Engine { Sqlite, PostgreSql };

// "sqlite", "postgresql"; also the suffix of parameterised test names.
std::string EngineName(Engine engine);
void PrintTo(Engine engine, std::ostream* os);

class TestDatabase {
 public:
  // Throws std::runtime_error when the database cannot be made (for
  // PostgreSQL: when VX_TEST_PG_URI is not set).
  explicit TestDatabase(Engine engine);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  Engine engine() const { return engine_; }
  const std::string& Server() const { return server_; }
  const std::string& User() const { return user_; }
  const std::string& Password() const { return password_; }
  // PostgreSQL: the schema of this database; SQLite: empty.
  const std::string& Schema() const { return schema_; }
  // SQLite: the database file; PostgreSQL: empty.
  const std::string& File() const { return file_; }

  // A new session connected to this database.
  std::unique_ptr<db::Session> Connect() const;

 private:
  Engine engine_;
  std::string server_;
  std::string user_;
  std::string password_;
  std::string schema_;
  std::string file_;
  std::string folder_;
  std::string adminUri_;
};

// A test run once per engine with `session` connected to a fresh database.
class EngineTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override;
  void TearDown() override;

  Engine engine() const { return GetParam(); }
  bool IsPostgreSql() const { return GetParam() == Engine::PostgreSql; }
  bool IsSqlite() const { return GetParam() == Engine::Sqlite; }
  const TestDatabase& Database() const { return *database_; }
  std::string Server() const { return database_->Server(); }
  std::string User() const { return database_->User(); }
  std::string Password() const { return database_->Password(); }
  // Another session on the same database (what another process would see).
  std::unique_ptr<db::Session> NewSession() const { return database_->Connect(); }
  // Runs statements without parameters on `session`.
  void Exec(const std::string& sql);
  // The column V of the first row of `sql` as text; "<null>" for NULL or no row.
  std::string Text(const std::string& sql);
  // Every row of each query, its values joined by "|" and each query's rows
  // ended by "--"; a query that fails gives its error in parentheses. To see
  // that something wrote nothing: compare the text before and after.
  std::string RowsText(std::initializer_list<const char*> queries);

  std::unique_ptr<db::Session> session;

 private:
  std::unique_ptr<TestDatabase> database_;
};

struct EngineParamName {
  std::string operator()(const ::testing::TestParamInfo<Engine>& info) const {
    return EngineName(info.param);
  }
};

}  // namespace vx::test

#define VX_INSTANTIATE_ENGINE_TESTS(Suite)                                           \
  INSTANTIATE_TEST_SUITE_P(                                                          \
      Engines, Suite,                                                                \
      ::testing::Values(::vx::test::Engine::Sqlite, ::vx::test::Engine::PostgreSql), \
      ::vx::test::EngineParamName())
