#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vx {

// A periodic timer with its own thread. Like the service's timer component:
// disabled until enabled, an interval in milliseconds (0 gives no ticks), and
// enabling it or changing its interval starts a new full interval. A tick that
// falls due while the previous one is still being handled is not remembered.
class ServiceTimer {
 public:
  explicit ServiceTimer(std::function<void()> onTimer, std::uint32_t interval = 3000000);
  ~ServiceTimer();
  ServiceTimer(const ServiceTimer&) = delete;
  ServiceTimer& operator=(const ServiceTimer&) = delete;

  void SetEnabled(bool enabled);
  bool Enabled() const;
  void SetInterval(std::uint32_t milliseconds);
  std::uint32_t Interval() const;

 private:
  void Loop();

  std::function<void()> onTimer_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool enabled_ = false;
  bool quit_ = false;
  std::uint32_t interval_;
  std::chrono::steady_clock::time_point due_;
  std::uint64_t generation_ = 0;
  std::thread thread_;
};

}  // namespace vx
