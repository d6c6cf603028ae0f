// Counting and cutting UTF-8 text by characters and by bytes.

#include "vxframework/platform/Text.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {
namespace {

// Mixed widths: 1, 2, 2, 3 and 4 bytes per character.
const std::string kMisto = "aç\xC3\xA3\xE2\x82\xAC\xF0\x9F\x98\x80o";  // "açã€😀o"

struct CasoContagem {
  const char* nome;
  std::string texto;
  std::size_t caracteres;
};

TEST(Utf8Text, CountsWellFormedSequencesAsOneCharacterAndStrayBytesAsOneEach) {
  const std::vector<CasoContagem> casos = {
      {"empty", "", 0},
      {"ascii", "abc", 3},
      {"two-byte", "ação", 4},
      {"three-byte", "\xE2\x82\xAC", 1},
      {"four-byte", "\xF0\x9F\x98\x80", 1},
      {"mixed", kMisto, 6},
      {"lone continuation byte", "\x80", 1},
      {"lead byte at the end", "a\xC3", 2},
      {"lead byte before ascii",
       "\xC3"
       "a",
       2},
      {"sequence cut short", "\xE2\x82", 2},
      {"overlong slash", "\xC0\xAF", 2},
      {"overlong three-byte", "\xE0\x80\xAF", 3},
      {"surrogate", "\xED\xA0\x80", 3},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 4},
      {"highest code point", "\xF4\x8F\xBF\xBF", 1},
      {"byte never used", "\xF5\xFF", 2},
      // Latin-1 bytes of "São": S, a stray E3, o.
      {"latin-1", "S\xE3o", 3},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(Utf8Length(caso.texto), caso.caracteres) << caso.nome;
  }
}

struct CasoCorte {
  const char* nome;
  std::string texto;
  std::size_t limite;
  std::string esperado;
};

TEST(Utf8Text, TruncateCharsKeepsWholeCharacters) {
  const std::vector<CasoCorte> casos = {
      {"nothing", "ação", 0, ""},
      {"inside", "ação", 2, "aç"},
      {"exact", "ação", 4, "ação"},
      {"beyond", "ação", 10, "ação"},
      {"four-byte first", "\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80"},
      {"mixed", kMisto, 4, "aç\xC3\xA3\xE2\x82\xAC"},
      {"stray byte is a character",
       "a\xC3"
       "bc",
       2, "a\xC3"},
      {"empty", "", 3, ""},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(Utf8TruncateChars(caso.texto, caso.limite), caso.esperado) << caso.nome;
  }
}

TEST(Utf8Text, TruncateBytesNeverSplitsACharacter) {
  const std::vector<CasoCorte> casos = {
      {"nothing", "ação", 0, ""},
      {"before a two-byte character", "ação", 2, "a"},
      {"after a two-byte character", "ação", 3, "aç"},
      {"inside the second two-byte character", "ação", 4, "aç"},
      {"exact", "ação", 6, "ação"},
      {"beyond", "ação", 7, "ação"},
      {"three-byte character that does not fit", "\xE2\x82\xACuro", 2, ""},
      {"three-byte character that fits", "\xE2\x82\xACuro", 3, "\xE2\x82\xAC"},
      {"four-byte character that does not fit", "\xF0\x9F\x98\x80", 3, ""},
      {"stray bytes cut one by one", "a\xE2\x82", 2, "a\xE2"},
      {"latin-1 byte", "S\xE3o", 2, "S\xE3"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(Utf8TruncateBytes(caso.texto, caso.limite), caso.esperado) << caso.nome;
  }
}

TEST(Utf8Text, EveryLimitGivesTheLongestWholePrefix) {
  // At any limit the cut is a beginning of the text that splits no character
  // (the characters of both parts add up to those of the whole) and the next
  // character would not have fitted.
  const std::size_t total = Utf8Length(kMisto);
  for (std::size_t limite = 0; limite <= kMisto.size() + 1; ++limite) {
    SCOPED_TRACE(limite);
    const std::string corte = Utf8TruncateBytes(kMisto, limite);
    ASSERT_LE(corte.size(), limite);
    ASSERT_EQ(kMisto.compare(0, corte.size(), corte), 0);
    const std::string resto = kMisto.substr(corte.size());
    EXPECT_EQ(Utf8Length(corte) + Utf8Length(resto), total);
    if (!resto.empty()) {
      EXPECT_GT(corte.size() + Utf8TruncateChars(resto, 1).size(), limite);
    }
  }
  for (std::size_t limite = 0; limite <= total + 1; ++limite) {
    SCOPED_TRACE(limite);
    const std::string corte = Utf8TruncateChars(kMisto, limite);
    EXPECT_EQ(Utf8Length(corte), std::min(limite, total));
    EXPECT_EQ(Utf8Length(corte) + Utf8Length(kMisto.substr(corte.size())), total);
  }
}

// Every byte up to the blank goes at both ends (NUL, tabs, line ends, other
// control characters), nothing inside, and UTF-8 is never cut.
TEST(TrimText, TrimControlsTakesBlanksAndControlCharactersAtBothEndsOnly) {
  using namespace std::string_literals;
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"", ""},
      {" \t\r\n", ""},
      {"\x01\x1F 123 \x7F", "123 \x7F"},
      {"\0abc\0"s, "abc"},
      {"  a  b  ", "a  b"},
      {"\xC2\xA0é\xC2\xA0", "\xC2\xA0é\xC2\xA0"},  // a no-break space is no control
  };
  for (const auto& [texto, aparado] : casos) {
    EXPECT_EQ(TrimControls(texto), aparado) << "[" << texto << "]";
  }
}

// What a parser reads back between tags and inside an attribute in either
// quote is the text as given (the five special characters, a CR that would
// otherwise come back as LF, UTF-8), but for the blanks XML makes of tabs and
// line feeds in an attribute.
TEST(XmlText, EscapedTextReadsBackAsGivenBetweenTagsAndInAttributes) {
  struct Caso {
    std::string_view texto;
    std::string_view escrito;
  };
  for (const Caso& caso : std::vector<Caso>{
           {"", ""},
           {"Pão & <café> \"já\" 'é'", "Pão &amp; &lt;café&gt; &quot;já&quot; &apos;é&apos;"},
           {"linha 1\r\nlinha 2\r", "linha 1&#13;\nlinha 2&#13;"},
           {"&amp; já escapado", "&amp;amp; já escapado"},
           {"]]>", "]]&gt;"},
           {"\t\n", "\t\n"},
       }) {
    EXPECT_EQ(XmlEscaped(caso.texto), caso.escrito) << caso.texto;
    std::string junto = "<";
    AppendXmlEscaped(junto, caso.texto);
    EXPECT_EQ(junto, "<" + std::string(caso.escrito)) << "appends after what is there";

    const std::string escrito = XmlEscaped(caso.texto);
    const std::string documento =
        "<a x=\"" + escrito + "\" y='" + escrito + "'>" + escrito + "</a>";
    pugi::xml_document lido;
    ASSERT_TRUE(lido.load_string(documento.c_str(),
                                 pugi::parse_default | pugi::parse_eol | pugi::parse_ws_pcdata))
        << documento;
    const pugi::xml_node a = lido.child("a");
    EXPECT_EQ(std::string(a.text().get()), caso.texto);
    // In an attribute a parser reads a tab or a line feed as a blank.
    std::string atributo(caso.texto);
    std::replace(atributo.begin(), atributo.end(), '\t', ' ');
    std::replace(atributo.begin(), atributo.end(), '\n', ' ');
    EXPECT_EQ(std::string(a.attribute("x").value()), atributo);
    EXPECT_EQ(std::string(a.attribute("y").value()), atributo);
  }
}

}  // namespace
}  // namespace vx
