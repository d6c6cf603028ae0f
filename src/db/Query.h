#pragma once

#include "vxframework/db/Field.h"
#include "vxframework/db/MemTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx::db {

class Session;

namespace detail {
struct ParsedSql;
}

// The SQL text of a query, added line by line and sent joined with line
// breaks, so that "--" line comments end where their line ends.
class SqlText {
 public:
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  void Clear() { lines_.clear(); }
  const std::vector<std::string>& Lines() const { return lines_; }
  std::string Text() const;  // lines joined with "\n"

 private:
  std::vector<std::string> lines_;
};

// A named parameter (":NAME" in the text). Not set, or set to an empty text,
// it is bound as NULL.
class Param {
 public:
  explicit Param(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  void SetAsFloat(double v) { value_ = v; }
  void SetAsInteger(std::int64_t v) { value_ = v; }
  void SetAsString(std::string v);
  void SetAsDateTime(DateTime v) { value_ = v; }
  void Clear() { value_ = std::monostate{}; }
  const Value& AsValue() const { return value_; }

 private:
  std::string name_;
  Value value_;
};

// A statement on a session (the stand-in for the Oracle query component).
// Open fetches the whole result into memory; the query can then be walked
// with First/Next/Eof and read with FieldByName (any letter case). The
// engine's prepared statement belongs to the session, which keeps it for the
// next query of the same text.
class Query {
 public:
  explicit Query(Session& session);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  SqlText& SQL() { return sql_; }
  // The session the query runs on.
  Session& session() const { return session_; }
  // The parameter of that name (any letter case), as found in the SQL text;
  // throws std::runtime_error "Parameter 'X' not found" otherwise.
  Param& ParamByName(std::string_view name);

  void Open();     // runs a statement that returns rows
  void ExecSQL();  // runs a statement without a result
  void Close();
  bool Active() const { return active_; }
  std::int64_t RowsAffected() const { return rowsAffected_; }

  void First() { result_.First(); }
  void Next() { result_.Next(); }
  bool Eof() const { return result_.Eof(); }
  bool IsEmpty() const { return result_.IsEmpty(); }
  std::size_t RecordCount() const { return result_.RecordCount(); }
  Field FieldByName(std::string_view name) const { return result_.FieldByName(name); }

  // The rows fetched by Open, as a new independent table.
  std::unique_ptr<MemTable> ToMemTable() const;
  const MemTable& Result() const { return result_; }

 private:
  void SyncParams();
  // Runs the statement; with fetchRows the rows land in result_. Returns the
  // rows affected (-1 when fetching).
  std::int64_t Run(bool fetchRows);

  Session& session_;
  SqlText sql_;
  std::vector<Param> params_;
  std::string parsedText_;
  std::unique_ptr<detail::ParsedSql> parsed_;  // of parsedText_
  MemTable result_;
  bool active_ = false;
  std::int64_t rowsAffected_ = -1;
};

}  // namespace vx::db
