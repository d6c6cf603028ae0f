#pragma once

// The db layer's errors made from SOCI's, with the engine's own code read
// where SOCI keeps it. Private to the database layer.

#include "vxframework/db/DatabaseError.h"
#include "vxframework/db/Dialect.h"

#include <string>

namespace soci {
class session;
}

namespace vx::db::detail {

// The engine's code of `error`, thrown by a statement of `native` (the
// session the statement ran on; nullptr when there is none): PostgreSQL's
// SQLSTATE, SQLite's extended result code in decimal (read from the
// connection, so call this before anything else runs on it), Oracle's
// "ORA-nnnnn" from the message. Empty when the engine gave none. On
// PostgreSQL a connection SOCI reports as failed ("08000") because the
// server ended the session gives the server's own code (57P01), read from
// the connection's message.
std::string EngineCodeOf(const soci::soci_error& error, soci::session* native,
                         const Dialect& dialect);

// A DatabaseError with `message` (already scrubbed), the code of `error` and
// the Oracle number the dialect gives it.
DatabaseError ToDatabaseError(const soci::soci_error& error, soci::session* native,
                              const Dialect& dialect, const std::string& message);

}  // namespace vx::db::detail
