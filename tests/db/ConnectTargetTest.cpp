/*
 * Tests how a server string picks the engine dialect and the SOCI backend, and how
 * MakeConnectTarget turns that string, the user and the password into the backend's connect
 * string, escaping each value in the backend's own way. It also checks that refused values never
 * echo credentials, that ScrubSecrets hides every escaped form of a password, and the SQL each
 * Dialect writes.
 */
#include "vxframework/db/ConnectTarget.h"
#include "vxframework/db/Dialect.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vx::db {
namespace {

// One server string, with the dialect and SOCI backend it should pick.
struct ServerCase {
  std::string server;
  Dialect::Kind dialect;
  std::string backend;
};

class ServerValue : public ::testing::TestWithParam<ServerCase> {};

TEST_P(ServerValue, SelectsEngineAndBackend) {
  const ServerCase& c = GetParam();
  EXPECT_EQ(Dialect::FromServer(c.server).kind(), c.dialect);
  EXPECT_EQ(detail::MakeConnectTarget(c.server, "u", "p").backend, c.backend);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerValue,
    ::testing::Values(ServerCase{"sqlite:/var/lib/x/erp.db", Dialect::Kind::Sqlite, "sqlite3"},
                      ServerCase{"SQLITE:erp.db", Dialect::Kind::Sqlite, "sqlite3"},
                      ServerCase{"postgresql://h:5432/erp", Dialect::Kind::PostgreSql,
                                 "postgresql"},
                      ServerCase{"postgres://h/erp", Dialect::Kind::PostgreSql, "postgresql"},
                      ServerCase{"odbc:DSN=ERP", Dialect::Kind::Oracle, "odbc"},
                      ServerCase{"ORCL", Dialect::Kind::Oracle, "oracle"},
                      ServerCase{"//db.local:1521/ERP", Dialect::Kind::Oracle, "oracle"},
                      ServerCase{"db.local:1521/ERP", Dialect::Kind::Oracle, "oracle"},
                      ServerCase{"tcp://db.local:1521/ERP", Dialect::Kind::Oracle, "oracle"},
                      ServerCase{"TCPS://db.local:2484/ERP", Dialect::Kind::Oracle, "oracle"}));

TEST(ConnectTarget, RefusesAnUnknownSchemeNamingItAndTheAcceptedForms) {
  for (const std::string server :
       {"mysql://u:segredo@h/erp", "MSSQL://h/erp", "http://h:1521/ERP", "tcpx://h:1521/ERP",
        "postgresq://h/erp", "jdbc+oracle://h/ERP"}) {
    SCOPED_TRACE(server);
    try {
      detail::MakeConnectTarget(server, "u", "p");
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      const std::string scheme = server.substr(0, server.find("://") + 3);
      EXPECT_NE(message.find("Esquema desconhecido"), std::string::npos) << message;
      EXPECT_NE(message.find("\"" + scheme + "\""), std::string::npos) << message;
      EXPECT_NE(message.find(detail::kAcceptedServerForms), std::string::npos) << message;
      for (const std::string form :
           {"postgresql://", "postgres://", "sqlite:", "odbc:", "tcp://", "tcps://", "Oracle"}) {
        EXPECT_NE(message.find(form), std::string::npos) << form;
      }
      // Nothing of the value after its scheme, where credentials may be.
      EXPECT_EQ(message.find("segredo"), std::string::npos) << message;
    }
  }
}

TEST(Dialect, WritesTheEngineSpecificConstructs) {
  const Dialect oracle(Dialect::Kind::Oracle);
  const Dialect pg(Dialect::Kind::PostgreSql);
  const Dialect sqlite(Dialect::Kind::Sqlite);
  EXPECT_EQ(oracle.CurrentDateTime(), "SYSDATE");
  EXPECT_EQ(pg.CurrentDateTime(), "LOCALTIMESTAMP(0)");
  EXPECT_EQ(sqlite.CurrentDateTime(), "datetime('now','localtime')");
  EXPECT_EQ(oracle.Nvl("A", "0"), "NVL(A, 0)");
  EXPECT_EQ(pg.Nvl("A", "0"), "COALESCE(A, 0)");
  EXPECT_EQ(sqlite.Nvl("A", "'x'"), "COALESCE(A, 'x')");
  EXPECT_EQ(oracle.Name(), "oracle");
  EXPECT_EQ(pg.Name(), "postgresql");
  EXPECT_EQ(sqlite.Name(), "sqlite");
  // A default-built Dialect equals the Oracle one.
  EXPECT_EQ(Dialect(), oracle);
}

TEST(ConnectTarget, PostgresCarriesUserAndPasswordPercentEncodedInTheUri) {
  const auto t =
      detail::MakeConnectTarget("postgresql://h:5/db?sslmode=disable", "us er", "p'a ss\"w=&%");
  // The credentials are appended to the existing query with &, after application_name; blank, ',
  // ", =, & and % become %20, %27, %22, %3D, %26 and %25.
  EXPECT_EQ(t.connectString,
            "postgresql://h:5/db?sslmode=disable&application_name=vxsrv5914&user=us%20er&"
            "password=p%27a%20ss%22w%3D%26%25");
  // SOCI's backend splits at blanks and drops quotes: none may be left.
  EXPECT_EQ(t.connectString.find_first_of(" \"'"), std::string::npos);
}

TEST(ConnectTarget, OdbcBracesUserAndPassword) {
  const auto t = detail::MakeConnectTarget("odbc:DSN=ERP", "scott", "ti;g}er");
  // Each value is wrapped in braces and a } inside it is doubled, so "ti;g}er" becomes {ti;g}}er}
  // and its ; stays part of the password.
  EXPECT_EQ(t.connectString, "DSN=ERP;UID={scott};PWD={ti;g}}er};");
}

TEST(ConnectTarget, OracleQuotesValuesForSoci) {
  const auto t = detail::MakeConnectTarget(
      "(DESCRIPTION=(ADDRESS=(HOST=h)(PORT=1521))(CONNECT_DATA=(SERVICE_NAME=ERP)))", "scott",
      "ti ger=1");
  // Each value is double-quoted, so the blank and the = inside the password stay part of it.
  EXPECT_EQ(t.connectString,
            "service=\"(DESCRIPTION=(ADDRESS=(HOST=h)(PORT=1521))(CONNECT_DATA=(SERVICE_NAME=ERP)"
            "))\" user=\"scott\" password=\"ti ger=1\" charset=873 ncharset=873");
}

TEST(ConnectTarget, RefusesWhatTheBackendCannotTakeWithoutEchoingThePassword) {
  try {
    // A double quote cannot sit inside the quoted Oracle value, so this password is refused, and
    // the message must not contain it.
    detail::MakeConnectTarget("ORCL", "scott", "se\"cret");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).find("se\"cret"), std::string::npos) << e.what();
  }
  // An empty SQLite path and a blank inside the PostgreSQL URI are refused as well.
  EXPECT_THROW(detail::MakeConnectTarget("sqlite:", "", ""), std::runtime_error);
  EXPECT_THROW(detail::MakeConnectTarget("postgresql://h/d b", "", ""), std::runtime_error);
}

TEST(ScrubSecrets, RemovesEveryFormOfThePassword) {
  const std::string password = "p'a }w%d";
  // secretForms holds the password as written and as each escaping writes it (libpq's backslash,
  // percent-encoding, ODBC's doubled brace, SQL's doubled quote), and each of these forms becomes
  // *** in the scrubbed message.
  const auto forms = detail::MakeConnectTarget("postgresql://h/db", "u", password).secretForms;
  const std::string message =
      "plain p'a }w%d, libpq p\\'a }w%d, uri p%27a%20%7Dw%25d, odbc p'a }}w%d, sql p''a }w%d";
  const std::string scrubbed = detail::ScrubSecrets(message, forms);
  EXPECT_EQ(scrubbed, "plain ***, libpq ***, uri ***, odbc ***, sql ***");
  // An empty form matches nothing, so the message is left as it was.
  EXPECT_EQ(detail::ScrubSecrets("nothing to hide", {""}), "nothing to hide");
}

}  // namespace
}  // namespace vx::db
