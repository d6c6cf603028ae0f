#pragma once

#include "db/Dialect.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace soci {
class session;
}

namespace vx::db {

// The one database session of the service (the stand-in for the Oracle
// session component). Outside an explicitly started transaction every
// statement is committed at once, on every engine.
class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // What Connect does with a SQLite database file that does not exist: the
  // service opens existing files only (a mistyped path must not give it an
  // empty database); tests and the sample generator make new ones.
  enum class SqliteFile { MustExist, CreateIfMissing };

  // Connects with the server value of the settings file, the user and the
  // password. The password is handed to the engine as given and never appears
  // in an error message. Throws std::runtime_error on failure, with the
  // engine's reason on one line; a missing backend library names the Debian
  // package to install, a missing SQLite file says so.
  void Connect(const std::string& server, const std::string& user, const std::string& password,
               SqliteFile sqliteFile = SqliteFile::MustExist);
  void Disconnect();
  // A backend session is open (it may have been lost since: see Alive).
  bool Connected() const;
  // Asks whether the open session still works: on PostgreSQL a round trip to
  // the server, on Oracle and ODBC the backend's own check, on SQLite whether
  // the path still names the file that was opened (not moved away, deleted
  // or replaced). False when not connected; never throws.
  bool Alive() const;

  bool InTransaction() const { return inTransaction_; }
  void StartTransaction();
  void Commit();
  void Rollback();

  // The engine of the last Connect (Oracle before any).
  const Dialect& dialect() const { return dialect_; }
  const std::string& Server() const { return server_; }
  // A second session of its own, connected with the server, user and
  // password of the last Connect (for work that must outlive the commits of
  // this one). Throws std::runtime_error as Connect does, or when this
  // session was never connected.
  std::unique_ptr<Session> OpenSibling() const;

  // For Query: the connected backend session. Throws when not connected.
  soci::session& Native();
  // Called by Query around each statement it runs. Before: inside a
  // transaction on PostgreSQL, marks a savepoint so that a failed statement
  // undoes only itself, as on Oracle, and the transaction goes on. After:
  // commits at once when no transaction was started explicitly and the
  // engine does not do it itself. Failed: undoes the failed statement.
  void BeforeStatement();
  void AfterStatement();
  void StatementFailed();
  // Rewrites an error text so that the password never shows in it.
  std::string Scrub(std::string message) const;

 private:
  std::unique_ptr<soci::session> native_;
  Dialect dialect_;
  std::string server_;
  // SQLite: the file opened and its identity (device, inode) at that moment.
  std::string sqlitePath_;
  std::pair<unsigned long long, unsigned long long> sqliteIdentity_{0, 0};
  std::string user_;
  std::string password_;
  std::vector<std::string> secretForms_;
  bool commitEachStatement_ = false;
  bool inTransaction_ = false;
  bool savepointOpen_ = false;
};

}  // namespace vx::db
