/*
 * Generates sample ERP documents and writes them through four batched inserters inside one
 * transaction. GenerateDocuments validates the options and starts a transaction unless the caller
 * already has one. It then chooses first numbers, either given or one past the highest in the
 * tables, and has detail::Plan produce the documents. Writer turns each document into header,
 * loading, line and XML rows; after all writes, Flush sends the remaining batches. Summarise then
 * counts the documents by kind, status and reason. ReasonName and ReasonFromName map OutsideReason
 * values to text by their index in kReasonNames.
 */
#include "erp-sample/ErpSample.h"

#include "erp-sample/BatchInsert.h"
#include "erp-sample/SamplePlan.h"
#include "vxframework/db/Query.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace vx::sample {
namespace {

// These are the floors for the first numbers, used when the tables hold lower numbers or none at
// all.
constexpr std::int64_t kDefaultFirstTransaction = 1'000'001;
constexpr std::int64_t kDefaultFirstLoad = 50'001;
constexpr std::int64_t kDefaultFirstNumber = 120'001;

// The array is indexed by the enum's integer value, so its order must follow OutsideReason, with
// "none" for None at index 0.
constexpr std::array<std::string_view, kAllOutsideReasons.size() + 1> kReasonNames = {
    "none",           "other-branch", "branch-without-atm-code", "other-vehicle",
    "other-freight",  "other-cfop",   "simple-remittance",       "no-load",
    "outside-window",
};

// The highest value of an integer column (0 for an empty table).
std::int64_t Highest(db::Session& session, const std::string& select) {
  db::Query query(session);
  query.SQL().Add(select);
  query.Open();
  return static_cast<std::int64_t>(query.FieldByName("HIGHEST").AsFloat());
}

// A positive given number always wins. Otherwise the result is the larger of the default and one
// past the highest. Example: a highest NUMCAR of 50 123 gives 50 124, while an empty table gives
// the default 50 001.
std::int64_t Continue(db::Session& session, std::int64_t given, std::int64_t fallback,
                      const std::string& select) {
  if (given > 0) {
    return given;
  }
  return std::max(fallback, Highest(session, select) + 1);
}

detail::FirstNumbers FirstNumbersFor(db::Session& session, const Options& options) {
  detail::FirstNumbers first;
  first.transaction = Continue(session, options.firstTransaction, kDefaultFirstTransaction,
                               "SELECT MAX(NUMTRANSVENDA) AS HIGHEST FROM VXNFSAID");
  first.load = Continue(session, options.firstLoad, kDefaultFirstLoad,
                        "SELECT MAX(NUMCAR) AS HIGHEST FROM VXCARREG");
  // Invoices and transport documents each continue their own NUMNOTA sequence, split by ESPECIE.
  // Both start from the same firstDocumentNumber option when it is given.
  first.invoice = Continue(session, options.firstDocumentNumber, kDefaultFirstNumber,
                           "SELECT MAX(NUMNOTA) AS HIGHEST FROM VXNFSAID WHERE ESPECIE = 'NF'");
  first.transport = Continue(session, options.firstDocumentNumber, kDefaultFirstNumber,
                             "SELECT MAX(NUMNOTA) AS HIGHEST FROM VXNFSAID WHERE ESPECIE = 'CO'");
  return first;
}

// Empty text becomes the default Value, which the header treats as NULL. This is how an empty
// freight is stored.
db::Value Text(const std::string& text) {
  return text.empty() ? db::Value{} : db::Value{text};
}

db::Value Number(std::int64_t value) {
  return db::Value{value};
}

// Holds one BatchInsert per table. Write passes each row's values in the column order given here.
class Writer {
 public:
  explicit Writer(db::Session& session)
      : headers_(session, "VXNFSAID",
                 {"NUMTRANSVENDA", "CODFILIAL", "NUMNOTA", "ESPECIE", "DTSAIDA", "DTCANCEL",
                  "NUMCAR", "FRETEDESPACHO", "SITUACAONFE", "SITUACAOCTE"}),
        loads_(session, "VXCARREG", {"NUMCAR", "CODVEICULO"}),
        lines_(session, "VXMOV", {"NUMTRANSVENDA", "CODFISCAL", "CODOPER"}),
        documents_(session, "VXDOCELETRONICO",
                   {"NUMTRANSACAO", "MOVIMENTO", "XMLNFE", "XMLNFECANCELAMENTO", "XMLCTE",
                    "XMLCTECANCELAMENTO"}) {}

  void Write(const Document& doc) {
    // The status goes to SITUACAONFE for an invoice and to SITUACAOCTE otherwise, with the other
    // column left NULL.
    const bool invoice = doc.kind == "NF";
    const db::Value status = Number(doc.status);
    headers_.Add({Number(doc.transaction), Text(doc.branch), Number(doc.number), Text(doc.kind),
                  doc.issued, doc.cancelled ? db::Value{doc.cancelledOn} : db::Value{},
                  Number(doc.load), Text(doc.freight), invoice ? status : db::Value{},
                  invoice ? db::Value{} : status});
    // A loading shared by several documents gets one VXCARREG row, because insert().second is true
    // only the first time. Load 0 means no loading and writes no row.
    if (doc.load > 0 && loadsSeen_.insert(doc.load).second) {
      loads_.Add({Number(doc.load), Number(doc.vehicle)});
    }
    for (const Line& line : doc.lines) {
      lines_.Add({Number(doc.transaction), Number(line.cfop), Text(line.operation)});
    }
    db::Value none;
    if (invoice) {
      documents_.Add({Number(doc.transaction), Text("S"), InvoiceXml(doc),
                      doc.cancelled ? db::Value{InvoiceCancellationXml(doc)} : none, none, none});
    } else {
      documents_.Add({Number(doc.transaction), Text("S"), none, none, TransportXml(doc),
                      doc.cancelled ? db::Value{TransportCancellationXml(doc)} : none});
    }
  }

  // Full batches were already sent during Write, in whatever order they filled up. This order
  // applies only to the remainders.
  void Flush() {
    loads_.Flush();
    headers_.Flush();
    lines_.Flush();
    documents_.Flush();
  }

  int Loads() const { return static_cast<int>(loads_.RowsWritten()); }
  int Lines() const { return static_cast<int>(lines_.RowsWritten()); }

 private:
  BatchInsert headers_;
  BatchInsert loads_;
  BatchInsert lines_;
  BatchInsert documents_;
  std::set<std::int64_t> loadsSeen_;
};

// Loads and lines come from the writer's row counts rather than from the documents, so a shared
// loading counts once.
Summary Summarise(std::vector<Document> documents, const Writer& writer) {
  Summary summary;
  summary.total = static_cast<int>(documents.size());
  for (const Document& doc : documents) {
    (doc.kind == "NF" ? summary.invoices : summary.transports)++;
    (doc.cancelled ? summary.cancelled : summary.issued)++;
    if (doc.reason != OutsideReason::None) {
      ++summary.outside;
    }
    // None is counted too, at index 0, so byReason accounts for every document.
    ++summary.byReason[static_cast<std::size_t>(doc.reason)];
    summary.transactions.push_back(doc.transaction);
  }
  summary.loads = writer.Loads();
  summary.lines = writer.Lines();
  summary.documents = std::move(documents);
  return summary;
}

}  // namespace

std::string_view ReasonName(OutsideReason reason) {
  // at() throws std::out_of_range for a value outside the table.
  return kReasonNames.at(static_cast<std::size_t>(reason));
}

// The search is linear and exact. "none" maps to OutsideReason::None.
OutsideReason ReasonFromName(std::string_view name) {
  for (std::size_t i = 0; i < kReasonNames.size(); ++i) {
    if (kReasonNames[i] == name) {
      return static_cast<OutsideReason>(i);
    }
  }
  throw std::invalid_argument("unknown reason \"" + std::string(name) + "\"");
}

Summary GenerateDocuments(db::Session& session, const Options& options) {
  ValidateOptions(options);
  // The transaction is started, committed and rolled back here only when none was open on entry.
  const bool ownTransaction = !session.InTransaction();
  if (ownTransaction) {
    session.StartTransaction();
  }
  try {
    // The first numbers are read inside the transaction that also writes the new rows.
    std::vector<Document> documents = detail::Plan(options, FirstNumbersFor(session, options));
    Writer writer(session);
    for (const Document& doc : documents) {
      writer.Write(doc);
    }
    writer.Flush();
    Summary summary = Summarise(std::move(documents), writer);
    summary.today = detail::ReferenceDay(options);
    if (ownTransaction) {
      session.Commit();
    }
    return summary;
  } catch (...) {
    if (ownTransaction && session.InTransaction()) {
      try {
        session.Rollback();
      } catch (...) {
        // The original error is the one worth reporting.
      }
    }
    // The original exception is rethrown unchanged after any rollback.
    throw;
  }
}

}  // namespace vx::sample
