// Generation of sample documents into the stand-in tables: counts, rows,
// the listing window, determinism, numbering and transactions.

#include "ErpSampleTestSupport.h"
#include "vxframework/platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace vx::test {
namespace {

using sample::Document;
using sample::OutsideReason;

// Choosing the first of March puts the day before on a leap day, so the listing window crosses a
// month boundary; kYesterday spells that day out instead of deriving it.
const DateTime kToday{2024, 3, 1, 0, 0, 0, 0};  // yesterday is 29 February
const DateTime kYesterday{2024, 2, 29, 0, 0, 0, 0};

// Every share is above zero, so each test sees both kinds, both statuses and some documents
// outside the filter. Tests change single fields from here. By the rounding the count test checks,
// 80 × 0.4 gives 32 transports, 80 × 0.25 gives 20 cancelled and 80 × 0.3 gives 24 outside.
sample::Options BaseOptions() {
  sample::Options options;
  options.count = 80;
  options.seed = 11;
  options.today = kToday;
  options.transportShare = 0.4;
  options.cancelledShare = 0.25;
  options.outsideShare = 0.3;
  return options;
}

// Empties the four tables but keeps the schema, so one test can generate several times on the same
// session and still count only the latest run.
void DeleteAll(db::Session& session) {
  for (const char* table : {"VXNFSAID", "VXCARREG", "VXMOV", "VXDOCELETRONICO"}) {
    db::Query query(session);
    query.SQL().Add(std::string("DELETE FROM ") + table);
    query.ExecSQL();
  }
}

// Every row of the four tables as text, in key order.
std::vector<std::string> Dump(db::Session& session) {
  std::vector<std::string> lines;
  // Each statement orders by the table's key columns, so the dump does not depend on insert order
  // and two databases can be compared line by line. VXMOV has no unique key, so all three of its
  // columns are used.
  for (const char* sql :
       {"SELECT * FROM VXNFSAID ORDER BY NUMTRANSVENDA", "SELECT * FROM VXCARREG ORDER BY NUMCAR",
        "SELECT * FROM VXMOV ORDER BY NUMTRANSVENDA, CODFISCAL, CODOPER",
        "SELECT * FROM VXDOCELETRONICO ORDER BY NUMTRANSACAO"}) {
    auto rows = Rows(session, sql);
    for (rows->First(); !rows->Eof(); rows->Next()) {
      // Each line starts with its statement, so rows of different tables never compare equal by
      // chance and a mismatch shows which table it came from.
      std::string line = sql;
      for (const auto& column : rows->Columns()) {
        const db::Field field = rows->FieldByName(column.name);
        // The null marker keeps a null apart from an empty string in the comparison.
        line += "|" + (field.IsNull() ? std::string("<null>") : field.AsString());
      }
      lines.push_back(line);
    }
  }
  return lines;
}

// One VXNFSAID row read back. The *Null flags sit beside the values, so a null is told apart from
// a real value without relying on what the conversions return for null.
struct Header {
  std::string branch;
  std::int64_t number = 0;
  std::string kind;
  DateTime issued;
  bool hasCancel = false;
  DateTime cancelled;
  std::int64_t load = 0;
  bool freightNull = false;
  std::string freight;
  bool nfeNull = false;
  std::int64_t nfe = 0;
  bool cteNull = false;
  std::int64_t cte = 0;
  // Ends up true only when all five insurance columns are null.
  bool insuranceNull = false;
};

// Keyed by NUMTRANSVENDA. The primary key on that column, checked in the schema tests, keeps each
// key to one row.
std::map<std::int64_t, Header> Headers(db::Session& session) {
  std::map<std::int64_t, Header> headers;
  auto rows = Rows(session, "SELECT * FROM VXNFSAID");
  for (rows->First(); !rows->Eof(); rows->Next()) {
    Header h;
    h.branch = rows->FieldByName("CODFILIAL").AsString();
    h.number = Whole(rows->FieldByName("NUMNOTA"));
    h.kind = rows->FieldByName("ESPECIE").AsString();
    h.issued = rows->FieldByName("DTSAIDA").AsDateTime();
    h.hasCancel = !rows->FieldByName("DTCANCEL").IsNull();
    // Read even when the column is null; the value counts only when hasCancel is set.
    h.cancelled = rows->FieldByName("DTCANCEL").AsDateTime();
    h.load = Whole(rows->FieldByName("NUMCAR"));
    h.freightNull = rows->FieldByName("FRETEDESPACHO").IsNull();
    h.freight = rows->FieldByName("FRETEDESPACHO").AsString();
    h.nfeNull = rows->FieldByName("SITUACAONFE").IsNull();
    h.nfe = Whole(rows->FieldByName("SITUACAONFE"));
    h.cteNull = rows->FieldByName("SITUACAOCTE").IsNull();
    h.cte = Whole(rows->FieldByName("SITUACAOCTE"));
    h.insuranceNull = true;
    for (const char* column :
         {"NUMEROAVERBACAO", "NUMEROAPOLICE", "CNPJSEGURADORA", "NOMESEGURADORA", "VLRAVERBACAO"}) {
      h.insuranceNull = h.insuranceNull && rows->FieldByName(column).IsNull();
    }
    headers[Whole(rows->FieldByName("NUMTRANSVENDA"))] = h;
  }
  return headers;
}

// Per transaction, a multiset of (CFOP, operation code) pairs. Comparing these ignores row order
// but still counts repeated lines.
std::map<std::int64_t, std::multiset<std::pair<std::int64_t, std::string>>> LinesByTransaction(
    db::Session& session) {
  std::map<std::int64_t, std::multiset<std::pair<std::int64_t, std::string>>> lines;
  auto rows = Rows(session, "SELECT NUMTRANSVENDA, CODFISCAL, CODOPER FROM VXMOV");
  for (rows->First(); !rows->Eof(); rows->Next()) {
    lines[Whole(rows->FieldByName("NUMTRANSVENDA"))].insert(
        {Whole(rows->FieldByName("CODFISCAL")), rows->FieldByName("CODOPER").AsString()});
  }
  return lines;
}

// NUMCAR is the primary key of VXCARREG, so each load maps to exactly one vehicle.
std::map<std::int64_t, std::int64_t> VehicleByLoad(db::Session& session) {
  std::map<std::int64_t, std::int64_t> vehicles;
  auto rows = Rows(session, "SELECT NUMCAR, CODVEICULO FROM VXCARREG");
  for (rows->First(); !rows->Eof(); rows->Next()) {
    vehicles[Whole(rows->FieldByName("NUMCAR"))] = Whole(rows->FieldByName("CODVEICULO"));
  }
  return vehicles;
}

// TEST_P, together with the instantiation at the end, runs every test once per engine.
class GeneratorTest : public ErpSampleTest {};

// One row of the count table: the options to set, plus counts worked out by hand from count ×
// share.
struct CountCase {
  const char* name;
  int count;
  double transport;
  double cancelled;
  double outside;
  std::vector<OutsideReason> reasons;
  int expectedTransports;
  int expectedCancelled;
  int expectedOutside;
};

TEST_P(GeneratorTest, CountsByKindStatusAndReasonFollowTheShares) {
  // "mixed": 40 × 0.25 = 10 transports, 40 × 0.1 = 4 cancelled, 40 × 0.2 = 8 outside. "halves
  // round up": 7 × 0.5 = 3.5 becomes 4 for each share. "nothing" checks that a zero count writes
  // no rows.
  const std::vector<CountCase> cases = {
      {"mixed", 40, 0.25, 0.1, 0.2, {}, 10, 4, 8},
      {"halves round up", 7, 0.5, 0.5, 0.5, {}, 4, 4, 4},
      {"all transport, two reasons",
       12,
       1.0,
       0.0,
       1.0,
       {OutsideReason::NoLoad, OutsideReason::OtherFreight},
       12,
       0,
       12},
      {"all invoices cancelled", 25, 0.0, 1.0, 0.0, {}, 0, 25, 0},
      {"nothing", 0, 0.5, 0.5, 0.5, {}, 0, 0, 0},
  };
  // All cases share one session, so DeleteAll runs first and the database counts reflect only the
  // current case.
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteAll(*session);
    sample::Options options = BaseOptions();
    options.count = c.count;
    options.transportShare = c.transport;
    options.cancelledShare = c.cancelled;
    options.outsideShare = c.outside;
    // An empty list in the case keeps the reason list that BaseOptions brings.
    if (!c.reasons.empty()) {
      options.outsideReasons = c.reasons;
    }
    const sample::Summary summary = sample::GenerateDocuments(*session, options);

    EXPECT_EQ(summary.total, c.count);
    EXPECT_EQ(summary.transports, c.expectedTransports);
    EXPECT_EQ(summary.invoices, c.count - c.expectedTransports);
    EXPECT_EQ(summary.cancelled, c.expectedCancelled);
    EXPECT_EQ(summary.issued, c.count - c.expectedCancelled);
    EXPECT_EQ(summary.outside, c.expectedOutside);
    // Asserted, because the loops below index the documents and would be meaningless with the
    // wrong size.
    ASSERT_EQ(summary.documents.size(), static_cast<std::size_t>(c.count));
    EXPECT_EQ(summary.transactions.size(), static_cast<std::size_t>(c.count));

    // The reasons are handed out in turn.
    const std::size_t kinds = options.outsideReasons.size();
    int outside = 0;
    for (std::size_t k = 0; k < kinds; ++k) {
      // Round robin: reason k gets outside / kinds, plus one if k is among the first (outside mod
      // kinds) reasons. For example, 8 outside over 3 reasons gives 3, 3, 2, and 12 over 2 gives 6
      // and 6.
      const int expected = c.expectedOutside / static_cast<int>(kinds) +
                           (k < static_cast<std::size_t>(c.expectedOutside) % kinds ? 1 : 0);
      EXPECT_EQ(summary.CountOf(options.outsideReasons[k]), expected)
          << sample::ReasonName(options.outsideReasons[k]);
      outside += summary.CountOf(options.outsideReasons[k]);
    }
    EXPECT_EQ(outside, c.expectedOutside);
    // Documents inside the filter are reported under None.
    EXPECT_EQ(summary.CountOf(OutsideReason::None), c.count - c.expectedOutside);

    // The database holds the same counts.
    EXPECT_EQ(CountOf(*session, "SELECT COUNT(*) AS N FROM VXNFSAID WHERE ESPECIE = 'CO'"),
              c.expectedTransports);
    EXPECT_EQ(CountOf(*session, "SELECT COUNT(*) AS N FROM VXNFSAID WHERE ESPECIE = 'NF'"),
              c.count - c.expectedTransports);
    // A cancelled row carries DTCANCEL and status 101 in its kind's status column. An issued row
    // has a null DTCANCEL and status 100.
    EXPECT_EQ(CountOf(*session,
                      "SELECT COUNT(*) AS N FROM VXNFSAID WHERE DTCANCEL IS NOT NULL AND "
                      "(SITUACAONFE = 101 OR SITUACAOCTE = 101)"),
              c.expectedCancelled);
    EXPECT_EQ(CountOf(*session,
                      "SELECT COUNT(*) AS N FROM VXNFSAID WHERE DTCANCEL IS NULL AND "
                      "(SITUACAONFE = 100 OR SITUACAOCTE = 100)"),
              c.count - c.expectedCancelled);
    // One electronic-document row per document. XMLCTE is filled only for transports, and a
    // cancellation XML only for cancelled documents.
    EXPECT_EQ(CountOf(*session, "SELECT COUNT(*) AS N FROM VXDOCELETRONICO"), c.count);
    EXPECT_EQ(
        CountOf(*session, "SELECT COUNT(*) AS N FROM VXDOCELETRONICO WHERE XMLCTE IS NOT NULL"),
        c.expectedTransports);
    EXPECT_EQ(CountOf(*session,
                      "SELECT COUNT(*) AS N FROM VXDOCELETRONICO WHERE "
                      "XMLNFECANCELAMENTO IS NOT NULL OR XMLCTECANCELAMENTO IS NOT NULL"),
              c.expectedCancelled);
    // Line and load counts are not fixed by the options, so the database is compared with what the
    // summary reports.
    EXPECT_EQ(CountOf(*session, "SELECT COUNT(*) AS N FROM VXMOV"), summary.lines);
    EXPECT_EQ(CountOf(*session, "SELECT COUNT(*) AS N FROM VXCARREG"), summary.loads);
  }
}

TEST_P(GeneratorTest, RowsCarryTheDocumentsAndTheirReasons) {
  const sample::Options options = BaseOptions();
  const sample::Summary summary = sample::GenerateDocuments(*session, options);
  const auto headers = Headers(*session);
  const auto lines = LinesByTransaction(*session);
  const auto vehicles = VehicleByLoad(*session);
  // Asserted because every document below is looked up by transaction in this map.
  ASSERT_EQ(headers.size(), summary.documents.size());

  std::set<std::int64_t> loadsUsed;
  for (const Document& doc : summary.documents) {
    SCOPED_TRACE("transaction " + std::to_string(doc.transaction) + " " +
                 std::string(sample::ReasonName(doc.reason)));
    ASSERT_TRUE(headers.contains(doc.transaction));
    const Header& h = headers.at(doc.transaction);
    // The count test shows the only kinds are "NF" (invoice) and "CO" (transport).
    const bool invoice = doc.kind == "NF";
    EXPECT_EQ(h.kind, doc.kind);
    EXPECT_EQ(h.branch, doc.branch);
    EXPECT_EQ(h.number, doc.number);
    EXPECT_EQ(h.issued, doc.issued);
    EXPECT_EQ(h.hasCancel, doc.cancelled);
    EXPECT_EQ(h.load, doc.load);
    // A document with empty freight is stored with FRETEDESPACHO null.
    EXPECT_EQ(h.freightNull, doc.freight.empty());
    EXPECT_EQ(h.freight, doc.freight);
    // The status of the other kind's column stays empty.
    EXPECT_EQ(h.nfeNull, !invoice);
    EXPECT_EQ(h.cteNull, invoice);
    EXPECT_EQ(invoice ? h.nfe : h.cte, doc.cancelled ? 101 : 100);
    // The generator leaves all five insurance columns null.
    EXPECT_TRUE(h.insuranceNull);

    // Lines: as planned, CFOP and operation code by reason.
    std::multiset<std::pair<std::int64_t, std::string>> planned;
    for (const auto& line : doc.lines) {
      planned.insert({line.cfop, line.operation});
    }
    ASSERT_TRUE(lines.contains(doc.transaction));
    EXPECT_EQ(lines.at(doc.transaction), planned);
    EXPECT_FALSE(planned.empty());
    // The CFOP depends on the reason. OtherCfop uses options.otherCfop, SimpleRemittance uses the
    // fixed constant, and every other reason uses a CFOP from its kind's usual list. The operation
    // code is "SR" only for simple remittance.
    for (const auto& [cfop, operation] : planned) {
      if (doc.reason == OutsideReason::OtherCfop) {
        EXPECT_EQ(cfop, options.otherCfop);
      } else if (doc.reason == OutsideReason::SimpleRemittance) {
        EXPECT_EQ(cfop, sample::kSimpleRemittanceCfop);
      } else {
        const auto& usual = invoice ? sample::kInvoiceCfops : sample::kTransportCfops;
        EXPECT_NE(std::find(usual.begin(), usual.end(), cfop), usual.end()) << cfop;
      }
      EXPECT_EQ(operation, doc.reason == OutsideReason::SimpleRemittance ? "SR" : "S");
    }

    // Branch.
    const bool chosenBranch = std::find(options.branches.begin(), options.branches.end(),
                                        doc.branch) != options.branches.end();
    // Only the two branch reasons move a document off options.branches.
    if (doc.reason == OutsideReason::OtherBranch) {
      EXPECT_EQ(doc.branch, options.otherBranch);
    } else if (doc.reason == OutsideReason::BranchWithoutAtmCode) {
      EXPECT_EQ(doc.branch, options.branchWithoutAtmCode);
    } else {
      EXPECT_TRUE(chosenBranch) << doc.branch;
    }

    // Loading and vehicle.
    if (doc.reason == OutsideReason::NoLoad) {
      EXPECT_EQ(h.load, 0);
      EXPECT_FALSE(vehicles.contains(0));
    } else {
      ASSERT_TRUE(vehicles.contains(h.load));
      EXPECT_EQ(vehicles.at(h.load), doc.vehicle);
      loadsUsed.insert(h.load);
      if (doc.reason == OutsideReason::OtherVehicle) {
        EXPECT_EQ(doc.vehicle, options.otherVehicle);
      } else {
        EXPECT_NE(std::find(options.vehicles.begin(), options.vehicles.end(), doc.vehicle),
                  options.vehicles.end());
      }
    }

    // Freight.
    if (doc.reason == OutsideReason::OtherFreight) {
      EXPECT_EQ(doc.freight, std::string(1, options.otherFreight));
    } else {
      // A null freight is treated as code 'C', so 'C' must be among options.freightCodes.
      const char code = doc.freight.empty() ? 'C' : doc.freight[0];
      EXPECT_NE(options.freightCodes.find(code), std::string::npos) << doc.freight;
    }

    // Dates: inside the window yesterday..today, or before it.
    if (doc.reason == OutsideReason::OutsideWindow) {
      EXPECT_LT(doc.issued, kYesterday);
      if (doc.cancelled) {
        EXPECT_LT(doc.cancelledOn, kYesterday);
      }
    } else if (doc.cancelled) {
      EXPECT_TRUE(doc.cancelledOn == kYesterday || doc.cancelledOn == kToday);
      EXPECT_TRUE(doc.issued == kYesterday || doc.issued == kToday);
    } else {
      EXPECT_TRUE(doc.issued == kYesterday || doc.issued == kToday);
    }
    if (doc.cancelled) {
      EXPECT_EQ(h.cancelled, doc.cancelledOn);
      EXPECT_LE(doc.issued, doc.cancelledOn);
      // issuedAt stays strictly before cancelledAt even when both fall on the same day.
      EXPECT_LT(doc.issuedAt, doc.cancelledAt);
    }
    // The stored issue date is midnight of the day, and issuedAt carries the time on that same
    // day.
    EXPECT_EQ(doc.issued, doc.issued.StartOfDay());
    EXPECT_EQ(doc.issuedAt.StartOfDay(), doc.issued);
  }
  // Every loading written is used, and loadings are shared by documents.
  EXPECT_EQ(loadsUsed.size(), vehicles.size());
  EXPECT_LT(loadsUsed.size(), summary.documents.size());
}

// Counts the window with the BETWEEN query a listing would use. Stored dates are at midnight
// (checked above), so BETWEEN yesterday and today midnight takes in both days.
TEST_P(GeneratorTest, TheDatabaseFindsTheDocumentsOfTheListingWindow) {
  const sample::Summary summary = sample::GenerateDocuments(*session, BaseOptions());
  int issuedInside = 0;
  int cancelledInside = 0;
  for (const Document& doc : summary.documents) {
    if (doc.reason != OutsideReason::OutsideWindow) {
      (doc.cancelled ? cancelledInside : issuedInside)++;
    }
  }
  // Both counts must be above zero, or the comparison below could pass as 0 = 0.
  ASSERT_GT(issuedInside, 0);
  ASSERT_GT(cancelledInside, 0);
  // Issued documents are found by DTSAIDA with DTCANCEL null. Cancelled ones are found by
  // DTCANCEL, which for outside-window documents lies before yesterday.
  for (const char* column : {"DTSAIDA", "DTCANCEL"}) {
    db::Query query(*session);
    query.SQL().Add("SELECT COUNT(*) AS N FROM VXNFSAID");
    query.SQL().Add(std::string(" WHERE ") + column + " BETWEEN :DE AND :ATE");
    query.SQL().Add(std::string("   AND DTCANCEL IS ") +
                    (std::string(column) == "DTSAIDA" ? "NULL" : "NOT NULL"));
    query.ParamByName("DE").SetAsDateTime(kYesterday);
    query.ParamByName("ATE").SetAsDateTime(kToday);
    query.Open();
    EXPECT_EQ(Whole(query.FieldByName("N")),
              std::string(column) == "DTSAIDA" ? issuedInside : cancelledInside)
        << column;
  }
}

// A second, fresh database of the same engine starts its numbering at the same point, so the same
// seed must give an identical dump, numbers included.
TEST_P(GeneratorTest, TheSameSeedWritesTheSameRowsAndAnotherSeedOthers) {
  sample::Options options = BaseOptions();
  sample::GenerateDocuments(*session, options);
  const std::vector<std::string> first = Dump(*session);
  ASSERT_FALSE(first.empty());

  TestDatabase other(engine());
  auto otherSession = other.Connect();
  sample::CreateErpSchema(*otherSession);
  sample::GenerateDocuments(*otherSession, options);
  EXPECT_EQ(Dump(*otherSession), first);

  // The second database is emptied before reseeding, so the only difference between the runs is
  // the seed.
  DeleteAll(*otherSession);
  options.seed = 12;
  sample::GenerateDocuments(*otherSession, options);
  const std::vector<std::string> reseeded = Dump(*otherSession);
  EXPECT_FALSE(reseeded.empty());
  EXPECT_NE(reseeded, first);
}

// PlanDocuments uses no session. With the first numbers given, the plan and the written documents
// must agree in order, numbering, keys and totals.
TEST_P(GeneratorTest, ThePlanIsWhatGetsWritten) {
  sample::Options options = BaseOptions();
  options.firstTransaction = 300;
  options.firstLoad = 40;
  options.firstDocumentNumber = 900;
  const std::vector<Document> plan = sample::PlanDocuments(options);
  const sample::Summary summary = sample::GenerateDocuments(*session, options);
  ASSERT_EQ(plan.size(), summary.documents.size());
  for (std::size_t i = 0; i < plan.size(); ++i) {
    EXPECT_EQ(plan[i].transaction, summary.documents[i].transaction);
    EXPECT_EQ(plan[i].accessKey, summary.documents[i].accessKey);
    EXPECT_EQ(plan[i].totalCents, summary.documents[i].totalCents);
  }
  EXPECT_EQ(plan.front().transaction, 300);
  EXPECT_EQ(summary.today, kToday);
  // Planning needs the first numbers.
  options.firstLoad = 0;
  EXPECT_THROW(sample::PlanDocuments(options), std::invalid_argument);
}

// A default DateTime as today means the local date. outsideShare is 0, so every document falls on
// today or yesterday.
TEST_P(GeneratorTest, WithoutAReferenceDayTheLocalDateIsUsed) {
  sample::Options options = BaseOptions();
  options.today = DateTime{};
  options.count = 20;
  options.outsideShare = 0;
  // The date is taken before and after the call, so a run that crosses midnight still matches one
  // of the two.
  const DateTime before = Clock::System().Now().StartOfDay();
  const sample::Summary summary = sample::GenerateDocuments(*session, options);
  const DateTime after = Clock::System().Now().StartOfDay();
  EXPECT_TRUE(summary.today == before || summary.today == after);
  for (const Document& doc : summary.documents) {
    EXPECT_TRUE(doc.issued == summary.today || doc.issued == summary.today.AddDays(-1));
  }
}

TEST_P(GeneratorTest, NumbersContinueAfterTheHighestOnesOrStartWhereTold) {
  sample::Options options = BaseOptions();
  options.count = 30;
  const sample::Summary first = sample::GenerateDocuments(*session, options);
  options.seed = 99;
  const sample::Summary second = sample::GenerateDocuments(*session, options);

  // The second run, with another seed, continues the transaction numbers right after the first
  // run.
  EXPECT_EQ(second.transactions.front(), first.transactions.back() + 1);
  std::int64_t highestLoad = 0;
  std::map<std::string, std::int64_t> highestNumber;
  for (const Document& doc : first.documents) {
    highestLoad = std::max(highestLoad, doc.load);
    highestNumber[doc.kind] = std::max(highestNumber[doc.kind], doc.number);
  }
  std::map<std::string, std::int64_t> lowestNumber;
  for (const Document& doc : second.documents) {
    // Load 0 marks documents without a load, which take no load number.
    if (doc.load != 0) {
      EXPECT_GT(doc.load, highestLoad);
    }
    if (!lowestNumber.contains(doc.kind) || doc.number < lowestNumber[doc.kind]) {
      lowestNumber[doc.kind] = doc.number;
    }
  }
  for (const auto& [kind, lowest] : lowestNumber) {
    // Document numbers run per kind: each kind's lowest new number is one past that kind's highest
    // old number.
    EXPECT_EQ(lowest, highestNumber[kind] + 1) << kind;
  }
  // 30 rows from each of the two runs.
  EXPECT_EQ(CountOf(*session, "SELECT COUNT(*) AS N FROM VXNFSAID"), 60);

  // 7,000,000,000 is beyond 32-bit range but still ten digits. With a count of 3, transport and
  // outside shares of 0 leave three in-filter invoices, so the first one surely has number 5 and
  // load 800.
  options.firstTransaction = 7'000'000'000;
  options.firstLoad = 800;
  options.firstDocumentNumber = 5;
  options.count = 3;
  options.outsideShare = 0;
  options.transportShare = 0;
  const sample::Summary told = sample::GenerateDocuments(*session, options);
  EXPECT_EQ(told.transactions,
            (std::vector<std::int64_t>{7'000'000'000, 7'000'000'001, 7'000'000'002}));
  EXPECT_EQ(told.documents.front().number, 5);
  EXPECT_EQ(told.documents.front().load, 800);
  EXPECT_EQ(
      CountOf(*session, "SELECT COUNT(*) AS N FROM VXNFSAID WHERE NUMTRANSVENDA = 7000000002"), 1);
}

// GenerateDocuments neither commits nor ends an open transaction, so the caller's rollback removes
// every row of the run.
TEST_P(GeneratorTest, ACallersTransactionIsLeftToTheCaller) {
  session->StartTransaction();
  const sample::Summary summary = sample::GenerateDocuments(*session, BaseOptions());
  EXPECT_TRUE(session->InTransaction());
  EXPECT_EQ(CountOf(*session, "SELECT COUNT(*) AS N FROM VXNFSAID"), summary.total);
  session->Rollback();
  EXPECT_EQ(CountOf(*session, "SELECT COUNT(*) AS N FROM VXNFSAID"), 0);
  EXPECT_EQ(CountOf(*session, "SELECT COUNT(*) AS N FROM VXDOCELETRONICO"), 0);
}

TEST_P(GeneratorTest, AFailureLeavesNothingOfTheRunBehind) {
  // A header already holds the 81st number: the batch that carries it fails
  // after earlier batches of every table have been sent.
  Exec("INSERT INTO VXNFSAID (NUMTRANSVENDA, CODFILIAL, ESPECIE) VALUES (5080, '9', 'NF')");
  // Starting at 5000, the 81st document is 5080, the transaction inserted above. A count of 100
  // makes the run reach it.
  sample::Options options = BaseOptions();
  options.count = 100;
  options.firstTransaction = 5000;
  try {
    sample::GenerateDocuments(*session, options);
    FAIL() << "a duplicate transaction number was accepted";
  } catch (const std::runtime_error& e) {
    // The error names the table whose insert failed.
    EXPECT_NE(std::string(e.what()).find("VXNFSAID"), std::string::npos) << e.what();
  }
  // The run's own transaction is rolled back and closed, so only the pre-inserted row remains.
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(CountOf(*session, "SELECT COUNT(*) AS N FROM VXNFSAID"), 1);
  for (const char* table : {"VXCARREG", "VXMOV", "VXDOCELETRONICO"}) {
    EXPECT_EQ(CountOf(*session, std::string("SELECT COUNT(*) AS N FROM ") + table), 0) << table;
  }
  // The session goes on working.
  options.firstTransaction = 6000;
  EXPECT_EQ(sample::GenerateDocuments(*session, options).total, 100);
}

TEST_P(GeneratorTest, BadOptionsAreRefusedBeforeAnythingIsWritten) {
  using Change = void (*)(sample::Options&);
  // Each case changes one field of valid options. The two digit-limit cases start too close to the
  // limit for 80 documents: 9,999,999,990 + 79 passes ten digits, and 999,999,990 + 79 passes
  // nine.
  const std::vector<std::pair<const char*, Change>> cases = {
      {"negative count", [](sample::Options& o) { o.count = -1; }},
      {"share above 1", [](sample::Options& o) { o.transportShare = 1.5; }},
      {"negative share", [](sample::Options& o) { o.cancelledShare = -0.1; }},
      {"no branches", [](sample::Options& o) { o.branches.clear(); }},
      {"branch of three characters", [](sample::Options& o) { o.branches = {"123"}; }},
      {"other branch chosen", [](sample::Options& o) { o.otherBranch = "1"; }},
      {"branch without code chosen", [](sample::Options& o) { o.branchWithoutAtmCode = "2"; }},
      {"no vehicles", [](sample::Options& o) { o.vehicles.clear(); }},
      {"other vehicle chosen", [](sample::Options& o) { o.otherVehicle = 101; }},
      {"unknown freight code", [](sample::Options& o) { o.freightCodes = "CX"; }},
      {"other freight accepted", [](sample::Options& o) { o.otherFreight = 'F'; }},
      {"usual CFOP as the other", [](sample::Options& o) { o.otherCfop = 5102; }},
      {"no reasons", [](sample::Options& o) { o.outsideReasons.clear(); }},
      {"None as a reason", [](sample::Options& o) { o.outsideReasons = {OutsideReason::None}; }},
      {"transaction beyond ten digits",
       [](sample::Options& o) { o.firstTransaction = 9'999'999'990; }},
      {"document number beyond nine digits",
       [](sample::Options& o) { o.firstDocumentNumber = 999'999'990; }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    sample::Options options = BaseOptions();
    change(options);
    // ValidateOptions and GenerateDocuments refuse the same options with the same exception type,
    // and no transaction is left open.
    EXPECT_THROW(sample::ValidateOptions(options), std::invalid_argument);
    EXPECT_THROW(sample::GenerateDocuments(*session, options), std::invalid_argument);
    EXPECT_FALSE(session->InTransaction());
  }
  // No refused case wrote a row.
  EXPECT_EQ(CountOf(*session, "SELECT COUNT(*) AS N FROM VXNFSAID"), 0);

  // Without documents outside the filter, the outside values do not matter.
  sample::Options options = BaseOptions();
  options.outsideShare = 0;
  options.otherBranch = "1";
  options.otherFreight = 'C';
  options.outsideReasons.clear();
  EXPECT_NO_THROW(sample::ValidateOptions(options));
}

VX_INSTANTIATE_ENGINE_TESTS(GeneratorTest);

}  // namespace
}  // namespace vx::test
