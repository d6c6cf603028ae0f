/*
 * Tests the creation plans for the integration tables, first as pure data and then against real
 * PostgreSQL and SQLite engines. PlanosOracle holds the expected Oracle statements step by step.
 * One test compares each plan's Oracle output with them; another checks that the PostgreSQL and
 * SQLite plans keep the same steps and comment text but use no Oracle-only types. The engine
 * fixture runs the Criar functions on a session and inspects the outcome through the CatalogoTeste
 * readers: tables, keys, indexes, layouts, defaults, repeat runs, damaged tables, error groups and
 * open transactions. A PostgreSQL-only subclass adds scratch schemas to check how the search path
 * decides which existing objects count.
 */
#include "schema/TabelasIntegracao.h"

#include "CatalogoTeste.h"
#include "support/TestDatabase.h"
#include "vxframework/db/Dialect.h"
#include "vxframework/db/Query.h"
#include "vxframework/platform/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace vx {
namespace {

using db::Dialect;
using test::ColunaCatalogo;

// ---------------------------------------------------------------------------
// The Oracle statements, line for line.

struct PassoEsperado {
  // Name of the object the step creates, which its existence query looks for.
  std::string objeto;
  // True for steps that add a column to an existing table. Their existence query searches
  // ALL_TAB_COLUMNS instead of ALL_OBJECTS.
  bool coluna;
  // Statement lines exactly as the plan holds them, one string per line, trailing comments
  // included.
  std::vector<std::string> comando;
  std::string teste;  // the existence query
};

// One expected plan: the builder under test, the table it targets, its error-grouping mode, and
// its steps in execution order.
struct PlanoEsperado {
  std::string nome;
  // Called with a dialect, so the same entry serves the Oracle comparison and the other-engine
  // comparison.
  std::function<PlanoCriacao(const Dialect&)> plano;
  std::string tabela;
  GruposDeErro grupos;
  std::vector<PassoEsperado> passos;
};

// The trailing space is part of the expected text, because TesteExistencia's output is compared
// character for character.
std::string TesteObjeto(const std::string& nome) {
  return "SELECT 1 FROM ALL_OBJECTS WHERE OBJECT_NAME = '" + nome + "' ";
}

// Column steps only exist for the filter table, so its table name is fixed here.
std::string TesteColunaFiltro(const std::string& coluna) {
  return "SELECT 1 FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'VXINTEGRACAOATEMFILTROAVERBAC' AND "
         "COLUMN_NAME = '" +
         coluna + "' ";
}

// A function-local static, built on first use and shared by both plan tests. Within each plan the
// order is the table, then its key or indexes, then any added columns.
const std::vector<PlanoEsperado>& PlanosOracle() {
  static const std::vector<PlanoEsperado> planos = {
      {"configuracao",
       PlanoTabelaConfiguracao,
       "VXINTEGRACAOATEMCONFIG",
       GruposDeErro::TestesJuntos,
       {{"VXINTEGRACAOATEMCONFIG",
         false,
         {
             "CREATE TABLE VXINTEGRACAOATEMCONFIG(",
             "    ID NUMBER(6,0) NOT NULL --Descrição: Data do retorno da AT&M",
             "   ,ENDERCOWEBSERVICE VARCHAR2(500) --Descrição: Data do retorno da AT&M",
             "   ,USUARIOWEBSERVICE VARCHAR2(100) --Descrição: Define o método que foi consumido",
             "   ,SENHAWEBSERVICE VARCHAR2(100) --Descrição: XML retornado pela AT&M",
             "   ,INTERVALOSINCRONISMO NUMBER(6,0) DEFAULT 0 --Descrição: XML retornado pela AT&M",
             "   ,ULTIMOSINCRONISMO DATE DEFAULT SYSDATE --Descrição: XML retornado pela AT&M",
             "   )",
         },
         "SELECT 1 FROM ALL_OBJECTS WHERE OBJECT_NAME = 'VXINTEGRACAOATEMCONFIG' "},
        {"VXINTEGRACAOATEMCONFIG_PK",
         false,
         {"ALTER TABLE VXINTEGRACAOATEMCONFIG ADD CONSTRAINT VXINTEGRACAOATEMCONFIG_PK PRIMARY "
          "KEY(ID)"},
         "SELECT 1 FROM ALL_OBJECTS WHERE OBJECT_NAME = 'VXINTEGRACAOATEMCONFIG_PK' "}}},
      {"filial",
       PlanoTabelaConfiguracaoFilial,
       "VXINTEGRACAOATEMCONFIGFILIAL",
       GruposDeErro::UmSoGrupo,
       {{"VXINTEGRACAOATEMCONFIGFILIAL",
         false,
         {
             "CREATE TABLE VXINTEGRACAOATEMCONFIGFILIAL(",
             " CODFILIAL VARCHAR2(2) NOT NULL --Descrição: Data do retorno da AT&M",
             ",CODATEM VARCHAR2(100) --Descrição: Define o método que foi consumido",
             ")",
         },
         TesteObjeto("VXINTEGRACAOATEMCONFIGFILIAL")},
        {"VXINTEGRACAOATEMCONFIGFILI_PK",
         false,
         {"ALTER TABLE VXINTEGRACAOATEMCONFIGFILIAL ADD CONSTRAINT VXINTEGRACAOATEMCONFIGFILI_PK "
          "PRIMARY KEY(CODFILIAL)"},
         TesteObjeto("VXINTEGRACAOATEMCONFIGFILI_PK")}}},
      {"log",
       PlanoTabelaLog,
       "VXINTEGRACAOATEMLOG",
       GruposDeErro::UmPorPasso,
       {{"VXINTEGRACAOATEMLOG",
         false,
         {
             "CREATE TABLE VXINTEGRACAOATEMLOG(",
             "    DTLOG DATE DEFAULT SYSDATE --Descrição: Data do retorno da AT&M",
             "   ,CODFILIAL VARCHAR2(2) --Descrição: Define o método que foi consumido",
             "   ,NUMTRANSVENDA NUMBER(10) --Descrição: Número da transação de venda processada",
             "   ,CODERROATEM VARCHAR2(3) --Descrição: Código do erro retornado pela AT&M",
             "   ,DESCRICAOERROATEM VARCHAR2(256) --Descrição: Descrição do erro retornado pela "
             "AT&M",
             "   ,TIPOENVIO VARCHAR2(50) --Descrição: Define o método que foi consumido",
             "   ,XMLRETORNO CLOB --Descrição: XML retornado pela AT&M",
             "   )",
         },
         TesteObjeto("VXINTEGRACAOATEMLOG")},
        {"VXINTEGRACAOATEMLOG_IDX1",
         false,
         {"CREATE INDEX VXINTEGRACAOATEMLOG_IDX1 ON VXINTEGRACAOATEMLOG(DTLOG)"},
         TesteObjeto("VXINTEGRACAOATEMLOG_IDX1")},
        {"VXINTEGRACAOATEMLOG_IDX2",
         false,
         {"CREATE INDEX VXINTEGRACAOATEMLOG_IDX2 ON VXINTEGRACAOATEMLOG(NUMTRANSVENDA)"},
         TesteObjeto("VXINTEGRACAOATEMLOG_IDX2")},
        {"VXINTEGRACAOATEMLOG_IDX3",
         false,
         {"CREATE INDEX VXINTEGRACAOATEMLOG_IDX3 ON "
          "VXINTEGRACAOATEMLOG(NUMTRANSVENDA,TIPOENVIO,CODERROATEM)"},
         TesteObjeto("VXINTEGRACAOATEMLOG_IDX3")}}},
      {"fila",
       PlanoTabelaFila,
       "VXINTEGRACAOATEMFILA",
       GruposDeErro::UmPorPasso,
       {{"VXINTEGRACAOATEMFILA",
         false,
         {
             "CREATE TABLE VXINTEGRACAOATEMFILA(",
             " NUMTRANSVENDA NUMBER(10) --Descrição: Número da transação de venda processada",
             ",TIPOENVIO VARCHAR2(50) --Descrição: Define o método que será consumido",
             ",DTINCLUSAO DATE DEFAULT SYSDATE -- Descrição: Data de inclusão do registro na fila",
             ")",
         },
         TesteObjeto("VXINTEGRACAOATEMFILA")},
        {"VXINTEGRACAOATEMFILA_IDX1",
         false,
         {"CREATE INDEX VXINTEGRACAOATEMFILA_IDX1 ON VXINTEGRACAOATEMFILA(NUMTRANSVENDA)"},
         TesteObjeto("VXINTEGRACAOATEMFILA_IDX1")},
        {"VXINTEGRACAOATEMFILA_IDX2",
         false,
         {"CREATE INDEX VXINTEGRACAOATEMFILA_IDX2 ON "
          "VXINTEGRACAOATEMFILA(NUMTRANSVENDA,TIPOENVIO)"},
         TesteObjeto("VXINTEGRACAOATEMFILA_IDX2")}}},
      {"filtro",
       PlanoTabelaFiltro,
       "VXINTEGRACAOATEMFILTROAVERBAC",
       GruposDeErro::TestesJuntos,
       {{"VXINTEGRACAOATEMFILTROAVERBAC",
         false,
         {
             "CREATE TABLE VXINTEGRACAOATEMFILTROAVERBAC(",
             "    ID NUMBER(6,0) NOT NULL --Descrição: Data do retorno da AT&M",
             "   ,FILIALID VARCHAR2(100) --Descrição: Data do retorno da AT&M",
             "   ,FILIALDESCRICAO VARCHAR2(100) --Descrição: Data do retorno da AT&M",
             "   ,VEICULOID VARCHAR2(100) --Descrição: Data do retorno da AT&M",
             "   ,VEICULODESCRICAO VARCHAR2(100) --Descrição: Data do retorno da AT&M",
             "   ,CFOPID VARCHAR2(100) --Descrição: Data do retorno da AT&M",
             "   ,CFOPDESCRICAO VARCHAR2(100) --Descrição: Data do retorno da AT&M",
             "   ,ENVIARNOTASCANCELADOS VARCHAR2(1) DEFAULT 'N' --Descrição: Data do retorno da "
             "AT&M",
             "   ,ENVIARSIMPLESREMESSA VARCHAR2(1) DEFAULT 'N' --Descrição: Data do retorno da "
             "AT&M",
             "   ,NUMNOTAINICIAL NUMBER(10,0) DEFAULT 0 --Descrição: Data do retorno da AT&M",
             "   ,NUMNOTAFINAL NUMBER(10,0) DEFAULT 0 --Descrição: Data do retorno da AT&M",
             "   ,NUMCARINICIAL NUMBER(10,0) DEFAULT 0 --Descrição: Data do retorno da AT&M",
             "   ,NUMCARFINAL NUMBER(10,0) DEFAULT 0 --Descrição: Data do retorno da AT&M",
             "   ,NUMTRANSVENDA NUMBER(10,0) DEFAULT 0 --Descrição: Data do retorno da AT&M",
             "   ,FRETEDESPACHOCIF VARCHAR2(1) DEFAULT 'S' --Descrição: Data do retorno da AT&M",
             "   ,FRETEDESPACHOFOB VARCHAR2(1) DEFAULT 'S' --Descrição: Data do retorno da AT&M",
             "   ,TIPOAVERBACAONFE VARCHAR2(1) DEFAULT 'S' --Descrição: Data do retorno da AT&M",
             "   ,TIPOAVERBACAOCTE VARCHAR2(1) DEFAULT 'S' --Descrição: Data do retorno da AT&M",
             "   )",
         },
         TesteObjeto("VXINTEGRACAOATEMFILTROAVERBAC")},
        {"VXINTEGRACAOATEMFILTROAVER_PK",
         false,
         {"ALTER TABLE VXINTEGRACAOATEMFILTROAVERBAC ADD CONSTRAINT VXINTEGRACAOATEMFILTROAVER_PK "
          "PRIMARY KEY(ID)"},
         TesteObjeto("VXINTEGRACAOATEMFILTROAVER_PK")},
        {"FRETEDESPACHOTERCEIRO",
         true,
         {"ALTER TABLE VXINTEGRACAOATEMFILTROAVERBAC ADD FRETEDESPACHOTERCEIRO VARCHAR2(1) "
          "DEFAULT 'S' "},
         TesteColunaFiltro("FRETEDESPACHOTERCEIRO")},
        {"FRETEDESPACHOREMETENTE",
         true,
         {"ALTER TABLE VXINTEGRACAOATEMFILTROAVERBAC ADD FRETEDESPACHOREMETENTE VARCHAR2(1) "
          "DEFAULT 'S' "},
         TesteColunaFiltro("FRETEDESPACHOREMETENTE")},
        {"FRETEDESPACHODESTINATARIO",
         true,
         {"ALTER TABLE VXINTEGRACAOATEMFILTROAVERBAC ADD FRETEDESPACHODESTINATARIO VARCHAR2(1) "
          "DEFAULT 'S' "},
         TesteColunaFiltro("FRETEDESPACHODESTINATARIO")},
        {"FRETEDESPACHOSEMTRANSPORTE",
         true,
         {"ALTER TABLE VXINTEGRACAOATEMFILTROAVERBAC ADD FRETEDESPACHOSEMTRANSPORTE VARCHAR2(1) "
          "DEFAULT 'S' "},
         TesteColunaFiltro("FRETEDESPACHOSEMTRANSPORTE")}}},
  };
  return planos;
}

TEST(TabelasIntegracaoOracle, PlanosSaoOsComandosDoBancoDoErp) {
  const Dialect oracle(Dialect::Kind::Oracle);
  for (const auto& esperado : PlanosOracle()) {
    SCOPED_TRACE(esperado.nome);
    const PlanoCriacao plano = esperado.plano(oracle);
    EXPECT_EQ(plano.tabela, esperado.tabela);
    EXPECT_EQ(plano.grupos, esperado.grupos);
    // ASSERT_EQ leaves the whole test, so a step-count mismatch in one plan skips the remaining
    // plans instead of indexing past the end of passos.
    ASSERT_EQ(plano.passos.size(), esperado.passos.size());
    for (std::size_t i = 0; i < plano.passos.size(); ++i) {
      SCOPED_TRACE(esperado.passos[i].objeto);
      EXPECT_EQ(plano.passos[i].objeto, esperado.passos[i].objeto);
      EXPECT_EQ(plano.passos[i].coluna, esperado.passos[i].coluna);
      EXPECT_EQ(plano.passos[i].comando, esperado.passos[i].comando);
      // The existence query is compared as exact text, including quoting and the trailing space.
      EXPECT_EQ(TesteExistencia(plano, plano.passos[i], oracle), esperado.passos[i].teste);
    }
  }
}

// The other engines run the same steps with the same comments; only the
// Oracle types and SYSDATE are replaced.
TEST(TabelasIntegracaoOutrosBancos, MesmosPassosSemTiposDoOracle) {
  const Dialect oracle(Dialect::Kind::Oracle);
  for (const Dialect outro : {Dialect(Dialect::Kind::PostgreSql), Dialect(Dialect::Kind::Sqlite)}) {
    for (const auto& esperado : PlanosOracle()) {
      SCOPED_TRACE(std::string(outro.Name()) + " " + esperado.nome);
      const PlanoCriacao plano = esperado.plano(outro);
      // The reference is the same builder run for Oracle, not the literal table, so the only thing
      // that differs is the dialect.
      const PlanoCriacao original = esperado.plano(oracle);
      EXPECT_EQ(plano.tabela, original.tabela);
      EXPECT_EQ(plano.grupos, original.grupos);
      ASSERT_EQ(plano.passos.size(), original.passos.size());
      for (std::size_t i = 0; i < plano.passos.size(); ++i) {
        EXPECT_EQ(plano.passos[i].objeto, original.passos[i].objeto);
        EXPECT_EQ(plano.passos[i].coluna, original.passos[i].coluna);
        ASSERT_EQ(plano.passos[i].comando.size(), original.passos[i].comando.size());
        for (std::size_t l = 0; l < plano.passos[i].comando.size(); ++l) {
          const std::string& linha = plano.passos[i].comando[l];
          const std::string& linhaOracle = original.passos[i].comando[l];
          // Everything from the first "--" onward must match exactly. For example, the tail of "
          // ,CODFILIAL VARCHAR2(2) --Descrição..." must appear unchanged in the PostgreSQL and
          // SQLite plans.
          const auto comentario = linhaOracle.find("--");
          if (comentario != std::string::npos) {
            EXPECT_EQ(linha.substr(linha.find("--")), linhaOracle.substr(comentario));
          }
          // When there is no "--", find returns npos and the whole line counts as code.
          const std::string codigo = linha.substr(0, linha.find("--"));
          // The comment text is excluded because it must stay identical to Oracle's. " DATE " has
          // spaces so it only matches DATE as a separate word, not inside a longer one.
          for (const char* oracleSo : {"NUMBER", "VARCHAR2", "CLOB", "SYSDATE", " DATE "}) {
            EXPECT_EQ(codigo.find(oracleSo), std::string::npos) << linha;
          }
        }
      }
    }
  }
}

// The name check must run before any query. No session exists here, and each bad name has to throw
// std::invalid_argument on all three dialects. The names cover an embedded quote, lower case, an
// empty string, spaces, and a 33-character name.
TEST(TabelasIntegracao, NomesForaDoPadraoNuncaChegamAoCatalogo) {
  // A plan with no steps is enough, since only TesteExistencia is called.
  PlanoCriacao plano{"VXINTEGRACAOATEMCONFIG", GruposDeErro::UmPorPasso, {}};
  for (const std::string nome : {"X' OR '1'='1", "vxminusculo", "", "NOME COM ESPACO",
                                 "UM_NOME_COM_MAIS_DE_TRINTA_LETRAS"}) {
    SCOPED_TRACE(nome);
    // The command is never executed, so its content does not matter.
    const PassoCriacao passo{nome, false, {"SELECT 1"}};
    for (const Dialect d : {Dialect(Dialect::Kind::Oracle), Dialect(Dialect::Kind::PostgreSql),
                            Dialect(Dialect::Kind::Sqlite)}) {
      EXPECT_THROW(TesteExistencia(plano, passo, d), std::invalid_argument);
    }
  }
}

// ---------------------------------------------------------------------------
// On the engines.

class TabelasIntegracaoTest : public test::EngineTest {
 protected:
  // Builds the five tables in this order on the fixture's session. Tests call it again to check
  // that a repeat run changes nothing.
  void CriarTodas() {
    CriarTabelaConfiguracao(*session);
    CriarTabelaConfiguracaoFilial(*session);
    CriarTabelaLog(*session);
    CriarTabelaFila(*session);
    CriarTabelaFiltro(*session);
  }

  // Returned on the heap so the caller keeps the query, and its open result, alive while reading
  // fields.
  std::unique_ptr<db::Query> Abrir(const std::string& sql) {
    auto query = std::make_unique<db::Query>(*session);
    query->SQL().Add(sql);
    query->Open();
    return query;
  }

  // Reads the full index map on every call. The name must be upper case, and primary keys appear
  // here as unique indexes named after their constraint.
  bool ExisteIndice(const std::string& nome) { return test::Indices(*session).count(nome) > 0; }

  // Seconds between a date read from the database and this machine's clock.
  static double SegundosDeAgora(const DateTime& data) {
    // The factor 86400 turns a serial difference counted in days into seconds; for example,
    // 0.00005 days becomes 4.32 seconds.
    return std::fabs(data.ToSerial() - Clock::System().Now().ToSerial()) * 86400.0;
  }

  // The type a column of the given Oracle type has on this engine.
  std::string Tipo(const std::string& oracle) const {
    struct Mapa {
      const char* oracle;
      const char* postgresql;
      const char* sqlite;
    };
    // Maps each Oracle type used in the expected layouts to the text Colunas reports: format_type
    // spelling on PostgreSQL and the upper-cased declared type on SQLite.
    static const Mapa mapa[] = {
        {"NUMBER(6,0)", "numeric(6,0)", "INTEGER"},
        {"NUMBER(10,0)", "numeric(10,0)", "BIGINT"},
        {"VARCHAR2(1)", "character varying(1)", "VARCHAR(1)"},
        {"VARCHAR2(2)", "character varying(2)", "VARCHAR(2)"},
        {"VARCHAR2(3)", "character varying(3)", "VARCHAR(3)"},
        {"VARCHAR2(50)", "character varying(50)", "VARCHAR(50)"},
        {"VARCHAR2(100)", "character varying(100)", "VARCHAR(100)"},
        {"VARCHAR2(256)", "character varying(256)", "VARCHAR(256)"},
        {"VARCHAR2(500)", "character varying(500)", "VARCHAR(500)"},
        {"CLOB", "text", "TEXT"},
        {"DATE", "timestamp(0) without time zone", "TIMESTAMP"},
    };
    for (const auto& m : mapa) {
      if (oracle == m.oracle) {
        return IsPostgreSql() ? m.postgresql : m.sqlite;
      }
    }
    // An unmapped type stops the test at once, so a typo in an expected layout cannot silently
    // compare against a wrong type.
    throw std::logic_error("no mapping for " + oracle);
  }

  // Expected layouts are written once, in Oracle types, as (name, type, not null) and converted
  // here for whichever engine runs.
  std::vector<ColunaCatalogo> Layout(
      const std::vector<std::tuple<std::string, std::string, bool>>& colunas) const {
    std::vector<ColunaCatalogo> layout;
    for (const auto& [nome, oracle, naoNulo] : colunas) {
      layout.push_back({nome, Tipo(oracle), naoNulo});
    }
    return layout;
  }
};

TEST_P(TabelasIntegracaoTest, EsquemaVazioGanhaTodasAsTabelasChavesEIndices) {
  CriarTodas();

  // Tabelas sorts its result, so the expected list is alphabetical, not in creation order.
  EXPECT_EQ(test::Tabelas(*session),
            (std::vector<std::string>{"VXINTEGRACAOATEMCONFIG", "VXINTEGRACAOATEMCONFIGFILIAL",
                                      "VXINTEGRACAOATEMFILA", "VXINTEGRACAOATEMFILTROAVERBAC",
                                      "VXINTEGRACAOATEMLOG"}));
  // Only the three primary keys carry " UNIQUE", because they appear as unique indexes on both
  // engines; plain indexes have no suffix.
  const std::map<std::string, std::string> indices = {
      {"VXINTEGRACAOATEMCONFIG_PK", "VXINTEGRACAOATEMCONFIG(ID) UNIQUE"},
      {"VXINTEGRACAOATEMCONFIGFILI_PK", "VXINTEGRACAOATEMCONFIGFILIAL(CODFILIAL) UNIQUE"},
      {"VXINTEGRACAOATEMLOG_IDX1", "VXINTEGRACAOATEMLOG(DTLOG)"},
      {"VXINTEGRACAOATEMLOG_IDX2", "VXINTEGRACAOATEMLOG(NUMTRANSVENDA)"},
      {"VXINTEGRACAOATEMLOG_IDX3", "VXINTEGRACAOATEMLOG(NUMTRANSVENDA,TIPOENVIO,CODERROATEM)"},
      {"VXINTEGRACAOATEMFILA_IDX1", "VXINTEGRACAOATEMFILA(NUMTRANSVENDA)"},
      {"VXINTEGRACAOATEMFILA_IDX2", "VXINTEGRACAOATEMFILA(NUMTRANSVENDA,TIPOENVIO)"},
      {"VXINTEGRACAOATEMFILTROAVER_PK", "VXINTEGRACAOATEMFILTROAVERBAC(ID) UNIQUE"},
  };
  EXPECT_EQ(test::Indices(*session), indices);
  // Checked only on PostgreSQL, because ChavesPrimarias is always empty on SQLite.
  if (IsPostgreSql()) {
    EXPECT_EQ(test::ChavesPrimarias(*session, "VXINTEGRACAOATEMCONFIG"),
              std::vector<std::string>{"VXINTEGRACAOATEMCONFIG_PK"});
    EXPECT_EQ(test::ChavesPrimarias(*session, "VXINTEGRACAOATEMCONFIGFILIAL"),
              std::vector<std::string>{"VXINTEGRACAOATEMCONFIGFILI_PK"});
    EXPECT_EQ(test::ChavesPrimarias(*session, "VXINTEGRACAOATEMFILTROAVERBAC"),
              std::vector<std::string>{"VXINTEGRACAOATEMFILTROAVER_PK"});
  }

  EXPECT_EQ(test::Colunas(*session, "VXINTEGRACAOATEMCONFIG"),
            Layout({{"ID", "NUMBER(6,0)", true},
                    {"ENDERCOWEBSERVICE", "VARCHAR2(500)", false},
                    {"USUARIOWEBSERVICE", "VARCHAR2(100)", false},
                    {"SENHAWEBSERVICE", "VARCHAR2(100)", false},
                    {"INTERVALOSINCRONISMO", "NUMBER(6,0)", false},
                    {"ULTIMOSINCRONISMO", "DATE", false}}));
  EXPECT_EQ(test::Colunas(*session, "VXINTEGRACAOATEMCONFIGFILIAL"),
            Layout({{"CODFILIAL", "VARCHAR2(2)", true}, {"CODATEM", "VARCHAR2(100)", false}}));
  EXPECT_EQ(test::Colunas(*session, "VXINTEGRACAOATEMLOG"),
            Layout({{"DTLOG", "DATE", false},
                    {"CODFILIAL", "VARCHAR2(2)", false},
                    {"NUMTRANSVENDA", "NUMBER(10,0)", false},
                    {"CODERROATEM", "VARCHAR2(3)", false},
                    {"DESCRICAOERROATEM", "VARCHAR2(256)", false},
                    {"TIPOENVIO", "VARCHAR2(50)", false},
                    {"XMLRETORNO", "CLOB", false}}));
  EXPECT_EQ(test::Colunas(*session, "VXINTEGRACAOATEMFILA"),
            Layout({{"NUMTRANSVENDA", "NUMBER(10,0)", false},
                    {"TIPOENVIO", "VARCHAR2(50)", false},
                    {"DTINCLUSAO", "DATE", false}}));
  // 22 columns: the 18 from CREATE TABLE in declaration order, followed by the four added by ALTER
  // TABLE steps.
  EXPECT_EQ(test::Colunas(*session, "VXINTEGRACAOATEMFILTROAVERBAC"),
            Layout({{"ID", "NUMBER(6,0)", true},
                    {"FILIALID", "VARCHAR2(100)", false},
                    {"FILIALDESCRICAO", "VARCHAR2(100)", false},
                    {"VEICULOID", "VARCHAR2(100)", false},
                    {"VEICULODESCRICAO", "VARCHAR2(100)", false},
                    {"CFOPID", "VARCHAR2(100)", false},
                    {"CFOPDESCRICAO", "VARCHAR2(100)", false},
                    {"ENVIARNOTASCANCELADOS", "VARCHAR2(1)", false},
                    {"ENVIARSIMPLESREMESSA", "VARCHAR2(1)", false},
                    {"NUMNOTAINICIAL", "NUMBER(10,0)", false},
                    {"NUMNOTAFINAL", "NUMBER(10,0)", false},
                    {"NUMCARINICIAL", "NUMBER(10,0)", false},
                    {"NUMCARFINAL", "NUMBER(10,0)", false},
                    {"NUMTRANSVENDA", "NUMBER(10,0)", false},
                    {"FRETEDESPACHOCIF", "VARCHAR2(1)", false},
                    {"FRETEDESPACHOFOB", "VARCHAR2(1)", false},
                    {"TIPOAVERBACAONFE", "VARCHAR2(1)", false},
                    {"TIPOAVERBACAOCTE", "VARCHAR2(1)", false},
                    {"FRETEDESPACHOTERCEIRO", "VARCHAR2(1)", false},
                    {"FRETEDESPACHOREMETENTE", "VARCHAR2(1)", false},
                    {"FRETEDESPACHODESTINATARIO", "VARCHAR2(1)", false},
                    {"FRETEDESPACHOSEMTRANSPORTE", "VARCHAR2(1)", false}}));
}

TEST_P(TabelasIntegracaoTest, SegundaCriacaoNaoMudaNada) {
  CriarTodas();
  // Rows are stored first, so a second run that dropped and recreated a table would lose them.
  Exec("INSERT INTO VXINTEGRACAOATEMFILA(NUMTRANSVENDA, TIPOENVIO) VALUES(123, 'AVERBARNFE')");
  Exec("INSERT INTO VXINTEGRACAOATEMFILTROAVERBAC(ID, FRETEDESPACHOTERCEIRO) VALUES(1, 'N')");
  // Retrato includes oids or root pages, so even a rebuild that produced an identical layout would
  // change the text.
  const std::string antes = test::Retrato(*session);

  CriarTodas();

  EXPECT_EQ(test::Retrato(*session), antes);
  EXPECT_EQ(test::Textos(*session, "SELECT TIPOENVIO FROM VXINTEGRACAOATEMFILA"),
            std::vector<std::string>{"AVERBARNFE"});
  EXPECT_EQ(
      test::Textos(*session, "SELECT FRETEDESPACHOTERCEIRO FROM VXINTEGRACAOATEMFILTROAVERBAC"),
      std::vector<std::string>{"N"});
}

TEST_P(TabelasIntegracaoTest, NumeroDeTransacaoDeDezDigitosVoltaIgual) {
  CriarTodas();
  // 9876543210 is larger than a 32-bit int (2147483647) but below 2^53, so a double holds it
  // exactly. The column must keep all ten digits, and AsInteger must return the 64-bit value.
  const double numero = 9876543210.0;
  for (const std::string tabela :
       {"VXINTEGRACAOATEMLOG", "VXINTEGRACAOATEMFILA", "VXINTEGRACAOATEMFILTROAVERBAC"}) {
    SCOPED_TRACE(tabela);
    db::Query insert(*session);
    if (tabela == "VXINTEGRACAOATEMFILTROAVERBAC") {
      // The filter table's ID is NOT NULL and its key, so the row needs one.
      insert.SQL().Add("INSERT INTO " + tabela + "(ID, NUMTRANSVENDA) VALUES(1, :NUMTRANSVENDA)");
    } else {
      insert.SQL().Add("INSERT INTO " + tabela + "(NUMTRANSVENDA) VALUES(:NUMTRANSVENDA)");
    }
    insert.ParamByName("NUMTRANSVENDA").SetAsFloat(numero);
    insert.ExecSQL();

    db::Query select(*session);
    select.SQL().Add("SELECT NUMTRANSVENDA FROM " + tabela +
                     " WHERE NUMTRANSVENDA = :NUMTRANSVENDA");
    select.ParamByName("NUMTRANSVENDA").SetAsFloat(numero);
    select.Open();
    ASSERT_EQ(select.RecordCount(), 1u);
    EXPECT_EQ(select.FieldByName("NUMTRANSVENDA").AsFloat(), numero);
    EXPECT_EQ(select.FieldByName("NUMTRANSVENDA").AsInteger(), 9876543210LL);
  }
}

TEST_P(TabelasIntegracaoTest, ValoresPadraoDasColunas) {
  CriarTodas();
  // Only the required or tested column is given, so every other column takes its default.
  Exec("INSERT INTO VXINTEGRACAOATEMCONFIG(ID) VALUES(1)");
  Exec("INSERT INTO VXINTEGRACAOATEMLOG(NUMTRANSVENDA) VALUES(1)");
  Exec("INSERT INTO VXINTEGRACAOATEMFILA(NUMTRANSVENDA) VALUES(1)");
  Exec("INSERT INTO VXINTEGRACAOATEMFILTROAVERBAC(ID) VALUES(1)");

  auto config = Abrir("SELECT INTERVALOSINCRONISMO, ULTIMOSINCRONISMO FROM VXINTEGRACAOATEMCONFIG");
  EXPECT_FALSE(config->FieldByName("INTERVALOSINCRONISMO").IsNull());
  EXPECT_EQ(config->FieldByName("INTERVALOSINCRONISMO").AsInteger(), 0);
  // Date defaults must be the current time, within 5 seconds of this machine's clock.
  EXPECT_LT(SegundosDeAgora(config->FieldByName("ULTIMOSINCRONISMO").AsDateTime()), 5.0);
  // The default must carry no fraction of a second on either engine.
  EXPECT_EQ(config->FieldByName("ULTIMOSINCRONISMO").AsDateTime().millisecond, 0);
  auto log = Abrir("SELECT DTLOG, CODERROATEM FROM VXINTEGRACAOATEMLOG");
  EXPECT_LT(SegundosDeAgora(log->FieldByName("DTLOG").AsDateTime()), 5.0);
  // CODERROATEM has no default, so it stays null.
  EXPECT_TRUE(log->FieldByName("CODERROATEM").IsNull());
  auto fila = Abrir("SELECT DTINCLUSAO FROM VXINTEGRACAOATEMFILA");
  EXPECT_LT(SegundosDeAgora(fila->FieldByName("DTINCLUSAO").AsDateTime()), 5.0);

  auto filtro = Abrir("SELECT * FROM VXINTEGRACAOATEMFILTROAVERBAC");
  for (const char* coluna : {"ENVIARNOTASCANCELADOS", "ENVIARSIMPLESREMESSA"}) {
    EXPECT_EQ(filtro->FieldByName(coluna).AsString(), "N") << coluna;
  }
  for (const char* coluna :
       {"NUMNOTAINICIAL", "NUMNOTAFINAL", "NUMCARINICIAL", "NUMCARFINAL", "NUMTRANSVENDA"}) {
    EXPECT_FALSE(filtro->FieldByName(coluna).IsNull()) << coluna;
    // AsFloat compares the numeric defaults the same way whatever storage class the engine uses.
    EXPECT_EQ(filtro->FieldByName(coluna).AsFloat(), 0.0) << coluna;
  }
  for (const char* coluna : {"FRETEDESPACHOCIF", "FRETEDESPACHOFOB", "TIPOAVERBACAONFE",
                             "TIPOAVERBACAOCTE", "FRETEDESPACHOTERCEIRO", "FRETEDESPACHOREMETENTE",
                             "FRETEDESPACHODESTINATARIO", "FRETEDESPACHOSEMTRANSPORTE"}) {
    EXPECT_EQ(filtro->FieldByName(coluna).AsString(), "S") << coluna;
  }
  // FILIALID has no default.
  EXPECT_TRUE(filtro->FieldByName("FILIALID").IsNull());
}

// Recreates the filter table with only the first step's CREATE TABLE: 18 columns, no key.
// CriarTabelaFiltro must then add the key and the four new columns while keeping the stored row.
TEST_P(TabelasIntegracaoTest, FiltroDeVersaoAntigaGanhaAsQuatroColunasComS) {
  // The filter table as the first version made it, with its saved row.
  const PlanoCriacao plano = PlanoTabelaFiltro(session->dialect());
  db::Query antiga(*session);
  // The lines are joined into a single statement, as the plan itself does.
  for (const auto& linha : plano.passos.at(0).comando) {
    antiga.SQL().Add(linha);
  }
  antiga.ExecSQL();
  Exec(
      "INSERT INTO VXINTEGRACAOATEMFILTROAVERBAC(ID, FILIALID, FRETEDESPACHOCIF) "
      "VALUES(1, '1,2', 'N')");
  // Guards that the table starts with 18 columns, so the later count of 22 proves that exactly
  // four were added.
  ASSERT_EQ(test::Colunas(*session, "VXINTEGRACAOATEMFILTROAVERBAC").size(), 18u);

  CriarTabelaFiltro(*session);

  const auto colunas = test::Colunas(*session, "VXINTEGRACAOATEMFILTROAVERBAC");
  ASSERT_EQ(colunas.size(), 22u);
  // The added columns come last, at positions 18 to 21, in step order.
  EXPECT_EQ(colunas[18].nome, "FRETEDESPACHOTERCEIRO");
  EXPECT_EQ(colunas[19].nome, "FRETEDESPACHOREMETENTE");
  EXPECT_EQ(colunas[20].nome, "FRETEDESPACHODESTINATARIO");
  EXPECT_EQ(colunas[21].nome, "FRETEDESPACHOSEMTRANSPORTE");
  EXPECT_TRUE(ExisteIndice("VXINTEGRACAOATEMFILTROAVER_PK"));

  auto linha = Abrir("SELECT * FROM VXINTEGRACAOATEMFILTROAVERBAC");
  ASSERT_EQ(linha->RecordCount(), 1u);
  EXPECT_EQ(linha->FieldByName("FILIALID").AsString(), "1,2");
  EXPECT_EQ(linha->FieldByName("FRETEDESPACHOCIF").AsString(), "N");
  for (const char* coluna : {"FRETEDESPACHOTERCEIRO", "FRETEDESPACHOREMETENTE",
                             "FRETEDESPACHODESTINATARIO", "FRETEDESPACHOSEMTRANSPORTE"}) {
    // The existing row receives the new columns' default 'S', while its old values ("1,2" and 'N')
    // stay.
    EXPECT_EQ(linha->FieldByName(coluna).AsString(), "S") << coluna;
  }
}

// A table that exists in a shape the statements do not expect: the steps
// that cannot work fail silently and the others still run.
TEST_P(TabelasIntegracaoTest, TabelaExistenteComColunaFaltandoNaoImpedeOsOutrosPassos) {
  struct Caso {
    std::string nome;
    std::string tabelaExistente;
    std::function<void(db::Session&)> criar;
    std::vector<std::string> presentes;
    std::vector<std::string> ausentes;
  };
  // Each case pre-creates a table missing a column that one index or key step needs. That step
  // fails, and steps that only need the columns present still run. Each case uses a different
  // table, so the cases do not interfere.
  const std::vector<Caso> casos = {
      {"log sem DTLOG",
       "CREATE TABLE VXINTEGRACAOATEMLOG(NUMTRANSVENDA NUMERIC(10,0), TIPOENVIO VARCHAR(50), "
       "CODERROATEM VARCHAR(3))",
       CriarTabelaLog,
       {"VXINTEGRACAOATEMLOG_IDX2", "VXINTEGRACAOATEMLOG_IDX3"},
       {"VXINTEGRACAOATEMLOG_IDX1"}},
      {"fila sem TIPOENVIO",
       "CREATE TABLE VXINTEGRACAOATEMFILA(NUMTRANSVENDA NUMERIC(10,0))",
       CriarTabelaFila,
       {"VXINTEGRACAOATEMFILA_IDX1"},
       {"VXINTEGRACAOATEMFILA_IDX2"}},
      {"configuracao sem ID",
       "CREATE TABLE VXINTEGRACAOATEMCONFIG(ENDERCOWEBSERVICE VARCHAR(500))",
       CriarTabelaConfiguracao,
       {},
       {"VXINTEGRACAOATEMCONFIG_PK"}},
      {"filtro sem ID",
       "CREATE TABLE VXINTEGRACAOATEMFILTROAVERBAC(FILIALID VARCHAR(100))",
       CriarTabelaFiltro,
       {},
       {"VXINTEGRACAOATEMFILTROAVER_PK"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Exec(caso.tabelaExistente);
    // Errors from the failing steps must not reach the caller.
    EXPECT_NO_THROW(caso.criar(*session));
    for (const auto& nome : caso.presentes) {
      EXPECT_TRUE(ExisteIndice(nome)) << nome;
    }
    for (const auto& nome : caso.ausentes) {
      EXPECT_FALSE(ExisteIndice(nome)) << nome;
    }
  }
  // The filter table without its key still gains the added columns: each
  // creating statement is a group of its own.
  EXPECT_EQ(test::Colunas(*session, "VXINTEGRACAOATEMFILTROAVERBAC").size(), 5u);
}

// The error groups of a creation, shown with a scratch table whose second
// step cannot work; run in auto-commit mode and inside an open transaction,
// which must stay usable afterwards.
TEST_P(TabelasIntegracaoTest, GruposDeErroDecidemQuaisPassosSeguemUmaFalha) {
  // terceiroPassoCriado says whether the third step still ran after the second failed: with
  // UmSoGrupo it did not, with the other two modes it did.
  struct Caso {
    GruposDeErro grupos;
    bool terceiroPassoCriado;
  };
  const Caso casos[] = {
      {GruposDeErro::TestesJuntos, true},
      {GruposDeErro::UmSoGrupo, false},
      {GruposDeErro::UmPorPasso, true},
  };
  for (const bool emTransacao : {false, true}) {
    for (const auto& caso : casos) {
      SCOPED_TRACE(std::to_string(static_cast<int>(caso.grupos)) +
                   (emTransacao ? " in a transaction" : " auto-commit"));
      // A table outside the plan whose row count shows whether the surrounding transaction
      // survived: 2 rows when it committed, 0 in auto-commit mode, where nothing is inserted.
      Exec("CREATE TABLE VXTESTEANTERIOR(A INTEGER)");
      // The second step indexes NAOHA, which the table lacks, so it always fails. The first step's
      // inline comment must not break its CREATE TABLE.
      const PlanoCriacao plano{
          "VXTESTEGRUPOS",
          caso.grupos,
          {{"VXTESTEGRUPOS",
            false,
            {"CREATE TABLE VXTESTEGRUPOS(", " A INTEGER --um: comentario", ")"}},
           {"VXTESTEGRUPOS_IDX1",
            false,
            {"CREATE INDEX VXTESTEGRUPOS_IDX1 ON VXTESTEGRUPOS(NAOHA)"}},
           {"VXTESTEGRUPOS_IDX2", false, {"CREATE INDEX VXTESTEGRUPOS_IDX2 ON VXTESTEGRUPOS(A)"}}}};
      if (emTransacao) {
        session->StartTransaction();
        Exec("INSERT INTO VXTESTEANTERIOR(A) VALUES(1)");
      }

      EXPECT_NO_THROW(ExecutarPlanoCriacao(*session, plano));

      if (emTransacao) {
        // After the failed step the transaction must still be open and able to take a new
        // statement and commit.
        ASSERT_TRUE(session->InTransaction());
        ASSERT_NO_THROW(Exec("INSERT INTO VXTESTEANTERIOR(A) VALUES(2)"));
        ASSERT_NO_THROW(session->Commit());
      }
      // The first step succeeds in every mode, so the scratch table always exists.
      EXPECT_EQ(test::Tabelas(*session),
                (std::vector<std::string>{"VXTESTEANTERIOR", "VXTESTEGRUPOS"}));
      EXPECT_FALSE(ExisteIndice("VXTESTEGRUPOS_IDX1"));
      EXPECT_EQ(ExisteIndice("VXTESTEGRUPOS_IDX2"), caso.terceiroPassoCriado);
      EXPECT_EQ(test::Textos(*session, "SELECT COUNT(*) FROM VXTESTEANTERIOR"),
                std::vector<std::string>{emTransacao ? "2" : "0"});
      // Both tables are dropped so the next iteration starts from the same empty schema.
      Exec("DROP TABLE VXTESTEGRUPOS");
      Exec("DROP TABLE VXTESTEANTERIOR");
    }
  }
}

TEST_P(TabelasIntegracaoTest, CriacaoDentroDeUmaTransacaoNaoAQuebra) {
  // Built before the transaction, so the later insert has a table to write to.
  CriarTabelaConfiguracao(*session);
  // A log table in a shape that makes one of its index steps fail.
  Exec(
      "CREATE TABLE VXINTEGRACAOATEMLOG(NUMTRANSVENDA NUMERIC(10,0), TIPOENVIO VARCHAR(50), "
      "CODERROATEM VARCHAR(3))");
  session->StartTransaction();
  Exec("INSERT INTO VXINTEGRACAOATEMCONFIG(ID, USUARIOWEBSERVICE) VALUES(1, 'antes')");

  CriarTabelaLog(*session);
  CriarTabelaFila(*session);
  // Runs again on a complete table, inside the transaction, after the failure.
  CriarTabelaConfiguracao(*session);

  ASSERT_TRUE(session->InTransaction());
  ASSERT_NO_THROW(Exec("UPDATE VXINTEGRACAOATEMCONFIG SET SENHAWEBSERVICE = 'depois'"));
  ASSERT_NO_THROW(session->Commit());

  // A separate session sees only committed data. The insert, the update and the indexes it finds
  // therefore prove the whole transaction committed.
  auto other = NewSession();
  db::Query query(*other);
  query.SQL().Add("SELECT USUARIOWEBSERVICE, SENHAWEBSERVICE FROM VXINTEGRACAOATEMCONFIG");
  query.Open();
  ASSERT_EQ(query.RecordCount(), 1u);
  EXPECT_EQ(query.FieldByName("USUARIOWEBSERVICE").AsString(), "antes");
  EXPECT_EQ(query.FieldByName("SENHAWEBSERVICE").AsString(), "depois");
  const auto indices = test::Indices(*other);
  EXPECT_EQ(indices.count("VXINTEGRACAOATEMLOG_IDX1"), 0u);
  for (const char* nome : {"VXINTEGRACAOATEMLOG_IDX2", "VXINTEGRACAOATEMLOG_IDX3",
                           "VXINTEGRACAOATEMFILA_IDX1", "VXINTEGRACAOATEMFILA_IDX2"}) {
    EXPECT_EQ(indices.count(nome), 1u) << nome;
  }
}

// Objects count where the service's unqualified statements would reach them,
// along the session's search path; a schema off the path does not count.
class TabelasIntegracaoPostgreSqlTest : public TabelasIntegracaoTest {
 protected:
  // Errors become test failures instead of exceptions, so every remaining schema is still dropped
  // and the base TearDown still runs. CASCADE removes the objects inside each schema.
  void TearDown() override {
    for (const std::string& esquema : esquemas_) {
      try {
        Exec("DROP SCHEMA IF EXISTS " + esquema + " CASCADE");
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    }
    TabelasIntegracaoTest::TearDown();
  }

  // A new schema (dropped after the test) and a session whose search path
  // is that schema alone, to build and read objects there.
  std::unique_ptr<db::Session> NovoEsquema(const std::string& sufixo) {
    // The name is the fixture's schema plus a suffix. It is recorded right after creation so
    // TearDown drops it even if a later step fails.
    const std::string esquema = Database().Schema() + "_" + sufixo;
    Exec("CREATE SCHEMA " + esquema);
    esquemas_.push_back(esquema);
    auto sessao = NewSession();
    // With the search path set to this schema alone, unqualified statements on the new session
    // create and read objects there.
    test::Executar(*sessao, "SET search_path TO " + esquema);
    return sessao;
  }

 private:
  // Schemas created by the current test, dropped in creation order by TearDown.
  std::vector<std::string> esquemas_;
};

TEST_P(TabelasIntegracaoPostgreSqlTest, ObjetoDeMesmoNomeEmOutroEsquemaNaoConta) {
  const std::string outro = Database().Schema() + "_outro";
  // Only the schema is needed; the returned session is discarded and later statements qualify
  // names explicitly.
  NovoEsquema("outro");
  Exec("CREATE TABLE " + outro + ".VXINTEGRACAOATEMCONFIG(ID NUMERIC(6,0))");
  // The index's name matches the key, but it lives off the search path, so creation must still
  // build the table and a real primary key in the session's own schema.
  Exec("CREATE INDEX VXINTEGRACAOATEMCONFIG_PK ON " + outro + ".VXINTEGRACAOATEMCONFIG(ID)");

  CriarTabelaConfiguracao(*session);

  EXPECT_EQ(test::Tabelas(*session), std::vector<std::string>{"VXINTEGRACAOATEMCONFIG"});
  EXPECT_EQ(test::ChavesPrimarias(*session, "VXINTEGRACAOATEMCONFIG"),
            std::vector<std::string>{"VXINTEGRACAOATEMCONFIG_PK"});
}

// The search path is "own schema, second schema". Tables of the second
// schema count as they are reached: nothing of theirs is made in our own
// schema, and their missing key, indexes and filter columns are added to
// them there. A table in a schema off the path does not count; a key name
// found in a path schema other than its table's does not count either.
TEST_P(TabelasIntegracaoPostgreSqlTest, TabelaNoCaminhoDeBuscaContaOndeEAlcancada) {
  // In the second schema the configuration table is left complete. The log table loses two
  // indexes, and the filter table loses its key and its four added columns.
  auto segundo = NovoEsquema("segundo");
  CriarTabelaConfiguracao(*segundo);  // complete, with its key
  CriarTabelaLog(*segundo);
  test::Executar(*segundo, "DROP INDEX VXINTEGRACAOATEMLOG_IDX2");
  test::Executar(*segundo, "DROP INDEX VXINTEGRACAOATEMLOG_IDX3");
  CriarTabelaFiltro(*segundo);
  test::Executar(*segundo,
                 "ALTER TABLE VXINTEGRACAOATEMFILTROAVERBAC DROP CONSTRAINT "
                 "VXINTEGRACAOATEMFILTROAVER_PK");
  for (const char* coluna : {"FRETEDESPACHOTERCEIRO", "FRETEDESPACHOREMETENTE",
                             "FRETEDESPACHODESTINATARIO", "FRETEDESPACHOSEMTRANSPORTE"}) {
    test::Executar(*segundo,
                   std::string("ALTER TABLE VXINTEGRACAOATEMFILTROAVERBAC DROP COLUMN ") + coluna);
  }
  test::Executar(*segundo, "CREATE TABLE VXOUTRA(CODFILIAL VARCHAR(2))");
  // An index named like the filial key, but on another table. It must not stop the filial table's
  // key from being created in the own schema.
  test::Executar(*segundo, "CREATE INDEX VXINTEGRACAOATEMCONFIGFILI_PK ON VXOUTRA(CODFILIAL)");
  // Snapshot of the second schema before creation, used later to prove it was changed.
  const std::string antesDoSegundo = test::Retrato(*segundo);
  auto fora = NovoEsquema("fora");
  // The fila table in a schema off the path must be ignored, so the own schema still gets its own
  // fila table.
  CriarTabelaFila(*fora);

  // Own schema first, second schema next. Unqualified names resolve to the first schema that has
  // them, and new objects go to the first schema.
  Exec("SET search_path TO " + Database().Schema() + ", " + Database().Schema() + "_segundo");
  CriarTodas();

  // Our own schema gains only what no path schema has.
  EXPECT_EQ(test::Tabelas(*session),
            (std::vector<std::string>{"VXINTEGRACAOATEMCONFIGFILIAL", "VXINTEGRACAOATEMFILA"}));
  EXPECT_EQ(test::ChavesPrimarias(*session, "VXINTEGRACAOATEMCONFIGFILIAL"),
            std::vector<std::string>{"VXINTEGRACAOATEMCONFIGFILI_PK"});
  const auto nossos = test::Indices(*session);
  EXPECT_EQ(nossos.count("VXINTEGRACAOATEMFILA_IDX1"), 1u);
  EXPECT_EQ(nossos.count("VXINTEGRACAOATEMFILA_IDX2"), 1u);
  // The missing log indexes are added beside their table in the second schema, not in the own
  // schema.
  EXPECT_EQ(nossos.count("VXINTEGRACAOATEMLOG_IDX2"), 0u);

  // The second schema's tables were completed in place.
  EXPECT_EQ(test::Tabelas(*segundo),
            (std::vector<std::string>{"VXINTEGRACAOATEMCONFIG", "VXINTEGRACAOATEMFILTROAVERBAC",
                                      "VXINTEGRACAOATEMLOG", "VXOUTRA"}));
  const auto deles = test::Indices(*segundo);
  EXPECT_EQ(deles.at("VXINTEGRACAOATEMLOG_IDX2"), "VXINTEGRACAOATEMLOG(NUMTRANSVENDA)");
  EXPECT_EQ(deles.at("VXINTEGRACAOATEMLOG_IDX3"),
            "VXINTEGRACAOATEMLOG(NUMTRANSVENDA,TIPOENVIO,CODERROATEM)");
  EXPECT_EQ(test::ChavesPrimarias(*segundo, "VXINTEGRACAOATEMFILTROAVERBAC"),
            std::vector<std::string>{"VXINTEGRACAOATEMFILTROAVER_PK"});
  const auto colunas = test::Colunas(*segundo, "VXINTEGRACAOATEMFILTROAVERBAC");
  ASSERT_EQ(colunas.size(), 22u);
  EXPECT_EQ(colunas.back().nome, "FRETEDESPACHOSEMTRANSPORTE");

  // A second run finds everything and changes nothing, in either schema.
  const std::string nosso = test::Retrato(*session);
  const std::string depoisDoSegundo = test::Retrato(*segundo);
  // Confirms that creation really completed the second schema, so the equality checks below are
  // meaningful.
  EXPECT_NE(depoisDoSegundo, antesDoSegundo);
  // A second run must find everything through the search path and change neither schema.
  CriarTodas();
  EXPECT_EQ(test::Retrato(*session), nosso);
  EXPECT_EQ(test::Retrato(*segundo), depoisDoSegundo);
}

// Runs every TabelasIntegracaoTest case once per engine supplied by the project's instantiation
// macro.
VX_INSTANTIATE_ENGINE_TESTS(TabelasIntegracaoTest);
// SQLite has one schema per database file.
INSTANTIATE_TEST_SUITE_P(Engines, TabelasIntegracaoPostgreSqlTest,
                         ::testing::Values(test::Engine::PostgreSql), test::EngineParamName());

}  // namespace
}  // namespace vx
