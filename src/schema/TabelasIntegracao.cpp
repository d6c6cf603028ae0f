/*
 * Creates the integration's tables, keys, indexes and added columns on Oracle, PostgreSQL or
 * SQLite, doing only what is missing. Each table has a PlanoCriacao: a table name, an
 * error-grouping mode and ordered steps. Each step holds an object name, a column flag and
 * statement lines, with the Oracle DDL translated for the other engines. ExecutarPlanoCriacao
 * validates every name, then for each step asks the catalog whether the object exists and runs the
 * statement only when it is absent. The grouping mode decides how far a failure stops the rest.
 */
#include "schema/TabelasIntegracao.h"

#include "vxframework/db/Dialect.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Savepoint.h"
#include "vxframework/db/Session.h"

#include <optional>
#include <regex>
#include <stdexcept>
#include <string_view>

namespace vx {
namespace {

// The creating statements as they run on Oracle; the other engines get them
// through Traduzir.
const std::vector<std::string> kCriarConfiguracao = {
    "CREATE TABLE VXINTEGRACAOATEMCONFIG(",
    "    ID NUMBER(6,0) NOT NULL --Descrição: Data do retorno da AT&M",
    "   ,ENDERCOWEBSERVICE VARCHAR2(500) --Descrição: Data do retorno da AT&M",
    "   ,USUARIOWEBSERVICE VARCHAR2(100) --Descrição: Define o método que foi consumido",
    "   ,SENHAWEBSERVICE VARCHAR2(100) --Descrição: XML retornado pela AT&M",
    "   ,INTERVALOSINCRONISMO NUMBER(6,0) DEFAULT 0 --Descrição: XML retornado pela AT&M",
    "   ,ULTIMOSINCRONISMO DATE DEFAULT SYSDATE --Descrição: XML retornado pela AT&M",
    "   )",
};

// CODFILIAL is NOT NULL and becomes the table's key in PlanoTabelaConfiguracaoFilial.
const std::vector<std::string> kCriarConfiguracaoFilial = {
    "CREATE TABLE VXINTEGRACAOATEMCONFIGFILIAL(",
    " CODFILIAL VARCHAR2(2) NOT NULL --Descrição: Data do retorno da AT&M",
    ",CODATEM VARCHAR2(100) --Descrição: Define o método que foi consumido",
    ")",
};

// The log table gets no key, only three plain indexes in PlanoTabelaLog. NUMBER(10), without a
// scale, still matches the translation pattern.
const std::vector<std::string> kCriarLog = {
    "CREATE TABLE VXINTEGRACAOATEMLOG(",
    "    DTLOG DATE DEFAULT SYSDATE --Descrição: Data do retorno da AT&M",
    "   ,CODFILIAL VARCHAR2(2) --Descrição: Define o método que foi consumido",
    "   ,NUMTRANSVENDA NUMBER(10) --Descrição: Número da transação de venda processada",
    "   ,CODERROATEM VARCHAR2(3) --Descrição: Código do erro retornado pela AT&M",
    "   ,DESCRICAOERROATEM VARCHAR2(256) --Descrição: Descrição do erro retornado pela AT&M",
    "   ,TIPOENVIO VARCHAR2(50) --Descrição: Define o método que foi consumido",
    "   ,XMLRETORNO CLOB --Descrição: XML retornado pela AT&M",
    "   )",
};

// No key: PlanoTabelaFila adds only indexes, so a transaction may be queued more than once.
const std::vector<std::string> kCriarFila = {
    "CREATE TABLE VXINTEGRACAOATEMFILA(",
    " NUMTRANSVENDA NUMBER(10) --Descrição: Número da transação de venda processada",
    ",TIPOENVIO VARCHAR2(50) --Descrição: Define o método que será consumido",
    ",DTINCLUSAO DATE DEFAULT SYSDATE -- Descrição: Data de inclusão do registro na fila",
    ")",
};

// The four later FRETEDESPACHO columns are not in this statement. They come from
// kColunasAcrescentadasFiltro as separate steps, so new and older tables both gain them.
const std::vector<std::string> kCriarFiltro = {
    "CREATE TABLE VXINTEGRACAOATEMFILTROAVERBAC(",
    "    ID NUMBER(6,0) NOT NULL --Descrição: Data do retorno da AT&M",
    "   ,FILIALID VARCHAR2(100) --Descrição: Data do retorno da AT&M",
    "   ,FILIALDESCRICAO VARCHAR2(100) --Descrição: Data do retorno da AT&M",
    "   ,VEICULOID VARCHAR2(100) --Descrição: Data do retorno da AT&M",
    "   ,VEICULODESCRICAO VARCHAR2(100) --Descrição: Data do retorno da AT&M",
    "   ,CFOPID VARCHAR2(100) --Descrição: Data do retorno da AT&M",
    "   ,CFOPDESCRICAO VARCHAR2(100) --Descrição: Data do retorno da AT&M",
    "   ,ENVIARNOTASCANCELADOS VARCHAR2(1) DEFAULT 'N' --Descrição: Data do retorno da AT&M",
    "   ,ENVIARSIMPLESREMESSA VARCHAR2(1) DEFAULT 'N' --Descrição: Data do retorno da AT&M",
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
};

// Columns the filter table gained after its first version, in this order.
const std::vector<std::string> kColunasAcrescentadasFiltro = {
    "FRETEDESPACHOTERCEIRO",
    "FRETEDESPACHOREMETENTE",
    "FRETEDESPACHODESTINATARIO",
    "FRETEDESPACHOSEMTRANSPORTE",
};

// One Oracle column type or default in the engine's terms. Only the code
// before a line comment is rewritten; the comment stays as it is.
std::string TraduzirCodigo(const std::string& codigo, const db::Dialect& dialect) {
  // Matches only NUMBER(p) and NUMBER(p,0), capturing p; a NUMBER with any other scale is left as
  // written.
  static const std::regex number(R"(\bNUMBER\((\d+)(,0)?\))");
  static const std::regex varchar2(R"(\bVARCHAR2\()");
  static const std::regex clob(R"(\bCLOB\b)");
  static const std::regex date(R"(\bDATE\b)");
  // The word boundaries keep these type words from matching inside longer identifiers such as
  // X_DATE.
  static const std::regex sysdate(R"(\bSYSDATE\b)");

  std::string texto;
  auto inicio = codigo.cbegin();
  // NUMBER is replaced by hand rather than with regex_replace because the replacement depends on
  // the captured precision; the text between matches is copied unchanged.
  for (std::sregex_iterator it(codigo.begin(), codigo.end(), number), fim; it != fim; ++it) {
    const std::smatch& m = *it;
    texto.append(inicio, m[0].first);
    const std::string precisao = m[1].str();
    // PostgreSQL keeps the precision, so NUMBER(6,0) becomes NUMERIC(6,0). Elsewhere a precision
    // above 9 gives BIGINT: NUMBER(10,0) becomes BIGINT, and NUMBER(6,0) becomes INTEGER.
    if (dialect.IsPostgreSql()) {
      texto += "NUMERIC(" + precisao + ",0)";
    } else {
      // INTEGER affinity; BIGINT is read back as a 64-bit integer, so that
      // ten-digit transaction numbers round-trip.
      texto += std::stoi(precisao) > 9 ? "BIGINT" : "INTEGER";
    }
    // Moves past the match, so the next copy, or the tail below, starts after it.
    inicio = m[0].second;
  }
  // Copies the text after the last match, or the whole line when nothing matched.
  texto.append(inicio, codigo.cend());

  // Only the type name changes; the length in the parentheses stays.
  texto = std::regex_replace(texto, varchar2, "VARCHAR(");
  texto = std::regex_replace(texto, clob, "TEXT");
  // TIMESTAMP(0) on PostgreSQL keeps no fractional seconds.
  texto = std::regex_replace(texto, date, dialect.IsPostgreSql() ? "TIMESTAMP(0)" : "TIMESTAMP");
  // Outside PostgreSQL the current-time expression is parenthesized, the form SQLite needs for a
  // DEFAULT that is an expression.
  const std::string agora =
      dialect.IsPostgreSql() ? dialect.CurrentDateTime() : "(" + dialect.CurrentDateTime() + ")";
  return std::regex_replace(texto, sysdate, agora);
}

std::vector<std::string> Traduzir(const std::vector<std::string>& linhas,
                                  const db::Dialect& dialect) {
  // Oracle runs the lines untouched, comments included.
  if (dialect.IsOracle()) {
    return linhas;
  }
  std::vector<std::string> traduzidas;
  traduzidas.reserve(linhas.size());
  for (const auto& linha : linhas) {
    // Only the text before the first "--" is translated, so a type word inside a trailing
    // description is never rewritten.
    const auto comentario = linha.find("--");
    if (comentario == std::string::npos) {
      traduzidas.push_back(TraduzirCodigo(linha, dialect));
    } else {
      traduzidas.push_back(TraduzirCodigo(linha.substr(0, comentario), dialect) +
                           linha.substr(comentario));
    }
  }
  return traduzidas;
}

PassoCriacao Tabela(const std::string& tabela, const std::vector<std::string>& comando,
                    const db::Dialect& dialect) {
  // A table step is tested as an object, not as a column.
  return {tabela, false, Traduzir(comando, dialect)};
}

PassoCriacao ChavePrimaria(const std::string& tabela, const std::string& chave,
                           const std::string& colunas, const db::Dialect& dialect) {
  if (dialect.IsSqlite()) {
    // SQLite cannot add a key to an existing table; a unique index of the
    // key's name keeps the same rule.
    return {chave, false, {"CREATE UNIQUE INDEX " + chave + " ON " + tabela + "(" + colunas + ")"}};
  }
  // The constraint's name is the step's object, which Existe looks up in the catalog.
  return {chave,
          false,
          {"ALTER TABLE " + tabela + " ADD CONSTRAINT " + chave + " PRIMARY KEY(" + colunas + ")"}};
}

PassoCriacao Indice(const std::string& tabela, const std::string& indice,
                    const std::string& colunas) {
  // A plain index statement is the same on every engine, so it is not translated.
  return {indice, false, {"CREATE INDEX " + indice + " ON " + tabela + "(" + colunas + ")"}};
}

PassoCriacao Coluna(const std::string& tabela, const std::string& coluna,
                    const db::Dialect& dialect) {
  // Marked as a column step, so Existe asks the column catalog. Each added column is VARCHAR2(1)
  // DEFAULT 'S', translated like the CREATE statements.
  return {coluna, true,
          Traduzir({"ALTER TABLE " + tabela + " ADD " + coluna + " VARCHAR2(1) DEFAULT 'S' "},
                   dialect)};
}

// Names reach the catalog queries only when they are plain upper-case
// identifiers within Oracle's limit of 30 characters.
bool NomeValido(std::string_view nome) {
  // Rejects empty names, names over 30 characters and names not starting with A to Z. For example,
  // VXINTEGRACAOATEMFILTROAVERBAC has 29 characters and passes.
  if (nome.empty() || nome.size() > 30 || !(nome.front() >= 'A' && nome.front() <= 'Z')) {
    return false;
  }
  for (const char c : nome) {
    // Lower-case letters, blanks and quotes all fail, so a valid name can be spliced into a quoted
    // literal as is.
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
      return false;
    }
  }
  return true;
}

void ValidarNome(std::string_view nome) {
  // Required because TesteExistencia's Oracle branch puts names directly inside SQL literals.
  if (!NomeValido(nome)) {
    throw std::invalid_argument("Invalid object name in a table creation: '" + std::string(nome) +
                                "'");
  }
}

// While the session is inside an explicit transaction on PostgreSQL, one
// statement of the creation runs under a savepoint, so that its failure
// undoes only itself and the caller's transaction stays usable (and its
// commit commits). Elsewhere it does nothing.
class PontoDeSalvamento {
 public:
  // A savepoint is taken only on PostgreSQL inside an explicit transaction; otherwise ponto_ stays
  // empty and Confirmar does nothing.
  explicit PontoDeSalvamento(db::Session& session) {
    if (session.dialect().IsPostgreSql() && session.InTransaction()) {
      ponto_.emplace(session);
    }
  }

  // Reached only when the statement succeeded; if it threw, the savepoint leaves scope unreleased.
  void Confirmar() {
    if (ponto_) {
      ponto_->Release();
      // Reset right after Release, so the savepoint is destroyed already released.
      ponto_.reset();
    }
  }

 private:
  // Undoes the statement's work unless confirmed; the statement's own
  // failure is what counts (and is discarded).
  std::optional<db::Savepoint> ponto_;
};

// The steps of one plan on one query object.
class Criador {
 public:
  // One query object is reused for every test and statement of the plan. plano_ is a reference, so
  // the plan must outlive the Criador, as it does in ExecutarPlanoCriacao.
  Criador(db::Session& session, const PlanoCriacao& plano)
      : session_(session), query_(session), plano_(plano) {}

  bool Existe(const PassoCriacao& passo) {
    // The catalog test gets its own savepoint too, since a failed SELECT also disturbs a
    // PostgreSQL transaction.
    PontoDeSalvamento ponto(session_);
    // Closing and clearing are needed because the same query still holds the previous step's text.
    query_.Close();
    query_.SQL().Clear();
    query_.SQL().Add(TesteExistencia(plano_, passo, session_.dialect()));
    // Oracle's test has no parameters: the names are already inside its text.
    if (!session_.dialect().IsOracle()) {
      if (passo.coluna) {
        query_.ParamByName("TABELA").SetAsString(plano_.tabela);
        query_.ParamByName("COLUNA").SetAsString(passo.objeto);
      } else {
        query_.ParamByName("NOME").SetAsString(passo.objeto);
        // Only the PostgreSQL object test takes :TABELA, to find the table's schema.
        if (session_.dialect().IsPostgreSql()) {
          query_.ParamByName("TABELA").SetAsString(plano_.tabela);
        }
      }
    }
    query_.Open();
    // Any row at all means the object exists.
    const bool existe = !query_.IsEmpty();
    query_.Close();
    ponto.Confirmar();
    return existe;
  }

  void Criar(const PassoCriacao& passo) {
    // Each statement runs under its own savepoint where one applies, so a failed step undoes only
    // itself.
    PontoDeSalvamento ponto(session_);
    query_.Close();
    query_.SQL().Clear();
    for (const auto& linha : passo.comando) {
      query_.SQL().Add(linha);
    }
    query_.ExecSQL();
    ponto.Confirmar();
  }

 private:
  db::Session& session_;
  db::Query query_;
  // Refers to the caller's plan, not a copy.
  const PlanoCriacao& plano_;
};

}  // namespace

// The table and its key are each tested; a failed creation does not stop the key step.
PlanoCriacao PlanoTabelaConfiguracao(const db::Dialect& dialect) {
  const std::string tabela = "VXINTEGRACAOATEMCONFIG";
  return {tabela,
          GruposDeErro::TestesJuntos,
          {Tabela(tabela, kCriarConfiguracao, dialect),
           ChavePrimaria(tabela, "VXINTEGRACAOATEMCONFIG_PK", "ID", dialect)}};
}

// A single failure, in a test or a creation, stops the key step.
PlanoCriacao PlanoTabelaConfiguracaoFilial(const db::Dialect& dialect) {
  const std::string tabela = "VXINTEGRACAOATEMCONFIGFILIAL";
  return {tabela,
          GruposDeErro::UmSoGrupo,
          {Tabela(tabela, kCriarConfiguracaoFilial, dialect),
           ChavePrimaria(tabela, "VXINTEGRACAOATEMCONFIGFILI_PK", "CODFILIAL", dialect)}};
}

// Each index step is independent, so one failing index does not block the next.
PlanoCriacao PlanoTabelaLog(const db::Dialect& dialect) {
  const std::string tabela = "VXINTEGRACAOATEMLOG";
  return {tabela,
          GruposDeErro::UmPorPasso,
          {Tabela(tabela, kCriarLog, dialect), Indice(tabela, "VXINTEGRACAOATEMLOG_IDX1", "DTLOG"),
           Indice(tabela, "VXINTEGRACAOATEMLOG_IDX2", "NUMTRANSVENDA"),
           Indice(tabela, "VXINTEGRACAOATEMLOG_IDX3", "NUMTRANSVENDA,TIPOENVIO,CODERROATEM")}};
}

PlanoCriacao PlanoTabelaFila(const db::Dialect& dialect) {
  const std::string tabela = "VXINTEGRACAOATEMFILA";
  return {tabela,
          GruposDeErro::UmPorPasso,
          {Tabela(tabela, kCriarFila, dialect),
           Indice(tabela, "VXINTEGRACAOATEMFILA_IDX1", "NUMTRANSVENDA"),
           Indice(tabela, "VXINTEGRACAOATEMFILA_IDX2", "NUMTRANSVENDA,TIPOENVIO")}};
}

// The table and key come first, then one ADD step for each later column. On a new table the CREATE
// lacks those columns, so the following steps add them at once.
PlanoCriacao PlanoTabelaFiltro(const db::Dialect& dialect) {
  const std::string tabela = "VXINTEGRACAOATEMFILTROAVERBAC";
  PlanoCriacao plano{tabela,
                     GruposDeErro::TestesJuntos,
                     {Tabela(tabela, kCriarFiltro, dialect),
                      ChavePrimaria(tabela, "VXINTEGRACAOATEMFILTROAVER_PK", "ID", dialect)}};
  for (const auto& coluna : kColunasAcrescentadasFiltro) {
    plano.passos.push_back(Coluna(tabela, coluna, dialect));
  }
  return plano;
}

// Validates the names again because this function has external linkage and its Oracle branch
// splices names into the text.
std::string TesteExistencia(const PlanoCriacao& plano, const PassoCriacao& passo,
                            const db::Dialect& dialect) {
  ValidarNome(plano.tabela);
  ValidarNome(passo.objeto);
  switch (dialect.kind()) {
    case db::Dialect::Kind::PostgreSql:
      // The table is the one our unqualified statements reach: the first of
      // that name along the search path (to_regclass resolves it so). Its
      // columns are that table's; its key and indexes are looked for in that
      // table's schema, where CREATE INDEX and ADD CONSTRAINT put them.
      // Tables, indexes and the index behind each primary key share pg_class.
      if (passo.coluna) {
        // LOWER matches PostgreSQL's folding of unquoted upper-case names, e.g.
        // ENVIARSIMPLESREMESSA is stored as enviarsimplesremessa.
        return "SELECT 1 FROM pg_catalog.pg_attribute WHERE attrelid = to_regclass(:TABELA) "
               "AND attname = LOWER(:COLUNA) AND attnum > 0 AND NOT attisdropped";
      }
      return "SELECT 1 FROM pg_catalog.pg_class c WHERE c.relname = LOWER(:NOME) AND "
             "c.relnamespace = (SELECT t.relnamespace FROM pg_catalog.pg_class t WHERE t.oid = "
             "to_regclass(:TABELA))";
    case db::Dialect::Kind::Sqlite:
      if (passo.coluna) {
        // Names are compared upper-cased against the upper-case parameter, so the case used at
        // creation does not matter.
        return "SELECT 1 FROM pragma_table_info(:TABELA) WHERE UPPER(name) = :COLUNA";
      }
      // sqlite_master lists tables and indexes together, so one query serves table, key and index
      // steps; the lookup is by name only.
      return "SELECT 1 FROM sqlite_master WHERE UPPER(name) = :NOME";
    case db::Dialect::Kind::Oracle:
      break;
  }
  // The Oracle views cover every schema the session's user can see, so an object of that name
  // anywhere visible counts as existing.
  if (passo.coluna) {
    return "SELECT 1 FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = '" + plano.tabela +
           "' AND COLUMN_NAME = '" + passo.objeto + "' ";
  }
  return "SELECT 1 FROM ALL_OBJECTS WHERE OBJECT_NAME = '" + passo.objeto + "' ";
}

void ExecutarPlanoCriacao(db::Session& dblogin, const PlanoCriacao& plano) {
  // Validation sits outside the try blocks, so an invalid name throws invalid_argument to the
  // caller before any statement runs.
  ValidarNome(plano.tabela);
  for (const auto& passo : plano.passos) {
    ValidarNome(passo.objeto);
  }

  Criador criador(dblogin, plano);
  switch (plano.grupos) {
    // A failed creation is ignored and the next step is still tested. A failed test skips every
    // step after it; e.g. if the table test fails, the key is never tried.
    case GruposDeErro::TestesJuntos:
      try {
        for (const auto& passo : plano.passos) {
          if (!criador.Existe(passo)) {
            try {
              criador.Criar(passo);
            } catch (const std::exception&) {
              // Discarded: the next step runs.
            }
          }
        }
      } catch (const std::exception&) {
        // A failing test skips what follows it.
      }
      break;
    // The first failure of either kind ends the plan; e.g. if CREATE TABLE fails, the key step is
    // not tried.
    case GruposDeErro::UmSoGrupo:
      try {
        for (const auto& passo : plano.passos) {
          if (!criador.Existe(passo)) {
            criador.Criar(passo);
          }
        }
      } catch (const std::exception&) {
        // The first failure skips the rest.
      }
      break;
    // Each step's test and creation are tried on their own, so every step runs whatever failed
    // before it.
    case GruposDeErro::UmPorPasso:
      for (const auto& passo : plano.passos) {
        try {
          if (!criador.Existe(passo)) {
            criador.Criar(passo);
          }
        } catch (const std::exception&) {
          // Discarded: the next step runs.
        }
      }
      break;
  }
}

// Each wrapper builds its plan with the session's own dialect, so the same session's engine
// decides the translated text.
void CriarTabelaConfiguracao(db::Session& dblogin) {
  ExecutarPlanoCriacao(dblogin, PlanoTabelaConfiguracao(dblogin.dialect()));
}

void CriarTabelaConfiguracaoFilial(db::Session& dblogin) {
  ExecutarPlanoCriacao(dblogin, PlanoTabelaConfiguracaoFilial(dblogin.dialect()));
}

void CriarTabelaLog(db::Session& dblogin) {
  ExecutarPlanoCriacao(dblogin, PlanoTabelaLog(dblogin.dialect()));
}

void CriarTabelaFila(db::Session& dblogin) {
  ExecutarPlanoCriacao(dblogin, PlanoTabelaFila(dblogin.dialect()));
}

void CriarTabelaFiltro(db::Session& dblogin) {
  ExecutarPlanoCriacao(dblogin, PlanoTabelaFiltro(dblogin.dialect()));
}

}  // namespace vx
