/*
 * Converts a civil DateTime to and from a count of milliseconds since 1899-12-30, using the
 * standard calendar types for the date part. Day and second arithmetic, the day serial and the ISO
 * text are built on that count. Adding time goes through the count, so month and year rollover
 * come from the calendar conversion. Parsing checks the calendar date and the time fields before
 * it returns.
 */
#include "vxframework/platform/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace vx {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// The zero date is day 0 of every count below, so 1899-12-31 is day 1 and 1900-01-01 is day 2.
constexpr sys_days kEpoch = sys_days{std::chrono::year{1899} / 12 / 30};

long long DaysFromEpoch(int y, int m, int d) {
  const year_month_day ymd{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                           std::chrono::day{static_cast<unsigned>(d)}};
  return (sys_days{ymd} - kEpoch).count();
}

DateTime FromEpochMs(long long ms) {
  // Floor division puts a moment before the epoch on the previous day with a positive remainder:
  // -1 ms gives day -1 and rest 86,399,999, that is 1899-12-29 23:59:59.999.
  long long dayCount = ms >= 0 ? ms / 86'400'000 : -((-ms + 86'399'999) / 86'400'000);
  long long rest = ms - dayCount * 86'400'000;
  const year_month_day ymd{kEpoch + days{dayCount}};
  DateTime dt;
  dt.year = static_cast<int>(ymd.year());
  dt.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  dt.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  dt.hour = static_cast<int>(rest / 3'600'000);
  rest %= 3'600'000;
  dt.minute = static_cast<int>(rest / 60'000);
  rest %= 60'000;
  dt.second = static_cast<int>(rest / 1000);
  dt.millisecond = static_cast<int>(rest % 1000);
  return dt;
}

long long ToEpochMs(const DateTime& dt) {
  return DaysFromEpoch(dt.year, dt.month, dt.day) * 86'400'000LL + dt.hour * 3'600'000LL +
         dt.minute * 60'000LL + dt.second * 1000LL + dt.millisecond;
}

}  // namespace

double DateTime::ToSerial() const {
  return static_cast<double>(ToEpochMs(*this)) / 86'400'000.0;
}

DateTime DateTime::FromSerial(double serial) {
  // Rounding to the nearest millisecond, rather than truncating, keeps a value that falls a hair
  // below a millisecond boundary from losing that millisecond.
  return FromEpochMs(std::llround(serial * 86'400'000.0));
}

DateTime DateTime::FromTm(const std::tm& tm) {
  DateTime dt;
  dt.year = tm.tm_year + 1900;
  dt.month = tm.tm_mon + 1;
  dt.day = tm.tm_mday;
  dt.hour = tm.tm_hour;
  dt.minute = tm.tm_min;
  dt.second = tm.tm_sec;
  // std::tm carries no milliseconds, so millisecond keeps its default 0; SystemClock sets it
  // afterwards.
  return dt;
}

std::tm DateTime::ToTm() const {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // -1 leaves it to mktime to decide whether daylight saving time applies.
  tm.tm_isdst = -1;
  return tm;
}

DateTime DateTime::AddDays(int n) const {
  // Multiplying by a long long literal widens n first, so a large day count does not overflow int.
  return FromEpochMs(ToEpochMs(*this) + n * 86'400'000LL);
}

DateTime DateTime::AddSeconds(long long seconds) const {
  return FromEpochMs(ToEpochMs(*this) + seconds * 1000);
}

DateTime DateTime::StartOfDay() const {
  DateTime dt = *this;
  dt.hour = dt.minute = dt.second = dt.millisecond = 0;
  return dt;
}

std::string DateTime::ToIso() const {
  char buf[40];
  // A whole-second value prints without a fraction, as 12:00:00 rather than 12:00:00.000.
  if (millisecond != 0) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day, hour,
                  minute, second, millisecond);
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                  second);
  }
  return buf;
}

DateTime DateTime::ParseIso(const std::string& text) {
  DateTime dt{};
  dt.hour = dt.minute = dt.second = dt.millisecond = 0;
  char sep = 0;
  int consumed = 0;
  // %n records how many characters the date used and is not counted in n. Each field may be
  // shorter than its width, so 2024-3-5 reads as March 5.
  int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &dt.year, &dt.month, &dt.day, &consumed);
  if (n != 3) {
    throw std::invalid_argument("not a date: '" + text + "'");
  }
  std::string rest = text.substr(static_cast<size_t>(consumed));
  if (!rest.empty()) {
    sep = rest[0];
    if (sep != ' ' && sep != 'T') {
      throw std::invalid_argument("not a date: '" + text + "'");
    }
    double seconds = 0;
    // Seconds are read as a double, so 05.25 is accepted. With only HH:MM, m is 2 and seconds
    // stays 0.
    int m = std::sscanf(rest.c_str() + 1, "%2d:%2d:%lf", &dt.hour, &dt.minute, &seconds);
    if (m < 2) {
      throw std::invalid_argument("not a date: '" + text + "'");
    }
    // 5.2496 seconds rounds to 5250 ms, that is second 5 and millisecond 250. 59.9996 rounds to
    // 60000, giving second 60, which the check below rejects.
    long long ms = std::llround(seconds * 1000.0);
    dt.second = static_cast<int>(ms / 1000);
    dt.millisecond = static_cast<int>(ms % 1000);
  }
  const year_month_day ymd{std::chrono::year{dt.year},
                           std::chrono::month{static_cast<unsigned>(dt.month)},
                           std::chrono::day{static_cast<unsigned>(dt.day)}};
  // ok() rejects dates that do not exist, such as February 30 or month 13.
  if (!ymd.ok() || dt.hour > 23 || dt.minute > 59 || dt.second > 59) {
    throw std::invalid_argument("not a date: '" + text + "'");
  }
  return dt;
}

std::string DateTime::ToYmd() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
  return buf;
}

std::string DateTime::ToTimeOfDay() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
  return buf;
}

}  // namespace vx
