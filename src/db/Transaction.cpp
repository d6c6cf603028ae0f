#include "vxframework/db/Transaction.h"

#include "vxframework/db/Session.h"

namespace vx::db {

Transaction::Transaction(Session& session) : session_(session), owns_(!session.InTransaction()) {
  if (owns_) {
    session_.StartTransaction();
  }
}

Transaction::~Transaction() {
  if (!owns_) {
    return;
  }
  try {
    session_.Rollback();
  } catch (...) {
    // The error that ends the transaction's scope is the one to report; a
    // lost connection has rolled it back anyway.
  }
}

void Transaction::Commit() {
  if (owns_) {
    owns_ = false;
    session_.Commit();
  }
}

void Transaction::Rollback() {
  if (owns_) {
    owns_ = false;
    session_.Rollback();
  }
}

}  // namespace vx::db
