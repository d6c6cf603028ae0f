#pragma once

// The user's message for a database error: the Oracle error number of the
// error picks a Portuguese text, followed by the database's own message.
// PostgreSQL and SQLite errors reach the same texts through the Oracle
// number the db layer gives their own codes (db::DatabaseError).

#include <array>
#include <string>
#include <string_view>

namespace vx::db {
class DatabaseError;
}

namespace vx::framework {

// The ERP's routine that updates the database's tables, named in the
// messages for an unknown column or table.
inline constexpr int kRotinaAtualizacaoBanco = 9800;
// The ERP's routines that update its stored procedures, named after it.
inline constexpr std::array<int, 3> kRotinasAtualizacaoProcedimentos = {9801, 9802, 9803};
// The one routine that a lost session does not close: the database update
// itself, which connects again on its own while it rebuilds the schema.
inline constexpr int kRotinaIsentaSessaoPerdida = kRotinaAtualizacaoBanco;

// The digits after the first "ORA-" of the message (any letter case), up
// to the first other character, as a number; 0 when there is no "ORA-", no
// digit after it, or more digits than a number holds.
int NumeroErroOracle(std::string_view mensagem);

// The table's text for an Oracle error number; empty for any other number.
std::string TextoErroOracle(int numero);

// The user's message for a database error text: the two texts of the
// platform's own conversions replaced, else the table's text for its Oracle
// number with the original message below it, else the text unchanged.
std::string TraduzirErroTexto(std::string_view erro);

// The same for an error of the db layer: its Oracle number (on every
// engine) picks the table's text, with the engine's message below it; an
// error without a number in the table goes by its text.
std::string TraduzirErroBanco(const db::DatabaseError& erro);

}  // namespace vx::framework
