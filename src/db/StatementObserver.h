#pragma once

#include <string_view>

namespace vx::db {

// The kinds a trace labels. The db layer itself emits Prepare, Execute,
// Fetch, Error, Connect and Transaction; the others are there for what a
// trace may be given by other callers.
enum class StatementEvent {
  Prepare,
  Execute,
  Fetch,
  Error,
  Statement,
  Connect,
  Transaction,
  Blob,
  Service,
  Misc,
  Params
};

// Watches what a Session asks of the engine (Session::SetObserver):
//   Prepare      the text of a statement prepared on the engine
//   Execute      each execution of a statement, its text
//   Fetch        a query's rows were read, its text
//   Error        a failed statement, connect or transaction step: the error's
//                message (never the password)
//   Connect      a connection made: the server value and the user (never the
//                password)
//   Transaction  BEGIN, COMMIT, ROLLBACK and the savepoint statements
// Called on the thread that uses the session, before the call that caused
// the event returns. An observer must not use the session it watches, and
// must not throw.
class StatementObserver {
 public:
  virtual ~StatementObserver() = default;
  virtual void OnStatement(StatementEvent kind, std::string_view text) = 0;
};

}  // namespace vx::db
