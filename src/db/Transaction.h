#pragma once

namespace vx::db {

class Session;

// A transaction of the session that commits only what it started: made
// while no transaction is open, it starts one, Commit() commits it and the
// destructor rolls it back when it was not committed (an error there is
// swallowed, so the error that unwinds the stack stays the one reported).
// Made inside a transaction someone else opened, it joins it: Commit() and
// the destructor leave it to its owner.
class Transaction {
 public:
  explicit Transaction(Session& session);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // True when this object started the transaction.
  bool Owns() const { return owns_; }
  // Commits what this object started; afterwards it owns nothing.
  void Commit();
  // Rolls back what this object started; afterwards it owns nothing.
  void Rollback();

 private:
  Session& session_;
  bool owns_;
};

}  // namespace vx::db
