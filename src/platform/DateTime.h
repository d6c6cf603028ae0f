#pragma once

#include <compare>
#include <ctime>
#include <string>

namespace vx {

// A local, civil date and time, as the database and the log files see it
// (no time zone). The default value is the "zero date" 1899-12-30 00:00:00
// that a NULL date column reads as.
struct DateTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  auto operator<=>(const DateTime&) const = default;

  bool IsZero() const { return *this == DateTime{}; }

  // Days since 1899-12-30 (the zero date), with the time as the fraction.
  double ToSerial() const;
  static DateTime FromSerial(double serial);

  static DateTime FromTm(const std::tm& tm);
  std::tm ToTm() const;

  DateTime AddDays(int days) const;
  DateTime AddSeconds(long long seconds) const;
  DateTime StartOfDay() const;

  // "YYYY-MM-DD HH:MM:SS" (milliseconds only when not 0, as ".mmm").
  std::string ToIso() const;
  // Accepts "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]" and the same with 'T'.
  // Throws std::invalid_argument on anything else.
  static DateTime ParseIso(const std::string& text);
  // "YYYYMMDD"
  std::string ToYmd() const;
  // "HH:MM:SS" on the 24-hour clock
  std::string ToTimeOfDay() const;
};

}  // namespace vx
