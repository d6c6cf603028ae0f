#include "vxframework/db/Savepoint.h"

#include "vxframework/db/Session.h"

namespace vx::db {

Savepoint::Savepoint(Session& session) : session_(session) {
  if (session_.InTransaction()) {
    depth_ = session_.MarkSavepoint();
    transaction_ = session_.TransactionSerial();
  }
}

Savepoint::~Savepoint() {
  try {
    Rollback();
  } catch (...) {
    // The error that ends the scope is the one to report; a lost connection
    // has taken the transaction with it anyway.
  }
}

bool Savepoint::Standing() const {
  return depth_ > 0 && session_.InTransaction() && session_.TransactionSerial() == transaction_ &&
         session_.SavepointDepth() >= depth_;
}

void Savepoint::Release() {
  if (Standing()) {
    const int depth = depth_;
    depth_ = 0;
    session_.ReleaseSavepoint(depth);
  }
  depth_ = 0;
}

void Savepoint::Rollback() {
  if (Standing()) {
    const int depth = depth_;
    depth_ = 0;
    session_.RollbackToSavepoint(depth);
  }
  depth_ = 0;
}

}  // namespace vx::db
