/*
 * Builds and runs one INSERT ... SELECT that fills VXINTEGRACAOATEMFILA from a filter's candidate
 * listing, then reads the queue back so results can be compared. Build puts the listing
 * repository's SQL lines inside a CASE built from kRules, and SetBasedEnqueueSql and
 * EnqueueSetBased share that one builder. EnqueueSetBased runs the statement in its own
 * transaction. QueueRows returns the queue sorted, and CompareQueueRows needs both of its inputs
 * sorted that way.
 */
#include "SetBasedEnqueue.h"

#include "queue/AtemAverbacaoEnvioModel.h"
#include "queue/AtemAverbacaoEnvioRepository.h"
#include "queue/AtemAverbacaoFiltroModel.h"
#include "queue/AtemFilaModel.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/db/Transaction.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace vx::bench {
namespace {

// The enqueue's rules: kind of document, the status column of that kind,
// its status, cancelled or not, and the kind of endorsement queued.
struct Rule {
  const char* especie;
  const char* statusColumn;
  int status;
  const char* cancelled;
  const char* tipoEnvio;
};

// Order matters because the CASE emits one WHEN per rule in this order, so the first rule a row
// meets decides its kind. An NF row with SITUACAONFE 101 and CANCELADA 'S' gets
// kAverbarNfeCancelada. An NF row with 100 and 'S' meets no rule and gets NULL.
constexpr Rule kRules[] = {
    {"NF", "SITUACAONFE", 100, "N", TAtemFilaModel::kAverbarNfe},
    {"NF", "SITUACAONFE", 101, "S", TAtemFilaModel::kAverbarNfeCancelada},
    {"CO", "SITUACAOCTE", 100, "N", TAtemFilaModel::kAverbarCte},
    {"CO", "SITUACAOCTE", 101, "S", TAtemFilaModel::kAverbarCteCancelado},
};

TAtemAverbacaoEnvioRepository::Comando Build(db::Session& session,
                                             const TAtemAverbacaoFiltroModel& filter) {
  // The repository converts the filter and lists it for the session's dialect, and that listing
  // becomes the inner subquery L.
  const std::unique_ptr<TAtemAverbacaoEnvioModel> model =
      TAtemAverbacaoEnvioRepository::Converter(filter);
  TAtemAverbacaoEnvioRepository::Comando listing =
      TAtemAverbacaoEnvioRepository::MontarListar(*model, session.dialect());

  TAtemAverbacaoEnvioRepository::Comando insert;
  std::vector<std::string>& lines = insert.linhas;
  lines.emplace_back("INSERT INTO VXINTEGRACAOATEMFILA (NUMTRANSVENDA, TIPOENVIO)");
  lines.emplace_back("SELECT DISTINCT K.NUMTRANSVENDA, K.TIPOENVIO");
  lines.emplace_back("  FROM (SELECT L.NUMTRANSVENDA,");
  lines.emplace_back("               CASE");
  for (const Rule& rule : kRules) {
    // Rule texts are spliced in as literals and come only from kRules, never from the filter, so
    // only the listing's own parameters are bound.
    lines.push_back(std::string("                 WHEN L.ESPECIE = '") + rule.especie + "' AND L." +
                    rule.statusColumn + " = " + std::to_string(rule.status) +
                    " AND L.CANCELADA = '" + rule.cancelled + "' THEN '" + rule.tipoEnvio + "'");
  }
  lines.emplace_back("               END AS TIPOENVIO");
  lines.emplace_back("          FROM (");
  // The listing's lines are moved, not copied; after this only listing's parameters are read.
  std::move(listing.linhas.begin(), listing.linhas.end(), std::back_inserter(lines));
  lines.emplace_back("               ) L");
  lines.emplace_back("       ) K");
  // A row that no rule matches has a NULL TIPOENVIO and is dropped here. DISTINCT collapses a pair
  // the listing yields twice, and NOT EXISTS skips a pair already queued, so a second run over the
  // same listing inserts nothing.
  lines.emplace_back(" WHERE K.TIPOENVIO IS NOT NULL");
  lines.emplace_back("   AND NOT EXISTS (SELECT 1 FROM VXINTEGRACAOATEMFILA Q");
  lines.emplace_back(
      "                    WHERE Q.NUMTRANSVENDA = K.NUMTRANSVENDA AND Q.TIPOENVIO = K.TIPOENVIO)");
  // The listing's placeholders now sit inside the INSERT, so its parameters carry over unchanged
  // for Aplicar to bind.
  insert.parametros = std::move(listing.parametros);
  return insert;
}

}  // namespace

std::vector<std::string> SetBasedEnqueueSql(db::Session& session,
                                            const TAtemAverbacaoFiltroModel& filter) {
  return Build(session, filter).linhas;
}

std::int64_t EnqueueSetBased(db::Session& session, const TAtemAverbacaoFiltroModel& filter) {
  // The command is built before the transaction opens. RowsAffected is read before Commit and
  // counts the pairs queued.
  const TAtemAverbacaoEnvioRepository::Comando command = Build(session, filter);
  db::Transaction transaction(session);
  db::Query query(session);
  TAtemAverbacaoEnvioRepository::Aplicar(command, query);
  query.ExecSQL();
  const std::int64_t inserted = query.RowsAffected();
  transaction.Commit();
  return inserted;
}

std::vector<QueueRow> QueueRows(db::Session& session) {
  db::Query query(session);
  query.SQL().Add("SELECT CAST(NUMTRANSVENDA AS BIGINT) AS NUMTRANSVENDA, TIPOENVIO");
  query.SQL().Add("  FROM VXINTEGRACAOATEMFILA");
  query.Open();
  std::vector<QueueRow> rows;
  rows.reserve(query.RecordCount());
  for (query.First(); !query.Eof(); query.Next()) {
    rows.emplace_back(query.FieldByName("NUMTRANSVENDA").AsInteger(),
                      query.FieldByName("TIPOENVIO").AsString());
  }
  query.Close();
  // Sorting lets CompareQueueRows use == and std::set_difference, which need ordered ranges.
  // Duplicates are kept, so a pair queued twice appears twice.
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::string CompareQueueRows(const std::vector<QueueRow>& expected,
                             const std::vector<QueueRow>& actual) {
  if (expected == actual) {
    return {};
  }
  std::vector<QueueRow> missing;
  std::vector<QueueRow> extra;
  // Both inputs must be sorted, and duplicates count. Expected {(1,A),(1,A)} against actual
  // {(1,A)} puts one (1,A) in missing.
  std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                      std::back_inserter(missing));
  std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  // Lists at most the first five rows, each after a space or a comma, and appends ", ..." when
  // there are more; an empty list gives "".
  const auto some = [](const std::vector<QueueRow>& rows) {
    std::string text;
    for (std::size_t i = 0; i < rows.size() && i < 5; ++i) {
      text += (i == 0 ? " " : ", ") + std::to_string(rows[i].first) + " " + rows[i].second;
    }
    return text + (rows.size() > 5 ? ", ..." : "");
  };
  return std::to_string(expected.size()) + " rows expected, " + std::to_string(actual.size()) +
         " found; " + std::to_string(missing.size()) + " missing:" + some(missing) + "; " +
         std::to_string(extra.size()) + " not expected:" + some(extra);
}

}  // namespace vx::bench
