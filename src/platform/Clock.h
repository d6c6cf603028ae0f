#pragma once

#include "vxframework/platform/DateTime.h"

#include <memory>
#include <mutex>

namespace vx {

// Source of the local date and time. Tests give a clock of their own so that
// midnight and durations need no waiting.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() const = 0;

  // The process-wide system clock.
  static const Clock& System();
};

class SystemClock : public Clock {
 public:
  DateTime Now() const override;
};

// A clock that stays where it is set and moves only when told to.
class ManualClock : public Clock {
 public:
  explicit ManualClock(DateTime now = DateTime{2024, 3, 15, 12, 0, 0, 0}) : now_(now) {}
  DateTime Now() const override;
  void Set(DateTime now);
  void AdvanceSeconds(long long seconds);
  void AdvanceMilliseconds(long long ms);

 private:
  mutable std::mutex mutex_;
  DateTime now_;
};

}  // namespace vx
