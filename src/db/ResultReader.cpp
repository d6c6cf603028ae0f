/*
 * Acts as a single SOCI into element that stands for a whole result: SOCI calls define at binding,
 * then pre_exec, pre_fetch and post_fetch for each execution and fetch, and clean_up at the end.
 * At the first pre_fetch the reader describes the statement's columns and makes one typed into
 * element per column over buffers it owns, then forwards each later call to them. After each
 * fetched row it reads those buffers into Values and appends them to the target table. The
 * described columns stay for later executions, so Target adds them to each new table.
 */
#include "vxframework/db/ResultReader.h"

#include <limits>
#include <stdexcept>

namespace vx::db::detail {

ResultReader::ResultReader(bool dateAsText) : dateAsText_(dateAsText) {}

ResultReader::~ResultReader() = default;

void ResultReader::define(soci::details::statement_impl& st, int& /*position*/) {
  // Nothing is defined yet; position is left alone, and Describe later defines the columns from a
  // counter of its own.
  statement_ = &st;  // the columns are defined once they are described
}

void ResultReader::Target(MemTable* table) {
  table_ = table;
  // After the first execution Describe does not run again, so a new table gets its columns here;
  // before it, columns_ is empty and Describe adds them.
  if (table_ != nullptr) {
    for (const auto& column : columns_) {
      table_->AddColumn(column->name, column->type);
    }
  }
}

void ResultReader::pre_exec(int num) {
  for (auto& column : columns_) {
    column->into->pre_exec(num);
  }
}

void ResultReader::pre_fetch() {
  if (!described_) {
    Describe();
  }
  for (auto& column : columns_) {
    column->into->pre_fetch();
  }
}

void ResultReader::Describe() {
  if (statement_ == nullptr) {
    throw std::logic_error("ResultReader used before it was defined");
  }
  soci::details::statement_backend* backend = statement_->get_backend();
  const int count = backend->prepare_for_describe();
  int position = 1;
  // Column numbers run from 1; position is passed by reference to each column's define.
  for (int i = 1; i <= count; ++i) {
    soci::data_type type = soci::dt_string;
    std::string name;
    backend->describe_column(i, type, name);

    auto column = std::make_unique<Column>();
    FieldType fieldType = FieldType::String;
    switch (type) {
      case soci::dt_double:
        column->buffer = Buffer::Float;
        column->into =
            std::make_unique<soci::details::into_type<double>>(column->number, column->indicator);
        fieldType = FieldType::Float;
        break;
      case soci::dt_integer:
      case soci::dt_long_long:
        column->buffer = Buffer::Integer;
        // SOCI's int and long long columns both go into a long long, so values beyond 32 bits are
        // kept.
        column->into = std::make_unique<soci::details::into_type<long long>>(column->integer,
                                                                             column->indicator);
        fieldType = FieldType::Integer;
        break;
      case soci::dt_unsigned_long_long:
        column->buffer = Buffer::Unsigned;
        column->into = std::make_unique<soci::details::into_type<unsigned long long>>(
            column->unsignedInteger, column->indicator);
        fieldType = FieldType::Integer;
        break;
      case soci::dt_date:
        fieldType = FieldType::DateTime;
        if (dateAsText_) {
          column->buffer = Buffer::DateText;
          column->into = std::make_unique<soci::details::into_type<std::string>>(column->text,
                                                                                 column->indicator);
        } else {
          column->buffer = Buffer::Date;
          column->into =
              std::make_unique<soci::details::into_type<std::tm>>(column->date, column->indicator);
        }
        break;
      default:  // text, CLOB, XML, and anything else, read as text
        column->buffer = Buffer::Text;
        column->into = std::make_unique<soci::details::into_type<std::string>>(column->text,
                                                                               column->indicator);
        break;
    }
    column->into->define(*statement_, position);
    column->name = std::move(name);
    column->type = fieldType;
    if (table_ != nullptr) {
      table_->AddColumn(column->name, column->type);
    }
    columns_.push_back(std::move(column));
  }
  described_ = true;
}

void ResultReader::post_fetch(bool gotData, bool calledFromFetch) {
  for (auto& column : columns_) {
    column->into->post_fetch(gotData, calledFromFetch);
  }
  // The column buffers are still finished when no table is set; a row is appended only for data
  // actually fetched.
  if (!gotData || table_ == nullptr) {
    return;
  }
  std::vector<Value> row;
  row.reserve(columns_.size());
  for (const auto& column : columns_) {
    row.push_back(Read(*column));
  }
  table_->AppendRow(std::move(row));
}

Value ResultReader::Read(const Column& column) const {
  // A NULL indicator wins over whatever the buffer holds.
  if (column.indicator == soci::i_null) {
    return std::monostate{};
  }
  switch (column.buffer) {
    case Buffer::Float:
      return column.number;
    case Buffer::Integer:
      return static_cast<std::int64_t>(column.integer);
    case Buffer::Unsigned:
      // An unsigned value above the int64 maximum becomes a double and may lose precision: 2^63
      // reads as 9.223372036854775808e18.
      if (column.unsignedInteger >
          static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<double>(column.unsignedInteger);
      }
      return static_cast<std::int64_t>(column.unsignedInteger);
    case Buffer::Date:
      return DateTime::FromTm(column.date);
    case Buffer::DateText:
      try {
        return DateTime::ParseIso(column.text);
      } catch (const std::invalid_argument&) {
        return column.text;  // a time of day, "infinity": kept as text
      }
    case Buffer::Text:
      break;
  }
  return column.text;
}

void ResultReader::clean_up() {
  for (auto& column : columns_) {
    column->into->clean_up();
  }
}

}  // namespace vx::db::detail
