#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// How a text file is stored. A file with a byte-order mark keeps it; a file
// without one is in the 8-bit code page of the process (AnsiCodePage()).
enum class TextEncoding { Ansi, Utf8Bom, Utf16LeBom, Utf16BeBom };

// The 8-bit code page used for files without a byte-order mark:
// ORVALIS_CODEPAGE when set (an iconv name such as "CP1252" or "UTF-8"),
// else the code set of the process locale, except that a C or POSIX locale
// (ASCII) means UTF-8.
std::string AnsiCodePage();

// Text in memory is UTF-8. Converting to a code page that lacks a character
// writes '?' in its place; reading bytes the code page does not define gives
// U+FFFD in their place. A code page iconv does not know throws
// std::runtime_error.
std::string ToCodePage(std::string_view utf8, const std::string& codePage);
std::string FromCodePage(std::string_view bytes, const std::string& codePage);
// As FromCodePage, but none when a byte sequence is not defined in the code
// page (nothing is replaced). Throws std::runtime_error for an unknown code
// page.
std::optional<std::string> FromCodePageStrict(std::string_view bytes, const std::string& codePage);

// The encoding named by the byte-order mark at the start of raw bytes
// (Ansi when there is none) and the length of that mark.
TextEncoding DetectEncoding(std::string_view bytes, std::size_t* bomLength = nullptr);

// Raw bytes of a whole file (with or without mark) to UTF-8 text, and back
// (the mark written first where the encoding has one).
std::string DecodeText(std::string_view bytes, TextEncoding* encoding = nullptr);
std::string EncodeText(std::string_view utf8, TextEncoding encoding, bool withBom = true);

// Splits at CR LF, a lone CR and a lone LF. A last line break does not start
// another line; text without a line break is one line; "" is no line.
std::vector<std::string> SplitLines(std::string_view text);
// Every line followed by CR LF, the last one included.
std::string JoinLines(const std::vector<std::string>& lines);
// Every CR LF, lone CR and lone LF inside the text becomes CR LF.
std::string NormalizeLineBreaks(std::string_view text);

struct TextFileContent {
  TextEncoding encoding = TextEncoding::Ansi;
  std::vector<std::string> lines;  // UTF-8
};

// Reads a whole file as lines. Throws std::runtime_error naming the path when
// it cannot be read.
TextFileContent ReadTextFile(const std::filesystem::path& path);
// Replaces the file with the lines, each followed by CR LF, in the encoding.
// Throws std::runtime_error naming the path when it cannot be written.
void WriteTextFile(const std::filesystem::path& path, const std::vector<std::string>& lines,
                   TextEncoding encoding);

}  // namespace vx
