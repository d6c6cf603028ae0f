#pragma once

#include <cstdint>

namespace vx::db {

class Session;

// A step of a transaction that may fail without taking the transaction with
// it. Made inside an open transaction it marks a savepoint; Release() keeps
// what the step did; leaving the scope without Release(), or Rollback(),
// undoes what the step did (on every engine, even what it did before the
// statement that failed) and the transaction goes on. Outside a transaction
// it does nothing: there every statement commits or fails by itself.
//
// Only a caller that goes on after a failure needs one: on PostgreSQL a
// failed statement otherwise aborts the whole transaction (see Session).
// The mark costs a round trip on PostgreSQL and Oracle, Release another on
// PostgreSQL.
class Savepoint {
 public:
  // Throws std::runtime_error when the savepoint cannot be marked.
  explicit Savepoint(Session& session);
  // Rolls back to the mark unless released; an error there is swallowed, so
  // that the error leaving the scope stays the one reported.
  ~Savepoint();
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;

  // Keeps what was done since the mark. Throws std::runtime_error.
  void Release();
  // Undoes what was done since the mark; the transaction stays usable.
  // Throws std::runtime_error (a lost connection).
  void Rollback();

 private:
  // The mark still stands: not yet ended, and its transaction still open.
  bool Standing() const;

  Session& session_;
  int depth_ = 0;  // 0: nothing marked
  std::uint64_t transaction_ = 0;
};

}  // namespace vx::db
