/*
 * Supplies the current local date and time. A shared system clock reads the wall clock through the
 * C library's local-time conversion. A manual clock returns a value held under a mutex, which only
 * Set and the two Advance calls change.
 */
#include "vxframework/platform/Clock.h"

#include <chrono>
#include <ctime>

namespace vx {

const Clock& Clock::System() {
  static const SystemClock clock;
  return clock;
}

DateTime SystemClock::Now() const {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  DateTime dt = DateTime::FromTm(local);
  // The milliseconds come from the same time point as the seconds, so both describe one instant.
  dt.millisecond = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return dt;
}

DateTime ManualClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualClock::Set(DateTime now) {
  std::lock_guard lock(mutex_);
  now_ = now;
}

void ManualClock::AdvanceSeconds(long long seconds) {
  std::lock_guard lock(mutex_);
  now_ = now_.AddSeconds(seconds);
}

void ManualClock::AdvanceMilliseconds(long long ms) {
  std::lock_guard lock(mutex_);
  // 86,400,000 ms make one day, so 1500 ms adds about 0.0000174 to the serial; FromSerial rounds
  // back to whole milliseconds.
  const double serial = now_.ToSerial() + static_cast<double>(ms) / 86'400'000.0;
  now_ = DateTime::FromSerial(serial);
}

}  // namespace vx
