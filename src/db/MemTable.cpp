/*
 * Stores a result's columns and rows in vectors and walks them with a cursor index: First sets it
 * to 0, Next moves it on, and a cursor at the row count means end of data. Lookups by name go
 * through IndexOf, which uses SameName. Rows are added only through AppendRow, which keeps every
 * row as wide as the column list.
 */
#include "vxframework/db/MemTable.h"

#include <stdexcept>
#include <utility>

namespace vx::db {

MemTable::MemTable(std::vector<Column> columns, std::vector<std::vector<Value>> rows)
    : columns_(std::move(columns)) {
  // Each row goes through AppendRow, so a row of the wrong width throws std::logic_error here as
  // well.
  rows_.reserve(rows.size());
  for (auto& row : rows) {
    AppendRow(std::move(row));
  }
}

void MemTable::Next() {
  // Next stops at the row count, so calls past the end keep Eof true.
  if (cursor_ < rows_.size()) {
    ++cursor_;
  }
}

Field MemTable::FieldByName(std::string_view name) const {
  const std::size_t index = IndexOf(name);
  if (index == columns_.size()) {
    throw std::runtime_error("Field '" + std::string(name) + "' not found");
  }
  if (Eof()) {
    throw std::runtime_error("Field '" + std::string(name) + "': no current record");
  }
  // The Field refers to this table's column name and value, so it must not outlive the table.
  return Field(columns_[index].name, columns_[index].type, rows_[cursor_][index]);
}

bool MemTable::HasField(std::string_view name) const {
  return IndexOf(name) != columns_.size();
}

void MemTable::AddColumn(std::string name, FieldType type) {
  if (!rows_.empty()) {
    throw std::logic_error("MemTable: columns can only be added before the first row");
  }
  columns_.push_back(Column{std::move(name), type});
}

void MemTable::AppendRow(std::vector<Value> row) {
  if (row.size() != columns_.size()) {
    throw std::logic_error("MemTable: a row has " + std::to_string(row.size()) + " values for " +
                           std::to_string(columns_.size()) + " columns");
  }
  rows_.push_back(std::move(row));
}

const Value& MemTable::At(std::size_t row, std::size_t column) const {
  if (row >= rows_.size() || column >= columns_.size()) {
    throw std::out_of_range("MemTable: no value at row " + std::to_string(row) + ", column " +
                            std::to_string(column));
  }
  return rows_[row][column];
}

void MemTable::Set(std::size_t row, std::size_t column, Value value) {
  if (row >= rows_.size() || column >= columns_.size()) {
    throw std::out_of_range("MemTable: no value at row " + std::to_string(row) + ", column " +
                            std::to_string(column));
  }
  rows_[row][column] = std::move(value);
}

std::optional<std::size_t> MemTable::ColumnIndex(std::string_view name) const {
  const std::size_t index = IndexOf(name);
  if (index == columns_.size()) {
    return std::nullopt;
  }
  return index;
}

std::size_t MemTable::IndexOf(std::string_view name) const {
  // The first column whose name matches, ignoring case, wins; columns_.size() stands for not
  // found.
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (SameName(columns_[i].name, name)) {
      return i;
    }
  }
  return columns_.size();
}

}  // namespace vx::db
