#pragma once

// The yardstick of the enqueue phase: one set-based statement that queues
// what the enqueue queues for a filter,
//
//   INSERT INTO VXINTEGRACAOATEMFILA (NUMTRANSVENDA, TIPOENVIO) SELECT ...
//
// over the candidate listing as the listing repository builds it for the
// session's engine, the endorsement kind chosen by a CASE in the order of the
// enqueue's rules (first match wins, no match queues nothing) and a pair
// already queued (or listed twice) queued once.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vx {
class TAtemAverbacaoFiltroModel;
namespace db {
class Session;
}
}  // namespace vx

namespace vx::bench {

// The statement's lines for the filter, with the listing's parameters, run in
// a transaction of its own and committed. Returns the rows inserted.
std::int64_t EnqueueSetBased(db::Session& session, const TAtemAverbacaoFiltroModel& filter);

// The statement's text for the filter (for the output and for checking).
std::vector<std::string> SetBasedEnqueueSql(db::Session& session,
                                            const TAtemAverbacaoFiltroModel& filter);

// The queue's (NUMTRANSVENDA, TIPOENVIO) rows, sorted, duplicates kept.
using QueueRow = std::pair<std::int64_t, std::string>;
std::vector<QueueRow> QueueRows(db::Session& session);

// "" when both hold the same rows; otherwise what differs, on a few lines.
std::string CompareQueueRows(const std::vector<QueueRow>& expected,
                             const std::vector<QueueRow>& actual);

}  // namespace vx::bench
