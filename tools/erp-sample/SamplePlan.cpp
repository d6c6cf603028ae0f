// Decides every value of the sample documents from the options and the seed.
// The random source is drawn in a fixed order, so a seed always gives the
// same documents.

#include "erp-sample/SamplePlan.h"

#include "erp-sample/SampleCatalog.h"
#include "erp-sample/SampleRandom.h"
#include "vxframework/platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace vx::sample {
namespace {

// The freight letters ValidateOptions accepts. FreightMode in SampleXml maps C, F, T, R and D, and
// sends every other letter to modFrete 9.
constexpr std::string_view kFreightCodes = "CFTRDGSN";
constexpr std::int64_t kMaxDocumentNumber = 999'999'999;  // nNF / nCT: 9 digits
constexpr std::int64_t kMaxTransaction = 9'999'999'999;   // NUMBER(10)

// Rounds half away from zero through llround: 10 documents with a share of 0.25 give 3.
std::size_t Portion(int count, double share) {
  return static_cast<std::size_t>(std::llround(count * share));
}

bool Contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// A reason counts only while some documents are meant to fall outside the filter, so the checks
// tied to it are skipped when outsideShare is 0.
bool Uses(const Options& options, OutsideReason reason) {
  return options.outsideShare > 0 &&
         std::find(options.outsideReasons.begin(), options.outsideReasons.end(), reason) !=
             options.outsideReasons.end();
}

// Besides limiting the length, one or two characters keep Branch's computed order at most 341,
// which fits the three and four digits it pads to.
void CheckBranchCode(const std::string& code, const char* what) {
  if (code.empty() || code.size() > 2) {
    throw std::invalid_argument(std::string(what) + " \"" + code +
                                "\" must have one or two characters");
  }
}

// "1" + cUF + yy + ten digits.
std::string ProtocolNumber(int stateCode, int year, std::int64_t sequence) {
  // Example: state 35, year 2024 and sequence 1234 give "135240000001234". The result always has
  // 15 characters, because the sequence is reduced modulo 10^10.
  char text[24];
  std::snprintf(text, sizeof text, "1%02d%02d%010lld", stateCode, year % 100,
                static_cast<long long>(sequence % 10'000'000'000LL));
  return text;
}

// Holds the running state of one plan: the random source, the next number of each sequence and the
// loading group in progress. Every value comes from random_ in the order Run and Fill draw it, so
// reordering or adding a draw changes every later document for the same seed.
class Planner {
 public:
  Planner(const Options& options, const detail::FirstNumbers& first)
      : options_(options),
        first_(first),
        random_(options.seed),
        today_(detail::ReferenceDay(options)),
        nextInvoice_(first.invoice),
        nextTransport_(first.transport),
        nextLoad_(first.load) {}

  std::vector<Document> Run() {
    const auto count = static_cast<std::size_t>(options_.count);
    // The three flag sets are drawn first, in this order, before any draw for a single document.
    // They are chosen independently, so one document can be a transport document, cancelled and
    // outside the filter at once.
    const std::vector<bool> transport =
        random_.Choose(count, Portion(options_.count, options_.transportShare));
    const std::vector<bool> cancelled =
        random_.Choose(count, Portion(options_.count, options_.cancelledShare));
    const std::vector<bool> outside =
        random_.Choose(count, Portion(options_.count, options_.outsideShare));

    std::vector<Document> documents;
    documents.reserve(count);
    std::size_t reasonCursor = 0;
    for (std::size_t i = 0; i < count; ++i) {
      Document doc;
      // Transaction numbers are consecutive from the first. Invoices and transport documents each
      // take their own next number.
      doc.transaction = first_.transaction + static_cast<std::int64_t>(i);
      doc.kind = std::string(transport[i] ? "CO" : "NF");
      doc.number = transport[i] ? nextTransport_++ : nextInvoice_++;
      doc.cancelled = cancelled[i];
      doc.status = doc.cancelled ? 101 : 100;
      if (outside[i]) {
        // Outside documents take the reasons in turn. With reasons {NoLoad, OtherCfop}, the first
        // and third outside documents get NoLoad and the second and fourth get OtherCfop.
        doc.reason = options_.outsideReasons[reasonCursor++ % options_.outsideReasons.size()];
      }
      Fill(doc);
      documents.push_back(std::move(doc));
    }
    return documents;
  }

 private:
  // Draw order: branch, dates, loading, freight, recipient, sender (transport documents only),
  // random code, then lines or values, then the cancellation protocol. Invoices keep sender 0.
  void Fill(Document& doc) {
    doc.branch = BranchOf(doc.reason);
    Dates(doc);
    Loading(doc);
    doc.freight = Freight(doc.reason);
    doc.recipient = static_cast<int>(random_.Below(CustomerCount()));
    doc.sender = doc.kind == "CO" ? static_cast<int>(random_.Below(CustomerCount())) : 0;
    doc.randomCode = random_.Between(10'000'000, 99'999'999);
    if (doc.kind == "NF") {
      InvoiceLines(doc);
    } else {
      TransportValues(doc);
    }
    const Company emitter = Branch(doc.branch);
    const int state = emitter.place->stateCode;
    // The key uses the emitter's state, model 55 for invoices or 57 for transport documents, and
    // series 1. The authorization protocol is derived from the transaction number with no draw.
    doc.accessKey = AccessKey(state, doc.issued.year, doc.issued.month, emitter.cnpj,
                              doc.kind == "NF" ? 55 : 57, 1, doc.number, doc.randomCode);
    doc.protocol = ProtocolNumber(state, doc.issued.year, doc.transaction);
    if (doc.cancelled) {
      doc.cancelProtocol =
          ProtocolNumber(state, doc.cancelledOn.year, random_.Between(1, 9'999'999'999LL));
    }
  }

  // Outside reasons fix the branch. Every other document picks uniformly among the chosen
  // branches, which ValidateOptions requires to be non-empty.
  std::string BranchOf(OutsideReason reason) {
    if (reason == OutsideReason::OtherBranch) {
      return options_.otherBranch;
    }
    if (reason == OutsideReason::BranchWithoutAtmCode) {
      return options_.branchWithoutAtmCode;
    }
    return options_.branches[random_.Below(options_.branches.size())];
  }

  // Issue and cancellation days: inside the listing window (yesterday or
  // today) unless the document is meant to fall before it.
  void Dates(Document& doc) {
    const DateTime yesterday = today_.AddDays(-1);
    if (doc.reason == OutsideReason::OutsideWindow) {
      // OutsideWindow issues the document 3 to 10 days back. Its cancellation day, the same day or
      // the next, is drawn even when the document is not cancelled, and is cleared below in that
      // case.
      doc.issued = today_.AddDays(-static_cast<int>(random_.Between(3, 10)));
      doc.cancelledOn = doc.issued.AddDays(static_cast<int>(random_.Below(2)));
    } else if (doc.cancelled) {
      doc.cancelledOn = random_.Chance(0.5) ? yesterday : today_;
      // A document cancelled yesterday must be issued yesterday. One cancelled today may be issued
      // on either day, and only in that case is the second chance drawn.
      doc.issued = doc.cancelledOn == yesterday || random_.Chance(0.5) ? yesterday : today_;
    } else {
      doc.issued = random_.Chance(0.5) ? yesterday : today_;
    }
    // The issue time falls between 07:00 and 19:00 of the issue day.
    doc.issuedAt = doc.issued.AddSeconds(random_.Between(7 * 3600, 19 * 3600));
    // A document that is not cancelled keeps a zero cancellation day and draws no cancellation
    // time.
    if (!doc.cancelled) {
      doc.cancelledOn = DateTime{};
      return;
    }
    // A same-day cancellation comes 30 minutes to 4 hours after issue. Otherwise it falls between
    // 07:00 and 12:00 of the cancellation day.
    doc.cancelledAt = doc.cancelledOn == doc.issued
                          ? doc.issuedAt.AddSeconds(random_.Between(1800, 4 * 3600))
                          : doc.cancelledOn.AddSeconds(random_.Between(7 * 3600, 12 * 3600));
  }

  // Documents share loadings of one to four documents each.
  void Loading(Document& doc) {
    // Draws nothing and leaves the open group untouched.
    if (doc.reason == OutsideReason::NoLoad) {
      return;  // load 0, no loading row
    }
    // Takes a load number of its own, outside any group, and makes no draw.
    if (doc.reason == OutsideReason::OtherVehicle) {
      doc.load = nextLoad_++;
      doc.vehicle = options_.otherVehicle;
      return;
    }
    // A new group opens once the last one is used up: a new load number, a vehicle drawn from the
    // chosen ones, and room for 1 to 4 documents. Example: room 3 puts the next three grouped
    // documents on that load. NoLoad and OtherVehicle documents in between use no room.
    if (loadRoom_ == 0) {
      currentLoad_ = nextLoad_++;
      currentVehicle_ = options_.vehicles[random_.Below(options_.vehicles.size())];
      loadRoom_ = static_cast<int>(random_.Between(1, 4));
    }
    --loadRoom_;
    doc.load = currentLoad_;
    doc.vehicle = currentVehicle_;
  }

  std::string Freight(OutsideReason reason) {
    if (reason == OutsideReason::OtherFreight) {
      return std::string(1, options_.otherFreight);
    }
    const char code = options_.freightCodes[random_.Below(options_.freightCodes.size())];
    // The 25% draw happens only when C is picked, so it shifts later draws only for those
    // documents.
    if (code == 'C' && random_.Chance(0.25)) {
      return {};  // an empty freight code counts as CIF
    }
    return std::string(1, code);
  }

  // Outside reasons override the CFOP. Otherwise the pair for the document's kind gives index 0
  // within one state and index 1 between states.
  int LineCfop(const Document& doc, bool interstate) const {
    if (doc.reason == OutsideReason::OtherCfop) {
      return options_.otherCfop;
    }
    if (doc.reason == OutsideReason::SimpleRemittance) {
      return kSimpleRemittanceCfop;
    }
    const auto& cfops = doc.kind == "NF" ? kInvoiceCfops : kTransportCfops;
    return cfops[interstate ? 1 : 0];
  }

  std::string Operation(const Document& doc) const {
    return doc.reason == OutsideReason::SimpleRemittance ? "SR" : "S";
  }

  // Interstate compares the emitting branch's state with the recipient's. Each of the 1 to 4 lines
  // draws a product, then a quantity from 1 to 60, and takes the catalogue price. totalCents grows
  // by each line's value, and InvoiceXml later checks that sum.
  void InvoiceLines(Document& doc) {
    const Company emitter = Branch(doc.branch);
    const bool interstate = emitter.place->stateCode !=
                            Customer(static_cast<std::size_t>(doc.recipient)).place->stateCode;
    const auto lineCount = random_.Between(1, 4);
    for (std::int64_t i = 0; i < lineCount; ++i) {
      Line line;
      line.product = static_cast<int>(random_.Below(Products().size()));
      line.quantity = static_cast<int>(random_.Between(1, 60));
      line.unitPriceCents = Products()[static_cast<std::size_t>(line.product)].priceCents;
      line.cfop = LineCfop(doc, interstate);
      line.operation = Operation(doc);
      doc.totalCents += line.ValueCents();
      doc.lines.push_back(std::move(line));
    }
  }

  // Cargo value is 500.00 to 50,000.00. The components are a weight freight of 150.00 to 3,000.00,
  // an ad valorem part of 0.3% of the cargo (1,000,000 cents give 3,000) and 0 to 8 tolls of 5.90.
  // The total is their sum, which TransportXml checks again.
  void TransportValues(Document& doc) {
    const Company& sender = Customer(static_cast<std::size_t>(doc.sender));
    const Company& recipient = Customer(static_cast<std::size_t>(doc.recipient));
    doc.cargoCents = random_.Between(50'000, 5'000'000);
    doc.freightComponents = {random_.Between(15'000, 300'000), doc.cargoCents * 3 / 1000,
                             random_.Between(0, 8) * 590};
    doc.totalCents = doc.freightComponents[0] + doc.freightComponents[1] + doc.freightComponents[2];
    // The referenced invoice key belongs to the sender, with model 55 and its own random number
    // and code.
    doc.referencedKey =
        AccessKey(sender.place->stateCode, doc.issued.year, doc.issued.month, sender.cnpj, 55, 1,
                  random_.Between(1, 999'999), random_.Between(10'000'000, 99'999'999));
    // A single line carries the whole value. Its CFOP depends on whether the sender's and
    // recipient's states differ.
    Line line;
    line.quantity = 1;
    line.unitPriceCents = doc.totalCents;
    line.cfop = LineCfop(doc, sender.place->stateCode != recipient.place->stateCode);
    line.operation = Operation(doc);
    doc.lines.push_back(std::move(line));
  }

  // Held by reference; the Planner lives only inside detail::Plan, while the caller's options
  // exist.
  const Options& options_;
  detail::FirstNumbers first_;
  SampleRandom random_;
  DateTime today_;
  std::int64_t nextInvoice_;
  std::int64_t nextTransport_;
  std::int64_t nextLoad_;
  // The open loading group: its load, its vehicle and how many more documents it takes. A room of
  // 0 forces a new group.
  std::int64_t currentLoad_ = 0;
  std::int64_t currentVehicle_ = 0;
  int loadRoom_ = 0;
};

}  // namespace

// Each failure throws std::invalid_argument prefixed with "sample options: ". Only PlanDocuments
// calls this; detail::Plan makes its own, narrower checks.
void ValidateOptions(const Options& options) {
  const auto fail = [](const std::string& message) {
    throw std::invalid_argument("sample options: " + message);
  };
  if (options.count < 0) {
    fail("the count must not be negative");
  }
  for (const double share :
       {options.transportShare, options.cancelledShare, options.outsideShare}) {
    // Written as a negation so that a NaN share also fails.
    if (!(share >= 0.0 && share <= 1.0)) {
      fail("shares must lie between 0 and 1");
    }
  }
  if (options.branches.empty()) {
    fail("at least one branch is needed");
  }
  for (const auto& branch : options.branches) {
    CheckBranchCode(branch, "branch");
  }
  if (Uses(options, OutsideReason::OtherBranch)) {
    CheckBranchCode(options.otherBranch, "other branch");
    // A branch among the chosen ones would not put the document outside the filter.
    if (Contains(options.branches, options.otherBranch)) {
      fail("the other branch " + options.otherBranch + " is one of the chosen branches");
    }
  }
  if (Uses(options, OutsideReason::BranchWithoutAtmCode)) {
    CheckBranchCode(options.branchWithoutAtmCode, "branch without AT&M code");
    if (Contains(options.branches, options.branchWithoutAtmCode) ||
        options.branchWithoutAtmCode == options.otherBranch) {
      fail("the branch without AT&M code " + options.branchWithoutAtmCode +
           " must differ from the other branches");
    }
  }
  if (options.vehicles.empty()) {
    fail("at least one vehicle is needed");
  }
  if (Uses(options, OutsideReason::OtherVehicle) &&
      std::find(options.vehicles.begin(), options.vehicles.end(), options.otherVehicle) !=
          options.vehicles.end()) {
    fail("the other vehicle is one of the chosen vehicles");
  }
  if (options.freightCodes.empty()) {
    fail("at least one freight code is needed");
  }
  for (const char code : options.freightCodes) {
    if (kFreightCodes.find(code) == std::string_view::npos) {
      fail(std::string("unknown freight code '") + code + "' (codes: C F T R D G S N)");
    }
  }
  // The other freight code must be known, so that FreightMode maps it, and must not be accepted,
  // so that the document falls outside the filter.
  if (Uses(options, OutsideReason::OtherFreight) &&
      (kFreightCodes.find(options.otherFreight) == std::string_view::npos ||
       options.freightCodes.find(options.otherFreight) != std::string::npos)) {
    fail(std::string("the other freight code '") + options.otherFreight +
         "' must be a known code that is not accepted");
  }
  // The other CFOP must have four digits and match neither the invoice pair nor the transport
  // pair.
  if (Uses(options, OutsideReason::OtherCfop) &&
      (options.otherCfop < 1000 || options.otherCfop > 9999 ||
       std::find(kInvoiceCfops.begin(), kInvoiceCfops.end(), options.otherCfop) !=
           kInvoiceCfops.end() ||
       std::find(kTransportCfops.begin(), kTransportCfops.end(), options.otherCfop) !=
           kTransportCfops.end())) {
    fail("the other CFOP must be a four-digit code outside the usual ones");
  }
  if (options.outsideShare > 0 && options.outsideReasons.empty()) {
    fail("documents outside the filter need at least one reason");
  }
  for (const OutsideReason reason : options.outsideReasons) {
    if (reason == OutsideReason::None) {
      fail("None is not a reason to be outside the filter");
    }
  }
  // Zero passes here, but detail::Plan then rejects it, because it needs every first number above
  // 0.
  if (options.firstTransaction < 0 || options.firstLoad < 0 || options.firstDocumentNumber < 0) {
    fail("first numbers must not be negative");
  }
  // The last number is first + count - 1. With count 0 nothing is generated and the check holds.
  if (options.firstTransaction + options.count - 1 > kMaxTransaction) {
    fail("transaction numbers would exceed ten digits");
  }
  if (options.firstDocumentNumber + options.count - 1 > kMaxDocumentNumber) {
    fail("document numbers would exceed nine digits");
  }
}

namespace detail {

DateTime ReferenceDay(const Options& options) {
  // A zero options.today means the system clock's current time. In both cases the time is cut to
  // the start of the day.
  return (options.today.IsZero() ? Clock::System().Now() : options.today).StartOfDay();
}

std::vector<Document> Plan(const Options& options, const FirstNumbers& first) {
  if (first.transaction <= 0 || first.load <= 0 || first.invoice <= 0 || first.transport <= 0) {
    throw std::invalid_argument("sample options: first numbers must be above 0");
  }
  // Either sequence might take every document, so the larger first number bounds both.
  if (first.transaction + options.count - 1 > kMaxTransaction ||
      std::max(first.invoice, first.transport) + options.count - 1 > kMaxDocumentNumber) {
    throw std::invalid_argument("sample options: numbers would run out of digits");
  }
  return Planner(options, first).Run();
}

}  // namespace detail

std::vector<Document> PlanDocuments(const Options& options) {
  ValidateOptions(options);
  // Invoices and transport documents both start at firstDocumentNumber and count independently, so
  // an NF-e and a CT-e can share a number.
  return detail::Plan(options, {options.firstTransaction, options.firstLoad,
                                options.firstDocumentNumber, options.firstDocumentNumber});
}

}  // namespace vx::sample
