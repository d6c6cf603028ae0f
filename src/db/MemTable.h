#pragma once

#include "vxframework/db/Field.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::db {

// A query result held whole in memory: column names and types, and rows.
// Walked with First/Next/Eof and read by name like a query; it does not
// depend on the query or session it came from.
class MemTable {
 public:
  struct Column {
    std::string name;
    FieldType type;
  };

  MemTable() = default;
  MemTable(std::vector<Column> columns, std::vector<std::vector<Value>> rows);

  const std::vector<Column>& Columns() const { return columns_; }
  std::size_t RecordCount() const { return rows_.size(); }
  bool IsEmpty() const { return rows_.empty(); }

  void First() { cursor_ = 0; }
  void Next();
  bool Eof() const { return cursor_ >= rows_.size(); }
  std::size_t RecNo() const { return cursor_; }

  // The column of the current row; throws std::runtime_error naming the
  // field when there is no such column, or when there is no current row.
  Field FieldByName(std::string_view name) const;
  bool HasField(std::string_view name) const;

  void AddColumn(std::string name, FieldType type);
  void AppendRow(std::vector<Value> row);

  // Random access by position, for grids, leaving the current row alone;
  // throws std::out_of_range for a row or column that does not exist.
  const Value& At(std::size_t row, std::size_t column) const;
  // Replaces one value in memory (a grid's tick); the value is kept as given.
  void Set(std::size_t row, std::size_t column, Value value);
  // The position of a column by name (letter case ignored), or none.
  std::optional<std::size_t> ColumnIndex(std::string_view name) const;

 private:
  std::size_t IndexOf(std::string_view name) const;

  std::vector<Column> columns_;
  std::vector<std::vector<Value>> rows_;
  std::size_t cursor_ = 0;
};

}  // namespace vx::db
