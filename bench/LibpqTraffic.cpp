/*
 * Defines libpq's sending functions with C linkage so that calls to them land here. Each one
 * counts the request in process-wide atomic counters and then forwards to libpq's real function,
 * which it looks up with dlopen and dlsym. A request's kind comes from the first word of its SQL.
 * A prepared statement keeps the kind of its query, stored by connection and name, so each later
 * execution is counted under that kind. A thread-local depth keeps an outer call and the PQsend*
 * calls made inside it from both counting. Callers read snapshots with CurrentLibpqTraffic and
 * subtract an earlier one to get the traffic of a span.
 */
#include "LibpqTraffic.h"

#include <dlfcn.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

// libpq's functions, declared as libpq-fe.h declares them (the connection and
// the result stay opaque here).
extern "C" {
// Only ever handled through pointers, so no layout is needed.
struct pg_conn;
struct pg_result;
using Oid = unsigned int;

pg_result* PQexec(pg_conn* conn, const char* query);
pg_result* PQexecParams(pg_conn* conn, const char* command, int nParams, const Oid* paramTypes,
                        const char* const* paramValues, const int* paramLengths,
                        const int* paramFormats, int resultFormat);
pg_result* PQprepare(pg_conn* conn, const char* stmtName, const char* query, int nParams,
                     const Oid* paramTypes);
pg_result* PQexecPrepared(pg_conn* conn, const char* stmtName, int nParams,
                          const char* const* paramValues, const int* paramLengths,
                          const int* paramFormats, int resultFormat);
int PQsendQuery(pg_conn* conn, const char* query);
int PQsendQueryParams(pg_conn* conn, const char* command, int nParams, const Oid* paramTypes,
                      const char* const* paramValues, const int* paramLengths,
                      const int* paramFormats, int resultFormat);
int PQsendPrepare(pg_conn* conn, const char* stmtName, const char* query, int nParams,
                  const Oid* paramTypes);
int PQsendQueryPrepared(pg_conn* conn, const char* stmtName, int nParams,
                        const char* const* paramValues, const int* paramLengths,
                        const int* paramFormats, int resultFormat);
}

namespace vx::bench {
namespace {

// Picks which counter a statement or an execution of a prepared statement adds to.
enum class Kind { Statement, TransactionControl, Deallocation };

// The tallies are independent, so relaxed atomics are enough; only the prepared map needs the
// mutex.
struct Counters {
  std::atomic<std::uint64_t> statements{0};
  std::atomic<std::uint64_t> prepares{0};
  std::atomic<std::uint64_t> transactionControl{0};
  std::atomic<std::uint64_t> deallocations{0};
  std::atomic<bool> counted{false};

  // The kind of each prepared statement, by connection and name.
  std::mutex mutex;
  // An unnamed prepared statement is stored under the empty string, and preparing the same name
  // again on a connection overwrites its kind.
  std::map<std::pair<const void*, std::string>, Kind> prepared;
};

// A function-local static, built on first use with thread-safe initialisation, so the first
// intercepted call can come from any thread.
Counters& Count() {
  static Counters counters;
  return counters;
}

// The kind of a statement by its first word.
Kind KindOf(const char* text) {
  // A null query becomes an empty word and is counted as a plain statement.
  std::string_view rest = text == nullptr ? std::string_view() : std::string_view(text);
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())) != 0) {
    rest.remove_prefix(1);
  }
  std::string word;
  // The word stops at the first non-letter: "  commit;" gives "COMMIT", and "WITH x AS ..." gives
  // "WITH", which is a Statement.
  for (const char c : rest) {
    if (std::isalpha(static_cast<unsigned char>(c)) == 0) {
      break;
    }
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // "START TRANSACTION" is matched by its first word alone; ABORT is also treated as transaction
  // control.
  if (word == "BEGIN" || word == "COMMIT" || word == "ROLLBACK" || word == "SAVEPOINT" ||
      word == "RELEASE" || word == "START" || word == "END" || word == "ABORT") {
    return Kind::TransactionControl;
  }
  if (word == "DEALLOCATE") {
    return Kind::Deallocation;
  }
  return Kind::Statement;
}

void Add(Kind kind) {
  Counters& counters = Count();
  // Set on every counted call, which is what LibpqTrafficCounted reports.
  counters.counted.store(true, std::memory_order_relaxed);
  switch (kind) {
    case Kind::Statement:
      counters.statements.fetch_add(1, std::memory_order_relaxed);
      break;
    case Kind::TransactionControl:
      counters.transactionControl.fetch_add(1, std::memory_order_relaxed);
      break;
    case Kind::Deallocation:
      counters.deallocations.fetch_add(1, std::memory_order_relaxed);
      break;
  }
}

// A prepare always counts as one prepare, whatever its query; the query's kind is used only when
// the statement is executed. Preparing "COMMIT" and running it twice gives 1 prepare and 2
// transaction control.
void Prepared(const pg_conn* conn, const char* name, const char* query) {
  Counters& counters = Count();
  counters.counted.store(true, std::memory_order_relaxed);
  counters.prepares.fetch_add(1, std::memory_order_relaxed);
  const std::lock_guard<std::mutex> lock(counters.mutex);
  counters.prepared[{conn, name == nullptr ? std::string() : std::string(name)}] = KindOf(query);
}

Kind KindOfPrepared(const pg_conn* conn, const char* name) {
  Counters& counters = Count();
  const std::lock_guard<std::mutex> lock(counters.mutex);
  const auto found =
      counters.prepared.find({conn, name == nullptr ? std::string() : std::string(name)});
  // A name never seen here, such as one prepared before the hooks were reached, counts as a plain
  // statement.
  return found == counters.prepared.end() ? Kind::Statement : found->second;
}

// libpq's PQexec, PQexecParams, PQprepare and PQexecPrepared send through
// its PQsend* functions, and those calls come here too: they are counted by
// the outer call only.
thread_local int tDepth = 0;

// Raises the depth for the life of an outer call, so any PQsend* reached from inside it sees
// Nested() and skips counting.
class Inside {
 public:
  Inside() { ++tDepth; }
  ~Inside() { --tDepth; }
  Inside(const Inside&) = delete;
  Inside& operator=(const Inside&) = delete;
  static bool Nested() { return tDepth > 0; }
};

// libpq's own function of that name: in the libpq that SOCI's backend has
// loaded (by the time any of these is called), else the next one in the
// search order.
template <typename Function>
Function Real(const char* name) {
  void* symbol = nullptr;
  // RTLD_NOLOAD only returns a handle if libpq is already loaded, so nothing new is loaded.
  // dlclose just drops the reference dlopen took.
  if (void* libpq = ::dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD)) {
    symbol = ::dlsym(libpq, name);
    ::dlclose(libpq);
  }
  if (symbol == nullptr) {
    // RTLD_NEXT looks in the objects after this one, so the lookup cannot resolve back to the
    // functions defined here.
    symbol = ::dlsym(RTLD_NEXT, name);
  }
  if (symbol == nullptr) {
    // Without libpq's function there is nothing to forward to, so the program stops.
    std::fprintf(stderr, "bench_cycle: libpq's %s not found\n", name);
    std::abort();
  }
  return reinterpret_cast<Function>(symbol);
}

}  // namespace

// For example, 10 statements, 2 prepares, 4 transaction control and 0 deallocations give 16 round
// trips, which is 1.6 per statement.
double LibpqTraffic::PerStatement() const {
  return statements == 0 ? 0.0
                         : static_cast<double>(RoundTrips()) / static_cast<double>(statements);
}

std::string LibpqTraffic::Describe() const {
  return std::to_string(RoundTrips()) + " round trips: " + std::to_string(statements) +
         " statements, " + std::to_string(prepares) + " prepares, " +
         std::to_string(transactionControl) + " transaction control, " +
         std::to_string(deallocations) + " deallocations";
}

// Expects `earlier` to be a snapshot taken before this one, so no field is smaller than the field
// it is subtracted from.
LibpqTraffic LibpqTraffic::operator-(const LibpqTraffic& earlier) const {
  LibpqTraffic difference;
  difference.statements = statements - earlier.statements;
  difference.prepares = prepares - earlier.prepares;
  difference.transactionControl = transactionControl - earlier.transactionControl;
  difference.deallocations = deallocations - earlier.deallocations;
  return difference;
}

LibpqTraffic CurrentLibpqTraffic() {
  // Each counter is loaded separately, so calls on other threads can land between the loads.
  const Counters& counters = Count();
  LibpqTraffic traffic;
  traffic.statements = counters.statements.load(std::memory_order_relaxed);
  traffic.prepares = counters.prepares.load(std::memory_order_relaxed);
  traffic.transactionControl = counters.transactionControl.load(std::memory_order_relaxed);
  traffic.deallocations = counters.deallocations.load(std::memory_order_relaxed);
  return traffic;
}

bool LibpqTrafficCounted() {
  return Count().counted.load(std::memory_order_relaxed);
}

}  // namespace vx::bench

using vx::bench::Add;
using vx::bench::Inside;
using vx::bench::KindOf;
using vx::bench::KindOfPrepared;
using vx::bench::Prepared;
using vx::bench::Real;

pg_result* PQexec(pg_conn* conn, const char* query) {
  // Resolved once, on the first call, through a thread-safe static.
  static const auto real = Real<decltype(&PQexec)>("PQexec");
  // Counted before forwarding, so a call that fails on the server still counts. The Inside guard
  // is made only after counting, so only calls nested inside libpq are suppressed.
  Add(KindOf(query));
  const Inside inside;
  return real(conn, query);
}

pg_result* PQexecParams(pg_conn* conn, const char* command, int nParams, const Oid* paramTypes,
                        const char* const* paramValues, const int* paramLengths,
                        const int* paramFormats, int resultFormat) {
  static const auto real = Real<decltype(&PQexecParams)>("PQexecParams");
  Add(KindOf(command));
  const Inside inside;
  return real(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
              resultFormat);
}

pg_result* PQprepare(pg_conn* conn, const char* stmtName, const char* query, int nParams,
                     const Oid* paramTypes) {
  static const auto real = Real<decltype(&PQprepare)>("PQprepare");
  Prepared(conn, stmtName, query);
  const Inside inside;
  return real(conn, stmtName, query, nParams, paramTypes);
}

pg_result* PQexecPrepared(pg_conn* conn, const char* stmtName, int nParams,
                          const char* const* paramValues, const int* paramLengths,
                          const int* paramFormats, int resultFormat) {
  static const auto real = Real<decltype(&PQexecPrepared)>("PQexecPrepared");
  // Counted under the kind stored when the statement was prepared on this connection.
  Add(KindOfPrepared(conn, stmtName));
  const Inside inside;
  return real(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}

int PQsendQuery(pg_conn* conn, const char* query) {
  static const auto real = Real<decltype(&PQsendQuery)>("PQsendQuery");
  // Counts only when called directly; a call made from inside one of the exec forms above was
  // already counted by that form.
  if (!Inside::Nested()) {
    Add(KindOf(query));
  }
  return real(conn, query);
}

int PQsendQueryParams(pg_conn* conn, const char* command, int nParams, const Oid* paramTypes,
                      const char* const* paramValues, const int* paramLengths,
                      const int* paramFormats, int resultFormat) {
  static const auto real = Real<decltype(&PQsendQueryParams)>("PQsendQueryParams");
  if (!Inside::Nested()) {
    Add(KindOf(command));
  }
  return real(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
              resultFormat);
}

int PQsendPrepare(pg_conn* conn, const char* stmtName, const char* query, int nParams,
                  const Oid* paramTypes) {
  static const auto real = Real<decltype(&PQsendPrepare)>("PQsendPrepare");
  if (!Inside::Nested()) {
    Prepared(conn, stmtName, query);
  }
  return real(conn, stmtName, query, nParams, paramTypes);
}

int PQsendQueryPrepared(pg_conn* conn, const char* stmtName, int nParams,
                        const char* const* paramValues, const int* paramLengths,
                        const int* paramFormats, int resultFormat) {
  static const auto real = Real<decltype(&PQsendQueryPrepared)>("PQsendQueryPrepared");
  if (!Inside::Nested()) {
    Add(KindOfPrepared(conn, stmtName));
  }
  return real(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}
