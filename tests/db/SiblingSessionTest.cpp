// A sibling session works where its session works: in the default schema
// the session has at the moment, however it was given.

#include "support/TestDatabase.h"

#include "vxframework/db/DatabaseError.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vx::db {
namespace {

using test::EngineTest;

void Executar(Session& session, const std::string& sql) {
  Query q(session);
  q.SQL().Add(sql);
  q.ExecSQL();
}

std::string Nome(Session& session) {
  Query q(session);
  q.SQL().Add("SELECT NOME FROM LUGAR");
  q.Open();
  return q.IsEmpty() ? std::string() : q.FieldByName("NOME").AsString();
}

class SiblingSessionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    Exec("CREATE TABLE LUGAR (NOME VARCHAR(40))");
    Exec("INSERT INTO LUGAR (NOME) VALUES ('o do teste')");
  }

  void TearDown() override {
    if (session && IsPostgreSql()) {
      try {
        for (const std::string& esquema : criados_) {
          Executar(*session, "DROP SCHEMA IF EXISTS \"" + esquema + "\" CASCADE");
        }
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    }
    EngineTest::TearDown();
  }

  // A schema of its own beside the test's (dropped afterwards), holding a
  // LUGAR that names it.
  std::string OutroEsquema(const std::string& sufixo) {
    const std::string esquema = Database().Schema() + sufixo;
    criados_.push_back(esquema);
    Exec("CREATE SCHEMA \"" + esquema + "\"");
    Exec("CREATE TABLE \"" + esquema + "\".LUGAR (NOME VARCHAR(40))");
    Exec("INSERT INTO \"" + esquema + "\".LUGAR (NOME) VALUES ('" + esquema + "')");
    return esquema;
  }

 private:
  std::vector<std::string> criados_;
};

TEST_P(SiblingSessionTest, WorksInTheSessionsOwnSchemaWhenNoneWasGiven) {
  const std::unique_ptr<Session> sibling = session->OpenSibling();
  EXPECT_EQ(Nome(*sibling), "o do teste");
  EXPECT_EQ(sibling->DefaultSchema(), session->DefaultSchema());
  EXPECT_EQ(session->DefaultSchema().has_value(), IsPostgreSql());
}

// The routine's context makes the schema owner the default schema after
// connecting ("SET search_path TO ..."): a sibling opened afterwards works
// in it too.
TEST_P(SiblingSessionTest, TakesTheSchemaTheSessionWasGivenAfterConnecting) {
  if (IsSqlite()) {
    GTEST_SKIP() << "SQLite has no schemas";
  }
  const std::string erp = OutroEsquema("_erp");
  const std::string dois = OutroEsquema("_Dois Nomes");  // a name that needs quotes
  struct Caso {
    std::string searchPath;
    std::string visto;  // the LUGAR the sibling reads
  };
  const std::vector<Caso> casos = {
      {erp, erp},
      {"\"" + dois + "\", " + Database().Schema(), dois},
      {Database().Schema() + ", " + erp, "o do teste"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.searchPath);
    Executar(*session, "SET search_path TO " + caso.searchPath);
    ASSERT_EQ(Nome(*session), caso.visto);
    const std::unique_ptr<Session> sibling = session->OpenSibling();
    EXPECT_EQ(Nome(*sibling), caso.visto);
    EXPECT_EQ(sibling->DefaultSchema(), session->DefaultSchema());
    // The sibling's schema is its own from then on.
    Executar(*sibling, "SET search_path TO " + Database().Schema());
    EXPECT_EQ(Nome(*session), caso.visto);
  }
}

// Inside a transaction a failed statement aborted, PostgreSQL answers
// nothing: the sibling is not opened in a schema it could not be told.
TEST_P(SiblingSessionTest, ASessionThatCannotTellItsSchemaOpensNoSibling) {
  if (IsSqlite()) {
    GTEST_SKIP() << "SQLite has no schemas";
  }
  session->StartTransaction();
  EXPECT_THROW(Executar(*session, "SELECT NOPE FROM LUGAR"), DatabaseError);
  try {
    session->OpenSibling();
    ADD_FAILURE() << "opened a sibling";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("The default schema of the session cannot be read: ", 0),
              0u)
        << e.what();
    EXPECT_EQ(e.EngineCode(), "25P02");  // in_failed_sql_transaction
  }
  session->Rollback();
  EXPECT_EQ(Nome(*session->OpenSibling()), "o do teste");
}

VX_INSTANTIATE_ENGINE_TESTS(SiblingSessionTest);

}  // namespace
}  // namespace vx::db
