#pragma once

// The stand-in for the ERP tables the routine framework's toolkit works on:
// VXCONSUM (the next-number columns and the ERP's folder), the branch
// parameters (VXPARAMFILIAL, VXMETAPARAMFILIAL and the PARAMFILIAL functions),
// routines and grants (VXROTINA, VXROTINAI, VXCONTROI, VXCONTRO, VXLIB),
// VXFILIAL, VXEMPR, VXCLIENT, VXFORNEC, VXPRODUT, and the equipment log's
// VXINFOEQUIPAMENTO and VXLOGINFOEQUIPAMENTO (no rows), with a few sample rows
// (users, branches, grants and parameters) that make a demo meaningful.

#include "vxframework/db/Dialect.h"
#include "vxframework/db/Session.h"

#include <string>
#include <string_view>
#include <vector>

namespace vx::sample {

// The embedded script of the dialect.
std::string_view RoutineSchemaScript(db::Dialect::Kind kind);

// The statements of such a script: each ends with a line holding only "/"
// (PL/SQL and PL/pgSQL bodies keep their own ";"). Lines that begin with
// "--" and blank lines are left out.
std::vector<std::string> SplitRoutineScript(std::string_view script);

// Creates the tables and the PARAMFILIAL functions (PostgreSQL: the schema
// paramfilial, shared by the database's schemas, created or replaced while
// holding an advisory lock, so that parallel creations do not collide) and
// writes the sample rows. Throws std::runtime_error naming the failing
// statement.
void CreateRoutineTables(db::Session& session);

// True when VXCONSUM can be read on the session.
bool RoutineTablesExist(db::Session& session);

}  // namespace vx::sample
