#pragma once

// Inserts rows into one table in multi-row statements with bound parameters,
// a batch at a time. Rows are sent when a batch is full and by Flush().

#include "vxframework/db/Field.h"
#include "vxframework/db/Session.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vx::db {
class Query;
}

namespace vx::sample {

class BatchInsert {
 public:
  // At most `maxParameters` bound values per statement (at least one row).
  BatchInsert(db::Session& session, std::string table, std::vector<std::string> columns,
              std::size_t maxParameters = 240);
  ~BatchInsert();
  BatchInsert(const BatchInsert&) = delete;
  BatchInsert& operator=(const BatchInsert&) = delete;

  // One value per column: std::monostate (NULL), text, number or date.
  void Add(std::vector<db::Value> row);
  void Flush();
  std::size_t RowsWritten() const { return written_; }

 private:
  // The statement for `rows` rows, in the session's dialect.
  void BuildText(db::Query& query, std::size_t rows) const;
  void Send(std::size_t rows);

  db::Session& session_;
  std::string table_;
  std::vector<std::string> columns_;
  std::size_t rowsPerStatement_;
  std::vector<std::vector<db::Value>> pending_;
  std::unique_ptr<db::Query> fullBatch_;  // kept: its text and parameters are reused
  std::size_t written_ = 0;
};

}  // namespace vx::sample
