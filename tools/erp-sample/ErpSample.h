#pragma once

// Sample data for the ERP tables the endorsement service works on: a stand-in
// schema (VXNFSAID, VXCARREG, VXMOV, VXDOCELETRONICO with only the columns the
// service relies on) and a generator of realistic invoices (NF-e) and
// transport documents (CT-e) with their loadings, lines and XML. Used by the
// tests, the demo and the benchmarks.

#include "vxframework/db/Dialect.h"
#include "vxframework/db/Session.h"
#include "vxframework/platform/DateTime.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx::sample {

// ---------------------------------------------------------------------------
// Schema

// The embedded SQL script that creates the stand-in tables and their indexes.
std::string_view ErpSchemaScript(db::Dialect::Kind kind);

// The statements of a script: a statement ends with a line whose last
// non-blank character is ";" (the ";" is dropped). Lines that begin with
// "--" and blank lines are left out.
std::vector<std::string> SplitSqlScript(std::string_view script);

// Creates the four tables and their indexes with the session's dialect.
// Throws std::runtime_error naming the failing statement.
void CreateErpSchema(db::Session& session);

// True when all four tables can be read on the session.
bool ErpSchemaExists(db::Session& session);

// ---------------------------------------------------------------------------
// Generation

// Why a document does not fit the endorsement filter that the other options
// describe (the branches, the vehicles, the freight codes, the listing
// window). How the service treats each one:
//   OtherBranch           issued by a branch the filter does not choose: not listed
//   BranchWithoutAtmCode  a chosen branch that has no AT&M code: listed and
//                         queued, then dropped from the queue without a call
//   OtherVehicle          its loading uses a vehicle the filter does not choose
//   OtherFreight          a freight code the filter does not accept
//   OtherCfop             lines with a CFOP outside the usual sale/transport ones
//                         (the listing's CFOP condition never narrows it)
//   SimpleRemittance      every line has operation code "SR" (CFOP 5949); the
//                         simple-remittance condition never narrows the listing
//   NoLoad                load number 0 and no loading: an invoice is never
//                         listed, a transport document only without a vehicle filter
//   OutsideWindow         issued (and cancelled) 3 to 10 days before the
//                         reference day, before the listing window
enum class OutsideReason {
  None,
  OtherBranch,
  BranchWithoutAtmCode,
  OtherVehicle,
  OtherFreight,
  OtherCfop,
  SimpleRemittance,
  NoLoad,
  OutsideWindow,
};
inline constexpr std::array<OutsideReason, 8> kAllOutsideReasons = {
    OutsideReason::OtherBranch,  OutsideReason::BranchWithoutAtmCode,
    OutsideReason::OtherVehicle, OutsideReason::OtherFreight,
    OutsideReason::OtherCfop,    OutsideReason::SimpleRemittance,
    OutsideReason::NoLoad,       OutsideReason::OutsideWindow,
};
std::string_view ReasonName(OutsideReason reason);
// Throws std::invalid_argument for an unknown name.
OutsideReason ReasonFromName(std::string_view name);

// CFOP of the lines of documents inside the filter: invoices 5102 (sale within
// the state) or 6102 (to another state), transport documents 5353 or 6353.
inline constexpr std::array<int, 2> kInvoiceCfops = {5102, 6102};
inline constexpr std::array<int, 2> kTransportCfops = {5353, 6353};
inline constexpr int kSimpleRemittanceCfop = 5949;

struct Options {
  int count = 100;              // documents to generate
  std::uint64_t seed = 1;       // same seed and options, same data
  DateTime today;               // reference day; the zero date means the local date now
  double transportShare = 0.3;  // share of kind "CO" (CT-e); the rest is "NF"
  double cancelledShare = 0.1;  // share cancelled: status 101 with a cancellation date
  double outsideShare = 0.1;    // share that does not fit the filter (OutsideReason)
  // The reasons handed out in turn to the documents outside the filter.
  std::vector<OutsideReason> outsideReasons{kAllOutsideReasons.begin(), kAllOutsideReasons.end()};

  std::vector<std::string> branches = {"1", "2"};        // chosen by the filter, with an AT&M code
  std::string otherBranch = "3";                         // not chosen by the filter
  std::string branchWithoutAtmCode = "4";                // chosen, but without an AT&M code
  std::vector<std::int64_t> vehicles = {101, 102, 103};  // chosen by the filter
  std::int64_t otherVehicle = 900;
  std::string freightCodes = "CF";  // accepted freight codes (of C F T R D G S N)
  char otherFreight = 'T';          // a code not accepted
  int otherCfop = 5910;             // outside the usual CFOP

  // First numbers; 0 continues after the highest one in the tables.
  std::int64_t firstTransaction = 0;
  std::int64_t firstLoad = 0;
  std::int64_t firstDocumentNumber = 0;  // invoices and transport documents each count from it
};

// Throws std::invalid_argument when the options cannot be honoured.
void ValidateOptions(const Options& options);

struct Line {
  int product = 0;  // index into the product catalogue
  int quantity = 0;
  std::int64_t unitPriceCents = 0;
  int cfop = 0;
  std::string operation;  // CODOPER: "S" sale, "SR" simple remittance
  std::int64_t ValueCents() const { return unitPriceCents * quantity; }
};

// One generated document: its header row, lines and the facts its XML carries.
struct Document {
  std::int64_t transaction = 0;  // NUMTRANSVENDA
  std::int64_t number = 0;       // NUMNOTA, also nNF / nCT
  std::string kind;              // "NF" or "CO"
  std::string branch;            // CODFILIAL
  DateTime issued;               // DTSAIDA (a whole day)
  DateTime issuedAt;             // time of issue in the XML, same day
  bool cancelled = false;
  DateTime cancelledOn;      // DTCANCEL (a whole day) when cancelled
  DateTime cancelledAt;      // time of the cancellation event, same day
  int status = 100;          // SITUACAONFE for "NF", SITUACAOCTE for "CO"; the other is NULL
  std::int64_t load = 0;     // NUMCAR; 0 without a loading
  std::int64_t vehicle = 0;  // CODVEICULO of the loading; 0 without a loading
  std::string freight;       // FRETEDESPACHO; empty is NULL (read as "C")
  OutsideReason reason = OutsideReason::None;
  std::vector<Line> lines;      // one VXMOV row each (and one <det> of an NF-e)
  int recipient = 0;            // index into the customer catalogue
  int sender = 0;               // CT-e: index of the sender in the customer catalogue
  std::int64_t randomCode = 0;  // cNF / cCT, 8 digits
  std::string accessKey;        // 44 digits
  std::string protocol;         // authorisation protocol, 15 digits
  std::string cancelProtocol;   // cancellation event protocol, 15 digits
  std::string referencedKey;    // CT-e: the key of the NF-e it carries
  std::int64_t totalCents = 0;  // vNF of the NF-e, vTPrest of the CT-e
  std::int64_t cargoCents = 0;  // CT-e: value of the goods carried (vCarga)
  // CT-e: freight by weight, ad valorem freight and toll; they add up to totalCents.
  std::array<std::int64_t, 3> freightComponents{};
};

struct Summary {
  DateTime today;  // the reference day (00:00); the listing window is the day before and it
  int total = 0;
  int invoices = 0;                                           // kind "NF"
  int transports = 0;                                         // kind "CO"
  int issued = 0;                                             // status 100
  int cancelled = 0;                                          // status 101
  int outside = 0;                                            // with a reason other than None
  std::array<int, kAllOutsideReasons.size() + 1> byReason{};  // indexed by the enum value
  int loads = 0;                                              // VXCARREG rows written
  int lines = 0;                                              // VXMOV rows written
  std::vector<std::int64_t> transactions;                     // in generation order
  std::vector<Document> documents;                            // in generation order

  int CountOf(OutsideReason reason) const { return byReason[static_cast<std::size_t>(reason)]; }
};

// The documents that GenerateDocuments would write, without touching a
// database. The first numbers must be given (not 0) here.
std::vector<Document> PlanDocuments(const Options& options);

// Writes `options.count` documents with their loadings, lines and XML into
// the tables, in batches of bound statements inside one transaction (the
// caller's when one is open, committed by the caller; otherwise its own,
// rolled back on failure). Throws std::invalid_argument for bad options and
// std::runtime_error when the database refuses.
Summary GenerateDocuments(db::Session& session, const Options& options);

// The XML texts of a document, as stored in VXDOCELETRONICO.
std::string InvoiceXml(const Document& document);                // nfeProc
std::string InvoiceCancellationXml(const Document& document);    // procEventoNFe
std::string TransportXml(const Document& document);              // cteProc
std::string TransportCancellationXml(const Document& document);  // procEventoCTe

}  // namespace vx::sample
