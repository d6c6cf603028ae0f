#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vx {

// Small text helpers for names, keys and protocol tokens (ASCII letters only;
// other bytes, UTF-8 included, pass unchanged).
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);
bool SameIgnoringCase(std::string_view a, std::string_view b);
// Without the blanks, tabs, CRs and LFs at both ends.
std::string_view TrimBlanks(std::string_view text);
// Without the blanks and control characters (every byte up to the blank) at
// both ends, as the ERP trims what it stores.
std::string_view TrimControls(std::string_view text);

// XML's five special characters (& < > " ') as entities and CR as "&#13;"
// (a parser would read a bare CR as LF): a text fit to stand between tags and
// inside an attribute in either quote (where XML reads tabs and line feeds as
// blanks). Other bytes pass as they are; checking that they are characters
// XML admits is the caller's business.
void AppendXmlEscaped(std::string& out, std::string_view text);
std::string XmlEscaped(std::string_view text);

// UTF-8 counting and cutting. A character is one well-formed UTF-8 sequence
// (at most U+10FFFF, no surrogates, no overlong forms); any other byte counts
// as one character of its own, so a cut never splits a sequence and every
// byte of the text belongs to exactly one character.
std::size_t Utf8Length(std::string_view text);
// The longest beginning of `text` with at most `characters` characters.
std::string Utf8TruncateChars(std::string_view text, std::size_t characters);
// The longest beginning of `text` with at most `bytes` bytes that ends on a
// character boundary (a character that would not fit whole is left out).
std::string Utf8TruncateBytes(std::string_view text, std::size_t bytes);
// Bytes of the character that starts at `at` (< text.size()).
std::size_t Utf8CharacterSize(std::string_view text, std::size_t at);
// The code point of one character as counted above (a byte that is no
// well-formed sequence stands for its own value).
char32_t Utf8CodePoint(std::string_view character);

}  // namespace vx
