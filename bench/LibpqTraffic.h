#pragma once

// Round trips to PostgreSQL counted where they leave this process: at every
// libpq call that sends a request and waits for its answer. The benchmark
// program defines those libpq functions itself and exports them (see
// libpq-traffic.sym), so the PostgreSQL backend of SOCI, loaded at run time,
// calls them; each one counts and hands over to libpq's own.
//
// Counted (one round trip each): PQexec, PQexecParams, PQprepare,
// PQexecPrepared and their PQsend* forms (libpq's exec forms send through its
// PQsend* functions; those inner calls are not counted again). Not counted:
// the connection's own exchanges (PQconnectdb).

#include <cstdint>
#include <string>

namespace vx::bench {

struct LibpqTraffic {
  // Statements of the application run: everything below except the rest.
  std::uint64_t statements = 0;
  // Statements prepared (PQprepare, PQsendPrepare).
  std::uint64_t prepares = 0;
  // BEGIN, COMMIT, ROLLBACK, SAVEPOINT, RELEASE, START TRANSACTION, END.
  std::uint64_t transactionControl = 0;
  // DEALLOCATE of a prepared statement.
  std::uint64_t deallocations = 0;

  std::uint64_t RoundTrips() const {
    return statements + prepares + transactionControl + deallocations;
  }
  // Round trips per statement of the application (0 without a statement).
  double PerStatement() const;
  // "N round trips: S statements, P prepares, T transaction control, D deallocations"
  std::string Describe() const;

  LibpqTraffic operator-(const LibpqTraffic& earlier) const;
};

// What has been counted since the process started.
LibpqTraffic CurrentLibpqTraffic();

// True once a counted call has gone through this program's functions: the
// counts are real (false when SOCI reached libpq without them).
bool LibpqTrafficCounted();

}  // namespace vx::bench
