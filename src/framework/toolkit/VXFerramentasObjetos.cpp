// TVXFerramentas: database object tests, the server's clock, counting and
// sequences.

#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/platform/Text.h"
#include "vxframework/toolkit/VXFerramentas.h"
#include "vxframework/toolkit/VXFerramentasInterno.h"
#include "vxframework/toolkit/VXFerramentasSql.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

namespace vx::framework {
namespace ferramentas_sql {
namespace {

// PostgreSQL: a relation of the current schema of one of the kinds.
std::string RelacaoPg(std::string_view tipos, std::string_view parametro) {
  // Compares upper(relname) with the bound name, so only a name given in upper case can match. The
  // search is limited to current_schema(). Here 'r'/'p' are ordinary and partitioned tables,
  // 'v'/'m' views and materialized views, 'i'/'I' indexes and 'S' sequences.
  return "SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
         "c.relnamespace WHERE n.nspname = current_schema() AND c.relkind IN (" +
         std::string(tipos) + ") AND upper(c.relname) = :" + std::string(parametro);
}

// pg_class is joined, as c, only when the condition names the table.
std::string RestricaoPg(bool daTabela, std::string_view condicao) {
  std::string texto =
      "SELECT 1 FROM pg_catalog.pg_constraint k JOIN pg_catalog.pg_namespace n ON n.oid = "
      "k.connamespace";
  if (daTabela) {
    texto += " JOIN pg_catalog.pg_class c ON c.oid = k.conrelid";
  }
  return texto + " WHERE n.nspname = current_schema() AND " + std::string(condicao);
}

// Here prokind 'p' is a procedure and 'f' a function.
std::string FuncaoPg(std::string_view tipo) {
  return "SELECT 1 FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = "
         "p.pronamespace WHERE n.nspname = current_schema() AND p.prokind = '" +
         std::string(tipo) + "' AND upper(p.proname) = :OBJECT_NAME";
}

// SQLite: a constraint is an index of that name (SQLite cannot add one to a
// table) or a CONSTRAINT clause of its table's text.
std::string RestricaoSqlite(bool daTabela) {
  // The table's SQL is upper-cased and its line breaks and tabs become blanks before the search.
  // So "CONSTRAINT FK_X" followed by a newline still matches 'CONSTRAINT FK_X '. The name must be
  // bound in upper case.
  const std::string tabela = daTabela ? "upper(tbl_name) = :TABLE_NAME AND " : "";
  return "SELECT 1 FROM sqlite_master WHERE " + tabela +
         "((type = 'index' AND upper(name) = :CONSTRAINT_NAME) OR (type = 'table' AND "
         "instr(replace(replace(replace(upper(sql), char(10), ' '), char(13), ' '), char(9), "
         "' '), 'CONSTRAINT ' || :CONSTRAINT_NAME || ' ') > 0))";
}

// Compares names exactly against the USER_ views, which store unquoted names in upper case.
// Sequence leaves the switch and reaches the last return.
std::string Oracle(TObjeto objeto) {
  switch (objeto) {
    case TObjeto::Tabela:
      return "SELECT 1 FROM USER_TABLES WHERE TABLE_NAME = :TABLE_NAME ";
    case TObjeto::View:
      return "SELECT 1 FROM USER_VIEWS WHERE VIEW_NAME = :VIEW_NAME ";
    case TObjeto::Campo:
      return "SELECT 1 FROM USER_TAB_COLUMNS WHERE TABLE_NAME = :TABLE_NAME AND COLUMN_NAME = "
             ":COLUMN_NAME ";
    case TObjeto::ConstraintDaTabela:
      return "SELECT 1 FROM USER_CONSTRAINTS WHERE TABLE_NAME = :TABLE_NAME AND CONSTRAINT_NAME "
             "= :CONSTRAINT_NAME ";
    case TObjeto::Constraint:
      return "SELECT 1 FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = :CONSTRAINT_NAME ";
    case TObjeto::PrimaryKey:
      return "SELECT 1 FROM USER_CONSTRAINTS WHERE TABLE_NAME = :TABLE_NAME AND CONSTRAINT_TYPE "
             "= 'P' ";
    case TObjeto::IndiceDaTabela:
      return "SELECT 1 FROM USER_INDEXES WHERE INDEX_NAME = :INDEX_NAME AND TABLE_NAME = "
             ":TABLE_NAME ";
    case TObjeto::Indice:
      return "SELECT 1 FROM USER_INDEXES WHERE INDEX_NAME = :INDEX_NAME ";
    case TObjeto::Package:
      return "SELECT 1 FROM USER_OBJECTS WHERE OBJECT_TYPE IN ('PACKAGE', 'PACKAGE BODY') AND "
             "OBJECT_NAME = :OBJECT_NAME ";
    case TObjeto::Procedure:
      return "SELECT 1 FROM USER_OBJECTS WHERE OBJECT_TYPE = 'PROCEDURE' AND OBJECT_NAME = "
             ":OBJECT_NAME ";
    case TObjeto::Function:
      return "SELECT 1 FROM USER_OBJECTS WHERE OBJECT_TYPE = 'FUNCTION' AND OBJECT_NAME = "
             ":OBJECT_NAME ";
    case TObjeto::Sequence:
      break;
  }
  return "SELECT 1 FROM USER_SEQUENCES WHERE SEQUENCE_NAME = :SEQUENCE_NAME ";
}

// Sequence leaves the switch and reaches the RelacaoPg call for kind 'S'.
std::string PostgreSql(TObjeto objeto) {
  switch (objeto) {
    case TObjeto::Tabela:
      return RelacaoPg("'r', 'p'", "TABLE_NAME");
    case TObjeto::View:
      return RelacaoPg("'v', 'm'", "VIEW_NAME");
    // attnum > 0 leaves out system columns, and NOT attisdropped leaves out dropped ones.
    case TObjeto::Campo:
      return "SELECT 1 FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = "
             "a.attrelid JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE "
             "n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm') AND "
             "upper(c.relname) = :TABLE_NAME AND a.attnum > 0 AND NOT a.attisdropped AND "
             "upper(a.attname) = :COLUMN_NAME";
    case TObjeto::ConstraintDaTabela:
      return RestricaoPg(true,
                         "upper(c.relname) = :TABLE_NAME AND upper(k.conname) = :CONSTRAINT_NAME");
    case TObjeto::Constraint:
      return RestricaoPg(false, "upper(k.conname) = :CONSTRAINT_NAME");
    case TObjeto::PrimaryKey:
      return RestricaoPg(true, "upper(c.relname) = :TABLE_NAME AND k.contype = 'p'");
    case TObjeto::IndiceDaTabela:
      return "SELECT 1 FROM pg_catalog.pg_index x JOIN pg_catalog.pg_class i ON i.oid = "
             "x.indexrelid JOIN pg_catalog.pg_class t ON t.oid = x.indrelid JOIN "
             "pg_catalog.pg_namespace n ON n.oid = i.relnamespace WHERE n.nspname = "
             "current_schema() AND upper(i.relname) = :INDEX_NAME AND upper(t.relname) = "
             ":TABLE_NAME";
    case TObjeto::Indice:
      return RelacaoPg("'i', 'I'", "INDEX_NAME");
    case TObjeto::Package:
      // The ERP's packages are schemas of functions here (PARAMFILIAL).
      return "SELECT 1 FROM pg_catalog.pg_namespace WHERE upper(nspname) = :OBJECT_NAME";
    case TObjeto::Procedure:
      return FuncaoPg("p");
    case TObjeto::Function:
      return FuncaoPg("f");
    case TObjeto::Sequence:
      break;
  }
  return RelacaoPg("'S'", "SEQUENCE_NAME");
}

// Names are compared through upper() on both the catalog and the column side. The bound name must
// therefore be in upper case.
std::string Sqlite(TObjeto objeto) {
  switch (objeto) {
    case TObjeto::Tabela:
      return "SELECT 1 FROM sqlite_master WHERE type = 'table' AND upper(name) = :TABLE_NAME";
    case TObjeto::View:
      return "SELECT 1 FROM sqlite_master WHERE type = 'view' AND upper(name) = :VIEW_NAME";
    case TObjeto::Campo:
      return "SELECT 1 FROM sqlite_master m, pragma_table_info(m.name) c WHERE m.type IN "
             "('table', 'view') AND upper(m.name) = :TABLE_NAME AND upper(c.name) = :COLUMN_NAME";
    case TObjeto::ConstraintDaTabela:
      return RestricaoSqlite(true);
    case TObjeto::Constraint:
      return RestricaoSqlite(false);
    case TObjeto::PrimaryKey:
      // pk > 0 is true for each column of the primary key, so any key column is enough.
      return "SELECT 1 FROM sqlite_master m, pragma_table_info(m.name) c WHERE m.type = 'table' "
             "AND upper(m.name) = :TABLE_NAME AND c.pk > 0";
    case TObjeto::IndiceDaTabela:
      return "SELECT 1 FROM sqlite_master WHERE type = 'index' AND upper(name) = :INDEX_NAME AND "
             "upper(tbl_name) = :TABLE_NAME";
    case TObjeto::Indice:
      return "SELECT 1 FROM sqlite_master WHERE type = 'index' AND upper(name) = :INDEX_NAME";
    case TObjeto::Package:
      // A package is the set of functions PACKAGE_... registered on the connection.
      return "SELECT 1 FROM pragma_function_list WHERE builtin = 0 AND substr(upper(name), 1, "
             "length(:OBJECT_NAME) + 1) = :OBJECT_NAME || '_'";
    case TObjeto::Procedure:
      // SQLite has no procedures.
      return "SELECT 1 FROM sqlite_master WHERE 0 = 1 AND name = :OBJECT_NAME";
    case TObjeto::Function:
      return "SELECT 1 FROM pragma_function_list WHERE builtin = 0 AND upper(name) = "
             ":OBJECT_NAME";
    case TObjeto::Sequence:
      break;
  }
  // The caller checks that VXSEQUENCIAS exists before running this.
  return "SELECT 1 FROM VXSEQUENCIAS WHERE NOME = :SEQUENCE_NAME";
}

// The strftime conversion of an Oracle date format.
std::string FormatoSqlite(std::string_view formato) {
  // Accepts only these six parts, ignoring case and surrounding blanks. Any other format throws
  // std::invalid_argument.
  const std::string chave = AsciiLower(TrimBlanks(formato));
  if (chave == "yyyy") {
    return "%Y";
  }
  if (chave == "mm") {
    return "%m";
  }
  if (chave == "dd") {
    return "%d";
  }
  if (chave == "hh24") {
    return "%H";
  }
  if (chave == "mi") {
    return "%M";
  }
  if (chave == "ss") {
    return "%S";
  }
  throw std::invalid_argument("Formato de data sem equivalente no SQLite: " + std::string(formato));
}

}  // namespace

// Any engine that is neither PostgreSQL nor SQLite gets the Oracle text.
std::string ExisteObjeto(const db::Dialect& dialect, TObjeto objeto) {
  if (dialect.IsPostgreSql()) {
    return PostgreSql(objeto);
  }
  if (dialect.IsSqlite()) {
    return Sqlite(objeto);
  }
  return Oracle(objeto);
}

// The filter follows a WHERE that always holds, so a non-empty filter must begin with AND. For
// example, "AND CODIGO = 5" on Oracle gives "SELECT 1 CONTA FROM T WHERE ROWNUM = 1 AND CODIGO =
// 5".
std::string ExisteRegistro(const db::Dialect& dialect, std::string_view tabela,
                           std::string_view filtro) {
  if (dialect.IsOracle()) {
    return "SELECT 1 CONTA FROM " + std::string(tabela) + " WHERE ROWNUM = 1 " +
           std::string(filtro);
  }
  return "SELECT 1 CONTA FROM " + std::string(tabela) + " WHERE 1 = 1 " + std::string(filtro) +
         " LIMIT 1";
}

// PostgreSQL's current time, to the second as Oracle's SYSDATE is. Its
// LOCALTIMESTAMP is the time the transaction began, and the second session
// keeps a transaction open while it holds a lock.
constexpr const char* kAgoraPostgreSql = "date_trunc('second', clock_timestamp()::timestamp)";

// DataHora uses the dialect's own current date-time except on PostgreSQL. Data is the current time
// truncated to the day on every engine.
std::string ExpressaoRelogio(const db::Dialect& dialect, TRelogio relogio) {
  if (relogio == TRelogio::DataHora) {
    return dialect.IsPostgreSql() ? kAgoraPostgreSql : dialect.CurrentDateTime();
  }
  switch (dialect.kind()) {
    case db::Dialect::Kind::PostgreSql:
      return "date_trunc('day', clock_timestamp()::timestamp)";
    case db::Dialect::Kind::Sqlite:
      return "date('now','localtime')";
    case db::Dialect::Kind::Oracle:
      break;
  }
  return "TRUNC(SYSDATE)";
}

// The format is passed unchanged to TO_CHAR on Oracle and PostgreSQL and translated for SQLite.
// For example, "mm" becomes CAST(strftime('%m','now','localtime') AS INTEGER).
std::string ExpressaoParteData(const db::Dialect& dialect, std::string_view formato) {
  switch (dialect.kind()) {
    case db::Dialect::Kind::PostgreSql:
      return "CAST(TO_CHAR(" + std::string(kAgoraPostgreSql) + ",'" + std::string(formato) +
             "') AS INTEGER)";
    case db::Dialect::Kind::Sqlite:
      return "CAST(strftime('" + FormatoSqlite(formato) + "','now','localtime') AS INTEGER)";
    case db::Dialect::Kind::Oracle:
      break;
  }
  return "TO_NUMBER(TO_CHAR(SYSDATE,'" + std::string(formato) + "'))";
}

std::string NumeroDdl(double valor) {
  if (std::isfinite(valor) && valor == std::trunc(valor) && std::fabs(valor) < 1e30) {
    return fmt::format("{:.0f}", valor);
  }
  return db::FormatFloat(valor);
}

// The start value is written into the DDL as START WITH. On SQLite the row stores start - 1 as the
// last value, so the first advance returns the start: inicio 10 stores 9, and the first
// ProximoSequence returns 10.
Linhas CriarSequence(const db::Dialect& dialect, std::string_view nome, double inicio) {
  const std::string valor = NumeroDdl(inicio);
  if (dialect.IsSqlite()) {
    return {"INSERT INTO VXSEQUENCIAS (NOME, ULTIMOVALOR, INCREMENTO)",
            "VALUES (:SEQUENCE_NAME, " + valor + " - 1, 1)"};
  }
  if (dialect.IsPostgreSql()) {
    return {"CREATE SEQUENCE " + std::string(nome),
            "  INCREMENT BY 1",
            "  START WITH " + valor,
            "  MINVALUE 1",
            "  NO MAXVALUE",
            "  NO CYCLE",
            "  CACHE 1"};
  }
  return {"CREATE SEQUENCE " + std::string(nome),
          "  INCREMENT BY 1                        ",
          "  START WITH " + valor,
          "  MINVALUE 1                            ",
          "  MAXVALUE 999999999999999999999999999  ",
          "  NOCYCLE                               ",
          "  ORDER                                 ",
          "  NOCACHE                               "};
}

// On SQLite dropping a sequence deletes its row from VXSEQUENCIAS.
Linhas DropSequence(const db::Dialect& dialect, std::string_view nome) {
  if (dialect.IsSqlite()) {
    return {"DELETE FROM VXSEQUENCIAS WHERE NOME = :SEQUENCE_NAME"};
  }
  return {"DROP SEQUENCE  " + std::string(nome)};
}

}  // namespace ferramentas_sql

using ferramentas_sql::TObjeto;

namespace {

// An int64 is returned as it is. A double, or text that parses fully after trimming, is kept only
// if it is whole. Anything else gives 0, so "12 " gives 12, while "12a", 3.5 and NULL give 0.
std::int64_t NumeroInteiro(const db::Value& valor) {
  if (const auto* inteiro = std::get_if<std::int64_t>(&valor)) {
    return *inteiro;
  }
  double numero = 0;
  if (const auto* real = std::get_if<double>(&valor)) {
    numero = *real;
  } else if (const auto* texto = std::get_if<std::string>(&valor)) {
    try {
      std::size_t usados = 0;
      const std::string limpo(TrimBlanks(*texto));
      numero = std::stod(limpo, &usados);
      if (usados != limpo.size()) {
        return 0;
      }
    } catch (const std::exception&) {
      return 0;
    }
  } else {
    return 0;
  }
  return std::trunc(numero) == numero ? static_cast<std::int64_t>(numero) : 0;
}

// The Oracle form of a sequence's name in SQLite's table: as stored when
// created without quotes.
std::string NomeSequenciaSqlite(std::string_view nome) {
  // Used for both the insert and the delete, so the row's NOME matches the key
  // ValorSequenciaSqlite builds.
  return AsciiUpper(TrimBlanks(nome));
}

}  // namespace

bool TVXFerramentas::ExisteNoBancoDados(std::string_view psSQL) {
  return ExisteComNomes(std::string(psSQL), {});
}

// True when the query returns any row. Abrir runs it so that, on PostgreSQL, a failing query does
// not abort a transaction holding locks.
bool TVXFerramentas::ExisteComNomes(const std::string& texto, const detail::Nomes& nomes) {
  db::Session& sessao = GetSegundaSessao();
  db::Query query(sessao);
  detail::Preparar(query, {texto}, nomes);
  detail::Abrir(query, sessao);
  const bool existe = !query.IsEmpty();
  query.Close();
  return existe;
}

// Builds the existence query for the second session's engine.
#define VX_TEXTO(objeto) ferramentas_sql::ExisteObjeto(GetSegundaSessao().dialect(), objeto)

bool TVXFerramentas::ExisteTabela(std::string_view psNomeTabela) {
  // Names are bound as given. Oracle stores unquoted names in upper case and the other engines
  // compare upper(), so a lower-case argument finds nothing.
  return ExisteComNomes(VX_TEXTO(TObjeto::Tabela), {{"TABLE_NAME", std::string(psNomeTabela)}});
}

bool TVXFerramentas::ExisteView(std::string_view psNomeView) {
  return ExisteComNomes(VX_TEXTO(TObjeto::View), {{"VIEW_NAME", std::string(psNomeView)}});
}

bool TVXFerramentas::ExisteCampo(std::string_view psNomeTabela, std::string_view psNomeCampo) {
  return ExisteComNomes(VX_TEXTO(TObjeto::Campo), {{"TABLE_NAME", std::string(psNomeTabela)},
                                                   {"COLUMN_NAME", std::string(psNomeCampo)}});
}

bool TVXFerramentas::ExisteConstraint(std::string_view psTabela, std::string_view psNomeChave) {
  return ExisteComNomes(
      VX_TEXTO(TObjeto::ConstraintDaTabela),
      {{"TABLE_NAME", std::string(psTabela)}, {"CONSTRAINT_NAME", std::string(psNomeChave)}});
}

bool TVXFerramentas::ExisteConstraint(std::string_view psNomeChave) {
  return ExisteComNomes(VX_TEXTO(TObjeto::Constraint),
                        {{"CONSTRAINT_NAME", std::string(psNomeChave)}});
}

// Looks for any constraint of that name, of whatever kind.
bool TVXFerramentas::ExisteChaveEstrangeira(std::string_view psNomeChave) {
  return ExisteConstraint(psNomeChave);
}

bool TVXFerramentas::ExistePrimaryKey(std::string_view psTabela) {
  return ExisteComNomes(VX_TEXTO(TObjeto::PrimaryKey), {{"TABLE_NAME", std::string(psTabela)}});
}

bool TVXFerramentas::ExisteIndice(std::string_view psNomeIndex, std::string_view psNomeTabela) {
  return ExisteComNomes(
      VX_TEXTO(TObjeto::IndiceDaTabela),
      {{"INDEX_NAME", std::string(psNomeIndex)}, {"TABLE_NAME", std::string(psNomeTabela)}});
}

bool TVXFerramentas::ExisteIndice(std::string_view psNomeIndex) {
  return ExisteComNomes(VX_TEXTO(TObjeto::Indice), {{"INDEX_NAME", std::string(psNomeIndex)}});
}

bool TVXFerramentas::ExisteIndex(std::string_view psNomeIndex) {
  return ExisteIndice(psNomeIndex);
}

bool TVXFerramentas::ExistePackage(std::string_view psNomePackage) {
  return ExisteComNomes(VX_TEXTO(TObjeto::Package), {{"OBJECT_NAME", std::string(psNomePackage)}});
}

bool TVXFerramentas::ExisteProcedure(std::string_view psNomeProcedure) {
  return ExisteComNomes(VX_TEXTO(TObjeto::Procedure),
                        {{"OBJECT_NAME", std::string(psNomeProcedure)}});
}

bool TVXFerramentas::ExisteFunction(std::string_view psNomeFunction) {
  return ExisteComNomes(VX_TEXTO(TObjeto::Function),
                        {{"OBJECT_NAME", std::string(psNomeFunction)}});
}

bool TVXFerramentas::ExisteSequence(std::string_view psNomeSequence) {
  // On SQLite, VXSEQUENCIAS exists only after a first creation, and the sequence query would fail
  // without it.
  if (GetSegundaSessao().dialect().IsSqlite() &&
      !ExisteComNomes(VX_TEXTO(TObjeto::Tabela), {{"TABLE_NAME", "VXSEQUENCIAS"}})) {
    return false;  // no sequence made yet
  }
  return ExisteComNomes(VX_TEXTO(TObjeto::Sequence),
                        {{"SEQUENCE_NAME", std::string(psNomeSequence)}});
}

#undef VX_TEXTO

// The filter follows the rules of ferramentas_sql::ExisteRegistro: empty, or beginning with AND.
bool TVXFerramentas::ExisteRegistro(std::string_view psNomeTabela, std::string_view psFiltro) {
  return ExisteComNomes(
      ferramentas_sql::ExisteRegistro(GetSegundaSessao().dialect(), psNomeTabela, psFiltro), {});
}

DateTime TVXFerramentas::ObterDataServidor() {
  const std::string nome = "DATA";
  const db::Value valor = ConsultarDual(ferramentas_sql::ExpressaoRelogio(
      GetSegundaSessao().dialect(), ferramentas_sql::TRelogio::Data));
  // The DateTime field's conversion handles the engine's value, which is text on SQLite.
  return db::Field(nome, db::FieldType::DateTime, valor).AsDateTime();
}

DateTime TVXFerramentas::ObterDataHoraServidor() {
  const std::string nome = "DATA";
  const db::Value valor = ConsultarDual(ferramentas_sql::ExpressaoRelogio(
      GetSegundaSessao().dialect(), ferramentas_sql::TRelogio::DataHora));
  return db::Field(nome, db::FieldType::DateTime, valor).AsDateTime();
}

int TVXFerramentas::ObterApartirData(std::string_view psTipo) {
  const db::Value valor =
      ConsultarDual(ferramentas_sql::ExpressaoParteData(GetSegundaSessao().dialect(), psTipo));
  // A value that is not a whole number gives 0.
  return static_cast<int>(NumeroInteiro(valor));
}

int TVXFerramentas::ObterAnoServidor() {
  return ObterApartirData("yyyy");
}

int TVXFerramentas::ObterMesServidor() {
  return ObterApartirData("mm");
}

int TVXFerramentas::ObterDiaServidor() {
  return ObterApartirData("dd");
}

int TVXFerramentas::ObterHoraServidor() {
  return ObterApartirData("hh24");
}

int TVXFerramentas::ObterMinutoServidor() {
  return ObterApartirData("mi");
}

std::int64_t TVXFerramentas::ContarRegistros(std::string_view psTabela, std::string_view psFiltro) {
  return ContarRegistros("1", psTabela, psFiltro);
}

std::int64_t TVXFerramentas::ContarRegistros(std::string_view psCampo, std::string_view psTabela,
                                             std::string_view psFiltro) {
  // Returns the first value of "SELECT campo FROM tabela WHERE filtro", so campo carries the
  // aggregate, for example "COUNT(*)". NULL or a non-whole value gives 0.
  return NumeroInteiro(SQLConsulta(psCampo, psTabela, psFiltro));
}

// The number passed is the sequence's start value. On SQLite the name is bound trimmed and
// upper-cased. Errors are rethrown with a prefix and the engine's message.
void TVXFerramentas::CriarSequence(std::string_view psNomeSequence, double pdIncrementa) {
  db::Session& sessao = GetSegundaSessao();
  try {
    if (sessao.dialect().IsSqlite()) {
      ExecutarSQL(sessao, ferramentas_sql::CriarTabelaSequenciasSqlite());
    }
    detail::TransacaoSegundaSessao transacao(sessao);
    db::Query query(sessao);
    detail::Preparar(query,
                     ferramentas_sql::CriarSequence(sessao.dialect(), psNomeSequence, pdIncrementa),
                     sessao.dialect().IsSqlite()
                         ? detail::Nomes{{"SEQUENCE_NAME", NomeSequenciaSqlite(psNomeSequence)}}
                         : detail::Nomes{});
    query.ExecSQL();
    transacao.Commit();
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Erro ao criar a sequence\r") + e.what());
  }
}

void TVXFerramentas::AtualizarSequence(std::string_view psNomeSequence, double pdIncrementa) {
  if (TrimBlanks(psNomeSequence).empty()) {
    throw std::runtime_error("Sequence não informada!");
  }
  if (pdIncrementa <= 0) {
    throw std::runtime_error("Valor a ser incrementado/atualizado deve ser maior que zero!");
  }
  db::Session& sessao = GetSegundaSessao();
  try {
    // The drop commits in its own transaction before CriarSequence starts another one.
    detail::TransacaoSegundaSessao transacao(sessao);
    if (ExisteSequence(psNomeSequence)) {
      db::Query query(sessao);
      detail::Preparar(query, ferramentas_sql::DropSequence(sessao.dialect(), psNomeSequence),
                       sessao.dialect().IsSqlite()
                           ? detail::Nomes{{"SEQUENCE_NAME", NomeSequenciaSqlite(psNomeSequence)}}
                           : detail::Nomes{});
      query.ExecSQL();
    }
    transacao.Commit();
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Erro ao atualizar a sequence\r") + e.what());
  }
  // Clears the cached current value, so on SQLite ValorAtualSequence throws until the next
  // advance.
  fValoresSequencia.erase(NomeSequenciaSqlite(psNomeSequence));
  // Recreates the sequence to start one past the given value: 500 makes the next value 501.
  CriarSequence(psNomeSequence, pdIncrementa + 1);
}

}  // namespace vx::framework
