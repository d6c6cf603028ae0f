#pragma once

// How a server value, a user and a password reach a SOCI backend. Private to
// the database layer (used by Session and Dialect, and by the tests).

#include <string>
#include <string_view>
#include <vector>

namespace vx::db::detail {

// "sqlite:<file>", "postgresql://..." (or "postgres://..."), "odbc:<string>",
// anything else an Oracle connect identifier. A value that starts with
// another URI scheme than Oracle's easy-connect tcp:// and tcps:// is refused
// by MakeConnectTarget.
enum class Engine { Sqlite, PostgreSql, Odbc, Oracle };

// The server values accepted, as the refusal of an unknown scheme lists them.
extern const char* const kAcceptedServerForms;

Engine EngineOf(std::string_view server);

struct ConnectTarget {
  Engine engine = Engine::Oracle;
  std::string backend;        // SOCI backend name: "sqlite3", "postgresql", "odbc", "oracle"
  std::string connectString;  // what the backend is given (holds the password)
  std::string file;           // SQLite: the database file, as the server value names it
  // Every spelling of the password that can show up in a message echoed by
  // the backend or the client library (plain, quoted, escaped, encoded).
  std::vector<std::string> secretForms;
};

// Throws std::runtime_error when a value cannot be handed to the backend.
ConnectTarget MakeConnectTarget(const std::string& server, const std::string& user,
                                const std::string& password);

// What to install when the backend library cannot be loaded.
std::string MissingBackendHint(Engine engine);

// Replaces every form in `secrets` (longest first) with "***".
std::string ScrubSecrets(std::string message, const std::vector<std::string>& secrets);

// Percent-encoding of a URI query value (RFC 3986 unreserved kept).
std::string PercentEncode(std::string_view text);

}  // namespace vx::db::detail
