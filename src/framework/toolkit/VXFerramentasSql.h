#pragma once

// The statements of TVXFerramentas, built apart from running them so that
// each engine's text can be checked line by line without a server. Oracle
// gets the ERP's texts (values the ERP pastes between quotes are bound here,
// under the names given below); PostgreSQL and SQLite get equivalents where
// the Oracle text cannot run there. Every function returns the statement's
// lines, which a Query sends joined with line breaks, unless it says otherwise.

#include "vxframework/db/Dialect.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <string>
#include <string_view>
#include <vector>

namespace vx::framework::ferramentas_sql {

using Linhas = std::vector<std::string>;

// ---- sessions ----

// What labels the second session on the server.
struct TIdentificacao {
  std::string NomeInterno;  // the executable's internal name
  std::string Versao;       // its file version
  int CodMatricula = 0;
  int CodPerfil = 0;
};

// The statements run after connecting, one string each: on Oracle the date
// and number formats and dbms_application_info; on PostgreSQL
// application_name carrying the same text; none on SQLite.
Linhas ComandosNovaSessao(const db::Dialect& dialect, const TIdentificacao& id,
                          bool identificarRotina);

// ---- numbers and locks ----

// The filter of Proximo: empty, the caller's text when it holds "WHERE" (with
// a blank in front when it begins with none),
// else " WHERE " + the text.
std::string FiltroProximo(std::string_view filtro);
// The read and the update of Proximo; the increment is bound as :INCREMENTO.
Linhas ProximoSelect(const db::Dialect& dialect, std::string_view campo, std::string_view tabela,
                     std::string_view filtro);
Linhas ProximoUpdate(const db::Dialect& dialect, std::string_view campo, std::string_view tabela,
                     std::string_view filtro);
// SQLConsulta's query; on PostgreSQL and SQLite a query of "DUAL" has no FROM.
Linhas Consulta(const db::Dialect& dialect, std::string_view campo, std::string_view tabela,
                std::string_view filtro);
Linhas BloquearRegistro(const db::Dialect& dialect, std::string_view tabela,
                        std::string_view where);
// The next or current value of a sequence: on Oracle "<name>.NEXTVAL" from
// DUAL (the name is part of the text); on PostgreSQL nextval/currval of
// :SEQUENCE_NAME. SQLite emulates sequences in the table VXSEQUENCIAS.
Linhas ValorSequence(const db::Dialect& dialect, std::string_view nome, bool proximo);

// SQLite's sequences: one row per sequence, its last value handed out and
// its increment; the table is made on first use.
std::string CriarTabelaSequenciasSqlite();
Linhas AvancarSequenciaSqlite();  // binds :SEQUENCE_NAME
Linhas LerSequenciaSqlite();      // binds :SEQUENCE_NAME

// ---- branch parameters ----

// The function of the PARAMFILIAL package a lookup of that type asks, with
// :PARAMETRO, :FILIAL (and :VERDADEIRO, :FALSO for the four-argument
// Boolean form) bound; on SQLite the registered PARAMFILIAL_ functions.
std::string FuncaoParametro(const db::Dialect& dialect, TTipoParametro tipo, bool comTextosLogicos);
// The bulk loads: the names quoted (a quote inside doubled) and joined.
std::string NomesEntreAspas(const std::vector<std::string>& nomes);
Linhas ParametroTodos(const std::vector<std::string>& nomes);  // binds :CODFILIAL
Linhas ParametroListados(const std::vector<std::string>& nomes);

// ---- database objects and the server's clock ----

enum class TObjeto {
  Tabela,              // :TABLE_NAME
  View,                // :VIEW_NAME
  Campo,               // :TABLE_NAME, :COLUMN_NAME
  ConstraintDaTabela,  // :TABLE_NAME, :CONSTRAINT_NAME
  Constraint,          // :CONSTRAINT_NAME
  PrimaryKey,          // :TABLE_NAME
  IndiceDaTabela,      // :INDEX_NAME, :TABLE_NAME
  Indice,              // :INDEX_NAME
  Package,             // :OBJECT_NAME
  Procedure,           // :OBJECT_NAME
  Function,            // :OBJECT_NAME
  Sequence             // :SEQUENCE_NAME
};
// One line. Oracle: the USER_ views; PostgreSQL: the catalog of the current
// schema (a package is a schema of functions); SQLite: sqlite_master of the
// main database, the functions registered on the connection, the emulated
// sequences. Names compare as Oracle stores them: a table created without
// quotes answers to its name in upper case only.
std::string ExisteObjeto(const db::Dialect& dialect, TObjeto objeto);
std::string ExisteRegistro(const db::Dialect& dialect, std::string_view tabela,
                           std::string_view filtro);

enum class TRelogio { Data, DataHora };
// The selected expression (SQLConsulta on DUAL).
std::string ExpressaoRelogio(const db::Dialect& dialect, TRelogio relogio);
// TO_NUMBER(TO_CHAR(SYSDATE,'<formato>')) on Oracle; SQLite knows the
// formats yyyy, mm, dd, hh24, mi and ss (std::invalid_argument otherwise).
std::string ExpressaoParteData(const db::Dialect& dialect, std::string_view formato);

// A number pasted into DDL: a whole number as decimal integer text (never
// an exponent, which no engine takes there), any other in its shortest form.
std::string NumeroDdl(double valor);
Linhas CriarSequence(const db::Dialect& dialect, std::string_view nome, double inicio);
Linhas DropSequence(const db::Dialect& dialect, std::string_view nome);

// ---- permissions ----

Linhas ConsultarPermissao(const db::Dialect& dialect, bool comControle);
// The ExisteRegistro filter that finds the user's "see everything" entry.
std::string FiltroPermissaoTotal(int matricula, int codTabela);
// The condition ObterPermissao131 appends for a user without it.
std::string CondicaoPermissao131(int matricula, int codTabela, std::string_view campo);
// ObterScript_Permissao131_...: seven lines joined with carriage returns
// (the first a "--" comment, which the db layer ends at the carriage return).
std::string ScriptPermissao131(const db::Dialect& dialect, TTabelaPermissao tabela,
                               std::string_view campo, int matricula);
Linhas FiliaisPermitidas(const db::Dialect& dialect);
// Oracle: the PL/SQL block; elsewhere the update, then the insert when no
// row was updated (CriarPermissao) or both deletes (RemoverPermissao), each
// one statement, run in one transaction.
std::vector<Linhas> CriarPermissao(const db::Dialect& dialect);
std::vector<Linhas> RemoverPermissao(const db::Dialect& dialect);

}  // namespace vx::framework::ferramentas_sql
