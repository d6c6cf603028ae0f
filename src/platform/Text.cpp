/*
 * Byte-level text helpers: ASCII-only case mapping and comparison, trimming that returns views
 * into the caller's text, XML escaping, and UTF-8 counting and cutting. Every UTF-8 routine steps
 * through the text with CharacterSize, which accepts only well-formed sequences and otherwise
 * advances one byte. This keeps the routines consistent with each other: the lengths Utf8Length
 * counts are the steps the truncating functions and Utf8CodePoint take.
 */
#include "vxframework/platform/Text.h"

#include <algorithm>

namespace vx {
namespace {

// Locale-independent on purpose: only A-Z change, so bytes of UTF-8 sequences are never altered.
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Also guards the end of the text, so a sequence cut off by the end falls back to size 1.
bool InRange(std::string_view text, std::size_t at, unsigned char low, unsigned char high) {
  if (at >= text.size()) {
    return false;
  }
  const auto byte = static_cast<unsigned char>(text[at]);
  return byte >= low && byte <= high;
}

// Bytes of the character that starts at `at`: the length of the well-formed
// sequence found there, else 1.
std::size_t CharacterSize(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    return 1;
  }
  // The allowed range of the second byte depends on the lead byte; the
  // bytes after it are always 80..BF.
  std::size_t size = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // C0 and C1 are left out because they could only start overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    // E0 must be followed by A0..BF: E0 A0 80 is U+0800, while E0 80 80 would be an overlong
    // U+0000 and counts as three single bytes.
    low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
    high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;   // no overlong forms
    high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  if (!InRange(text, at + 1, low, high)) {
    return 1;
  }
  for (std::size_t i = 2; i < size; ++i) {
    if (!InRange(text, at + i, 0x80, 0xBF)) {
      return 1;
    }
  }
  return size;
}

}  // namespace

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Upper);
  return out;
}

// The length test comes first; without it std::equal would read past the end of a shorter b.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t\r\n");
  // Here last >= first holds because a non-blank byte exists, so the length is at least 1.
  return text.substr(first, last - first + 1);
}

std::string_view TrimControls(std::string_view text) {
  // Unsigned compare, so bytes 0x80 and up (UTF-8) are kept and only 0x00..0x20 are stripped.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
    text.remove_suffix(1);
  }
  return text;
}

// Reserves only the input length; entities grow the string further as needed.
void AppendXmlEscaped(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out += c;
    }
  }
}

std::string XmlEscaped(std::string_view text) {
  std::string out;
  AppendXmlEscaped(out, text);
  return out;
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t characters = 0;
  // Every step is at least 1, so the loop ends: "a\xC3\xA9\xFF" counts a, é and the stray byte, 3
  // characters.
  for (std::size_t at = 0; at < text.size(); at += CharacterSize(text, at)) {
    ++characters;
  }
  return characters;
}

std::string Utf8TruncateChars(std::string_view text, std::size_t characters) {
  std::size_t at = 0;
  for (std::size_t counted = 0; at < text.size() && counted < characters; ++counted) {
    at += CharacterSize(text, at);
  }
  return std::string(text.substr(0, at));
}

std::string Utf8TruncateBytes(std::string_view text, std::size_t bytes) {
  // Text that already fits is returned whole without scanning.
  if (text.size() <= bytes) {
    return std::string(text);
  }
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = at + CharacterSize(text, at);
    // Stops before a character that would cross the limit: "a\xC3\xA9" cut to 2 bytes gives "a".
    if (next > bytes) {
      break;
    }
    at = next;
  }
  return std::string(text.substr(0, at));
}

std::size_t Utf8CharacterSize(std::string_view text, std::size_t at) {
  return CharacterSize(text, at);
}

char32_t Utf8CodePoint(std::string_view character) {
  if (character.empty()) {
    return 0;
  }
  const auto lead = static_cast<unsigned char>(character[0]);
  const std::size_t size = CharacterSize(character, 0);
  if (size == 1) {
    return lead;
  }
  // 0x7F >> size leaves the payload bits of the lead byte: size 2 gives 0x1F, 3 gives 0x0F, 4
  // gives 0x07. So C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
  char32_t code = lead & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) {
    code = (code << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
  }
  return code;
}

}  // namespace vx
