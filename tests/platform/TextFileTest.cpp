/*
 * Tests the text-file layer. It covers detecting the encoding from a leading mark, splitting and
 * joining lines with CRLF, converting between UTF-8 and code pages or UTF-16 with replacement of
 * bad input, and picking the ANSI code page from ORVALIS_CODEPAGE and then the locale. It ends
 * with whole-file reads and writes. Cases that depend on the code page set ORVALIS_CODEPAGE
 * through ScopedEnv, so their results do not depend on the machine's environment. File tests write
 * into a TempDir.
 */
#include "vxframework/platform/TextFile.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace vx {
namespace {

using namespace std::string_literals;
using test::Be;
using test::Le;
using test::ReadBytes;
using test::ScopedEnv;
using test::TempDir;
using test::Utf16;
using test::Visible;
using test::WriteBytes;

// ---------------------------------------------------------------- marks

struct DetectCase {
  // Input bytes, the encoding expected from them, and how many leading bytes the mark takes.
  std::string bytes;
  TextEncoding encoding;
  std::size_t bomLength;
};

TEST(TextFileTest, DetectEncodingReadsTheMark) {
  const std::vector<DetectCase> cases = {
      {"", TextEncoding::Ansi, 0},
      {"abc", TextEncoding::Ansi, 0},
      {"\xEF\xBB", TextEncoding::Ansi, 0},  // a mark cut short is no mark
      {"\xEF\xBB\xBF", TextEncoding::Utf8Bom, 3},
      {"\xEF\xBB\xBF"
       "abc",
       TextEncoding::Utf8Bom, 3},
      {"\xFF\xFE", TextEncoding::Utf16LeBom, 2},
      {"\xFF\xFE"
       "a\0"s,
       TextEncoding::Utf16LeBom, 2},
      {"\xFE\xFF\0a"s, TextEncoding::Utf16BeBom, 2},
      {"\xE7\xFF\xFE", TextEncoding::Ansi, 0},  // only at the start
  };
  for (const auto& c : cases) {
    // Seeded with 99 so the test proves DetectEncoding writes 0 when there is no mark, rather than
    // leaving the value untouched.
    std::size_t length = 99;
    EXPECT_EQ(DetectEncoding(c.bytes, &length), c.encoding) << Visible(c.bytes);
    EXPECT_EQ(length, c.bomLength) << Visible(c.bytes);
  }
}

// ---------------------------------------------------------------- lines

TEST(TextFileTest, SplitLinesBreaksAtEveryKindOfLineBreak) {
  // A single trailing break ends the last line without adding an empty one, so "a\n" gives {"a"}
  // but "a\n\n" gives {"a", ""}. CR followed by LF is one break.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r", {"a"}},
      {"a\n", {"a"}},
      {"\r\n", {""}},
      {"a\rb", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR is two breaks
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\n", {"a", ""}},
  };
  for (const auto& [text, lines] : cases) {
    EXPECT_EQ(SplitLines(text), lines) << Visible(text);
  }
}

// Every line, the last included, gets CRLF. No lines gives the empty string, while one empty line
// gives a bare CRLF.
TEST(TextFileTest, JoinLinesEndsEveryLineWithCrLf) {
  EXPECT_EQ(JoinLines({}), "");
  EXPECT_EQ(JoinLines({""}), "\r\n");
  EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

// Lone CR and lone LF each become CRLF and existing CRLF pairs stay as they are. No break is added
// at the end.
TEST(TextFileTest, NormalizeLineBreaksMakesEveryBreakCrLf) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"abc", "abc"},
      {"a\rb", "a\r\nb"},
      {"a\nb", "a\r\nb"},
      {"a\r\nb", "a\r\nb"},
      {"a\n\rb", "a\r\n\r\nb"},
      {"a\r\r\n", "a\r\n\r\n"},
      {"\n", "\r\n"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(NormalizeLineBreaks(text), expected) << Visible(text);
  }
}

// ---------------------------------------------------------------- encodings

struct EncodingCase {
  std::string codePage;  // ORVALIS_CODEPAGE, for Ansi
  TextEncoding encoding;
  std::string text;   // UTF-8
  std::string bytes;  // the file's bytes, mark included
};

// Each case must round-trip. Encoding must give exactly the file's bytes, compared through Visible
// so failures show them. Decoding those bytes must give back the UTF-8 text and report the
// encoding: from the mark when there is one, otherwise Ansi using ORVALIS_CODEPAGE.
TEST(TextFileTest, EncodeAndDecodeEveryEncoding) {
  const std::vector<EncodingCase> cases = {
      {"CP1252", TextEncoding::Ansi, "ação €", "a\xE7\xE3o \x80"},
      {"UTF-8", TextEncoding::Ansi, "ação", "a\xC3\xA7\xC3\xA3o"},
      {"CP1252", TextEncoding::Utf8Bom, "ç", "\xEF\xBB\xBF\xC3\xA7"},
      {"CP1252", TextEncoding::Utf16LeBom, "ç\r\n€", Le(u"ç\r\n€")},
      {"CP1252", TextEncoding::Utf16BeBom, "ç\r\n€", Be(u"ç\r\n€")},
      // outside the basic plane: a surrogate pair
      {"CP1252", TextEncoding::Utf16LeBom, "\xF0\x9F\x98\x80", Le(u"\U0001F600")},
      {"CP1252", TextEncoding::Utf16BeBom, "\xF0\x9F\x98\x80", Be(u"\U0001F600")},
  };
  for (const auto& c : cases) {
    ScopedEnv codePage("ORVALIS_CODEPAGE", c.codePage);
    EXPECT_EQ(Visible(EncodeText(c.text, c.encoding)), Visible(c.bytes)) << c.text;
    TextEncoding found = TextEncoding::Ansi;
    EXPECT_EQ(DecodeText(c.bytes, &found), c.text) << Visible(c.bytes);
    EXPECT_EQ(found, c.encoding) << Visible(c.bytes);
  }
}

// With false as the third argument the mark is left out. A UTF-16 unit still takes two bytes,
// ordered by endianness.
TEST(TextFileTest, EncodeWithoutMarkWritesOnlyTheText) {
  EXPECT_EQ(EncodeText("a", TextEncoding::Utf8Bom, false), "a");
  EXPECT_EQ(EncodeText("a", TextEncoding::Utf16LeBom, false), "a\0"s);
  EXPECT_EQ(EncodeText("a", TextEncoding::Utf16BeBom, false), "\0a"s);
}

// When writing, characters the target cannot hold become '?', one per character, not one per byte.
TEST(TextFileTest, CharactersTheCodePageLacksBecomeQuestionMarks) {
  EXPECT_EQ(ToCodePage("a\xE4\xB8\xAD"
                       "b",
                       "CP1252"),
            "a?b");  // U+4E2D
  EXPECT_EQ(ToCodePage("\xCE\xA9"
                       "\xC3\xA7",
                       "ISO-8859-1"),
            "?\xE7");  // Omega, c-cedilla
  // Bytes that are not UTF-8 at all are replaced too, in every target.
  EXPECT_EQ(ToCodePage("a\xFF"
                       "b",
                       "CP1252"),
            "a?b");
  EXPECT_EQ(ToCodePage("a\xFF"
                       "b",
                       "UTF-8"),
            "a?b");
  // A cut-off UTF-8 sequence becomes a single '?' code unit in UTF-16 output as well.
  EXPECT_EQ(EncodeText("a\xC3", TextEncoding::Utf16LeBom, false), "a\0?\0"s);
}

// When reading, bad input becomes the replacement character instead.
TEST(TextFileTest, InvalidBytesAreReplacedWhenReading) {
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(FromCodePage("a\x81"
                         "b",
                         "CP1252"),
            "a" + replacement + "b");  // 0x81 unassigned
  EXPECT_EQ(FromCodePage("a\xC3(", "UTF-8"), "a" + replacement + "(");
  // Here each of the three bytes becomes its own replacement, not one replacement for the whole
  // sequence.
  EXPECT_EQ(FromCodePage("\xED\xA0\x80", "UTF-8"), replacement + replacement + replacement);
  EXPECT_EQ(DecodeText("\xEF\xBB\xBF"
                       "a\xC0\xAF"),
            "a" + replacement + replacement);
  // A lone surrogate and a torn last code unit.
  EXPECT_EQ(DecodeText(Le(u"a") + "\x00\xD8"s + Utf16(u"b", false)), "a" + replacement + "b");
  // An odd byte left after the last whole code unit becomes one replacement.
  EXPECT_EQ(DecodeText(Le(u"a") + "b"), "a" + replacement);
}

// An unknown code page throws in both directions instead of falling back to a default.
TEST(TextFileTest, UnknownCodePageIsAnError) {
  EXPECT_THROW(ToCodePage("a", "NO-SUCH-CODEPAGE"), std::runtime_error);
  EXPECT_THROW(FromCodePage("a", "NO-SUCH-CODEPAGE"), std::runtime_error);
}

// ---------------------------------------------------------------- code page

struct CodePageCase {
  // nullopt leaves ORVALIS_CODEPAGE unset. lcAll is what LC_ALL is set to, and expected is the
  // name AnsiCodePage must return.
  std::optional<std::string> orvalisCodePage;
  std::string lcAll;
  std::string expected;
};

// ORVALIS_CODEPAGE wins when it is non-empty. Otherwise every locale shown, including C, POSIX and
// one that is not installed, yields UTF-8.
TEST(TextFileTest, AnsiCodePageFollowsSettingThenLocale) {
  const std::vector<CodePageCase> cases = {
      {"CP1252", "C", "CP1252"},          {"ISO-8859-1", "C.UTF-8", "ISO-8859-1"},
      {std::nullopt, "C", "UTF-8"},                            // ASCII would lose accents
      {std::nullopt, "POSIX", "UTF-8"},   {"", "C", "UTF-8"},  // set but empty counts as unset
      {std::nullopt, "C.UTF-8", "UTF-8"}, {std::nullopt, "xx_XX.NOT-INSTALLED", "UTF-8"},
  };
  // Copied into a std::string because later setlocale calls may overwrite the buffer behind the
  // returned pointer. The check afterwards requires AnsiCodePage to leave the process locale as it
  // found it.
  const std::string processLocale = std::setlocale(LC_CTYPE, nullptr);
  for (const auto& c : cases) {
    ScopedEnv codePage("ORVALIS_CODEPAGE", c.orvalisCodePage);
    ScopedEnv lcAll("LC_ALL", c.lcAll);
    EXPECT_EQ(AnsiCodePage(), c.expected) << c.lcAll;
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), processLocale) << "process locale changed";
  }
}

// With no setting and the C locale, Ansi means UTF-8 in both directions, so accents survive.
TEST(TextFileTest, CLocaleWritesAccentsAsUtf8) {
  ScopedEnv codePage("ORVALIS_CODEPAGE", std::nullopt);
  ScopedEnv lcAll("LC_ALL", "C");
  EXPECT_EQ(EncodeText("Não ç", TextEncoding::Ansi), "N\xC3\xA3o \xC3\xA7");
  EXPECT_EQ(DecodeText("N\xC3\xA3o"), "Não");
}

// ---------------------------------------------------------------- files

class TextFileIoTest : public ::testing::Test {
 protected:
  // Each test gets its own folder. CP1252 is fixed for Ansi so the expected bytes stay the same on
  // every machine.
  TempDir dir_;
  ScopedEnv codePage_{"ORVALIS_CODEPAGE", "CP1252"};
};

// The same path is reused for each encoding, so each write must fully replace the previous file.
// The empty line and the trailing space must both survive the round trip.
TEST_F(TextFileIoTest, WriteThenReadKeepsEncodingAndLines) {
  const std::vector<std::string> lines = {"SERVIDOR=orcl", "", "SENHA=ç=é "};
  const std::vector<std::pair<TextEncoding, std::string>> cases = {
      {TextEncoding::Ansi, "SERVIDOR=orcl\r\n\r\nSENHA=\xE7=\xE9 \r\n"},
      {TextEncoding::Utf8Bom, "\xEF\xBB\xBFSERVIDOR=orcl\r\n\r\nSENHA=\xC3\xA7=\xC3\xA9 \r\n"},
      {TextEncoding::Utf16LeBom, Le(u"SERVIDOR=orcl\r\n\r\nSENHA=ç=é \r\n")},
      {TextEncoding::Utf16BeBom, Be(u"SERVIDOR=orcl\r\n\r\nSENHA=ç=é \r\n")},
  };
  const auto path = dir_ / "dados.ini";
  for (const auto& [encoding, bytes] : cases) {
    WriteTextFile(path, lines, encoding);
    EXPECT_EQ(Visible(ReadBytes(path)), Visible(bytes));
    const TextFileContent content = ReadTextFile(path);
    EXPECT_EQ(content.encoding, encoding);
    EXPECT_EQ(content.lines, lines);
  }
}

TEST_F(TextFileIoTest, ReadSplitsMixedLineBreaks) {
  const auto path = dir_ / "mixed.txt";
  WriteBytes(path, "a\rb\nc\r\nd");
  EXPECT_EQ(ReadTextFile(path).lines, (std::vector<std::string>{"a", "b", "c", "d"}));
}

// The file must end up as exactly the new bytes, which shows the write truncates rather than
// overwrites in place.
TEST_F(TextFileIoTest, WriteReplacesALongerFile) {
  const auto path = dir_ / "x.xml";
  WriteBytes(path, std::string(1000, 'x'));
  WriteTextFile(path, {"<a/>"}, TextEncoding::Ansi);
  EXPECT_EQ(ReadBytes(path), "<a/>\r\n");
}

// Both the read and the write error must carry the failing path in what().
TEST_F(TextFileIoTest, ErrorsNameThePath) {
  const auto missing = dir_ / "nope.ini";
  try {
    ReadTextFile(missing);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
  }
  const auto inMissingFolder = dir_ / "ATEM" / "atem_transacao_1_request.xml";
  try {
    WriteTextFile(inMissingFolder, {"a"}, TextEncoding::Ansi);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(inMissingFolder.string()), std::string::npos) << e.what();
  }
  // A write into a folder that does not exist must fail without creating that folder.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ATEM"));
}

}  // namespace
}  // namespace vx
