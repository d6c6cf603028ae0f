/*
 * Converts text between UTF-8, which is used inside the program, and the encodings of files on
 * disk, and reads and writes whole text files as lines. Reading detects a byte order mark and
 * decodes UTF-8, UTF-16 or the ANSI code page from AnsiCodePage; writing joins lines with CRLF and
 * encodes back. Conversions other than UTF-8 and UTF-16 go through iconv, wrapped in the RAII
 * class Iconv, whose Convert stops at the first sequence it cannot convert. The callers then skip
 * that input and append a replacement before resuming. Invalid UTF-8 is always replaced before it
 * reaches iconv, so conversion errors come only from characters the target lacks.
 */
#include "vxframework/platform/TextFile.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace vx {
namespace {

// U+FFFD, the Unicode replacement character, appended for input that cannot be decoded.
constexpr char32_t kReplacement = 0xFFFD;

std::string ErrnoText(int error) {
  return std::generic_category().message(error);
}

// Lower-case name without '-' and '_', so that "UTF-8", "utf8" and "UTF_8"
// compare equal.
std::string SquashName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') {
      continue;
    }
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

bool IsUtf8Name(std::string_view name) {
  return SquashName(name) == "utf8";
}

bool IsAsciiName(std::string_view name) {
  const std::string n = SquashName(name);
  // An empty name also counts as ASCII, so AnsiCodePage turns a missing codeset into UTF-8.
  return n == "ansix3.41968" || n == "ascii" || n == "usascii" || n == "646" || n.empty();
}

// Decodes one UTF-8 sequence at text[pos]. Returns its length and stores the
// code point, or returns 0 when the bytes there are not valid UTF-8
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t DecodeUtf8At(std::string_view text, std::size_t pos, char32_t& cp) {
  // byte(i) for i > 0 is read only after the length check below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    value = b0 & 0x1F;
    minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    value = b0 & 0x0F;
    minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    value = b0 & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid here, not waited for.
  if (pos + len > text.size()) {
    return 0;
  }
  for (std::size_t i = 1; i < len; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      return 0;
    }
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // Catches overlong forms: C0 80 gives value 0, below the minimum 0x80, and is rejected.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  cp = value;
  return len;
}

// Assumes cp is at most 0x10FFFF, as every caller passes a decoded or replacement value.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Valid UTF-8 out of any bytes: each byte that does not start a valid
// sequence is replaced by `substitute`.
std::string SanitizeUtf8(std::string_view text, std::string_view substitute) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    const std::size_t len = DecodeUtf8At(text, pos, cp);
    if (len == 0) {
      // Advancing a single byte lets decoding resynchronise at the next byte, so one stray byte
      // costs one substitute.
      out += substitute;
      ++pos;
    } else {
      out.append(text.substr(pos, len));
      pos += len;
    }
  }
  return out;
}

std::string ReplacementUtf8() {
  std::string s;
  AppendUtf8(s, kReplacement);
  return s;
}

// UTF-16 code units written in the byte order of the encoding.
std::string EncodeUtf16(std::string_view utf8, bool bigEndian) {
  std::string out;
  out.reserve(utf8.size() * 2);
  const auto unit = [&](char16_t u) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = 0;
    std::size_t len = DecodeUtf8At(utf8, pos, cp);
    if (len == 0) {
      // A byte that is not valid UTF-8 becomes one '?' code unit.
      cp = U'?';
      len = 1;
    }
    pos += len;
    // U+1F600 gives v = 0xF600, high unit 0xD800 + 0x3D = 0xD83D and low unit 0xDC00 + 0x200 =
    // 0xDE00.
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      unit(static_cast<char16_t>(0xD800 + (v >> 10)));
      unit(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      unit(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  const auto unitAt = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t u = unitAt(i);
    // A high surrogate is paired only when a low one follows; lone or reversed surrogates fall
    // through to U+FFFD below.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char16_t low = unitAt(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : static_cast<char32_t>(u));
  }
  if (bytes.size() % 2 != 0) {
    AppendUtf8(out, kReplacement);  // a torn last code unit
  }
  return out;
}

// Owns one iconv descriptor for its lifetime and closes it on destruction, so a throw between open
// and close leaks nothing.
class Iconv {
 public:
  Iconv(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      const int error = errno;
      throw std::runtime_error("Conversão de " + from + " para " + to +
                               " não disponível: " + ErrnoText(error));
    }
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  enum class Result { Done, Invalid, Incomplete };

  // Converts as much of `in` as it can, appending to `out`; `in` is advanced.
  // Stops at the first sequence that cannot be converted.
  Result Convert(std::string_view& in, std::string& out) {
    char buffer[4096];
    while (true) {
      char* inPtr = const_cast<char*>(in.data());
      std::size_t inLeft = in.size();
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      // With no input left, iconv gets a null input pointer, which writes any bytes that return a
      // stateful encoding to its initial state.
      const std::size_t rc = iconv(cd_, in.empty() ? nullptr : &inPtr, &inLeft, &outPtr, &outLeft);
      const int error = errno;
      // Output produced before an error is kept, and the input is advanced past everything iconv
      // consumed.
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      in.remove_prefix(in.size() - inLeft);
      if (rc != static_cast<std::size_t>(-1)) {
        if (in.empty()) {
          return Result::Done;
        }
        continue;
      }
      // The buffer filled up: loop to drain more with a fresh buffer.
      if (error == E2BIG) {
        continue;
      }
      // EINVAL means the input ends inside a sequence; any other error, such as EILSEQ, is an
      // unconvertible sequence.
      return error == EINVAL ? Result::Incomplete : Result::Invalid;
    }
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string AnsiCodePage() {
  if (const char* env = std::getenv("ORVALIS_CODEPAGE"); env != nullptr && *env != '\0') {
    return env;
  }
  // A private locale object: the process locale is neither read nor changed,
  // so this is safe while other threads run.
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) {
    // The environment names a locale that is not installed; setlocale would
    // fall back to C, which means UTF-8 here.
    return "UTF-8";
  }
  const char* codeset = nl_langinfo_l(CODESET, locale);
  std::string name = codeset != nullptr ? codeset : "";
  // The codeset string belongs to the locale, so it is copied into name before the locale is
  // freed.
  freelocale(locale);
  if (IsAsciiName(name)) {
    // C and POSIX only know ASCII, which would lose every accented letter of
    // the service's messages.
    return "UTF-8";
  }
  return name;
}

std::string ToCodePage(std::string_view utf8, const std::string& codePage) {
  // Sanitized first, so iconv never sees invalid UTF-8 and every stop in the loop below is at a
  // valid character.
  const std::string clean = SanitizeUtf8(utf8, "?");
  if (IsUtf8Name(codePage)) {
    return clean;
  }
  Iconv cd(codePage, "UTF-8");
  std::string question;
  {
    // The question mark in the target's own bytes, for code pages where it is not the ASCII byte.
    std::string_view q = "?";
    cd.Convert(q, question);
  }
  if (question.empty()) {
    question = "?";
  }
  std::string out;
  out.reserve(clean.size());
  std::string_view in = clean;
  // Both Invalid and Incomplete are handled by skipping one character; since clean is valid UTF-8,
  // len is never 0 here.
  while (cd.Convert(in, out) != Iconv::Result::Done) {
    // A character the code page lacks: skip it whole.
    char32_t cp = 0;
    const std::size_t len = DecodeUtf8At(in, 0, cp);
    in.remove_prefix(len == 0 ? 1 : len);
    out += question;
  }
  std::string_view none;
  cd.Convert(none, out);  // ends a stateful encoding in its initial state
  return out;
}

std::string FromCodePage(std::string_view bytes, const std::string& codePage) {
  if (IsUtf8Name(codePage)) {
    // UTF-8 needs no iconv: invalid bytes just become U+FFFD.
    return SanitizeUtf8(bytes, ReplacementUtf8());
  }
  Iconv cd("UTF-8", codePage);
  std::string out;
  out.reserve(bytes.size());
  std::string_view in = bytes;
  // Skips one input byte per failure, so an unconvertible multi-byte sequence may yield several
  // replacements.
  while (cd.Convert(in, out) != Iconv::Result::Done) {
    in.remove_prefix(1);
    out += ReplacementUtf8();
  }
  return out;
}

std::optional<std::string> FromCodePageStrict(std::string_view bytes, const std::string& codePage) {
  if (IsUtf8Name(codePage)) {
    // Sanitizing changes the text exactly when it holds an invalid byte.
    if (SanitizeUtf8(bytes, ReplacementUtf8()) != bytes) {
      return std::nullopt;
    }
    return std::string(bytes);
  }
  Iconv cd("UTF-8", codePage);
  std::string out;
  out.reserve(bytes.size());
  std::string_view in = bytes;
  // Any stop, including an incomplete last sequence, rejects the whole input.
  if (cd.Convert(in, out) != Iconv::Result::Done) {
    return std::nullopt;
  }
  return out;
}

// No byte order mark means the ANSI code page, with bomLength 0.
TextEncoding DetectEncoding(std::string_view bytes, std::size_t* bomLength) {
  TextEncoding encoding = TextEncoding::Ansi;
  std::size_t length = 0;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    encoding = TextEncoding::Utf8Bom;
    length = 3;
  } else if (bytes.starts_with("\xFF\xFE")) {
    encoding = TextEncoding::Utf16LeBom;
    length = 2;
  } else if (bytes.starts_with("\xFE\xFF")) {
    encoding = TextEncoding::Utf16BeBom;
    length = 2;
  }
  if (bomLength != nullptr) {
    *bomLength = length;
  }
  return encoding;
}

std::string DecodeText(std::string_view bytes, TextEncoding* encoding) {
  std::size_t bomLength = 0;
  const TextEncoding found = DetectEncoding(bytes, &bomLength);
  if (encoding != nullptr) {
    *encoding = found;
  }
  // The mark itself is dropped, so decoded text never starts with U+FEFF from it.
  const std::string_view body = bytes.substr(bomLength);
  switch (found) {
    case TextEncoding::Utf8Bom:
      return SanitizeUtf8(body, ReplacementUtf8());
    case TextEncoding::Utf16LeBom:
      return DecodeUtf16(body, false);
    case TextEncoding::Utf16BeBom:
      return DecodeUtf16(body, true);
    case TextEncoding::Ansi:
      break;
  }
  return FromCodePage(body, AnsiCodePage());
}

std::string EncodeText(std::string_view utf8, TextEncoding encoding, bool withBom) {
  switch (encoding) {
    case TextEncoding::Utf8Bom:
      // The constructed std::string keeps the mark's bytes whole.
      return (withBom ? "\xEF\xBB\xBF" : "") + SanitizeUtf8(utf8, "?");
    case TextEncoding::Utf16LeBom:
      return (withBom ? "\xFF\xFE" : "") + EncodeUtf16(utf8, false);
    case TextEncoding::Utf16BeBom:
      return (withBom ? "\xFE\xFF" : "") + EncodeUtf16(utf8, true);
    case TextEncoding::Ansi:
      break;
  }
  // The ANSI code page is written without a mark, whatever withBom says.
  return ToCodePage(utf8, AnsiCodePage());
}

// CR, LF and CRLF each end a line, and a break at the very end adds no empty line: "a\r\nb\n\nc\n"
// gives a, b, an empty line and c. Empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, pos - start));
      // CRLF is one break, but "\n\r" is two.
      pos += (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
      start = pos;
    } else {
      ++pos;
    }
  }
  if (start < text.size()) {
    lines.emplace_back(text.substr(start));
  }
  return lines;
}

// Every line, the last included, ends with CRLF, so ["a", "b"] becomes "a\r\nb\r\n".
std::string JoinLines(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const auto& line : lines) {
    size += line.size() + 2;
  }
  std::string out;
  out.reserve(size);
  for (const auto& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

// Turns each lone CR, lone LF and CRLF into CRLF without adding a break at the end: "a\nb\r"
// becomes "a\r\nb\r\n".
std::string NormalizeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
        ++pos;
      }
    } else {
      out += c;
    }
  }
  return out;
}

TextFileContent ReadTextFile(const std::filesystem::path& path) {
  const auto fail = [&](int error) {
    return std::runtime_error("Não foi possível ler o arquivo " + path.string() + ": " +
                              ErrnoText(error));
  };
  // O_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw fail(errno);
  }
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A read interrupted by a signal is retried, not reported.
      if (errno == EINTR) {
        continue;
      }
      // errno is saved because close could overwrite it.
      const int error = errno;
      ::close(fd);
      throw fail(error);
    }
    if (n == 0) {
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  TextFileContent content;
  // The detected encoding is stored so that a later write can keep the file in the same encoding.
  content.lines = SplitLines(DecodeText(bytes, &content.encoding));
  return content;
}

void WriteTextFile(const std::filesystem::path& path, const std::vector<std::string>& lines,
                   TextEncoding encoding) {
  const auto fail = [&](int error) {
    return std::runtime_error("Não foi possível gravar o arquivo " + path.string() + ": " +
                              ErrnoText(error));
  };
  // Encoded before the file is touched: a conversion failure leaves it as it was.
  const std::string bytes = EncodeText(JoinLines(lines), encoding, true);
  // The 0666 mode is reduced by the process umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    throw fail(errno);
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may accept fewer bytes than asked; the loop continues from done until every byte is
    // written.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int error = errno;
      ::close(fd);
      throw fail(error);
    }
    done += static_cast<std::size_t>(n);
  }
  // A failing close is reported, since a write error can surface only at close.
  if (::close(fd) != 0) {
    throw fail(errno);
  }
}

}  // namespace vx
