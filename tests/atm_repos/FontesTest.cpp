// Invoice header and electronic document lookups on the ERP's tables.

#include "ErpTabelas.h"
#include "atm/DocumentoEletronicoRepository.h"
#include "atm/NotaFiscalDeSaidaRepository.h"

#include <gtest/gtest.h>

namespace vx::test {
namespace {

// No tables are created in setup. Each test makes the ones it needs, which lets the last test run
// with none.
class FontesTest : public ErpTest {
 protected:
  // A null XML writes empty strings to both of its columns. Otherwise the cancellation column gets
  // the same XML plus "-canc", so the two columns can be told apart.
  void InserirDocumento(double numTransacao, const std::string& movimento, const char* xmlNfe,
                        const char* xmlCte) {
    db::Query query(*session);
    query.SQL().Add(
        "INSERT INTO VXDOCELETRONICO(NUMTRANSACAO, MOVIMENTO, XMLNFE, XMLNFECANCELAMENTO, XMLCTE, "
        "XMLCTECANCELAMENTO) VALUES(:N, :M, :NFE, :NFECANC, :CTE, :CTECANC)");
    query.ParamByName("N").SetAsFloat(numTransacao);
    query.ParamByName("M").SetAsString(movimento);
    query.ParamByName("NFE").SetAsString(xmlNfe == nullptr ? "" : xmlNfe);
    query.ParamByName("NFECANC").SetAsString(xmlNfe == nullptr ? ""
                                                               : std::string(xmlNfe) + "-canc");
    query.ParamByName("CTE").SetAsString(xmlCte == nullptr ? "" : xmlCte);
    query.ParamByName("CTECANC").SetAsString(xmlCte == nullptr ? ""
                                                               : std::string(xmlCte) + "-canc");
    query.ExecSQL();
  }
};

// 1234567890 nearly fills NUMERIC(10) and must come back exact. Number 56 has no header and must
// give nullptr.
TEST_P(FontesTest, InvoiceHeaderGivesItsBranchAndTheNumberAskedFor) {
  CriarNfsaid();
  InserirNota("07", 1234567890);
  InserirNota("02", 55);
  TNotaFiscalDeSaidaRepository repositorio(*session);

  const auto nota = repositorio.Buscar(1234567890);
  ASSERT_NE(nota, nullptr);
  EXPECT_EQ(nota->NumTransVenda(), 1234567890);
  EXPECT_EQ(nota->CodFilial(), "07");
  EXPECT_EQ(repositorio.Buscar(55)->CodFilial(), "02");
  EXPECT_EQ(repositorio.Buscar(56), nullptr);
}

// Movement "E" marks an inbound row and "S" an outbound one. Invoice 10 has only a header and 30
// has only a document, so each lookup is tested apart.
TEST_P(FontesTest, DocumentLookupReadsTheOutboundRowOnly) {
  CriarNfsaid();
  CriarDocEletronico();
  InserirNota("01", 10);
  InserirDocumento(20, "E", "<nfe>entrada</nfe>", nullptr);
  InserirDocumento(30, "S", "<nfe>30</nfe>", nullptr);
  TDocumentoEletronicoRepository documentos(*session);
  TNotaFiscalDeSaidaRepository notas(*session);

  // An inbound document is invisible.
  EXPECT_EQ(documentos.Buscar(20), nullptr);
  // An invoice without a document row still has its header; the lookups are
  // independent of each other.
  EXPECT_EQ(documentos.Buscar(10), nullptr);
  EXPECT_NE(notas.Buscar(10), nullptr);
  EXPECT_EQ(notas.Buscar(30), nullptr);
  const auto documento = documentos.Buscar(30);
  ASSERT_NE(documento, nullptr);
  EXPECT_EQ(documento->NumTransVenda(), 30);
  EXPECT_EQ(documento->XmlNfe(), "<nfe>30</nfe>");
  EXPECT_EQ(documento->XmlNfeCancelamento(), "<nfe>30</nfe>-canc");
  // NULL columns read as empty texts and the document still counts as found.
  EXPECT_EQ(documento->XmlCte(), "");
  EXPECT_EQ(documento->XmlCteCancelamento(), "");
}

// More than 300000 characters, with multibyte letters and CRLF line ends, must be compared byte
// for byte. 4000000001 exceeds 2147483647, the largest 32-bit signed value, and must still come
// back exact.
TEST_P(FontesTest, DocumentXmlIsReadWholeAndUnchanged) {
  CriarDocEletronico();
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTe>";
  while (xml.size() < 300000) {
    xml += "<obs>Não há avaria; São Paulo → Goiânia</obs>\r\n";
  }
  xml += "</CTe>";
  InserirDocumento(4000000001, "S", nullptr, xml.c_str());
  TDocumentoEletronicoRepository repositorio(*session);

  const auto documento = repositorio.Buscar(4000000001);
  ASSERT_NE(documento, nullptr);
  EXPECT_EQ(documento->NumTransVenda(), 4000000001);
  EXPECT_EQ(documento->XmlCte(), xml);
  EXPECT_EQ(documento->XmlCteCancelamento(), xml + "-canc");
  EXPECT_EQ(documento->XmlNfe(), "");
}

// Two outbound rows with the same number: the test accepts either, since no order is fixed.
TEST_P(FontesTest, SeveralOutboundRowsGiveOneOfThem) {
  CriarDocEletronico();
  InserirDocumento(40, "S", "<a/>", nullptr);
  InserirDocumento(40, "S", "<b/>", nullptr);
  TDocumentoEletronicoRepository repositorio(*session);

  const auto documento = repositorio.Buscar(40);
  ASSERT_NE(documento, nullptr);
  EXPECT_TRUE(documento->XmlNfe() == "<a/>" || documento->XmlNfe() == "<b/>")
      << documento->XmlNfe();
}

// The note lookup's statement text depends on the session's dialect. Each error must be the method
// prefix followed by the message the engine gives for that same text.
TEST_P(FontesTest, StatementErrorsCarryTheEnginesMessageAfterThePrefix) {
  // Tables of the wrong shape: one column each lookup needs is missing.
  Exec("CREATE TABLE VXNFSAID(CODFILIAL VARCHAR(2), NUMTRANSVENDA NUMERIC(10))");
  Exec("CREATE TABLE VXDOCELETRONICO(NUMTRANSACAO NUMERIC(10), MOVIMENTO VARCHAR(1))");
  TNotaFiscalDeSaidaRepository notas(*session);
  TDocumentoEletronicoRepository documentos(*session);

  std::vector<std::string> textoNota = TNotaFiscalDeSaidaRepository::SqlBuscar(session->dialect());
  std::vector<std::string> textoDocumento = TDocumentoEletronicoRepository::SqlBuscar();
  const std::string erroNota = ErroDoBanco(*session, textoNota, true);
  const std::string erroDocumento = ErroDoBanco(*session, textoDocumento, true);
  ASSERT_FALSE(erroNota.empty());
  ASSERT_FALSE(erroDocumento.empty());

  EXPECT_EQ(MensagemDe([&] { notas.Buscar(1); }),
            "Método TNotaFiscalDeSaidaRepository.Buscar >>> " + erroNota);
  EXPECT_EQ(MensagemDe([&] { documentos.Buscar(1); }),
            "Método TDocumentoEletronicoRepository.Buscar >>> " + erroDocumento);
}

// This fixture creates no tables, so both lookups fail. The message must still take the same
// prefixed form.
TEST_P(FontesTest, MissingTablesAreReportedToo) {
  TNotaFiscalDeSaidaRepository notas(*session);
  TDocumentoEletronicoRepository documentos(*session);
  const std::string mensagemNota = MensagemDe([&] { notas.Buscar(1); });
  const std::string mensagemDocumento = MensagemDe([&] { documentos.Buscar(1); });
  EXPECT_EQ(
      mensagemNota,
      "Método TNotaFiscalDeSaidaRepository.Buscar >>> " +
          ErroDoBanco(*session, TNotaFiscalDeSaidaRepository::SqlBuscar(session->dialect()), true));
  EXPECT_EQ(mensagemDocumento,
            "Método TDocumentoEletronicoRepository.Buscar >>> " +
                ErroDoBanco(*session, TDocumentoEletronicoRepository::SqlBuscar(), true));
}

// Without this instantiation the TEST_P cases above would not run.
VX_INSTANTIATE_ENGINE_TESTS(FontesTest);

}  // namespace
}  // namespace vx::test
