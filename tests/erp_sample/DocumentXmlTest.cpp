// The NF-e, CT-e and cancellation XML that the generator stores: well-formed,
// consistent with the header row and the lines, and unchanged by the trip
// through the database (accents and "&" included).

#include "ErpSampleTestSupport.h"
#include "erp-sample/SampleCatalog.h"
#include "erp-sample/XmlWriter.h"
#include "vxframework/platform/Text.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <set>

namespace vx::test {
namespace {

using sample::Document;

// Passed to the generator as its today in Generate, so each run is dated from this fixed day and
// not from the clock.
const DateTime kToday{2024, 1, 1, 0, 0, 0, 0};  // yesterday is in the year before

// One VXDOCELETRONICO row. The null flags are read apart from the text, so a test can tell an
// absent XML column from one that holds text.
struct Stored {
  std::string movement;
  bool nfeNull = true, nfeCancelNull = true, cteNull = true, cteCancelNull = true;
  std::string nfe, nfeCancel, cte, cteCancel;
};

// Keys the rows by NUMTRANSACAO. A second row for the same number records a nonfatal failure, and
// the later row replaces the earlier one.
std::map<std::int64_t, Stored> StoredDocuments(db::Session& session) {
  std::map<std::int64_t, Stored> stored;
  auto rows = Rows(session, "SELECT * FROM VXDOCELETRONICO");
  for (rows->First(); !rows->Eof(); rows->Next()) {
    Stored s;
    s.movement = rows->FieldByName("MOVIMENTO").AsString();
    s.nfeNull = rows->FieldByName("XMLNFE").IsNull();
    s.nfeCancelNull = rows->FieldByName("XMLNFECANCELAMENTO").IsNull();
    s.cteNull = rows->FieldByName("XMLCTE").IsNull();
    s.cteCancelNull = rows->FieldByName("XMLCTECANCELAMENTO").IsNull();
    s.nfe = rows->FieldByName("XMLNFE").AsString();
    s.nfeCancel = rows->FieldByName("XMLNFECANCELAMENTO").AsString();
    s.cte = rows->FieldByName("XMLCTE").AsString();
    s.cteCancel = rows->FieldByName("XMLCTECANCELAMENTO").AsString();
    const auto number = Whole(rows->FieldByName("NUMTRANSACAO"));
    EXPECT_FALSE(stored.contains(number)) << "two document rows for " << number;
    stored[number] = s;
  }
  return stored;
}

// A multiset keeps a CFOP that appears on several lines as many times as it appears, so it can be
// compared with the CFOPs read from the XML's det elements.
std::multiset<std::int64_t> LineCfops(db::Session& session, std::int64_t transaction) {
  auto rows = Rows(
      session, "SELECT CODFISCAL FROM VXMOV WHERE NUMTRANSVENDA = " + std::to_string(transaction));
  std::multiset<std::int64_t> cfops;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    cfops.insert(Whole(rows->FieldByName("CODFISCAL")));
  }
  return cfops;
}

// ASSERT_TRUE in a void helper ends only this helper, so the caller goes on with an empty document
// and its later lookups fail through NodeText.
void Parse(pugi::xml_document& xml, const std::string& text) {
  const pugi::xml_parse_result result = xml.load_string(text.c_str());
  ASSERT_TRUE(result) << result.description() << " at " << result.offset;
}

// The path is XPath relative to node. A missing node records a nonfatal failure and yields an
// empty string, so the comparisons that follow still run and report.
std::string NodeText(const pugi::xml_node& node, const char* path) {
  const pugi::xpath_node found = node.select_node(path);
  EXPECT_TRUE(found) << path;
  return found ? found.node().text().get() : std::string();
}

// "2024-01-01T09:30:00-03:00" -> the day.
DateTime DayOf(const std::string& stamp) {
  // Keeps the first ten characters, "2024-01-01", and drops the time and the offset.
  return DateTime::ParseIso(stamp.substr(0, 10));
}

// Zero-pads to width: Digits(3, 2) is "03" and Digits(123456, 9) is "000123456". A value wider
// than width is not cut.
std::string Digits(std::int64_t value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(value));
  return text;
}

// The parts of the key that the header row and the XML tell.
void ExpectKey(const std::string& key, const Document& doc, const std::string& model,
               const pugi::xml_node& infoNode, const pugi::xml_node& ide) {
  // Key layout as checked: 0-1 state code, 2-5 year and month (an issue in March 2024 gives
  // "2403"), 6-19 emitter CNPJ, 20-21 model, 22-24 series "001", 25-33 number, 43 check digit.
  // Characters 34 to 42 are not compared here.
  EXPECT_TRUE(AccessKeyIsValid(key)) << key;
  EXPECT_EQ(key.substr(0, 2), NodeText(ide, "cUF"));
  EXPECT_EQ(key.substr(2, 4), Digits(doc.issued.year % 100, 2) + Digits(doc.issued.month, 2));
  EXPECT_EQ(key.substr(6, 14), NodeText(infoNode, "emit/CNPJ"));
  EXPECT_EQ(key.substr(20, 2), model);
  EXPECT_EQ(key.substr(22, 3), "001");
  EXPECT_EQ(key.substr(25, 9), Digits(doc.number, 9));
  EXPECT_EQ(key.substr(43, 1), NodeText(ide, "cDV"));
  EXPECT_EQ(NodeText(ide, "mod"), model);
  EXPECT_EQ(key, doc.accessKey);
}

// The element names are parameters, so one check serves both the NF-e and the CT-e event layouts.
// The event Id is "ID110111", then the key, then "01". The cited protocol must equal the original
// document's authorisation, and the answer must carry cStat 135 with the cancellation protocol.
void ExpectCancellation(const std::string& text, const Document& doc, const char* root,
                        const char* event, const char* keyElement, const char* protocolPath,
                        const char* answer, const std::string& authorisation) {
  pugi::xml_document xml;
  Parse(xml, text);
  const pugi::xml_node top = xml.child(root);
  ASSERT_TRUE(top) << root;
  const pugi::xml_node info = top.child(event).child("infEvento");
  ASSERT_TRUE(info);
  EXPECT_EQ(std::string(info.attribute("Id").value()), "ID110111" + doc.accessKey + "01");
  EXPECT_EQ(NodeText(info, "tpEvento"), "110111");
  EXPECT_EQ(NodeText(info, keyElement), doc.accessKey);
  EXPECT_EQ(NodeText(info, protocolPath), authorisation);
  EXPECT_EQ(DayOf(NodeText(info, "dhEvento")), doc.cancelledOn);
  const pugi::xml_node result = top.child(answer).child("infEvento");
  EXPECT_EQ(NodeText(result, "cStat"), "135");
  EXPECT_EQ(NodeText(result, keyElement), doc.accessKey);
  EXPECT_EQ(NodeText(result, "nProt"), doc.cancelProtocol);
}

class DocumentXmlTest : public ErpSampleTest {
 protected:
  // Fixed count, seed, today and shares. The tests below each require at least one invoice,
  // transport or cancellation among these 48 documents.
  sample::Summary Generate() {
    sample::Options options;
    options.count = 48;
    options.seed = 2024;
    options.today = kToday;
    options.transportShare = 0.4;
    options.cancelledShare = 0.35;
    options.outsideShare = 0.4;
    return sample::GenerateDocuments(*session, options);
  }
};

TEST_P(DocumentXmlTest, InvoicesAgreeWithTheirHeaderAndLines) {
  const sample::Summary summary = Generate();
  const auto stored = StoredDocuments(*session);
  // Exactly one stored row for each generated document.
  ASSERT_EQ(stored.size(), summary.documents.size());
  int invoices = 0;
  for (const Document& doc : summary.documents) {
    if (doc.kind != "NF") {
      continue;
    }
    ++invoices;
    SCOPED_TRACE("transaction " + std::to_string(doc.transaction));
    const Stored& s = stored.at(doc.transaction);
    EXPECT_EQ(s.movement, "S");
    EXPECT_FALSE(s.nfeNull);
    EXPECT_TRUE(s.cteNull);
    EXPECT_TRUE(s.cteCancelNull);
    // The cancellation XML is present exactly when the document is cancelled.
    EXPECT_EQ(s.nfeCancelNull, !doc.cancelled);

    pugi::xml_document xml;
    Parse(xml, s.nfe);
    const pugi::xml_node proc = xml.child("nfeProc");
    ASSERT_TRUE(proc);
    EXPECT_STREQ(proc.attribute("xmlns").value(), "http://www.portalfiscal.inf.br/nfe");
    const pugi::xml_node info = proc.child("NFe").child("infNFe");
    ASSERT_TRUE(info);
    const std::string id = info.attribute("Id").value();
    ASSERT_EQ(id.substr(0, 3), "NFe");
    const pugi::xml_node ide = info.child("ide");
    // The Id is "NFe" followed by the key; model 55 here, 57 for the CT-e below.
    ExpectKey(id.substr(3), doc, "55", info, ide);
    EXPECT_EQ(NodeText(ide, "nNF"), std::to_string(doc.number));
    EXPECT_EQ(DayOf(NodeText(ide, "dhEmi")), doc.issued);
    EXPECT_EQ(NodeText(proc, "protNFe/infProt/chNFe"), id.substr(3));
    EXPECT_EQ(NodeText(proc, "protNFe/infProt/cStat"), "100");

    // Totals: the lines add up to vProd and vNF.
    std::int64_t products = 0;
    // Line values are summed in cents and must equal the header total and both ICMSTot vProd and
    // vNF.
    std::multiset<std::int64_t> cfops;
    for (const pugi::xpath_node& det : info.select_nodes("det")) {
      products += Cents(NodeText(det.node(), "prod/vProd"));
      cfops.insert(std::stoll(NodeText(det.node(), "prod/CFOP")));
    }
    EXPECT_EQ(products, doc.totalCents);
    EXPECT_EQ(Cents(NodeText(info, "total/ICMSTot/vProd")), products);
    EXPECT_EQ(Cents(NodeText(info, "total/ICMSTot/vNF")), products);
    EXPECT_EQ(cfops, LineCfops(*session, doc.transaction));

    // An empty freight letter counts as "C". Each letter maps to a modFrete code, so a document
    // with "T" expects "2". A letter outside the map makes at() throw.
    const std::string freight = doc.freight.empty() ? "C" : doc.freight;
    const std::map<std::string, std::string> modes = {{"C", "0"}, {"F", "1"}, {"T", "2"},
                                                      {"R", "3"}, {"D", "4"}, {"G", "9"},
                                                      {"S", "9"}, {"N", "9"}};
    EXPECT_EQ(NodeText(info, "transp/modFrete"), modes.at(freight));
    EXPECT_EQ(NodeText(info, "dest/xNome"),
              sample::Customer(static_cast<std::size_t>(doc.recipient)).name);

    if (doc.cancelled) {
      // The authorisation protocol is read from the invoice's own protNFe, so the cancellation
      // must cite that same protocol.
      ExpectCancellation(s.nfeCancel, doc, "procEventoNFe", "evento", "chNFe", "detEvento/nProt",
                         "retEvento", NodeText(proc, "protNFe/infProt/nProt"));
    }
  }
  EXPECT_GT(invoices, 0);
}

TEST_P(DocumentXmlTest, TransportDocumentsAgreeWithTheirHeaderAndLine) {
  const sample::Summary summary = Generate();
  const auto stored = StoredDocuments(*session);
  int transports = 0;
  for (const Document& doc : summary.documents) {
    if (doc.kind != "CO") {
      continue;
    }
    ++transports;
    SCOPED_TRACE("transaction " + std::to_string(doc.transaction));
    const Stored& s = stored.at(doc.transaction);
    EXPECT_EQ(s.movement, "S");
    EXPECT_TRUE(s.nfeNull);
    EXPECT_TRUE(s.nfeCancelNull);
    EXPECT_FALSE(s.cteNull);
    EXPECT_EQ(s.cteCancelNull, !doc.cancelled);

    pugi::xml_document xml;
    Parse(xml, s.cte);
    const pugi::xml_node proc = xml.child("cteProc");
    ASSERT_TRUE(proc);
    EXPECT_STREQ(proc.attribute("xmlns").value(), "http://www.portalfiscal.inf.br/cte");
    const pugi::xml_node info = proc.child("CTe").child("infCte");
    ASSERT_TRUE(info);
    const std::string id = info.attribute("Id").value();
    ASSERT_EQ(id.substr(0, 3), "CTe");
    const pugi::xml_node ide = info.child("ide");
    ExpectKey(id.substr(3), doc, "57", info, ide);
    EXPECT_EQ(NodeText(ide, "nCT"), std::to_string(doc.number));
    EXPECT_EQ(DayOf(NodeText(ide, "dhEmi")), doc.issued);
    EXPECT_EQ(NodeText(proc, "protCTe/infProt/chCTe"), id.substr(3));
    // A CT-e has exactly one line, and its CFOP must equal the one in ide.
    EXPECT_EQ(LineCfops(*session, doc.transaction),
              (std::multiset<std::int64_t>{std::stoll(NodeText(ide, "CFOP"))}));

    // The vComp components, vTPrest and vRec must each come to the header total in cents.
    std::int64_t components = 0;
    for (const pugi::xpath_node& comp : info.select_nodes("vPrest/Comp")) {
      components += Cents(NodeText(comp.node(), "vComp"));
    }
    EXPECT_EQ(Cents(NodeText(info, "vPrest/vTPrest")), doc.totalCents);
    EXPECT_EQ(Cents(NodeText(info, "vPrest/vRec")), doc.totalCents);
    EXPECT_EQ(components, doc.totalCents);
    EXPECT_EQ(Cents(NodeText(info, "infCTeNorm/infCarga/vCarga")), doc.cargoCents);
    // The carried invoice key must be valid, have model 55, and hold the sender's CNPJ at
    // characters 6 to 19.
    const std::string carried = NodeText(info, "infCTeNorm/infDoc/infNFe/chave");
    EXPECT_TRUE(AccessKeyIsValid(carried)) << carried;
    EXPECT_EQ(carried.substr(20, 2), "55");
    EXPECT_EQ(carried.substr(6, 14), NodeText(info, "rem/CNPJ"));

    if (doc.cancelled) {
      ExpectCancellation(s.cteCancel, doc, "procEventoCTe", "eventoCTe", "chCTe",
                         "detEvento/evCancCTe/nProt", "retEventoCTe",
                         NodeText(proc, "protCTe/infProt/nProt"));
    }
  }
  EXPECT_GT(transports, 0);
}

TEST_P(DocumentXmlTest, AccentsAndAmpersandsSurviveTheDatabase) {
  const sample::Summary summary = Generate();
  const auto stored = StoredDocuments(*session);
  int cancelled = 0;
  for (const Document& doc : summary.documents) {
    SCOPED_TRACE("transaction " + std::to_string(doc.transaction));
    const Stored& s = stored.at(doc.transaction);
    // The stored text is compared with the generator's XML built again from the same document, so
    // any change on the way through the database fails here.
    const std::string& main = doc.kind == "NF" ? s.nfe : s.cte;
    // Byte for byte what was generated.
    EXPECT_EQ(main, doc.kind == "NF" ? sample::InvoiceXml(doc) : sample::TransportXml(doc));
    if (doc.cancelled) {
      ++cancelled;
      EXPECT_EQ(doc.kind == "NF" ? s.nfeCancel : s.cteCancel,
                doc.kind == "NF" ? sample::InvoiceCancellationXml(doc)
                                 : sample::TransportCancellationXml(doc));
    }
    // The UTF-8 bytes of the emitter name from the check below, with its "&" still escaped in the
    // stored text; the parsed name must come back unescaped.
    EXPECT_NE(main.find("A\xC3\xA7ores &amp; Irm\xC3\xA3os"), std::string::npos);

    pugi::xml_document xml;
    Parse(xml, main);
    const char* emitter =
        doc.kind == "NF" ? "/nfeProc/NFe/infNFe/emit/xNome" : "/cteProc/CTe/infCte/emit/xNome";
    EXPECT_EQ(NodeText(xml, emitter), "Açores & Irmãos Distribuidora de Alimentos Ltda");
    // Every "&" in the text starts an entity.
    for (auto at = main.find('&'); at != std::string::npos; at = main.find('&', at + 1)) {
      const std::string rest = main.substr(at, 6);
      EXPECT_TRUE(rest.starts_with("&amp;") || rest.starts_with("&lt;") ||
                  rest.starts_with("&gt;") || rest.starts_with("&quot;") ||
                  rest.starts_with("&apos;"))
          << rest;
    }
  }
  EXPECT_GT(cancelled, 0);
}

VX_INSTANTIATE_ENGINE_TESTS(DocumentXmlTest);

// Take throws while an element is still open, and Close throws when nothing is open. The output is
// the declaration followed by the elements with no whitespace between them.
TEST(XmlWriterTest, EscapesTextAndAttributesAndChecksNesting) {
  EXPECT_EQ(XmlEscaped("Pão & <café> \"já\" 'é'"),
            "Pão &amp; &lt;café&gt; &quot;já&quot; &apos;é&apos;");
  sample::XmlWriter writer;
  writer.Open("a", {{"x", "1 & 2"}});
  writer.Leaf("b", "<ç>");
  EXPECT_THROW(writer.Take(), std::logic_error);
  writer.Close();
  EXPECT_THROW(writer.Close(), std::logic_error);
  const std::string text = writer.Take();
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a x=\"1 &amp; 2\"><b>&lt;ç&gt;</b></a>");
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_string(text.c_str()));
  EXPECT_STREQ(xml.child("a").attribute("x").value(), "1 & 2");
  EXPECT_STREQ(xml.child("a").child("b").text().get(), "<ç>");
}

TEST(SampleCatalogTest, TaxNumbersAndKeysCarryValidCheckDigits) {
  // The textbook example of a CNPJ: 11.222.333/0001-81.
  EXPECT_EQ(sample::CnpjWithCheckDigits("112223330001"), "11222333000181");
  for (std::size_t i = 0; i < sample::CustomerCount(); ++i) {
    const std::string& cnpj = sample::Customer(i).cnpj;
    EXPECT_EQ(cnpj.size(), 14u);
    EXPECT_EQ(sample::CnpjWithCheckDigits(cnpj.substr(0, 12)), cnpj);
  }
  // The prefix shows the parts in key order: state 35, "2403", the CNPJ, model 55, series 1 as
  // "001", number 123456 padded to nine digits. A number of ten digits throws invalid_argument.
  const std::string key = sample::AccessKey(35, 2024, 3, "11222333000181", 55, 1, 123456, 87654321);
  EXPECT_EQ(key.substr(0, 43), "3524031122233300018155001000123456187654321");
  EXPECT_TRUE(AccessKeyIsValid(key));
  EXPECT_THROW(sample::AccessKey(35, 2024, 3, "11222333000181", 55, 1, 1'000'000'000, 1),
               std::invalid_argument);
}

}  // namespace
}  // namespace vx::test
