// The stand-in ERP's routine tables: the scripts of the three dialects
// agree, and the tables and sample rows are made on SQLite and PostgreSQL
// beside the service's own stand-in tables.

#include "FerramentasTeste.h"
#include "erp-sample/ErpSample.h"

#include <map>
#include <sstream>
#include <thread>

namespace vx::test {
namespace {

using Kind = db::Dialect::Kind;

// A line holding only "/", with spaces or a trailing \r around it, ends a statement. Whole-line
// "--" comments and blank lines are dropped, even inside a $$ body. Semicolons in the body do not
// split it, and a last statement without "/" is still returned.
TEST(SplitRoutineScript, CutsAtSlashLinesAndKeepsBodiesWhole) {
  const std::string script =
      "-- a comment\n"
      "CREATE TABLE A (X INTEGER)\n"
      "/\n"
      "\n"
      "CREATE FUNCTION F() RETURNS INTEGER AS $$\n"
      "BEGIN\n"
      "  -- inside\n"
      "  RETURN 1;\n"
      "END\n"
      "$$   \r\n"
      "  /  \n"
      "INSERT INTO A (X)\n"
      "VALUES (1)";
  EXPECT_EQ(sample::SplitRoutineScript(script),
            (std::vector<std::string>{"CREATE TABLE A (X INTEGER)",
                                      "CREATE FUNCTION F() RETURNS INTEGER AS $$\nBEGIN\n  RETURN "
                                      "1;\nEND\n$$",
                                      "INSERT INTO A (X)\nVALUES (1)"}));
  // A script of only a comment, a blank line and a slash yields no statements.
  EXPECT_TRUE(sample::SplitRoutineScript("-- only\n\n/\n").empty());
}

// Table -> its columns in order; and the number of rows each script writes.
struct Declarado {
  std::map<std::string, std::vector<std::string>> colunas;
  std::map<std::string, int> linhas;
};

// Reads one dialect's schema script word by word. After CREATE TABLE and the name, the rest of
// that line is skipped. Each later line's first word, after leading spaces and commas, is taken as
// a column unless it is ")" or CONSTRAINT. Each INSERT adds a row to the table named after INTO.
Declarado Ler(Kind kind) {
  Declarado declarado;
  for (const std::string& comando : sample::SplitRoutineScript(sample::RoutineSchemaScript(kind))) {
    std::istringstream texto(comando);
    std::string palavra;
    std::string tabela;
    texto >> palavra;
    if (palavra == "CREATE" && (texto >> palavra) && palavra == "TABLE") {
      texto >> tabela;
      std::string linha;
      std::getline(texto, linha);
      while (std::getline(texto, linha)) {
        std::istringstream coluna(linha.substr(linha.find_first_not_of(" ,")));
        std::string nome;
        coluna >> nome;
        if (nome != ")" && nome != "CONSTRAINT") {
          declarado.colunas[tabela].push_back(nome);
        }
      }
    } else if (palavra == "INSERT" && (texto >> palavra >> tabela)) {
      ++declarado.linhas[tabela];
    }
  }
  return declarado;
}

TEST(RoutineScripts, TheDialectsDeclareTheSameTablesAndRows) {
  const Declarado oracle = Ler(Kind::Oracle);
  // Oracle is the reference: 15 tables, and VXCONSUM has 53 columns. From the second column on,
  // its names are PROX plus each SufixosProximo suffix, and the last is DIRORVALIS.
  EXPECT_EQ(oracle.colunas.size(), 15u);
  const std::vector<std::string>& consumo = oracle.colunas.at("VXCONSUM");
  ASSERT_EQ(consumo.size(), 53u);
  for (std::size_t i = 0; i < framework::SufixosProximo().size(); ++i) {
    EXPECT_EQ(consumo[i + 1], "PROX" + framework::SufixosProximo()[i]);
  }
  EXPECT_EQ(consumo.back(), "DIRORVALIS");
  // PostgreSQL and SQLite must declare the same columns in the same order and insert the same
  // number of rows into each table.
  for (const Kind kind : {Kind::PostgreSql, Kind::Sqlite}) {
    const Declarado outro = Ler(kind);
    EXPECT_EQ(outro.colunas, oracle.colunas) << db::Dialect(kind).Name();
    EXPECT_EQ(outro.linhas, oracle.linhas) << db::Dialect(kind).Name();
  }
  for (const auto& [tabela, colunas] : oracle.colunas) {
    // Every name stays within 30 characters, Oracle's long-standing identifier limit.
    EXPECT_LE(tabela.size(), 30u);
    for (const std::string& coluna : colunas) {
      EXPECT_LE(coluna.size(), 30u) << coluna;
    }
  }
}

class RotinasErpTest : public EngineTest {};

TEST_P(RotinasErpTest, TablesAndSampleRowsBesideTheServicesTables) {
  // The service's ERP tables come first. The routine tables stay absent until CreateRoutineTables
  // makes them, and making them leaves the ERP schema in place.
  sample::CreateErpSchema(*session);
  EXPECT_FALSE(sample::RoutineTablesExist(*session));
  sample::CreateRoutineTables(*session);
  EXPECT_TRUE(sample::RoutineTablesExist(*session));
  EXPECT_TRUE(sample::ErpSchemaExists(*session));

  framework::TVXFerramentas ferramentas(*session);
  for (const char* tabela :
       {"VXCONSUM", "VXPARAMFILIAL", "VXMETAPARAMFILIAL", "VXROTINA", "VXROTINAI", "VXCONTROI",
        "VXCONTRO", "VXLIB", "VXFILIAL", "VXEMPR", "VXCLIENT", "VXFORNEC", "VXPRODUT"}) {
    EXPECT_TRUE(ferramentas.ExisteTabela(tabela)) << tabela;
    // Each listed table holds exactly one sample row.
    EXPECT_EQ(ferramentas.ContarRegistros(tabela, ""), 1) << tabela << " has sample rows";
  }
  EXPECT_TRUE(ferramentas.ExisteCampo("VXCONSUM", "DIRORVALIS"));
  EXPECT_EQ(ferramentas.ObterParametroString("CON_DIRORVALIS"), "/var/lib/orvalis/");
  EXPECT_EQ(ferramentas.ContarRegistros("COUNT(*)", "VXMETAPARAMFILIAL", "NOME = 'CON_DIRORVALIS'"),
            1);
  // Creating the tables a second time on the same database throws instead of replacing them.
  EXPECT_THROW(sample::CreateRoutineTables(*session), std::runtime_error);  // already there
}

TEST_P(RotinasErpTest, DatabasesMadeAtOnceDoNotCollide) {
  // On PostgreSQL both replace the shared paramfilial functions.
  std::vector<std::string> erros(2);
  std::vector<std::thread> tarefas;
  for (std::size_t i = 0; i < erros.size(); ++i) {
    // Each thread builds its own database and session and writes only its own slot of erros, so
    // the vector needs no lock. An empty string means success.
    tarefas.emplace_back([&, i] {
      try {
        TestDatabase banco(engine());
        auto sessao = banco.Connect();
        sample::CreateRoutineTables(*sessao);
        framework::TVXFerramentas ferramentas(*sessao);
        // Branch "2" must read 3 for CON_PERCJUROS even though both threads replace the shared
        // functions.
        if (ferramentas.ObterParametroDouble("CON_PERCJUROS", "2") != 3) {
          erros[i] = "wrong parameter value";
        }
      } catch (const std::exception& e) {
        erros[i] = e.what();
      }
    });
  }
  for (std::thread& tarefa : tarefas) {
    tarefa.join();
  }
  EXPECT_EQ(erros, (std::vector<std::string>{"", ""}));
}

VX_INSTANTIATE_ENGINE_TESTS(RotinasErpTest);

}  // namespace
}  // namespace vx::test
