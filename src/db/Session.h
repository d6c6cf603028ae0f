#pragma once

#include "db/Dialect.h"

#include <memory>
#include <string>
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

  // Connects with the server value of the settings file, the user and the
  // password. The password is handed to the engine as given and never appears
  // in an error message. Throws std::runtime_error on failure; a missing
  // backend library names the Debian package to install.
  void Connect(const std::string& server, const std::string& user, const std::string& password);
  void Disconnect();
  bool Connected() const;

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
  std::string user_;
  std::string password_;
  std::vector<std::string> secretForms_;
  bool commitEachStatement_ = false;
  bool inTransaction_ = false;
  bool savepointOpen_ = false;
};

}  // namespace vx::db
