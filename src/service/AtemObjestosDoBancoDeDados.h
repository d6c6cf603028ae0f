#pragma once

namespace vx::db {
class Session;
}

namespace vx {

// Phase 1 of the cycle: making this object makes the configuration,
// branch-code, log and queue repositories one after the other on the session,
// and so creates whatever of their tables, keys and indexes is missing. It
// keeps nothing.
class TAtemObjestosDoBancoDeDados {
 public:
  explicit TAtemObjestosDoBancoDeDados(db::Session& dblogin);
};

}  // namespace vx
