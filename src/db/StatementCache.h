#pragma once

// Statements prepared once on the engine and run again while their text is
// unchanged. Private to the database layer (and its tests).
//
// A repository makes a new Query for every operation, so the statements are
// kept by the session, not the query: on PostgreSQL a statement run again
// costs one round trip instead of a prepare, an execute and a DEALLOCATE.

#include "vxframework/db/Dialect.h"
#include "vxframework/db/Field.h"
#include "vxframework/db/Session.h"
#include "vxframework/db/StatementObserver.h"

#include <soci/soci.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vx::db {
class MemTable;
}

namespace vx::db::detail {

class ResultReader;

// How a value is handed to the engine. SOCI binds each placeholder to a
// buffer of one type when the statement is prepared, so the kinds are part of
// what must match for a statement to run again.
enum class BindKind : char { Text = 't', Float = 'f', Integer = 'i', Date = 'd' };

// PostgreSQL gets every value as text (its own parser types the
// placeholders), so there one statement serves any kinds; SQLite keeps the
// kind it is given (a number is not a text there) and Oracle binds dates as
// dates.
BindKind KindOf(const Value& value, const Dialect& dialect);

// Statements that create, change or drop objects (CREATE, ALTER, DROP,
// TRUNCATE, RENAME, COMMENT, GRANT, REVOKE): never kept, and they let go of
// the kept ones, whose columns they may have changed.
bool ChangesSchema(std::string_view text);

// One statement prepared through SOCI's public path (so the session's query
// log sees it), with the buffers its placeholders are bound to.
class PreparedStatement {
 public:
  // Prepares `text`, whose placeholders are already in the form the backend
  // takes, one per kind. fetchRows: the statement's rows are read. Throws
  // soci::soci_error as SOCI does.
  PreparedStatement(soci::session& native, const Dialect& dialect, const std::string& text,
                    std::vector<BindKind> kinds, bool fetchRows);
  ~PreparedStatement();
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;

  // Runs with one value per placeholder (of the kinds it was prepared
  // with); the columns and rows go to `rows` when fetching. Returns the rows
  // affected, or -1 when fetching.
  std::int64_t Execute(const std::vector<const Value*>& values, MemTable* rows);
  // The last execution ran to its end (every row read, or no row at all):
  // nothing of it is left open on the engine, so the statement may be kept.
  bool Finished() const { return finished_; }

 private:
  struct Bound {
    std::string text;
    double number = 0;
    long long integer = 0;
    std::tm date{};
    soci::indicator indicator = soci::i_ok;
  };

  void Assign(Bound& bound, BindKind kind, const Value& value) const;

  Dialect dialect_;
  std::vector<BindKind> kinds_;
  bool fetchRows_;
  std::deque<Bound> bound_;  // before st_: the statement refers to them until it goes
  soci::statement st_;
  ResultReader* reader_ = nullptr;  // owned by st_
  bool finished_ = false;
};

// The statements a session keeps, least recently used dropped first.
class StatementCache {
 public:
  StatementCache(std::size_t capacity, Session::Traffic& traffic);
  ~StatementCache();
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // Runs `text` with `values` on the statement kept for the same text, kinds
  // and use, or on a new one, kept afterwards when it ran to its end. A
  // statement that fails is let go. setAside: letting a statement go must
  // wait for ReleaseSetAside (on PostgreSQL its DEALLOCATE would fail in a
  // transaction the failure aborted). `observer` (none: nobody) is told of
  // the prepare, each execution and the rows read, with `shown` as the text
  // (empty: `text`). Throws DatabaseError for what the engine refused (its
  // message SOCI's, unscrubbed), else what SOCI throws.
  std::int64_t Run(soci::session& native, const Dialect& dialect, const std::string& text,
                   const std::vector<const Value*>& values, MemTable* rows, bool setAside,
                   StatementObserver* observer = nullptr, std::string_view shown = {});

  // Lets go of the statements set aside.
  void ReleaseSetAside();
  // Lets go of every statement, kept or set aside.
  void Clear();
  std::size_t Size() const { return order_.size(); }

 private:
  using Entry = std::pair<std::string, std::unique_ptr<PreparedStatement>>;

  void LetGo(std::unique_ptr<PreparedStatement> statement, bool setAside);
  std::unique_ptr<PreparedStatement> Take(const std::string& key);

  std::size_t capacity_;
  Session::Traffic& traffic_;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::vector<std::unique_ptr<PreparedStatement>> setAside_;
};

}  // namespace vx::db::detail
