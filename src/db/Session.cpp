#include "vxframework/db/Session.h"

#include "vxframework/db/ConnectTarget.h"
#include "vxframework/db/DatabaseError.h"
#include "vxframework/db/EngineErrors.h"
#include "vxframework/db/StatementCache.h"

#include <soci/soci.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <sys/stat.h>

namespace vx::db {
namespace {

// Runs `sql` once with its binds and row targets through a statement of
// our own. The shorter `session << sql, into(...)` goes through SOCI's
// internal reference-counted statement, whose type information the library
// does not export: a build with the undefined-behaviour sanitizer (which
// checks the dynamic type of every call) could not link it.
template <class... Exchanges>
void RunOnce(soci::session& native, const std::string& sql, Exchanges&&... exchanges) {
  soci::statement statement(native);
  (statement.exchange(std::forward<Exchanges>(exchanges)), ...);
  statement.alloc();
  statement.prepare(sql);
  statement.define_and_bind();
  statement.execute(true);
}

std::string SavepointName(int depth) {
  return "VX_SAVEPOINT_" + std::to_string(depth);
}

std::string TrimEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// An engine's message on one line: libpq, for one, puts its reason on the
// lines after "Cannot establish connection to the database.", which a log of
// one line per message would cut off from their time.
std::string OneLine(const std::string& text) {
  std::string line;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::size_t first = begin;
    std::size_t last = end;
    while (first < last && (text[first] == ' ' || text[first] == '\t')) {
      ++first;
    }
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) {
      --last;
    }
    if (first < last) {
      if (!line.empty()) {
        line += ' ';
      }
      line.append(text, first, last - first);
    }
    begin = end + 1;
  }
  return line;
}

// The file's device and inode, or nothing when there is no file at the path.
std::optional<std::pair<unsigned long long, unsigned long long>> FileIdentity(
    const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return std::make_pair(static_cast<unsigned long long>(info.st_dev),
                        static_cast<unsigned long long>(info.st_ino));
}

}  // namespace

Session::Session()
    : statements_(std::make_unique<detail::StatementCache>(kKeptStatements, traffic_)) {}

Session::~Session() {
  try {
    Disconnect();
  } catch (...) {
    // Closing is best effort when the session is destroyed.
  }
}

void Session::Connect(const std::string& server, const std::string& user,
                      const std::string& password, SqliteFile sqliteFile) {
  Disconnect();
  server_ = server;
  user_ = user;
  password_ = password;
  secretForms_ = {password};
  dialect_ = Dialect::FromServer(server);

  // A refusal is told to the observer before it is thrown.
  const auto refused = [this](std::string message) {
    Notify(StatementEvent::Error, message);
    return std::runtime_error(std::move(message));
  };

  const detail::ConnectTarget target = [&] {
    try {
      return detail::MakeConnectTarget(server, user, password);
    } catch (const std::exception& e) {
      throw refused(Scrub(e.what()));
    }
  }();
  secretForms_ = target.secretForms;

  std::unique_ptr<soci::connection_parameters> params;
  try {
    params = std::make_unique<soci::connection_parameters>(target.backend, target.connectString);
  } catch (const std::exception& e) {
    std::string message = "The database backend '" + target.backend + "' cannot be loaded (" +
                          Scrub(OneLine(e.what())) +
                          "): " + detail::MissingBackendHint(target.engine);
    if (target.engine == detail::Engine::Oracle) {
      message += "; the server value '" + Scrub(server) +
                 "' is taken as an Oracle connect identifier (sqlite:, postgresql:// and odbc: "
                 "select the other engines)";
    }
    throw refused(std::move(message));
  }
  if (target.engine == detail::Engine::Odbc) {
    params->set_option("odbc.driver_complete", "0");  // SQL_DRIVER_NOPROMPT: never a dialog
  }

  // SQLite would make an empty database at a mistyped path. Checked just
  // before the open: a file that goes away in between is not worth more.
  if (target.engine == detail::Engine::Sqlite && sqliteFile == SqliteFile::MustExist) {
    std::error_code ec;
    if (!std::filesystem::exists(target.file, ec)) {
      throw refused(Scrub("The SQLite database file '" + target.file + "' does not exist"));
    }
  }

  try {
    auto native = std::make_unique<soci::session>(*params);
    if (target.engine == detail::Engine::Sqlite) {
      *native << "PRAGMA busy_timeout = 5000";
      *native << "PRAGMA foreign_keys = OFF";
    }
    native_ = std::move(native);
  } catch (const soci::soci_error& e) {
    DatabaseError error =
        detail::ToDatabaseError(e, nullptr, dialect_, Scrub(OneLine(e.get_error_message())));
    Notify(StatementEvent::Error, error.get_error_message());
    throw error;
  } catch (const std::exception& e) {
    throw refused(Scrub(OneLine(e.what())));
  }
  sqlitePath_.clear();
  if (target.engine == detail::Engine::Sqlite) {
    if (const auto identity = FileIdentity(target.file)) {  // not for ":memory:"
      sqlitePath_ = target.file;
      sqliteIdentity_ = *identity;
    }
  }
  // SOCI's oracle backend leaves every statement in an open transaction.
  commitEachStatement_ = target.engine == detail::Engine::Oracle;
  inTransaction_ = false;
  savepointDepth_ = 0;
  if (observer_ != nullptr) {
    observer_->OnStatement(StatementEvent::Connect,
                           Scrub("Servidor: " + server + "; Usuário: " + user));
  }
}

void Session::Disconnect() {
  if (!native_) {
    return;
  }
  std::unique_ptr<soci::session> native = std::move(native_);
  const bool wasInTransaction = inTransaction_;
  inTransaction_ = false;
  savepointDepth_ = 0;
  ForgetFailure();
  if (wasInTransaction) {
    Notify(StatementEvent::Transaction, "ROLLBACK");
    try {
      native->rollback();  // uncommitted work is never kept by a disconnect
    } catch (...) {
      // The connection goes away anyway, and with it the transaction.
    }
  }
  statements_->Clear();  // they belong to this connection, and go before it
  native->close();
}

bool Session::Connected() const {
  return native_ != nullptr;
}

bool Session::Alive() const {
  if (!native_) {
    return false;
  }
  if (!sqlitePath_.empty()) {
    // SQLite never loses its connection, but a file moved away, deleted or
    // replaced leaves it working on a file the path no longer names.
    return FileIdentity(sqlitePath_) == std::optional(sqliteIdentity_);
  }
  return native_->is_connected();  // a round trip on PostgreSQL; never throws
}

template <class Step>
void Session::RunStep(std::string_view text, Step&& step) {
  Notify(StatementEvent::Transaction, text);
  try {
    step();
  } catch (const soci::soci_error& e) {
    Fail(e);
  }
}

void Session::Fail(const soci::soci_error& error) {
  DatabaseError failure = detail::ToDatabaseError(error, native_.get(), dialect_,
                                                  Scrub(TrimEnd(error.get_error_message())));
  Notify(StatementEvent::Error, failure.get_error_message());
  throw failure;
}

void Session::StartTransaction() {
  soci::session& native = Native();
  if (inTransaction_) {
    throw std::runtime_error("A transaction is already active on this session");
  }
  ++traffic_.transactionControl;
  if (commitEachStatement_) {
    RunStep("BEGIN", [&] { native.commit(); });  // nothing pending may join the new transaction
  } else if (dialect_.IsSqlite()) {
    // The write lock at once, waiting for it as the busy timeout says: a
    // transaction that read first could not take it later while another
    // writer waits, and would fail without waiting.
    RunStep("BEGIN IMMEDIATE", [&] { native << "BEGIN IMMEDIATE"; });
  } else {
    RunStep("BEGIN", [&] { native.begin(); });
  }
  inTransaction_ = true;
  savepointDepth_ = 0;
  ForgetFailure();
  ++transactionSerial_;
}

void Session::NoteFailure(const std::string& statement, const std::exception& error) {
  // Only PostgreSQL aborts the whole transaction; elsewhere a failed
  // statement undoes itself alone.
  if (!inTransaction_ || !dialect_.IsPostgreSql() || abortedBy_) {
    return;
  }
  abortedBy_ = Scrub(TrimEnd(statement) + ": " + TrimEnd(error.what()));
  if (const auto* database = dynamic_cast<const DatabaseError*>(&error)) {
    abortedCode_ = database->EngineCode();
    abortedOracle_ = database->OracleNumber();
  } else {
    abortedCode_.clear();
    abortedOracle_ = 0;
  }
  abortedDepth_ = savepointDepth_;
}

void Session::ForgetFailure() {
  abortedBy_.reset();
  abortedCode_.clear();
  abortedOracle_ = 0;
  abortedDepth_ = 0;
}

void Session::Commit() {
  if (!inTransaction_) {
    return;
  }
  if (abortedBy_) {
    // The engine would answer COMMIT with a silent rollback.
    const DatabaseError error(
        "A transação foi desfeita pelo banco de dados, não confirmada: falhou a instrução " +
            *abortedBy_,
        abortedCode_, abortedOracle_);
    Notify(StatementEvent::Error, error.get_error_message());
    Rollback();
    throw error;
  }
  inTransaction_ = false;
  savepointDepth_ = 0;
  try {
    ++traffic_.transactionControl;
    RunStep("COMMIT", [&] { Native().commit(); });
  } catch (...) {
    statements_->ReleaseSetAside();
    throw;
  }
  statements_->ReleaseSetAside();
}

void Session::Rollback() {
  if (!inTransaction_) {
    return;
  }
  inTransaction_ = false;
  savepointDepth_ = 0;
  ForgetFailure();
  try {
    ++traffic_.transactionControl;
    RunStep("ROLLBACK", [&] { Native().rollback(); });
  } catch (...) {
    statements_->ReleaseSetAside();
    throw;
  }
  statements_->ReleaseSetAside();
}

std::unique_ptr<Session> Session::OpenSibling() const {
  // Read first: the sibling's own connection is not worth opening when this
  // session cannot tell its schema.
  return OpenSibling(SiblingTargetNow());
}

Session::SiblingTarget Session::SiblingTargetNow() const {
  if (server_.empty()) {
    throw std::runtime_error("Not connected to the database");
  }
  return SiblingTarget{server_, user_, password_, DefaultSchema()};
}

std::unique_ptr<Session> Session::OpenSibling(const SiblingTarget& target) {
  auto sibling = std::make_unique<Session>();
  sibling->Connect(target.server, target.user, target.password);
  if (target.schema) {
    sibling->SetDefaultSchema(*target.schema);
  }
  return sibling;
}

std::optional<std::string> Session::DefaultSchema() const {
  if (!native_ || dialect_.IsSqlite()) {
    return std::nullopt;
  }
  const std::string prefix = "The default schema of the session cannot be read: ";
  try {
    std::string schema;
    soci::indicator indicator = soci::i_ok;
    if (dialect_.IsPostgreSql()) {
      RunOnce(*native_, "SELECT current_setting('search_path')", soci::into(schema, indicator));
      return schema;
    }
    // Oracle: only a schema other than the user's own needs giving.
    std::string user;
    soci::indicator userIndicator = soci::i_ok;
    RunOnce(*native_, SqlEsquemaOracle(), soci::into(schema, indicator),
            soci::into(user, userIndicator));
    if (indicator != soci::i_ok || schema == user) {
      return std::nullopt;
    }
    return schema;
  } catch (const soci::soci_error& e) {
    const std::string message = Scrub(prefix + TrimEnd(e.get_error_message()));
    DatabaseError error = detail::ToDatabaseError(e, native_.get(), dialect_, message);
    Notify(StatementEvent::Error, message);
    throw error;
  }
}

std::string Session::SqlEsquemaOracle() {
  return "SELECT SYS_CONTEXT('USERENV','CURRENT_SCHEMA'), "
         "SYS_CONTEXT('USERENV','SESSION_USER') FROM DUAL";
}

std::string Session::SqlDefinirEsquemaOracle(const std::string& schema) {
  return "ALTER SESSION SET CURRENT_SCHEMA = \"" + schema + "\"";
}

void Session::SetDefaultSchema(const std::string& schema) {
  soci::session& native = Native();
  const std::string prefix = "The default schema '" + schema + "' cannot be given to the session: ";
  if (dialect_.IsOracle() && schema.find('"') != std::string::npos) {
    throw std::runtime_error(prefix + "not a schema name");
  }
  try {
    if (dialect_.IsPostgreSql()) {
      std::string value;
      RunOnce(native, "SELECT set_config('search_path', :p1, false)", soci::use(schema),
              soci::into(value));
    } else if (dialect_.IsOracle()) {
      // A name as the catalog has it (quoted: its letter case is kept).
      native << SqlDefinirEsquemaOracle(schema);
    }
  } catch (const soci::soci_error& e) {
    const std::string message = Scrub(prefix + TrimEnd(e.get_error_message()));
    DatabaseError error = detail::ToDatabaseError(e, native_.get(), dialect_, message);
    Notify(StatementEvent::Error, message);
    throw error;
  }
}

soci::session& Session::Native() {
  if (!native_) {
    throw std::runtime_error("Not connected to the database");
  }
  return *native_;
}

std::int64_t Session::Execute(const std::string& text, const std::vector<const Value*>& values,
                              MemTable* rows, std::string_view shown) {
  soci::session& native = Native();
  // On PostgreSQL a failure inside a transaction aborts it, and letting go
  // of a statement then would fail too: that waits for the rollback.
  const bool setAside = inTransaction_ && dialect_.IsPostgreSql();
  std::int64_t affected = -1;
  try {
    affected = statements_->Run(native, dialect_, text, values, rows, setAside, observer_, shown);
  } catch (...) {
    try {
      throw;
    } catch (const std::exception& e) {
      NoteFailure(shown.empty() ? text : std::string(shown), e);
    } catch (...) {
    }
    if (!inTransaction_ && commitEachStatement_) {
      Notify(StatementEvent::Transaction, "ROLLBACK");
      try {
        native.rollback();
      } catch (...) {
        // The statement's own error is what the caller gets.
      }
    }
    throw;
  }
  if (!inTransaction_ && commitEachStatement_) {
    Notify(StatementEvent::Transaction, "COMMIT");
    try {
      native.commit();
    } catch (const soci::soci_error& e) {
      // As the statement's own failure: Query tells the observer.
      throw detail::ToDatabaseError(e, &native, dialect_, e.get_error_message());
    }
  }
  return affected;
}

int Session::MarkSavepoint() {
  soci::session& native = Native();
  if (!inTransaction_) {
    throw std::logic_error("A savepoint needs an open transaction");
  }
  const int depth = savepointDepth_ + 1;
  ++traffic_.transactionControl;
  const std::string statement = "SAVEPOINT " + SavepointName(depth);
  RunStep(statement, [&] { native << statement; });
  savepointDepth_ = depth;
  return depth;
}

void Session::ReleaseSavepoint(int depth) {
  if (!inTransaction_ || depth < 1 || depth > savepointDepth_) {
    return;
  }
  savepointDepth_ = depth - 1;
  if (dialect_.IsOracle()) {
    return;  // Oracle has no RELEASE: its savepoints end with the transaction
  }
  soci::session& native = Native();
  ++traffic_.transactionControl;
  const std::string statement = "RELEASE SAVEPOINT " + SavepointName(depth);
  RunStep(statement, [&] { native << statement; });
}

void Session::RollbackToSavepoint(int depth) {
  if (!inTransaction_ || depth < 1 || depth > savepointDepth_) {
    return;
  }
  savepointDepth_ = depth - 1;
  soci::session& native = Native();
  ++traffic_.transactionControl;
  const std::string name = SavepointName(depth);
  const std::string rollback = "ROLLBACK TO SAVEPOINT " + name;
  RunStep(rollback, [&] { native << rollback; });
  if (abortedBy_ && depth <= abortedDepth_) {
    ForgetFailure();  // the failure was after the mark, and is undone
  }
  statements_->ReleaseSetAside();  // the transaction is usable again
  if (!dialect_.IsOracle()) {
    // Rolling back to a savepoint keeps it; the scope it served is over.
    ++traffic_.transactionControl;
    const std::string release = "RELEASE SAVEPOINT " + name;
    RunStep(release, [&] { native << release; });
  }
}

std::string Session::Scrub(std::string message) const {
  return detail::ScrubSecrets(std::move(message), secretForms_);
}

}  // namespace vx::db
