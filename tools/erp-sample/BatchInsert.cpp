/*
 * Buffers rows for one table and writes them as multi-row INSERT statements with named bound
 * parameters. Add collects rows in pending_ and sends them as soon as rowsPerStatement_ rows are
 * waiting. Flush sends any remainder as a shorter statement. The full-size statement text is built
 * once and kept in fullBatch_, so later full batches only rebind values. A partial batch builds a
 * query that lives only for that Send. BuildText and Send must derive parameter names the same
 * way, through ParamName.
 */
#include "erp-sample/BatchInsert.h"

#include "vxframework/db/Query.h"

#include <algorithm>
#include <stdexcept>
#include <variant>

namespace vx::sample {
namespace {

// The "C" separator keeps names distinct: row 1 column 12 gives "R1C12", while row 11 column 2
// gives "R11C2".
std::string ParamName(std::size_t row, std::size_t column) {
  return "R" + std::to_string(row) + "C" + std::to_string(column);
}

// The setter follows the alternative the variant holds. std::monostate, or any alternative not
// tested here, clears the parameter instead.
void Bind(db::Param& param, const db::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    param.SetAsString(*text);
  } else if (const auto* number = std::get_if<double>(&value)) {
    param.SetAsFloat(*number);
  } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
    param.SetAsInteger(*integer);
  } else if (const auto* date = std::get_if<DateTime>(&value)) {
    param.SetAsDateTime(*date);
  } else {
    param.Clear();
  }
}

}  // namespace

BatchInsert::BatchInsert(db::Session& session, std::string table, std::vector<std::string> columns,
                         std::size_t maxParameters)
    : session_(session), table_(std::move(table)), columns_(std::move(columns)) {
  if (columns_.empty()) {
    throw std::invalid_argument("BatchInsert into " + table_ + " without columns");
  }
  // Example: 240 parameters over 10 columns give 24 rows per statement. With 300 columns, 240 /
  // 300 is 0, so the max still allows one row per statement.
  rowsPerStatement_ = std::max<std::size_t>(1, maxParameters / columns_.size());
  // pending_ never grows past rowsPerStatement_, because Add sends the batch as soon as it reaches
  // that size.
  pending_.reserve(rowsPerStatement_);
}

BatchInsert::~BatchInsert() = default;

void BatchInsert::Add(std::vector<db::Value> row) {
  if (row.size() != columns_.size()) {
    throw std::invalid_argument("BatchInsert into " + table_ + ": " + std::to_string(row.size()) +
                                " values for " + std::to_string(columns_.size()) + " columns");
  }
  pending_.push_back(std::move(row));
  // The batch is sent exactly at the limit, so a batch sent from here always fits the cached
  // full-size statement.
  if (pending_.size() == rowsPerStatement_) {
    Send(pending_.size());
  }
}

void BatchInsert::Flush() {
  if (!pending_.empty()) {
    Send(pending_.size());
  }
}

void BatchInsert::BuildText(db::Query& query, std::size_t rows) const {
  std::string columnList;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    columnList += (c == 0 ? "" : ", ") + columns_[c];
  }
  const auto values = [&](std::size_t row) {
    std::string text = "(";
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      text += (c == 0 ? ":" : ", :") + ParamName(row, c);
    }
    return text + ")";
  };
  // The Oracle form needs a closing query. SELECT 1 FROM DUAL yields one row, so each INTO clause
  // inserts once.
  if (session_.dialect().IsOracle()) {
    // Oracle has no multi-row VALUES list.
    query.SQL().Add("INSERT ALL");
    for (std::size_t r = 0; r < rows; ++r) {
      query.SQL().Add("  INTO " + table_ + " (" + columnList + ") VALUES " + values(r));
    }
    query.SQL().Add("SELECT 1 FROM DUAL");
    return;
  }
  query.SQL().Add("INSERT INTO " + table_ + " (" + columnList + ") VALUES");
  for (std::size_t r = 0; r < rows; ++r) {
    // Rows after the first are prefixed with a comma. Three rows give "  (...)", " ,(...)", "
    // ,(...)".
    query.SQL().Add((r == 0 ? "  " : " ,") + values(r));
  }
}

void BatchInsert::Send(std::size_t rows) {
  std::unique_ptr<db::Query> partial;
  db::Query* query = nullptr;
  // Only full-size batches reuse the cached query. A short batch from Flush gets its own query,
  // which is freed when Send returns.
  if (rows == rowsPerStatement_) {
    if (!fullBatch_) {
      fullBatch_ = std::make_unique<db::Query>(session_);
      BuildText(*fullBatch_, rows);
    }
    query = fullBatch_.get();
  } else {
    partial = std::make_unique<db::Query>(session_);
    BuildText(*partial, rows);
    query = partial.get();
  }
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      Bind(query->ParamByName(ParamName(r, c)), pending_[r][c]);
    }
  }
  // pending_ is cleared and written_ counted only after ExecSQL returns. When the statement
  // throws, both are left as they were and the error is rethrown with the row count and table.
  try {
    query->ExecSQL();
  } catch (const std::exception& e) {
    throw std::runtime_error("Inserting " + std::to_string(rows) + " rows into " + table_ +
                             " failed: " + e.what());
  }
  written_ += rows;
  pending_.clear();
}

}  // namespace vx::sample
