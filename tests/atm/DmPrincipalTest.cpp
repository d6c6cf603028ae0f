// The shared data module's exchange files and latest answer, with real calls.

#include <gtest/gtest.h>

#include "AtmTestSupport.h"
#include "atm/ATMWebSvrPortType.h"
#include "service/DmPrincipal.h"
#include "vxframework/platform/TextFile.h"

namespace vx {
namespace {

using test::CannedServer;
using test::ReadFile;

// Sets the code-page environment variable for one scope and then restores it, or unsets it when it
// was unset before.
class ScopedCodePage {
 public:
  explicit ScopedCodePage(const char* name) {
    if (const char* old = std::getenv("ORVALIS_CODEPAGE")) {
      FOld = old;
    }
    setenv("ORVALIS_CODEPAGE", name, 1);
  }
  ~ScopedCodePage() {
    if (FOld) {
      setenv("ORVALIS_CODEPAGE", FOld->c_str(), 1);
    } else {
      unsetenv("ORVALIS_CODEPAGE");
    }
  }
  ScopedCodePage(const ScopedCodePage&) = delete;
  ScopedCodePage& operator=(const ScopedCodePage&) = delete;

 private:
  std::optional<std::string> FOld;
};

class DmPrincipalTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so spool exists before dm takes its path. The server
  // also starts before any call is made.
  DmPrincipalTest() : dm(spool.Path()) {}

  // Goes through dm's own client, so each exchange passes through the data module that writes the
  // files.
  std::unique_ptr<Retorno> Averbar(const std::string& senha, const std::string& xml) {
    return GetATMWebSvrPortType(false, server.Url("/20/index.soap"), &dm.HTTPRIO1())
        ->averbaNFe("usuario1", senha, "C1", xml);
  }

  CannedServer server;
  test::ScratchDir spool;
  TdmPrincipal dm;
};

TEST_F(DmPrincipalTest, FirstCallMakesTheFolderAndWritesBothFilesNamedByTheNumber) {
  const std::string answer = test::Soap11("<Response><Numero>1</Numero></Response>");
  server.Answer(200, "text/xml", answer);
  const auto atem = spool.Path() / "ATEM";
  ASSERT_FALSE(std::filesystem::exists(atem));
  dm.SetNumTransVenda("123");

  ASSERT_NE(Averbar("pw", "<NFe>um</NFe>"), nullptr);

  EXPECT_TRUE(std::filesystem::is_directory(atem));
  EXPECT_EQ(dm.ArquivoRequest(), atem / "atem_transacao_123_request.xml");
  EXPECT_EQ(dm.ArquivoResponse(), atem / "atem_transacao_123_response.xml");
  const std::string sent = server.Seen().at(0).Body;
  const std::string request = ReadFile(dm.ArquivoRequest());
  // The request file holds the body that was sent, with the password masked, line breaks
  // normalized, and one CR LF added.
  EXPECT_EQ(request, NormalizeLineBreaks(TdmPrincipal::MascararSenha(sent)) + "\r\n");
  // The answer has no line break: one line ending in CR LF.
  EXPECT_EQ(ReadFile(dm.ArquivoResponse()), answer + "\r\n");
  ASSERT_EQ(dm.Xml().size(), 1u);
  EXPECT_EQ(dm.Xml()[0], answer + "\r\n");
  // XmlText() is the single entry followed by one more CR LF.
  EXPECT_EQ(dm.XmlText(), answer + "\r\n\r\n");
}

TEST_F(DmPrincipalTest, PasswordIsMaskedInTheFileButSentAsIs) {
  server.Answer(200, "text/xml", test::Soap11("<Response/>"));
  dm.SetNumTransVenda("7");
  Averbar("s3gr3d0&<", "<NFe>senha no documento: <senha>x</senha></NFe>");

  const std::string sent = server.Seen().at(0).Body;
  // On the wire the password keeps its value, with & and < escaped as entities.
  EXPECT_NE(sent.find("<senha>s3gr3d0&amp;&lt;</senha>"), std::string::npos);
  const std::string file = ReadFile(dm.ArquivoRequest());
  EXPECT_EQ(file.find("s3gr3d0"), std::string::npos);
  EXPECT_NE(file.find("<senha>********</senha>"), std::string::npos);
  // The document's own <senha> text travels escaped inside xmlNFe, so only the real password
  // element is found and masked.
  EXPECT_EQ(test::Count(file, "<senha>"), 1u);
  // The document's own text is left alone.
  EXPECT_NE(file.find("&lt;senha&gt;x&lt;/senha&gt;"), std::string::npos);
}

TEST_F(DmPrincipalTest, WithoutANumberTheNamesCarryTwoUnderscores) {
  server.Answer(200, "text/xml", test::Soap11("<Response/>"));
  Averbar("p", "<NFe/>");
  // An empty number leaves nothing between the two underscores.
  EXPECT_TRUE(std::filesystem::exists(spool.Path() / "ATEM" / "atem_transacao__request.xml"));
  EXPECT_TRUE(std::filesystem::exists(spool.Path() / "ATEM" / "atem_transacao__response.xml"));
}

TEST_F(DmPrincipalTest, SecondCallForTheSameNumberReplacesTheFirst) {
  dm.SetNumTransVenda("55");
  server.Answer(200, "text/xml", test::Soap11("<Response><Numero>primeira\n</Numero></Response>"));
  Averbar("p", "<NFe>emissao</NFe>");
  server.Answer(200, "text/xml", test::Soap11("<Response><Numero>segunda</Numero></Response>"));
  Averbar("p", "<procEventoNFe>cancelamento</procEventoNFe>");

  const std::string request = ReadFile(dm.ArquivoRequest());
  EXPECT_EQ(request.find("emissao"), std::string::npos);
  EXPECT_NE(request.find("cancelamento"), std::string::npos);
  const std::string response = ReadFile(dm.ArquivoResponse());
  EXPECT_EQ(response.find("primeira"), std::string::npos);
  EXPECT_NE(response.find("segunda"), std::string::npos);
  EXPECT_NE(dm.XmlText().find("segunda"), std::string::npos);
  // The same number gives the same two names. The second call overwrites both files, and the
  // folder holds only those two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(spool.Path() / "ATEM"),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(DmPrincipalTest, AnswerWithAByteOrderMarkKeepsItAndLineBreaksBecomeCrLf) {
  const std::string body = test::Soap11("<Response><Numero>Informação</Numero></Response>");
  // Line breaks between elements: after the declaration and before the Body.
  const std::size_t a = body.find("?>") + 2;
  const std::size_t b = body.find("<SOAP-ENV:Body>");
  // Adds the byte order mark, an LF after the declaration, a lone CR before the Body, and an LF at
  // the end.
  const std::string withBreaks = "\xEF\xBB\xBF" + body.substr(0, a) + "\n" + body.substr(a, b - a) +
                                 "\r" + body.substr(b) + "\n";
  server.Answer(200, "text/xml; charset=utf-8", withBreaks);
  dm.SetNumTransVenda("9");
  const auto r = Averbar("p", "<NFe/>");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Numero(), "Informação");

  // Every LF and lone CR becomes CR LF. Since the answer already ends with a break, no second CR
  // LF is added.
  const std::string expected = "\xEF\xBB\xBF" + body.substr(0, a) + "\r\n" + body.substr(a, b - a) +
                               "\r\n" + body.substr(b) + "\r\n";
  EXPECT_EQ(ReadFile(dm.ArquivoResponse()), expected);
  // In memory the text is UTF-8 without the mark.
  EXPECT_EQ(dm.XmlText(), expected.substr(3) + "\r\n");
}

// Under an 8-bit code page, valid UTF-8 answers are written and kept as the same bytes, not
// converted.
TEST_F(DmPrincipalTest, Utf8AnswerStaysByteForByteUnderAnEightBitCodePage) {
  const ScopedCodePage codePage("CP1252");
  // "Á" is C3 81 in UTF-8; 0x81 is no character of CP1252.
  const std::string utf8 = test::Soap11("<Response><Numero>Ágil ção</Numero></Response>");
  server.Answer(200, "text/xml; charset=utf-8", utf8);
  dm.SetNumTransVenda("31");
  Averbar("p", "<NFe>Ágil</NFe>");
  EXPECT_EQ(ReadFile(dm.ArquivoResponse()), utf8 + "\r\n");
  EXPECT_EQ(dm.XmlText(), utf8 + "\r\n\r\n");
  // The document is escaped inside the request, and its UTF-8 bytes reach the file unchanged.
  EXPECT_NE(ReadFile(dm.ArquivoRequest()).find("&lt;NFe&gt;\xC3\x81gil"), std::string::npos);

  // Text that is no UTF-8 is taken in the code page, and written back as it came.
  const std::string latin1 = test::Soap11("<Response><Numero>a\xE7\xE3o</Numero></Response>");
  server.Answer(200, "text/xml", latin1);
  Averbar("p", "<NFe/>");
  // Bytes that are not UTF-8 are written to the file as they came, but the text in memory reads
  // them through the code page.
  EXPECT_EQ(ReadFile(dm.ArquivoResponse()), latin1 + "\r\n");
  EXPECT_NE(dm.XmlText().find("<Numero>ação</Numero>"), std::string::npos);
}

// The answer's bytes stay as they came whatever their charset; the text in
// memory (the log's raw answer) is read by the declared charset, and bytes
// that do not fit it are read in the code page with a warning.
TEST_F(DmPrincipalTest, AnswerInLatin1IsKeptAsReceivedAndReadByItsCharset) {
  const ScopedCodePage codePage("CP1252");
  std::vector<std::string> avisos;
  dm.HTTPRIO1().OnWarning = [&](const std::string& aviso) { avisos.push_back(aviso); };
  struct Caso {
    std::string Nome;
    std::string ContentType;
    std::string Declaracao;
    bool Aviso;
  };
  // The charset comes from the header, from the XML declaration, or from neither. Only the case
  // that declares UTF-8 over non-UTF-8 bytes must raise a warning.
  const std::vector<Caso> casos = {
      {"declarado no cabeçalho", "text/xml; charset=ISO-8859-1", "<?xml version=\"1.0\"?>", false},
      {"declarado no XML", "text/xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", false},
      {"sem declaração", "text/xml", "<?xml version=\"1.0\"?>", false},
      {"declarado como UTF-8", "text/xml; charset=utf-8", "<?xml version=\"1.0\"?>", true},
  };
  dm.SetNumTransVenda("41");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    avisos.clear();
    const std::string corpo = test::Soap11("<Response><Numero>a\xE7\xE3o</Numero></Response>");
    // Swaps the envelope's declaration for the case's own and keeps the rest of the body.
    const std::string latin1 = c.Declaracao + corpo.substr(corpo.find("?>") + 2);
    server.Answer(200, c.ContentType, latin1);
    const auto r = Averbar("p", "<NFe/>");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Numero(), "ação");
    EXPECT_EQ(ReadFile(dm.ArquivoResponse()), latin1 + "\r\n");
    EXPECT_NE(dm.XmlText().find("<Numero>ação</Numero>"), std::string::npos);
    EXPECT_EQ(dm.XmlText().find("\xEF\xBF\xBD"), std::string::npos);  // no U+FFFD
    EXPECT_EQ(avisos.size(), c.Aviso ? 1U : 0U);
  }
}

// A fault or an error text that repeats the request must not leave the
// password in the response file or in the text the log keeps.
TEST_F(DmPrincipalTest, PasswordEchoedByTheAnswerIsMasked) {
  const std::string senha = "qu\xC3\xA9ijo&<1";  // "quéijo&<1"
  // The data module needs the password itself to find echoes of it in answers, beyond the
  // request's senha element.
  dm.SetSenhaWebService(senha);
  dm.SetNumTransVenda("42");
  struct Caso {
    std::string Nome;
    std::string ContentType;
    std::string Corpo;
  };
  // The echo is given in three forms: escaped as entities, raw inside CDATA, and in Latin-1 bytes.
  // Each must be masked in both the file and the memory text.
  const std::vector<Caso> casos = {
      {"escapada", "text/xml; charset=utf-8",
       test::Soap11("<Response><Numero>senha qu\xC3\xA9ijo&amp;&lt;1</Numero></Response>")},
      {"em CDATA", "text/xml; charset=utf-8",
       test::Soap11("<Response><Numero><![CDATA[senha qu\xC3\xA9ijo&<1]]></Numero></Response>")},
      {"em Latin-1", "text/xml; charset=ISO-8859-1",
       test::Soap11("<Response><Numero>senha qu\xE9ijo&amp;&lt;1</Numero></Response>")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    server.Answer(200, c.ContentType, c.Corpo);
    const auto r = Averbar(senha, "<NFe/>");
    ASSERT_NE(r, nullptr);
    const std::string arquivo = ReadFile(dm.ArquivoResponse());
    EXPECT_EQ(arquivo.find("ijo"), std::string::npos) << arquivo;
    EXPECT_NE(arquivo.find("senha ********"), std::string::npos) << arquivo;
    EXPECT_EQ(dm.XmlText().find("ijo"), std::string::npos) << dm.XmlText();
    EXPECT_NE(dm.XmlText().find("senha ********"), std::string::npos);
  }
  EXPECT_EQ(ATMMascararSenha("abc", ""), "abc");
  // With an empty password nothing is masked. Raw quotes, named entities and numeric entities each
  // count as the password.
  EXPECT_EQ(ATMMascararSenha("x'y\"z x&apos;y&quot;z x&#39;y&quot;z", "x'y\"z"),
            "******** ******** ********");
}

TEST_F(DmPrincipalTest, FailedCallKeepsThePreviousAnswer) {
  dm.SetNumTransVenda("1");
  server.Answer(200, "text/xml", test::Soap11("<Response><Numero>boa</Numero></Response>"));
  Averbar("p", "<NFe/>");
  const std::string before = dm.XmlText();
  dm.SetNumTransVenda("2");
  server.Answer(404, "text/xml", test::Soap11("<Response><Numero>ruim</Numero></Response>"));
  // A 404 status throws, and the previous answer stays in memory.
  EXPECT_THROW(Averbar("p", "<NFe/>"), ESOAPHTTPException);
  EXPECT_EQ(dm.XmlText(), before);
  // The request of the failed call was still kept; no answer was read.
  EXPECT_TRUE(std::filesystem::exists(dm.ArquivoRequest()));
  // The request file was written before the POST. No response file exists for number 2, since no
  // answer was read.
  EXPECT_FALSE(std::filesystem::exists(dm.ArquivoResponse()));
}

TEST(DmPrincipalFolderTest, MissingSpoolFolderFailsTheCallWithTheWriteError) {
  test::ScratchDir root;
  CannedServer server;
  server.Answer(200, "text/xml", test::Soap11("<Response/>"));
  TdmPrincipal dm(root.Path() / "nao-existe");
  dm.SetNumTransVenda("3");
  // The spool folder itself is missing, so writing the request fails before any POST, as the empty
  // Seen() shows.
  EXPECT_THROW(
      GetATMWebSvrPortType(false, server.Url(), &dm.HTTPRIO1())->averbaNFe("u", "p", "c", "<NFe/>"),
      std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(root.Path() / "nao-existe"));  // only the last folder
  EXPECT_TRUE(server.Seen().empty());
}

TEST(DmPrincipalNumberTest, NumberThatIsNoPlainFileNamePartIsRefused) {
  test::ScratchDir root;
  TdmPrincipal dm(root.Path());
  // Path separators, ".." and a line break are refused, so the number cannot change the folder or
  // the shape of the file name.
  for (const std::string& bad : std::vector<std::string>{"../x", "a/b", "a\\b", "..", "1\n2"}) {
    EXPECT_THROW(dm.SetNumTransVenda(bad), std::invalid_argument) << bad;
  }
  dm.SetNumTransVenda("4567890123");
  EXPECT_EQ(dm.NumTransVenda(), "4567890123");
}

TEST(DmPrincipalMaskTest, EveryPasswordElementIsMaskedAndNothingElse) {
  // Masking covers every senha element, empty ones included. Self-closing senha tags, other
  // element names, and elements with no closing tag are left unchanged.
  EXPECT_EQ(TdmPrincipal::MascararSenha("<a><senha>x</senha><b/><senha></senha></a>"),
            "<a><senha>********</senha><b/><senha>********</senha></a>");
  EXPECT_EQ(TdmPrincipal::MascararSenha("<senha/><senhas>x</senhas>"),
            "<senha/><senhas>x</senhas>");
  EXPECT_EQ(TdmPrincipal::MascararSenha("<senha>sem fim"), "<senha>sem fim");
}

TEST(DmPrincipalSimulatorTest, ExchangeWithTheSimulatorKeepsTheInsuranceElementsUnprefixed) {
  vx::sim::AtmSimulator sim({});
  sim.Start();
  test::ScratchDir spool;
  TdmPrincipal dm(spool.Path());
  dm.SetNumTransVenda("123");
  const auto r = GetATMWebSvrPortType(true, sim.WsdlUrl(), &dm.HTTPRIO1())
                     ->averbaNFe("u", "p", "C1", test::NFe());
  ASSERT_NE(r, nullptr);
  const std::string xml = dm.XmlText();
  // In the simulator's answer the insurer elements must appear in the stored text without a
  // namespace prefix.
  for (const char* tag : {"<NumeroAverbacao>", "<CNPJSeguradora>", "<NomeSeguradora>",
                          "<NumApolice>", "<ValorAverbado>"}) {
    EXPECT_NE(xml.find(tag), std::string::npos) << tag;
  }
  EXPECT_NE(xml.find("Simulação"), std::string::npos);
}

}  // namespace
}  // namespace vx
