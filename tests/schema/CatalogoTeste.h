#pragma once

// What the engine's own catalog says about the current schema, for the
// schema tests: tables, indexes (with their columns) and column layouts.

#include "vxframework/db/Session.h"

#include <map>
#include <string>
#include <vector>

namespace vx::test {

// Runs a statement without parameters.
void Executar(db::Session& session, const std::string& sql);
// The first column of every row of a query, as text.
std::vector<std::string> Textos(db::Session& session, const std::string& sql);

// Upper-case names of the tables of the current schema, sorted.
std::vector<std::string> Tabelas(db::Session& session);

// Every index of the current schema by upper-case name:
// "TABLE(COL1,COL2)", with " UNIQUE" appended for a unique index.
std::map<std::string, std::string> Indices(db::Session& session);

// Upper-case names of the primary-key constraints of a table (PostgreSQL;
// SQLite has none, its keys are unique indexes).
std::vector<std::string> ChavesPrimarias(db::Session& session, const std::string& tabela);

struct ColunaCatalogo {
  std::string nome;  // upper case
  std::string tipo;  // PostgreSQL: format_type, SQLite: declared type (upper case)
  bool naoNulo = false;
  bool operator==(const ColunaCatalogo&) const = default;
};
std::vector<ColunaCatalogo> Colunas(db::Session& session, const std::string& tabela);

// Everything above plus each object's identity (PostgreSQL oid, SQLite root
// page), as one text: equal texts mean nothing was created, dropped or
// rebuilt in between.
std::string Retrato(db::Session& session);

}  // namespace vx::test
