#pragma once

#include "vxframework/db/Dialect.h"
#include "vxframework/db/Field.h"
#include "vxframework/db/StatementObserver.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace soci {
class session;
class soci_error;
}  // namespace soci

namespace vx::db {

class MemTable;

namespace detail {
class StatementCache;
}

// The one database session of the service (the stand-in for the Oracle
// session component). Outside an explicitly started transaction every
// statement is committed at once, on every engine.
//
// A statement that fails inside a transaction: on Oracle and SQLite it
// undoes only itself and the transaction goes on; on PostgreSQL it aborts
// the transaction, whose owner can then only roll it back. A caller that
// goes on after a failed statement puts it under a Savepoint
// (db/Savepoint.h): there a failure undoes what the savepoint's scope did,
// on every engine, and the transaction stays usable. Nothing else pays for
// it: outside a Savepoint no statement costs more than itself.
//
// Statements are prepared once and kept, by their text and the kinds of
// their values, while the text is unchanged (the least recently used of
// kKeptStatements goes first; a failed statement, and any statement that
// changes the schema, lets go of what it invalidates). They are let go on
// Disconnect and Connect.
class Session {
 public:
  // How many prepared statements a session keeps.
  static constexpr std::size_t kKeptStatements = 64;

  // What the session has asked of the engine since it was made, for
  // measuring: on PostgreSQL each of these is one round trip. Statements run
  // straight on Native() and Alive()'s check are not counted.
  struct Traffic {
    std::uint64_t prepared = 0;  // statements prepared (each in SOCI's query log)
    std::uint64_t executed = 0;  // statements run by Query
    std::uint64_t reused = 0;    // of those, run on a statement kept from before
    std::uint64_t dropped = 0;   // prepared statements let go (DEALLOCATE)
    // BEGIN, COMMIT, ROLLBACK and the savepoint statements.
    std::uint64_t transactionControl = 0;
  };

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
  // engine's reason on one line (a DatabaseError when the engine refused);
  // a missing backend library names the Debian package to install, a missing
  // SQLite file says so.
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
  // A step the engine refuses throws DatabaseError (its message scrubbed).
  void StartTransaction();
  // Never reports a rollback as a commit: when a failed statement has
  // aborted the transaction (PostgreSQL) and no rollback to a savepoint
  // undid it, the transaction is rolled back and a DatabaseError names the
  // statement that failed first (with that failure's codes).
  void Commit();
  void Rollback();
  // The statement whose failure aborted the open transaction (PostgreSQL),
  // with the engine's message; nothing while the transaction is usable.
  const std::optional<std::string>& AbortedBy() const { return abortedBy_; }

  // The engine of the last Connect (Oracle before any).
  const Dialect& dialect() const { return dialect_; }
  const std::string& Server() const { return server_; }
  // A second session of its own, connected with the server, user and
  // password of the last Connect (for work that must outlive the commits of
  // this one), with the default schema this one has at the moment
  // (PostgreSQL's search_path, Oracle's CURRENT_SCHEMA), however it was set.
  // Throws std::runtime_error as Connect does, when this session was never
  // connected, or when its default schema cannot be read or given to the
  // sibling (a DatabaseError when the engine refused).
  std::unique_ptr<Session> OpenSibling() const;
  // What a sibling needs of this session, read now (the default schema
  // included), so that the sibling can be connected later on another
  // thread. Throws as OpenSibling does before it connects.
  struct SiblingTarget {
    std::string server;
    std::string user;
    std::string password;
    std::optional<std::string> schema;
  };
  SiblingTarget SiblingTargetNow() const;
  // A new session connected to `target`, with its default schema given.
  static std::unique_ptr<Session> OpenSibling(const SiblingTarget& target);
  // The session's default schema as the engine has it now: PostgreSQL's
  // search_path; Oracle's CURRENT_SCHEMA when it is not the user's own
  // schema; nothing on SQLite, or when not connected. Throws DatabaseError
  // when the engine cannot tell it (on PostgreSQL, inside a transaction a
  // failed statement aborted).
  std::optional<std::string> DefaultSchema() const;
  // Makes `schema` (as DefaultSchema gives it) the default schema of this
  // session; nothing on SQLite. Throws DatabaseError when the engine refuses.
  void SetDefaultSchema(const std::string& schema);
  // Oracle's statements of the two above: the current schema and the
  // session's user; the schema given (a name without '"').
  static std::string SqlEsquemaOracle();
  static std::string SqlDefinirEsquemaOracle(const std::string& schema);

  const Traffic& Counts() const { return traffic_; }

  // Who is told of the statements, connects, transaction steps and errors of
  // this session (see StatementObserver); not owned, nullptr for nobody. A
  // sibling session does not inherit it.
  void SetObserver(StatementObserver* observer) { observer_ = observer; }
  StatementObserver* Observer() const { return observer_; }
  // Tells the observer, when there is one, of `text` (built only then).
  void Notify(StatementEvent kind, std::string_view text) const {
    if (observer_ != nullptr) {
      observer_->OnStatement(kind, text);
    }
  }

  // For Query: the connected backend session. Throws when not connected.
  soci::session& Native();
  // For Query: runs `text` (its placeholders in the form the backend takes)
  // with one value per placeholder, on the statement kept for it or a new
  // one; the rows go to `rows` when it is not null. Commits at once when no
  // transaction was started explicitly and the engine does not do it itself.
  // Returns the rows affected (-1 when fetching). Throws DatabaseError for
  // what the engine refused (SOCI's message, not yet scrubbed), after undoing
  // the failed statement where the engine leaves that to us. `shown`: the
  // text the observer is told (empty: `text`).
  std::int64_t Execute(const std::string& text, const std::vector<const Value*>& values,
                       MemTable* rows, std::string_view shown = {});
  // Rewrites an error text so that the password never shows in it.
  std::string Scrub(std::string message) const;

  // For Savepoint: marks a savepoint in the open transaction and returns
  // its depth (1 for the outermost); Release keeps what was done since the
  // mark, RollbackTo undoes it. Either ends the savepoint and those marked
  // after it. The serial tells one transaction of the session from the next.
  // A step the engine refuses throws DatabaseError.
  int MarkSavepoint();
  void ReleaseSavepoint(int depth);
  void RollbackToSavepoint(int depth);
  int SavepointDepth() const { return savepointDepth_; }
  std::uint64_t TransactionSerial() const { return transactionSerial_; }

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
  int savepointDepth_ = 0;
  std::uint64_t transactionSerial_ = 0;
  // PostgreSQL: the first failure that aborted the open transaction, and
  // the savepoint depth it happened at (a rollback to a savepoint at that
  // depth or below undoes it).
  std::optional<std::string> abortedBy_;
  std::string abortedCode_;
  int abortedOracle_ = 0;
  int abortedDepth_ = 0;
  void NoteFailure(const std::string& statement, const std::exception& error);
  void ForgetFailure();
  // Runs a transaction step (its text told to the observer); what the
  // engine refuses goes to the observer and is thrown as a DatabaseError.
  template <class Step>
  void RunStep(std::string_view text, Step&& step);
  [[noreturn]] void Fail(const soci::soci_error& error);

  Traffic traffic_;
  StatementObserver* observer_ = nullptr;
  // After native_: the statements go before the connection they belong to.
  std::unique_ptr<detail::StatementCache> statements_;
};

}  // namespace vx::db
