#pragma once

// Fetches a statement's rows into a MemTable. Private to the database layer.
//
// SOCI's dynamic row would read SQLite INTEGER columns as 32-bit numbers and
// dates through its own narrow parser; this into element describes the
// columns itself (at the point SOCI describes a row: parameters already
// prepared, nothing fetched yet) and picks exact types: 64-bit integers,
// doubles, text, and dates as text on the engines that keep them as text.
// A statement kept for reuse keeps its reader: the columns are described at
// the first execution and each later one fills the table it is given.

#include "vxframework/db/MemTable.h"

#include <soci/soci.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace vx::db::detail {

class ResultReader : public soci::details::into_type_base {
 public:
  // dateAsText: read date columns as text and parse them (SQLite, PostgreSQL).
  explicit ResultReader(bool dateAsText);
  ~ResultReader() override;
  ResultReader(const ResultReader&) = delete;
  ResultReader& operator=(const ResultReader&) = delete;

  void define(soci::details::statement_impl& st, int& position) override;
  void pre_exec(int num) override;
  void pre_fetch() override;
  void post_fetch(bool gotData, bool calledFromFetch) override;
  void clean_up() override;
  std::size_t size() const override { return 1; }

  // The table the next execution's columns and rows go to (it must outlive
  // that execution); nullptr: none.
  void Target(MemTable* table);

 private:
  enum class Buffer { Text, Float, Integer, Unsigned, Date, DateText };
  struct Column {
    Buffer buffer = Buffer::Text;
    std::string text;
    double number = 0;
    long long integer = 0;
    unsigned long long unsignedInteger = 0;
    std::tm date{};
    soci::indicator indicator = soci::i_ok;
    std::unique_ptr<soci::details::into_type_base> into;
    std::string name;
    FieldType type = FieldType::String;
  };

  void Describe();
  Value Read(const Column& column) const;

  MemTable* table_ = nullptr;
  bool dateAsText_;
  soci::details::statement_impl* statement_ = nullptr;
  bool described_ = false;
  std::vector<std::unique_ptr<Column>> columns_;
};

}  // namespace vx::db::detail
