// The XML texts of the sample documents, following the public layouts of the
// NF-e 4.00 (nfeProc), the CT-e 3.00 (cteProc) and their cancellation events
// (procEventoNFe, procEventoCTe, tpEvento 110111). They are well-formed and
// internally consistent (keys, check digits, totals), but not signed.

#include "erp-sample/ErpSample.h"
#include "erp-sample/SampleCatalog.h"
#include "erp-sample/SampleRandom.h"
#include "erp-sample/XmlWriter.h"

#include <cstdio>
#include <stdexcept>

namespace vx::sample {
namespace {

// Each namespace is written on the proc wrapper and again on the inner document element.
constexpr const char* kNfeNamespace = "http://www.portalfiscal.inf.br/nfe";
constexpr const char* kCteNamespace = "http://www.portalfiscal.inf.br/cte";
// Written into verProc of both document kinds.
constexpr const char* kApplication = "vx-erp-sample 1.0";

// 1234 cents, scale 2 -> "12.34"; scale 4 -> "12.3400".
std::string Decimal(std::int64_t cents, int scale) {
  // Works on the magnitude and puts the sign back, so -5 gives "-0.05". A scale below 2 still
  // prints two decimals, and a larger scale only appends zeros.
  const bool negative = cents < 0;
  const std::int64_t value = negative ? -cents : cents;
  std::string text = std::to_string(value / 100) + "." + std::to_string(value % 100 / 10) +
                     std::to_string(value % 10);
  text.append(static_cast<std::size_t>(scale > 2 ? scale - 2 : 0), '0');
  return negative ? "-" + text : text;
}

std::string Money(std::int64_t cents) {
  return Decimal(cents, 2);
}

// Brasília time: "2024-05-09T10:15:00-03:00".
std::string Stamp(const DateTime& when) {
  // The offset is fixed text; the fields are printed as stored, with no time-zone conversion.
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d-03:00", when.year, when.month,
                when.day, when.hour, when.minute, when.second);
  return text;
}

std::string Int(std::int64_t value) {
  return std::to_string(value);
}

// Percent of a value in cents, rounded half up; rate in hundredths of a percent.
std::int64_t Tax(std::int64_t cents, int rateHundredths) {
  // Example: 1899 cents at 165 (1.65%) give (313335 + 5000) / 10000 = 31 cents.
  return (cents * rateHundredths + 5000) / 10000;
}

// A stand-in for the digest value of the signature (base64 of 20 bytes).
std::string DigestValue(const std::string& key) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Hashes the key byte by byte, xor then multiply, into a seed. The same key therefore always
  // yields the same 28 characters: 27 from the base64 alphabet plus "=", the length of base64 for
  // 20 bytes.
  std::uint64_t seed = 1469598103934665603ULL;
  for (const char c : key) {
    seed = (seed ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  }
  SampleRandom random(seed);
  std::string text;
  for (int i = 0; i < 27; ++i) {
    text += kAlphabet[random.Below(64)];
  }
  return text + "=";
}

// Freight code of the header -> modFrete of the NF-e.
std::string FreightMode(const std::string& freight) {
  // An empty code counts as C. G, S, N and any other letter fall through to 9.
  switch (freight.empty() ? 'C' : freight[0]) {
    case 'C':
      return "0";  // contracted by the sender (CIF)
    case 'F':
      return "1";  // by the recipient (FOB)
    case 'T':
      return "2";  // by third parties
    case 'R':
      return "3";  // own transport of the sender
    case 'D':
      return "4";  // own transport of the recipient
    default:
      return "9";  // no transport
  }
}

// A document with no lines passes 0 here and gets the generic text.
std::string NatureOfOperation(int cfop) {
  switch (cfop) {
    case 5102:
    case 6102:
      return "Venda de mercadoria adquirida de terceiros";
    case kSimpleRemittanceCfop:
      return "Simples remessa";
    case 5353:
    case 6353:
      return "Prestação de serviço de transporte a estabelecimento comercial";
    default:
      return "Outra saída de mercadoria ou prestação de serviço";
  }
}

// withCountry picks the NF-e order (UF, CEP, country). Otherwise the CT-e emitter's shorter order
// is used (CEP, UF). The street number and phone are fixed.
void Address(XmlWriter& xml, std::string_view element, const Company& company, bool withCountry) {
  const Place& place = *company.place;
  xml.Open(element);
  xml.Leaf("xLgr", place.street);
  xml.Leaf("nro", "1000");
  xml.Leaf("xBairro", place.district);
  xml.Leaf("cMun", Int(place.cityCode));
  xml.Leaf("xMun", place.city);
  if (withCountry) {
    xml.Leaf("UF", place.state);
    xml.Leaf("CEP", place.zip);
    xml.Leaf("cPais", "1058");
    xml.Leaf("xPais", "Brasil");
  } else {
    xml.Leaf("CEP", place.zip);
    xml.Leaf("UF", place.state);
  }
  xml.Leaf("fone", "1133224455");
  xml.Close();
}

// Writes the authorization: received 30 seconds after issue, status 100, with the protocol and
// digest both derived from the document so that repeated runs match.
void Protocol(XmlWriter& xml, std::string_view element, const char* version, const Document& doc,
              std::string_view keyElement, std::string_view reason) {
  xml.Open(element, {{"versao", version}});
  xml.Open("infProt");
  xml.Leaf("tpAmb", "2");
  xml.Leaf("verAplic", "SVRS202401011200");
  xml.Leaf(keyElement, doc.accessKey);
  xml.Leaf("dhRecbto", Stamp(doc.issuedAt.AddSeconds(30)));
  xml.Leaf("nProt", doc.protocol);
  xml.Leaf("digVal", DigestValue(doc.accessKey));
  xml.Leaf("cStat", "100");
  xml.Leaf("xMotivo", reason);
  xml.Close();
  xml.Close();
}

// Throws std::invalid_argument when a writer is given a document of the other kind.
void RequireKind(const Document& doc, std::string_view kind) {
  if (doc.kind != kind) {
    throw std::invalid_argument("document " + Int(doc.transaction) + " is of kind " + doc.kind +
                                ", not " + std::string(kind));
  }
}

}  // namespace

std::string InvoiceXml(const Document& doc) {
  RequireKind(doc, "NF");
  const Company emitter = Branch(doc.branch);
  // doc.recipient must be below CustomerCount(), or Customer throws.
  const Company& recipient = Customer(static_cast<std::size_t>(doc.recipient));
  const bool interstate = emitter.place->stateCode != recipient.place->stateCode;
  // ICMS is 12% between states and 18% within one, given in hundredths of a percent.
  const int icmsRate = interstate ? 1200 : 1800;
  // The first line's CFOP decides whether the payment block describes a simple remittance.
  const bool remittance = !doc.lines.empty() && doc.lines.front().cfop == kSimpleRemittanceCfop;

  XmlWriter xml;
  xml.Open("nfeProc", {{"versao", "4.00"}, {"xmlns", kNfeNamespace}});
  xml.Open("NFe", {{"xmlns", kNfeNamespace}});
  xml.Open("infNFe", {{"versao", "4.00"}, {"Id", "NFe" + doc.accessKey}});

  xml.Open("ide");
  xml.Leaf("cUF", Int(emitter.place->stateCode));
  // The key's characters 35 to 42 are its random code, because 2+2+2+14+2+3+9+1 digits come before
  // it. Character 43 is the check digit.
  xml.Leaf("cNF", doc.accessKey.substr(35, 8));
  xml.Leaf("natOp", NatureOfOperation(doc.lines.empty() ? 0 : doc.lines.front().cfop));
  xml.Leaf("mod", "55");
  xml.Leaf("serie", "1");
  xml.Leaf("nNF", Int(doc.number));
  xml.Leaf("dhEmi", Stamp(doc.issuedAt));
  xml.Leaf("dhSaiEnt", Stamp(doc.issuedAt.AddSeconds(600)));
  xml.Leaf("tpNF", "1");
  xml.Leaf("idDest", interstate ? "2" : "1");
  xml.Leaf("cMunFG", Int(emitter.place->cityCode));
  xml.Leaf("tpImp", "1");
  xml.Leaf("tpEmis", "1");
  xml.Leaf("cDV", doc.accessKey.substr(43, 1));
  xml.Leaf("tpAmb", "2");
  xml.Leaf("finNFe", "1");
  xml.Leaf("indFinal", "0");
  xml.Leaf("indPres", "9");
  xml.Leaf("procEmi", "0");
  xml.Leaf("verProc", kApplication);
  xml.Close();

  xml.Open("emit");
  xml.Leaf("CNPJ", emitter.cnpj);
  xml.Leaf("xNome", emitter.name);
  xml.Leaf("xFant", emitter.tradeName);
  Address(xml, "enderEmit", emitter, true);
  xml.Leaf("IE", emitter.stateRegistration);
  xml.Leaf("CRT", "3");
  xml.Close();

  xml.Open("dest");
  xml.Leaf("CNPJ", recipient.cnpj);
  xml.Leaf("xNome", recipient.name);
  Address(xml, "enderDest", recipient, true);
  xml.Leaf("indIEDest", "1");
  xml.Leaf("IE", recipient.stateRegistration);
  xml.Close();

  // Taxes are rounded per line and then summed, so each total equals the sum of the printed line
  // values.
  std::int64_t products = 0;
  std::int64_t icms = 0;
  std::int64_t pis = 0;
  std::int64_t cofins = 0;
  int item = 0;
  for (const Line& line : doc.lines) {
    const Product& product = Products()[static_cast<std::size_t>(line.product)];
    const std::int64_t value = line.ValueCents();
    const std::int64_t lineIcms = Tax(value, icmsRate);
    const std::int64_t linePis = Tax(value, 165);
    const std::int64_t lineCofins = Tax(value, 760);
    products += value;
    icms += lineIcms;
    pis += linePis;
    cofins += lineCofins;

    xml.Open("det", {{"nItem", Int(++item)}});
    xml.Open("prod");
    xml.Leaf("cProd", product.code);
    xml.Leaf("cEAN", "SEM GTIN");
    xml.Leaf("xProd", product.description);
    xml.Leaf("NCM", product.ncm);
    xml.Leaf("CFOP", Int(line.cfop));
    xml.Leaf("uCom", product.unit);
    // The quantity gets four decimals by scaling it to hundredths: 5 gives "5.0000". The unit
    // price gets ten decimals.
    xml.Leaf("qCom", Decimal(line.quantity * 100, 4));
    xml.Leaf("vUnCom", Decimal(line.unitPriceCents, 10));
    xml.Leaf("vProd", Money(value));
    xml.Leaf("cEANTrib", "SEM GTIN");
    xml.Leaf("uTrib", product.unit);
    xml.Leaf("qTrib", Decimal(line.quantity * 100, 4));
    xml.Leaf("vUnTrib", Decimal(line.unitPriceCents, 10));
    xml.Leaf("indTot", "1");
    xml.Close();
    xml.Open("imposto");
    xml.Open("ICMS");
    xml.Open("ICMS00");
    xml.Leaf("orig", "0");
    xml.Leaf("CST", "00");
    xml.Leaf("modBC", "3");
    xml.Leaf("vBC", Money(value));
    xml.Leaf("pICMS", Decimal(icmsRate, 4));
    xml.Leaf("vICMS", Money(lineIcms));
    xml.Close();
    xml.Close();
    xml.Open("PIS");
    xml.Open("PISAliq");
    xml.Leaf("CST", "01");
    xml.Leaf("vBC", Money(value));
    xml.Leaf("pPIS", Decimal(165, 4));
    xml.Leaf("vPIS", Money(linePis));
    xml.Close();
    xml.Close();
    xml.Open("COFINS");
    xml.Open("COFINSAliq");
    xml.Leaf("CST", "01");
    xml.Leaf("vBC", Money(value));
    xml.Leaf("pCOFINS", Decimal(760, 4));
    xml.Leaf("vCOFINS", Money(lineCofins));
    xml.Close();
    xml.Close();
    xml.Close();
    xml.Close();
  }
  // Thrown before any total is written when the planned total and the lines disagree.
  if (products != doc.totalCents) {
    throw std::logic_error("invoice " + Int(doc.transaction) + ": lines add up to " +
                           Money(products) + ", not " + Money(doc.totalCents));
  }

  xml.Open("total");
  xml.Open("ICMSTot");
  xml.Leaf("vBC", Money(products));
  xml.Leaf("vICMS", Money(icms));
  for (const char* zero : {"vICMSDeson", "vFCP", "vBCST", "vST", "vFCPST", "vFCPSTRet"}) {
    xml.Leaf(zero, "0.00");
  }
  xml.Leaf("vProd", Money(products));
  for (const char* zero : {"vFrete", "vSeg", "vDesc", "vII", "vIPI", "vIPIDevol"}) {
    xml.Leaf(zero, "0.00");
  }
  xml.Leaf("vPIS", Money(pis));
  xml.Leaf("vCOFINS", Money(cofins));
  xml.Leaf("vOutro", "0.00");
  // vNF is the product total. Every other addition above is zero.
  xml.Leaf("vNF", Money(doc.totalCents));
  xml.Close();
  xml.Close();

  xml.Open("transp");
  xml.Leaf("modFrete", FreightMode(doc.freight));
  xml.Close();

  xml.Open("pag");
  xml.Open("detPag");
  // A simple remittance has no payment: type 90 with a zero amount.
  xml.Leaf("tPag", remittance ? "90" : "15");
  xml.Leaf("vPag", remittance ? "0.00" : Money(doc.totalCents));
  xml.Close();
  xml.Close();

  xml.Open("infAdic");
  // The load number travels in the free text; a document with no load shows 0 here.
  xml.Leaf("infCpl", "Carregamento nº " + Int(doc.load) +
                         " - documento de exemplo para testes & "
                         "demonstração, sem valor fiscal.");
  xml.Close();

  xml.Close();  // infNFe
  xml.Close();  // NFe
  Protocol(xml, "protNFe", "4.00", doc, "chNFe", "Autorizado o uso da NF-e");
  xml.Close();  // nfeProc
  return xml.Take();
}

// Accepts only cancelled invoices. The event Id joins "ID", event type 110111, the key and
// sequence "01", which matches nSeqEvento 1.
std::string InvoiceCancellationXml(const Document& doc) {
  RequireKind(doc, "NF");
  if (!doc.cancelled) {
    throw std::invalid_argument("invoice " + Int(doc.transaction) + " is not cancelled");
  }
  const Company emitter = Branch(doc.branch);
  const std::string state = Int(emitter.place->stateCode);

  XmlWriter xml;
  xml.Open("procEventoNFe", {{"versao", "1.00"}, {"xmlns", kNfeNamespace}});
  xml.Open("evento", {{"versao", "1.00"}, {"xmlns", kNfeNamespace}});
  xml.Open("infEvento", {{"Id", "ID110111" + doc.accessKey + "01"}});
  xml.Leaf("cOrgao", state);
  xml.Leaf("tpAmb", "2");
  xml.Leaf("CNPJ", emitter.cnpj);
  xml.Leaf("chNFe", doc.accessKey);
  xml.Leaf("dhEvento", Stamp(doc.cancelledAt));
  xml.Leaf("tpEvento", "110111");
  xml.Leaf("nSeqEvento", "1");
  xml.Leaf("verEvento", "1.00");
  xml.Open("detEvento", {{"versao", "1.00"}});
  xml.Leaf("descEvento", "Cancelamento");
  // This nProt refers to the authorization protocol; the nProt in the registration below carries
  // the cancellation protocol.
  xml.Leaf("nProt", doc.protocol);
  xml.Leaf("xJust", "Pedido cancelado pelo cliente: preço & condições não conferem");
  xml.Close();
  xml.Close();
  xml.Close();
  xml.Open("retEvento", {{"versao", "1.00"}});
  xml.Open("infEvento");
  xml.Leaf("tpAmb", "2");
  xml.Leaf("verAplic", "SVRS202401011200");
  xml.Leaf("cOrgao", state);
  xml.Leaf("cStat", "135");
  xml.Leaf("xMotivo", "Evento registrado e vinculado a NF-e");
  xml.Leaf("chNFe", doc.accessKey);
  xml.Leaf("tpEvento", "110111");
  xml.Leaf("xEvento", "Cancelamento registrado");
  xml.Leaf("nSeqEvento", "1");
  // Registered 20 seconds after the cancellation time.
  xml.Leaf("dhRegEvento", Stamp(doc.cancelledAt.AddSeconds(20)));
  xml.Leaf("nProt", doc.cancelProtocol);
  xml.Close();
  xml.Close();
  xml.Close();
  return xml.Take();
}

std::string TransportXml(const Document& doc) {
  RequireKind(doc, "CO");
  const Company emitter = Branch(doc.branch);
  const Company& sender = Customer(static_cast<std::size_t>(doc.sender));
  const Company& recipient = Customer(static_cast<std::size_t>(doc.recipient));
  // The CFOP comes from the single line planned for a transport document, or is 0 when there are
  // no lines.
  const int cfop = doc.lines.empty() ? 0 : doc.lines.front().cfop;
  // The three components are checked against totalCents before anything is written.
  const std::int64_t total =
      doc.freightComponents[0] + doc.freightComponents[1] + doc.freightComponents[2];
  if (total != doc.totalCents) {
    throw std::logic_error("transport document " + Int(doc.transaction) +
                           ": components add up to " + Money(total) + ", not " +
                           Money(doc.totalCents));
  }

  XmlWriter xml;
  xml.Open("cteProc", {{"versao", "3.00"}, {"xmlns", kCteNamespace}});
  xml.Open("CTe", {{"xmlns", kCteNamespace}});
  xml.Open("infCte", {{"versao", "3.00"}, {"Id", "CTe" + doc.accessKey}});

  xml.Open("ide");
  xml.Leaf("cUF", Int(emitter.place->stateCode));
  xml.Leaf("cCT", doc.accessKey.substr(35, 8));
  xml.Leaf("CFOP", Int(cfop));
  xml.Leaf("natOp", NatureOfOperation(cfop));
  xml.Leaf("mod", "57");
  xml.Leaf("serie", "1");
  xml.Leaf("nCT", Int(doc.number));
  xml.Leaf("dhEmi", Stamp(doc.issuedAt));
  xml.Leaf("tpImp", "1");
  xml.Leaf("tpEmis", "1");
  xml.Leaf("cDV", doc.accessKey.substr(43, 1));
  xml.Leaf("tpAmb", "2");
  xml.Leaf("tpCTe", "0");
  xml.Leaf("procEmi", "0");
  xml.Leaf("verProc", kApplication);
  xml.Leaf("cMunEnv", Int(emitter.place->cityCode));
  xml.Leaf("xMunEnv", emitter.place->city);
  xml.Leaf("UFEnv", emitter.place->state);
  xml.Leaf("modal", "01");
  xml.Leaf("tpServ", "0");
  // The route starts at the sender's city and ends at the recipient's, whichever branch issues the
  // document.
  xml.Leaf("cMunIni", Int(sender.place->cityCode));
  xml.Leaf("xMunIni", sender.place->city);
  xml.Leaf("UFIni", sender.place->state);
  xml.Leaf("cMunFim", Int(recipient.place->cityCode));
  xml.Leaf("xMunFim", recipient.place->city);
  xml.Leaf("UFFim", recipient.place->state);
  xml.Leaf("retira", "1");
  xml.Leaf("indIEToma", "1");
  xml.Open("toma3");
  xml.Leaf("toma", "0");
  xml.Close();
  xml.Close();

  xml.Open("emit");
  xml.Leaf("CNPJ", emitter.cnpj);
  xml.Leaf("IE", emitter.stateRegistration);
  xml.Leaf("xNome", emitter.name);
  xml.Leaf("xFant", emitter.tradeName);
  // The emitter uses the short address form, without country.
  Address(xml, "enderEmit", emitter, false);
  xml.Close();

  xml.Open("rem");
  xml.Leaf("CNPJ", sender.cnpj);
  xml.Leaf("IE", sender.stateRegistration);
  xml.Leaf("xNome", sender.name);
  xml.Leaf("xFant", sender.tradeName);
  Address(xml, "enderReme", sender, true);
  xml.Close();

  xml.Open("dest");
  xml.Leaf("CNPJ", recipient.cnpj);
  xml.Leaf("IE", recipient.stateRegistration);
  xml.Leaf("xNome", recipient.name);
  Address(xml, "enderDest", recipient, true);
  xml.Close();

  xml.Open("vPrest");
  xml.Leaf("vTPrest", Money(doc.totalCents));
  xml.Leaf("vRec", Money(doc.totalCents));
  // These names line up by index with freightComponents: weight freight, ad valorem, toll.
  const char* componentNames[] = {"Frete peso", "Frete valor (ad valorem)", "Pedágio"};
  for (std::size_t i = 0; i < 3; ++i) {
    xml.Open("Comp");
    xml.Leaf("xNome", componentNames[i]);
    xml.Leaf("vComp", Money(doc.freightComponents[i]));
    xml.Close();
  }
  xml.Close();

  xml.Open("imp");
  xml.Open("ICMS");
  xml.Open("ICMS00");
  xml.Leaf("CST", "00");
  xml.Leaf("vBC", Money(doc.totalCents));
  // The rate is fixed at 12% here, whatever the states.
  xml.Leaf("pICMS", "12.00");
  xml.Leaf("vICMS", Money(Tax(doc.totalCents, 1200)));
  xml.Close();
  xml.Close();
  xml.Close();

  xml.Open("infCTeNorm");
  xml.Open("infCarga");
  xml.Leaf("vCarga", Money(doc.cargoCents));
  xml.Leaf("proPred", "Gêneros alimentícios & bebidas");
  xml.Open("infQ");
  xml.Leaf("cUnid", "01");
  xml.Leaf("tpMed", "PESO BRUTO");
  // The weight is derived from the cargo value: 900,000 cents give 100,000, printed as
  // "1000.0000".
  xml.Leaf("qCarga", Decimal(doc.cargoCents / 9, 4));
  xml.Close();
  xml.Close();
  xml.Open("infDoc");
  xml.Open("infNFe");
  // Links the CT-e to the invoice key generated for its sender in TransportValues.
  xml.Leaf("chave", doc.referencedKey);
  xml.Close();
  xml.Close();
  xml.Open("infModal", {{"versaoModal", "3.00"}});
  xml.Open("rodo");
  xml.Leaf("RNTRC", "12345678");
  xml.Close();
  xml.Close();
  xml.Close();  // infCTeNorm

  xml.Close();  // infCte
  xml.Close();  // CTe
  Protocol(xml, "protCTe", "3.00", doc, "chCTe", "Autorizado o uso do CT-e");
  xml.Close();  // cteProc
  return xml.Take();
}

// Built like the invoice cancellation, but the CT-e event has no verEvento, and its details are
// nested in evCancCTe under a versaoEvento attribute.
std::string TransportCancellationXml(const Document& doc) {
  RequireKind(doc, "CO");
  if (!doc.cancelled) {
    throw std::invalid_argument("transport document " + Int(doc.transaction) + " is not cancelled");
  }
  const Company emitter = Branch(doc.branch);
  const std::string state = Int(emitter.place->stateCode);

  XmlWriter xml;
  xml.Open("procEventoCTe", {{"versao", "3.00"}, {"xmlns", kCteNamespace}});
  xml.Open("eventoCTe", {{"versao", "3.00"}, {"xmlns", kCteNamespace}});
  xml.Open("infEvento", {{"Id", "ID110111" + doc.accessKey + "01"}});
  xml.Leaf("cOrgao", state);
  xml.Leaf("tpAmb", "2");
  xml.Leaf("CNPJ", emitter.cnpj);
  xml.Leaf("chCTe", doc.accessKey);
  xml.Leaf("dhEvento", Stamp(doc.cancelledAt));
  xml.Leaf("tpEvento", "110111");
  xml.Leaf("nSeqEvento", "1");
  xml.Open("detEvento", {{"versaoEvento", "3.00"}});
  xml.Open("evCancCTe");
  xml.Leaf("descEvento", "Cancelamento");
  xml.Leaf("nProt", doc.protocol);
  xml.Leaf("xJust", "Prestação não realizada: carga & nota fiscal devolvidas ao remetente");
  xml.Close();
  xml.Close();
  xml.Close();
  xml.Close();
  xml.Open("retEventoCTe", {{"versao", "3.00"}});
  xml.Open("infEvento");
  xml.Leaf("tpAmb", "2");
  xml.Leaf("verAplic", "SVRS202401011200");
  xml.Leaf("cOrgao", state);
  xml.Leaf("cStat", "135");
  xml.Leaf("xMotivo", "Evento registrado e vinculado ao CT-e");
  xml.Leaf("chCTe", doc.accessKey);
  xml.Leaf("tpEvento", "110111");
  xml.Leaf("xEvento", "Cancelamento");
  xml.Leaf("nSeqEvento", "1");
  xml.Leaf("dhRegEvento", Stamp(doc.cancelledAt.AddSeconds(20)));
  // The registration carries the cancellation protocol, while the request above refers to the
  // authorization protocol.
  xml.Leaf("nProt", doc.cancelProtocol);
  xml.Close();
  xml.Close();
  xml.Close();
  return xml.Take();
}

}  // namespace vx::sample
