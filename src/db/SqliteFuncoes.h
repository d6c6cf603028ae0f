#pragma once

// Functions of the ERP's database packages that SQLite does not have, added
// to a SQLite connection: a package's function PACOTE.FUNCAO is called there
// as PACOTE_FUNCAO (SQLite has no packages).
//
// PARAMFILIAL (the branch parameters of VXPARAMFILIAL, described by
// VXMETAPARAMFILIAL), each taking the parameter's name and the branch code:
//   PARAMFILIAL_OBTERCOMOVARCHAR2(nome, filial)  the value as text
//   PARAMFILIAL_OBTERCOMONUMBER(nome, filial)    the value as a number
//   PARAMFILIAL_OBTERCOMODATE(nome, filial)      the value as a date and time
//                                                ("YYYY-MM-DD HH:MM:SS")
//   PARAMFILIAL_OBTERCOMOBOOLEAN(nome, filial [, verdadeiro, falso])
//                                                the text for true ("S") or
//                                                false ("N"): true for "S",
//                                                "SIM", "T", "TRUE" and "1"
//                                                (any case, blanks around)
// The value is the branch's own when it has one that is not NULL, else the
// one of branch "99" (all branches); NULL when neither has one. A name that
// VXMETAPARAMFILIAL does not describe and no row of VXPARAMFILIAL holds is an
// error: "Parâmetro não cadastrado: <nome>". Texts that are not a number or a
// date fail the conversion with an error naming the parameter.

#include <string>
#include <string_view>

namespace vx::db {

class Session;

// Registers the PARAMFILIAL functions on a SQLite session; on other engines
// it does nothing. Throws std::runtime_error when the connection refuses them.
void RegistrarFuncoesParamFilial(Session& sessao);

// The SQLite spelling of calls of the package: every "PARAMFILIAL." (any
// letter case, outside string literals) becomes "PARAMFILIAL_".
std::string SqlChamadaPacote(std::string_view texto);

}  // namespace vx::db
