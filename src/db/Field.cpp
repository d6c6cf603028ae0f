/*
 * Turns one result value into the kind a caller asks for: each As* accessor checks which
 * alternative the variant behind the Field holds and converts it. Text is parsed with the local
 * helpers, and text that will not read throws std::runtime_error naming the field. FormatFloat
 * writes doubles for AsString and for the range error of RoundToInteger. A NULL never throws: it
 * reads as empty text, 0 or a default DateTime.
 */
#include "vxframework/db/Field.h"
#include "vxframework/platform/Text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace vx::db {
namespace {

// Caps the quoted text in error messages at 60 characters; longer text keeps its first 60 and
// gains "...".
std::string Shown(std::string_view text) {
  constexpr std::size_t kMax = 60;
  return text.size() <= kMax ? std::string(text) : std::string(text.substr(0, kMax)) + "...";
}

[[noreturn]] void Fail(const std::string& field, std::string_view text, const char* what) {
  throw std::runtime_error("Field '" + field + "': '" + Shown(text) + "' is not a valid " + what);
}

// Blanks around the number are trimmed and one leading '+' is dropped, since std::from_chars does
// not take it. The rest must be consumed whole, so " +1.5 " gives 1.5, while "1.5x", empty text or
// an out-of-range value give none.
std::optional<double> ParseFloat(std::string_view text) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Same rules as ParseFloat for a 64-bit integer: "12.0" gives none here, because the '.' is left
// unread.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::int64_t RoundToInteger(double value, const std::string& field) {
  constexpr double kLimit = 9223372036854775807.0;
  // The literal rounds to 2^63 as a double, so any value that llround could not return as an int64
  // is refused. llround rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
  if (!std::isfinite(value) || value >= kLimit || value < -kLimit) {
    throw std::runtime_error("Field '" + field + "': " + FormatFloat(value) +
                             " does not fit an integer");
  }
  return std::llround(value);
}

}  // namespace

std::string FormatFloat(double value) {
  char buf[64];
  // A whole number is written out in digits: the shortest form alone would
  // write 1000000000 as "1e+09".
  constexpr double kInteiroExato = 1e15;
  // Example: 1e9 is whole and below 1e15, so it goes out fixed as "1000000000"; 1.5 or 1e16 take
  // the shortest round-trip form ("1.5", "1e+16").
  const bool inteiro =
      std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < kInteiroExato;
  const auto [end, ec] = inteiro
                             ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                             : std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc{}) {
    return "NaN";
  }
  return std::string(buf, end);
}

bool Field::IsNull() const {
  return std::holds_alternative<std::monostate>(*value_);
}

std::string Field::AsString() const {
  const Value& v = *value_;
  if (const auto* s = std::get_if<std::string>(&v)) {
    return *s;
  }
  if (const auto* d = std::get_if<double>(&v)) {
    return FormatFloat(*d);
  }
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    return std::to_string(*i);
  }
  if (const auto* dt = std::get_if<DateTime>(&v)) {
    return dt->ToIso();
  }
  return {};
}

double Field::AsFloat() const {
  const Value& v = *value_;
  if (const auto* d = std::get_if<double>(&v)) {
    return *d;
  }
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    return static_cast<double>(*i);
  }
  if (const auto* s = std::get_if<std::string>(&v)) {
    if (const auto parsed = ParseFloat(*s)) {
      return *parsed;
    }
    Fail(Name(), *s, "number");
  }
  if (const auto* dt = std::get_if<DateTime>(&v)) {
    return dt->ToSerial();
  }
  return 0;
}

std::int64_t Field::AsInteger() const {
  const Value& v = *value_;
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    return *i;
  }
  if (const auto* d = std::get_if<double>(&v)) {
    return RoundToInteger(*d, Name());
  }
  if (const auto* s = std::get_if<std::string>(&v)) {
    if (const auto parsed = ParseInteger(*s)) {
      return *parsed;
    }
    // Decimal text of a NUMBER column ("12.0", "3000000000.00").
    if (const auto parsed = ParseFloat(*s)) {
      return RoundToInteger(*parsed, Name());
    }
    Fail(Name(), *s, "integer");
  }
  if (const auto* dt = std::get_if<DateTime>(&v)) {
    // A DateTime gives the whole part of its serial, floored, so a negative serial with a fraction
    // goes down: -1.5 gives -2.
    return static_cast<std::int64_t>(std::floor(dt->ToSerial()));
  }
  return 0;
}

DateTime Field::AsDateTime() const {
  const Value& v = *value_;
  if (const auto* dt = std::get_if<DateTime>(&v)) {
    return *dt;
  }
  if (const auto* s = std::get_if<std::string>(&v)) {
    try {
      // The text is trimmed before parsing, but the error message quotes it as stored.
      return DateTime::ParseIso(std::string(TrimBlanks(*s)));
    } catch (const std::invalid_argument&) {
      Fail(Name(), *s, "date and time");
    }
  }
  if (const auto* d = std::get_if<double>(&v)) {
    return DateTime::FromSerial(*d);
  }
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    return DateTime::FromSerial(static_cast<double>(*i));
  }
  return DateTime{};
}

bool SameName(std::string_view a, std::string_view b) {
  return SameIgnoringCase(a, b);
}

}  // namespace vx::db
