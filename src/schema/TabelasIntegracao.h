#pragma once

#include <string>
#include <vector>

namespace vx::db {
class Dialect;
class Session;
}  // namespace vx::db

namespace vx {

// The five integration tables the service owns. Each repository's constructor
// calls the creation procedure of its table: every object (table, key,
// index, added column) that is missing is created; nothing is reported and
// nothing is raised, whatever fails (a failing step ends its error group and
// the next group runs). A second call changes nothing.
//
// Transactions: creation normally runs in auto-commit mode. On PostgreSQL a
// failing statement would abort an explicitly started transaction, so when
// the session is inside one every statement of the creation runs under a
// savepoint of its own ("SAVEPOINT vx_criacao_tabela"), rolled back to when
// the statement fails: the caller's transaction survives and goes on. Note
// that there the created objects belong to the caller's transaction and
// vanish if it is rolled back (on Oracle a CREATE or ALTER commits at once).
void CriarTabelaConfiguracao(db::Session& dblogin);        // VXINTEGRACAOATEMCONFIG
void CriarTabelaConfiguracaoFilial(db::Session& dblogin);  // VXINTEGRACAOATEMCONFIGFILIAL
void CriarTabelaLog(db::Session& dblogin);                 // VXINTEGRACAOATEMLOG
void CriarTabelaFila(db::Session& dblogin);                // VXINTEGRACAOATEMFILA
void CriarTabelaFiltro(db::Session& dblogin);              // VXINTEGRACAOATEMFILTROAVERBAC

// How the errors of a table's creation steps are caught.
enum class GruposDeErro {
  // All existence tests in one outer group (a failing test skips everything
  // after it); each creating statement is a group of its own.
  TestesJuntos,
  // One group for everything: the first failure skips the rest.
  UmSoGrupo,
  // One group per step (its test and its creating statement).
  UmPorPasso,
};

// One object of a table: tested by name, created by a statement if missing.
struct PassoCriacao {
  std::string objeto;                // upper-case name of the table, key, index or column
  bool coluna = false;               // a column of the table (tested among its columns)
  std::vector<std::string> comando;  // the creating statement, line by line
};

// Everything a table's creation does, in order, in one engine's SQL.
struct PlanoCriacao {
  std::string tabela;
  GruposDeErro grupos = GruposDeErro::UmPorPasso;
  std::vector<PassoCriacao> passos;
};

// The plans of the five tables for an engine. On Oracle the statements are
// the ones kept for the ERP's database; PostgreSQL and SQLite get the same
// statements with their own types, defaults and (SQLite) a unique index in
// place of a primary key added afterwards.
PlanoCriacao PlanoTabelaConfiguracao(const db::Dialect& dialect);
PlanoCriacao PlanoTabelaConfiguracaoFilial(const db::Dialect& dialect);
PlanoCriacao PlanoTabelaLog(const db::Dialect& dialect);
PlanoCriacao PlanoTabelaFila(const db::Dialect& dialect);
PlanoCriacao PlanoTabelaFiltro(const db::Dialect& dialect);

// The one-line query that returns a row when the step's object exists.
// Oracle: the names are written into the text (any object of that name the
// user can see counts, in any schema). PostgreSQL: the table counts when the
// plan's unqualified statements reach it (the first of that name along the
// search path); a key or index counts in that table's schema, a column
// among that table's columns; the names are the parameters :NOME and
// :TABELA (an object) or :TABELA and :COLUNA (a column). SQLite: the main
// database of the connection; :NOME (an object) or :TABELA and :COLUNA.
// Throws std::invalid_argument for a name that is not an upper-case SQL
// identifier of at most 30 characters.
std::string TesteExistencia(const PlanoCriacao& plano, const PassoCriacao& passo,
                            const db::Dialect& dialect);

// Runs a plan on the session as described above. Throws
// std::invalid_argument, before running anything, when a name of the plan is
// not a valid identifier; database failures are never raised.
void ExecutarPlanoCriacao(db::Session& dblogin, const PlanoCriacao& plano);

}  // namespace vx
