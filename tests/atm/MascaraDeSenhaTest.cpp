// The AT&M password is masked whatever form each of its characters takes in
// what is written of an exchange, and never inside the insurer's data that
// the write-back reads from the stored answer.

#include "atm/MascaraDeSenha.h"
#include "vxframework/platform/TextFile.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

constexpr const char* kSenha = "ab\"w0rd'x";

struct CasoDeEscape {
  const char* nome;
  const char* texto;
};

class EscapesDaSenha : public ::testing::TestWithParam<CasoDeEscape> {};

// Every spelling of the password below, alone and inside an element, comes
// out as the mask, in plain text and in a document.
TEST_P(EscapesDaSenha, SaiMascarada) {
  const std::string texto = GetParam().texto;
  EXPECT_EQ(ATMMascararSenha("senha: " + texto + ".", kSenha), "senha: ********.");
  EXPECT_EQ(ATMMascararSenhaXml("<Descricao>senha " + texto + "</Descricao>", kSenha),
            "<Descricao>senha ********</Descricao>");
}

INSTANTIATE_TEST_SUITE_P(
    Formas, EscapesDaSenha,
    ::testing::Values(CasoDeEscape{"ComoE", "ab\"w0rd'x"},
                      CasoDeEscape{"AspasNomeadasApostrofoCru", "ab&quot;w0rd'x"},
                      CasoDeEscape{"AspasNomeadasApostrofoHexa", "ab&quot;w0rd&#x27;x"},
                      CasoDeEscape{"AmbosDecimais", "ab&#34;w0rd&#39;x"},
                      CasoDeEscape{"HexaMaiusculoComZeros", "ab&#X0022;w0rd&apos;x"},
                      CasoDeEscape{"LetrasComoReferencia", "&#97;&#x62;\"w0rd'&#120;"},
                      CasoDeEscape{"DuasVezesNomeada", "ab&amp;quot;w0rd&amp;apos;x"},
                      CasoDeEscape{"DuasVezesNumerica", "ab&amp;#34;w0rd&amp;#x27;x"},
                      CasoDeEscape{"DuasVezesUmCaractereSo", "ab&amp;quot;w0rd'x"},
                      CasoDeEscape{"TresVezes", "ab&amp;amp;quot;w0rd&amp;amp;#39;x"}),
    [](const ::testing::TestParamInfo<CasoDeEscape>& caso) { return caso.param.nome; });

TEST(MascaraDeSenha, UmaSenhaComEComercialEmTodasAsEscritas) {
  const std::string senha = "p&s<s";
  for (const std::string forma :
       {"p&s<s", "p&amp;s&lt;s", "p&amp;amp;s&amp;lt;s", "p&#38;s&#x3c;s", "p&amp;#38;s<s"}) {
    SCOPED_TRACE(forma);
    EXPECT_EQ(ATMMascararSenha("[" + forma + "]", senha), "[********]");
  }
  // "&amp;" followed by what is not the rest of the password is no spelling.
  EXPECT_EQ(ATMMascararSenha("p&amp;x", senha), "p&amp;x");
}

TEST(MascaraDeSenha, OQueNaoEASenhaFicaComoEsta) {
  for (const std::string texto :
       {"ab\"w0rd'y", "ab&quot;w0rd", "ab&quo;w0rd'x", "ab&#35;w0rd'x", "ab&#x;w0rd'x",
        "ab&#99999999999999999999;w0rd'x", "AB\"W0RD'X"}) {
    SCOPED_TRACE(texto);
    EXPECT_EQ(ATMMascararSenha(texto, kSenha), texto);
  }
  EXPECT_EQ(ATMMascararSenha("qualquer", ""), "qualquer");
}

TEST(MascaraDeSenha, CadaOcorrenciaEMascaradaUmaAUmaSemSobras) {
  EXPECT_EQ(ATMMascararSenha("ab\"w0rd'xab&quot;w0rd'x ab\"w0rd'x", kSenha),
            "**************** ********");
}

// A non-ASCII password in an answer written in ISO-8859-1: as that charset
// writes it, and as a reference to its code point.
TEST(MascaraDeSenha, NoCharsetDaResposta) {
  const std::string senha = "senhaé";
  const std::string latin1 = ToCodePage("<a>senhaé e senha&#233; e senha&#xE9;</a>", "ISO-8859-1");
  EXPECT_EQ(ATMMascararSenhaXml(latin1, senha, "ISO-8859-1"),
            "<a>******** e ******** e ********</a>");
  EXPECT_EQ(ATMMascararSenhaXml("<a>senhaé</a>", senha), "<a>********</a>");
}

// A password equal to one of the insurer's values: the value stays for the
// write-back, the back-fill and the report, the password is masked elsewhere.
TEST(MascaraDeSenha, NuncaDentroDosDadosDoSeguro) {
  const std::string resposta =
      "<ns1:Averbado><ns1:DadosSeguro>"
      "<ns1:NumeroAverbacao>0601234</ns1:NumeroAverbacao>"
      "<CNPJSeguradora>0601234</CNPJSeguradora>"
      "<NomeSeguradora xml:lang=\"pt\">0601234</NomeSeguradora>"
      "<NumApolice>0601234</NumApolice>"
      "<ValorAverbado>0601234</ValorAverbado>"
      "</ns1:DadosSeguro></ns1:Averbado>"
      "<Info>usuario 0601234</Info><!-- 0601234 --><![CDATA[0601234]]>";
  EXPECT_EQ(ATMMascararSenhaXml(resposta, "0601234"),
            "<ns1:Averbado><ns1:DadosSeguro>"
            "<ns1:NumeroAverbacao>0601234</ns1:NumeroAverbacao>"
            "<CNPJSeguradora>0601234</CNPJSeguradora>"
            "<NomeSeguradora xml:lang=\"pt\">0601234</NomeSeguradora>"
            "<NumApolice>0601234</NumApolice>"
            "<ValorAverbado>0601234</ValorAverbado>"
            "</ns1:DadosSeguro></ns1:Averbado>"
            "<Info>usuario ********</Info><!-- ******** --><![CDATA[********]]>");
}

// Names are structure: masking them would leave an answer no reader can read.
// Attribute values are text.
TEST(MascaraDeSenha, NomesDeElementosEAtributosFicam) {
  EXPECT_EQ(ATMMascararSenhaXml("<Erro Erro=\"Erro\">Erro</Erro>", "Erro"),
            "<Erro Erro=\"********\">********</Erro>");
}

// An echo of the whole request, escaped twice, holds the request's markup as
// text: the password inside it is masked, and the echoed insurer-like tags
// protect nothing.
TEST(MascaraDeSenha, EcoDaRequisicaoEscapadoDuasVezes) {
  const std::string eco =
      "<faultstring>&amp;lt;senha&amp;gt;ab&amp;amp;quot;w0rd&amp;amp;#39;x&amp;lt;/senha&amp;gt;"
      "&lt;NumeroAverbacao&gt;ab&quot;w0rd'x&lt;/NumeroAverbacao&gt;</faultstring>";
  EXPECT_EQ(ATMMascararSenhaXml(eco, kSenha),
            "<faultstring>&amp;lt;senha&amp;gt;********&amp;lt;/senha&amp;gt;"
            "&lt;NumeroAverbacao&gt;********&lt;/NumeroAverbacao&gt;</faultstring>");
}

// Text that is no well-formed markup is masked wherever the password shows.
TEST(MascaraDeSenha, TextoQueNaoEMarcacao) {
  EXPECT_EQ(ATMMascararSenhaXml("erro < ab\"w0rd'x", kSenha), "erro < ********");
  EXPECT_EQ(ATMMascararSenhaXml("<a b=\"ab\"w0rd'x", kSenha), "<a b=\"********");
  EXPECT_EQ(ATMMascararSenhaXml("<NumApolice>ab\"w0rd'x", kSenha), "<NumApolice>********");
}

}  // namespace
}  // namespace vx
