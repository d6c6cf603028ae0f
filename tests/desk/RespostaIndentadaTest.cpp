// The raw AT&M answer as the desk shows it: one element a line, indented by
// depth, the document itself unchanged; anything that is not XML as stored.

#include "RespostaIndentada.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vx::test {
namespace {

// A case holds a name for the test, the answer as stored and the text the desk must show.
struct Caso {
  const char* nome;
  const char* armazenado;
  const char* mostrado;
};

class IndentarXmlTest : public testing::TestWithParam<Caso> {};

TEST_P(IndentarXmlTest, MostraComoEsperado) {
  EXPECT_EQ(desk::IndentarXml(GetParam().armazenado), GetParam().mostrado);
}

// The cases cover a two-space indent per depth, a space before "/>", the declaration kept only
// when present, entities kept escaped and CRLF turned into LF with the final break dropped.
// Anything that fails to parse, from an empty text to a lone comment, comes back unchanged. The
// last argument names each case from nome.
INSTANTIATE_TEST_SUITE_P(
    Respostas, IndentarXmlTest,
    testing::Values(
        Caso{"UmNivelPorLinha", "<a><b>1</b><c x=\"y\"/></a>",
             "<a>\n  <b>1</b>\n  <c x=\"y\" />\n</a>"},
        Caso{"DeclaracaoMantida",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
             "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><R><Erros><Erro>"
             "<Codigo>901</Codigo></Erro></Erros></R></s:Body></s:Envelope>",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
             "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
             "  <s:Body>\n    <R>\n      <Erros>\n        <Erro>\n"
             "          <Codigo>901</Codigo>\n        </Erro>\n      </Erros>\n    </R>\n"
             "  </s:Body>\n</s:Envelope>"},
        // No declaration is added where the answer had none.
        Caso{"SemDeclaracao", "<r><a/></r>", "<r>\n  <a />\n</r>"},
        Caso{"EntidadesEscapadas", "<m>NF &amp; CT &lt;1&gt;</m>", "<m>NF &amp; CT &lt;1&gt;</m>"},
        Caso{"Acentos", "<Erro>Não averbado: código inválido</Erro>",
             "<Erro>Não averbado: código inválido</Erro>"},
        Caso{"ComentarioMantido", "<r><!-- nota --><a>1</a></r>",
             "<r>\n  <!-- nota -->\n  <a>1</a>\n</r>"},
        Caso{"QuebrasJaPresentes", "<r>\r\n  <a>1</a>\r\n</r>\r\n", "<r>\n  <a>1</a>\n</r>"},
        // Not XML: shown as stored.
        Caso{"Vazio", "", ""},
        Caso{"Texto", "Erro interno do servidor", "Erro interno do servidor"},
        Caso{"Cortado", "<r><a>1</a><b>", "<r><a>1</a><b>"},
        Caso{"MalFormado", "<r><a></b></r>", "<r><a></b></r>"},
        Caso{"SoComentario", "<!-- x -->", "<!-- x -->"}),
    [](const testing::TestParamInfo<Caso>& parametro) { return parametro.param.nome; });

// Every element's text, depth first: what the indentation must not change.
std::string Textos(const std::string& xml) {
  // With pugixml's default parse, blank-only text between elements is dropped, so indentation
  // cannot change the walk. Each node gives a line of depth, name, value and attributes.
  pugi::xml_document documento;
  // A failed parse is recorded as a test failure, but the walk still runs over whatever loaded.
  EXPECT_TRUE(documento.load_string(xml.c_str()));
  std::ostringstream saida;
  struct Coletor : pugi::xml_tree_walker {
    std::ostringstream* s;
    bool for_each(pugi::xml_node& no) override {
      *s << depth() << ':' << no.name() << '=' << no.value();
      for (const auto& atributo : no.attributes()) {
        *s << ' ' << atributo.name() << '=' << atributo.value();
      }
      *s << '\n';
      return true;
    }
  } coletor;
  coletor.s = &saida;
  documento.traverse(coletor);
  return saida.str();
}

// Indenting must change the text, keep every element, attribute and text value as parsed (the
// character reference included), and leave an already-indented text as it is.
TEST(IndentarXml, OMesmoDocumentoEIndentarDeNovoNaoMuda) {
  const std::string resposta =
      "<?xml version=\"1.0\"?><Envelope><Body><Resposta><Numero>ATM-1-000042</Numero>"
      "<Protocolo a=\"1\" b=\"dois &amp; tr&#234;s\">P 1</Protocolo><Vazio/><Texto>  com "
      "brancos  </Texto></Resposta></Body></Envelope>";
  const std::string mostrado = desk::IndentarXml(resposta);
  EXPECT_NE(mostrado, resposta);
  EXPECT_EQ(Textos(mostrado), Textos(resposta));
  EXPECT_EQ(desk::IndentarXml(mostrado), mostrado);
  // Blanks inside a text are the answer's: kept.
  EXPECT_NE(mostrado.find("<Texto>  com brancos  </Texto>"), std::string::npos) << mostrado;
}

}  // namespace
}  // namespace vx::test
