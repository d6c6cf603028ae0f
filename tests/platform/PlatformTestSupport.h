/*
 * Shared helpers for the platform tests. TempDir and ScopedEnv are scope guards: one owns a
 * scratch folder and the other owns one environment variable, and each undoes its change in its
 * destructor. ReadBytes and WriteBytes move raw bytes in and out of files. Visible prints bytes
 * readably in failure messages. Utf16, Le and Be build expected UTF-16 file contents on their own,
 * so expected values do not come from the code under test.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vx::test {

// A fresh folder under /tmp, removed with everything in it at the end.
class TempDir {
 public:
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer and
  // afterwards holds the real folder name.
  TempDir() {
    std::string pattern = "/tmp/vx_platform_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
  }
  // Uses the error_code overload so that a failed removal cannot throw out of the destructor.
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // Copying is deleted so only one object ever removes the folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nullopt, removes) an environment variable for one scope.
class ScopedEnv {
 public:
  // The old value is copied into old_ before Apply runs, because setenv may invalidate the pointer
  // getenv returned.
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = getenv(name_.c_str()); old != nullptr) {
      old_ = old;
    }
    Apply(value);
  }
  // Restores the old value, or unsets the variable if it did not exist before this scope.
  ~ScopedEnv() { Apply(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Apply(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

  std::string name_;
  std::optional<std::string> old_;
};

// Reads through istreambuf_iterator so every byte is kept, including whitespace and NULs.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates so a shorter write never leaves the tail of an older, longer file.
inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Shows control and non-ASCII bytes in failure messages.
inline std::string Visible(const std::string& bytes) {
  // Printable ASCII passes through. Every other byte becomes \xHH; for example 0x0A becomes \x0A.
  // A backslash is escaped too, so a literal "\x41" in the input cannot pass for an escape.
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 0xF];
    }
  }
  return out;
}

// UTF-16 bytes built by hand, independent of the code under test, without
// and with their byte-order mark.
inline std::string Utf16(std::u16string_view units, bool bigEndian) {
  std::string out;
  // Splits each code unit into its high and low byte and orders the pair by endianness; for
  // example u'a' little-endian gives "a\0". Surrogate pairs are already two units, so they need no
  // special handling.
  for (char16_t u : units) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}
inline std::string Le(std::u16string_view units) {
  return std::string("\xFF\xFE") + Utf16(units, false);
}
inline std::string Be(std::u16string_view units) {
  return std::string("\xFE\xFF") + Utf16(units, true);
}

}  // namespace vx::test
