/*
 * Runs a periodic callback on a thread of its own, which sleeps on a condition variable until the
 * next due time. The setters change enabled_, interval_ and due_ under the mutex, bump generation_
 * and wake the thread, so a wait in progress is given up and restarted against the new deadline.
 * The callback runs with the mutex released. The destructor sets quit_ and joins, so it returns
 * only after a running callback has ended.
 */
#include "vxframework/platform/ServiceTimer.h"

namespace vx {

// thread_ is the last member declared, so every other member is initialized before Loop starts
// reading them.
ServiceTimer::ServiceTimer(std::function<void()> onTimer, std::uint32_t interval)
    : onTimer_(std::move(onTimer)), interval_(interval), thread_([this] { Loop(); }) {}

ServiceTimer::~ServiceTimer() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ServiceTimer::SetEnabled(bool enabled) {
  {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
    due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(interval_);
    ++generation_;
  }
  changed_.notify_all();
}

bool ServiceTimer::Enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void ServiceTimer::SetInterval(std::uint32_t milliseconds) {
  {
    std::lock_guard lock(mutex_);
    interval_ = milliseconds;
    due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(interval_);
    ++generation_;
  }
  changed_.notify_all();
}

std::uint32_t ServiceTimer::Interval() const {
  std::lock_guard lock(mutex_);
  return interval_;
}

void ServiceTimer::Loop() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    if (!enabled_ || interval_ == 0) {
      changed_.wait(lock);
      continue;
    }
    // Kept so that a setter call made during the wait or during the callback can be recognised
    // afterwards.
    const std::uint64_t generation = generation_;
    if (changed_.wait_until(lock, due_) == std::cv_status::no_timeout ||
        generation != generation_ || quit_) {
      continue;  // woken early: settings changed or quitting
    }
    if (std::chrono::steady_clock::now() < due_) {
      continue;
    }
    // Released so that the callback, or another thread, can call SetEnabled or SetInterval without
    // deadlocking on mutex_.
    lock.unlock();
    onTimer_();
    lock.lock();
    if (generation == generation_) {
      // The next interval counts from the end of this tick: ticks that fell
      // due meanwhile are dropped, not queued.
      due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(interval_);
    }
  }
}

}  // namespace vx
