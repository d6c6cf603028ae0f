// The routine's main session from its command line, on SQLite and
// PostgreSQL: the schema owner made the default schema, errors without the
// password, the routine started by another connecting with what it was
// given, and the toolkit set up from the context.

#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"
#include "vxframework/services/ContextoRotina.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace vx::test {
namespace {

using framework::ESemLoginBanco;
using framework::TContextoRotina;
using framework::TFontesContexto;

// Exercises TContextoRotina against a live engine. Each test builds a context from a command line
// made of options followed by User, "-", Server and an owner, with the password supplied only
// through the VX_DB_PASSWORD entry of an in-memory environment. Fontes wires that map, the warning
// list avisos_ and the empty stream entrada_ into the context, so tests can see what it read and
// whether it warned. Sessao throws ESemLoginBanco until Conectar succeeds. On PostgreSQL the owner
// becomes the session's current schema, while SQLite ignores it. TearDown drops any extra schema
// before the base class cleans up.
class ContextoConexaoTest : public EngineTest {
 protected:
  void TearDown() override {
    // esquemaExtra_ is set only by EsquemaExtra, so tests that never made a second schema skip the
    // DROP. CASCADE also removes the tables created inside it.
    if (!esquemaExtra_.empty()) {
      Exec("DROP SCHEMA IF EXISTS " + esquemaExtra_ + " CASCADE");
    }
    EngineTest::TearDown();
  }

  // The context of a routine started with this database's login, the
  // password in VX_DB_PASSWORD.
  TContextoRotina Contexto(const std::string& proprietario, const std::string& senha,
                           std::vector<std::string> opcoes = {}) {
    // Replaces the whole environment, so nothing left from an earlier call in the same test is
    // still visible to the new context.
    ambiente_ = {{"VX_DB_PASSWORD", senha}};
    // The login words come after any options: user, "-" in the password slot, server, then owner.
    // The real password travels only through the environment.
    opcoes.insert(opcoes.end(), {User(), "-", Server(), proprietario});
    return TContextoRotina::DaLinhaDeComando(opcoes, Fontes());
  }

  TFontesContexto Fontes() {
    TFontesContexto fontes;
    // Captures this rather than a copy of the map, so the context sees whatever ambiente_ holds at
    // the moment it looks a name up.
    fontes.Ambiente = [this](const std::string& nome) -> std::optional<std::string> {
      const auto it = ambiente_.find(nome);
      return it == ambiente_.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    fontes.Aviso = [this](const std::string& texto) { avisos_.push_back(texto); };
    // The context keeps a pointer to the fixture's stream, so the fixture must outlive every
    // context built from these sources.
    fontes.Entrada = &entrada_;
    return fontes;
  }

  // PostgreSQL: a second schema beside the test's, dropped afterwards.
  std::string EsquemaExtra() {
    // The name is derived from the test's own schema, for example "t1" gives "t1_dono". The member
    // also tells TearDown what to drop.
    esquemaExtra_ = Database().Schema() + "_dono";
    Exec("CREATE SCHEMA " + esquemaExtra_);
    return esquemaExtra_;
  }

  // Opens sql and returns column V of its first row, so every caller aliases or names its column
  // V.
  static std::string Texto(db::Session& sessao, const std::string& sql) {
    db::Query query(sessao);
    query.SQL().Add(sql);
    query.Open();
    return query.FieldByName("V").AsString();
  }

  std::map<std::string, std::string> ambiente_;
  std::istringstream entrada_;
  std::vector<std::string> avisos_;

 private:
  std::string esquemaExtra_;
};

TEST_P(ContextoConexaoTest, ConnectsTheMainSessionWithTheOwnerAsTheDefaultSchema) {
  Exec("CREATE TABLE ONDE (V VARCHAR(20))");
  Exec("INSERT INTO ONDE (V) VALUES ('teste')");
  // On SQLite any owner is ignored. On PostgreSQL it is replaced below by the extra schema, which
  // holds its own ONDE with a different row.
  std::string proprietario = "QUALQUER";  // SQLite has no schemas: ignored
  if (IsPostgreSql()) {
    const std::string esquema = EsquemaExtra();
    Exec("CREATE TABLE " + esquema + ".ONDE (V VARCHAR(20))");
    Exec("INSERT INTO " + esquema + ".ONDE (V) VALUES ('dono')");
    proprietario = esquema;
    // The owner is passed upper-cased, yet current_schema() is later expected to be the schema as
    // created, so the context must resolve the upper-case name.
    for (char& c : proprietario) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));  // as Oracle writes it
    }
  }
  TContextoRotina contexto = Contexto(proprietario, Password());
  EXPECT_FALSE(contexto.Conectado());
  EXPECT_THROW(contexto.Sessao(), ESemLoginBanco);

  contexto.Conectar();
  ASSERT_TRUE(contexto.Conectado());
  EXPECT_TRUE(avisos_.empty());
  EXPECT_EQ(contexto.Sessao().Server(), Server());
  // Both schemas hold an ONDE table. The unqualified read returns 'dono' only if the owner's
  // schema is searched first.
  EXPECT_EQ(Texto(contexto.Sessao(), "SELECT V FROM ONDE"), IsPostgreSql() ? "dono" : "teste");
  if (IsPostgreSql()) {
    EXPECT_EQ(Texto(contexto.Sessao(), "SELECT current_schema() AS V"),
              Database().Schema() + "_dono");
  }
}

TEST_P(ContextoConexaoTest, AnEmptyOwnerLeavesTheServersDefaultSchema) {
  Exec("CREATE TABLE ONDE (V VARCHAR(20))");
  Exec("INSERT INTO ONDE (V) VALUES ('teste')");
  // An empty owner sets no schema, so the unqualified read finds the table in the connection's
  // usual schema.
  TContextoRotina contexto = Contexto("", Password());
  contexto.Conectar();
  EXPECT_EQ(Texto(contexto.Sessao(), "SELECT V FROM ONDE"), "teste");
}

TEST_P(ContextoConexaoTest, AnOwnerThatCannotBeTheSchemaFailsTheConnection) {
  // One schema that does not exist and one owner carrying SQL text. Neither may connect, and
  // neither may run as a statement.
  for (const std::string& proprietario :
       {Database().Schema() + "_nao_existe", std::string("DONO; DROP SCHEMA X")}) {
    SCOPED_TRACE(proprietario);
    TContextoRotina contexto = Contexto(proprietario, Password());
    if (IsSqlite()) {
      // No schemas: whatever the owner, it is not used.
      contexto.Conectar();
      EXPECT_TRUE(contexto.Conectado());
      continue;
    }
    try {
      contexto.Conectar();
      ADD_FAILURE() << "connected";
    } catch (const std::runtime_error& e) {
      const std::string texto = e.what();
      // The error quotes the owner it could not use and never contains the password.
      EXPECT_NE(texto.find("'" + proprietario + "'"), std::string::npos) << texto;
      EXPECT_EQ(texto.find(Password()), std::string::npos) << texto;
    }
    EXPECT_FALSE(contexto.Conectado());
    EXPECT_THROW(contexto.Sessao(), ESemLoginBanco);
  }
}

TEST_P(ContextoConexaoTest, AFailedConnectionNeverShowsThePassword) {
  // The password contains % and ' so that escaping is exercised. On SQLite, a database file that
  // does not exist makes the connection fail instead.
  const std::string senha = IsPostgreSql() ? Password() + "-Errada%'x" : "S3nha-Errada%'x";
  ambiente_ = {{"VX_DB_PASSWORD", senha}};
  const std::string servidor =
      IsPostgreSql() ? Server() : "sqlite:" + Database().File() + ".nao-existe";
  TContextoRotina contexto =
      TContextoRotina::DaLinhaDeComando({User(), "-", servidor, ""}, Fontes());
  try {
    contexto.Conectar();
    ADD_FAILURE() << "connected";
  } catch (const std::runtime_error& e) {
    const std::string texto = e.what();
    EXPECT_FALSE(texto.empty());
    EXPECT_EQ(texto.find(senha), std::string::npos) << texto;
    // Also looking for the fragment "Errada" catches a partial or escaped copy of the password in
    // the message.
    EXPECT_EQ(texto.find("Errada"), std::string::npos) << texto;
  }
  EXPECT_FALSE(contexto.Conectado());
}

TEST_P(ContextoConexaoTest, TheRoutineStartedByAnotherConnectsWithWhatItWasGiven) {
  Exec("CREATE TABLE ONDE (V VARCHAR(20))");
  Exec("INSERT INTO ONDE (V) VALUES ('teste')");
  // The parent is given a matricula, which the child must receive through the command it is
  // handed.
  TContextoRotina pai = Contexto("", Password(), {"--matricula", "77"});
  const auto comando = pai.ComandoRotina("VX9001", 9001, std::vector<std::string>{});
  for (const auto& argumento : comando.Argumentos) {
    // find("") would match at position 0, so the check only makes sense when the test database has
    // a password.
    if (!Password().empty()) {
      EXPECT_EQ(argumento.find(Password()), std::string::npos) << argumento;
    }
  }
  ambiente_.clear();
  // Each entry is "NAME=value", split at the first '=', so a value that itself contains '=' stays
  // whole.
  for (const auto& variavel : comando.Ambiente) {
    const auto igual = variavel.find('=');
    ambiente_[variavel.substr(0, igual)] = variavel.substr(igual + 1);
  }
  TContextoRotina filho = TContextoRotina::DaLinhaDeComando(
      std::vector<std::string>(comando.Argumentos.begin() + 1, comando.Argumentos.end()), Fontes());
  filho.Conectar();
  EXPECT_EQ(Texto(filho.Sessao(), "SELECT V FROM ONDE"), "teste");
  EXPECT_EQ(filho.CodMatricula(), 77);
  EXPECT_EQ(filho.CodRotina(), 9001);
  EXPECT_TRUE(avisos_.empty());
}

TEST_P(ContextoConexaoTest, TheToolkitAndTheTranslationTakeTheContext) {
  framework::TDialogosRoteiro dialogos;
  // The folder name includes the schema and the process id, so parallel runs on both engines do
  // not share folders.
  const std::filesystem::path raiz =
      std::filesystem::path(::testing::TempDir()) /
      ("contexto-" + Database().Schema() + std::to_string(::getpid()));
  std::filesystem::create_directories(raiz / "sp");
  std::filesystem::create_directories(raiz / "outro");
  const std::string spool = (raiz / "sp").string();
  TContextoRotina contexto =
      Contexto("", Password(),
               {"--matricula", "1234", "--perfil", "3", "--rotina", "5914", "--spool", spool});
  contexto.SetDialogos(&dialogos);
  contexto.Conectar();
  framework::TVXFerramentas ferramentas(contexto.Sessao());
  contexto.ConfigurarFerramentas(ferramentas);
  EXPECT_EQ(ferramentas.CodMatricula(), 1234);
  EXPECT_EQ(ferramentas.CodPerfil(), 3);
  EXPECT_EQ(ferramentas.CodRotina(), 5914);
  // The context appends a trailing slash to the spool folder it hands to the toolkit.
  EXPECT_EQ(ferramentas.DiretorioSpool(), spool + "/");
  // Pointer comparisons: the toolkit uses the context's own Linguas and session objects, not
  // copies.
  EXPECT_EQ(&ferramentas.VXLinguas(), &contexto.Linguas());
  EXPECT_EQ(&ferramentas.Sessao(), &contexto.Sessao());
  EXPECT_EQ(&contexto.Linguas().Dialogos(), &dialogos);
  EXPECT_EQ(contexto.Linguas().NomeLogTermoDesconhecido(), spool + "/termosDesc.txt");
  // Changing the spool after configuring moves the log of unknown terms with it.
  contexto.SetDiretorioSpool((raiz / "outro").string());
  EXPECT_EQ(contexto.Linguas().NomeLogTermoDesconhecido(),
            (raiz / "outro" / "termosDesc.txt").string());
  EXPECT_TRUE(dialogos.Mostrados().empty());
  std::filesystem::remove_all(raiz);
}

VX_INSTANTIATE_ENGINE_TESTS(ContextoConexaoTest);

}  // namespace
}  // namespace vx::test
