#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace vx {

// The events of a service module, as the service manager drives them.
class TService {
 public:
  virtual ~TService() = default;

  // Service thread. An exception that leaves it ends the start: the service
  // never runs and the process exits with status 1.
  virtual void ServiceStart() = 0;
  // Service thread, after a successful start, before requests are served.
  virtual void ServiceExecute() = 0;
  virtual void ServiceStop() = 0;
  virtual void ServicePause() = 0;
  virtual void ServiceContinue() = 0;
  virtual void ServiceShutdown() = 0;
  // Main thread, once the service thread has started the service, when the
  // host was asked for one cycle (--once). Returns the process exit status.
  virtual int RunOnce() = 0;
  // Main thread, between cycles (never during one): the service manager
  // asked the service to read its configuration again (SIGHUP).
  virtual void ServiceReload() {}
  // A short line for the service manager's status display.
  virtual std::string Status() const { return {}; }

  // Set by the host, before its threads start: called whenever Status()
  // has changed outside the host's own events (after each cycle).
  void SetStatusListener(std::function<void()> listener) { statusListener_ = std::move(listener); }

 protected:
  // Tells the host that Status() changed.
  void StatusChanged() const {
    if (statusListener_) {
      statusListener_();
    }
  }

 private:
  std::function<void()> statusListener_;
};

// Work handed to the main thread (the timer's cycles run there).
class MainLoop {
 public:
  void Post(std::function<void()> work);
  // Runs posted work until Quit; work still queued then is dropped, work
  // running then runs to its end.
  void Run();
  void Quit();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  bool quit_ = false;
};

// The Linux stand-in for the service application: the calling (main) thread
// runs the main loop; a service thread runs the start handler and then
// answers control requests, which arrive as signals:
//   SIGTERM, SIGINT  stop        SIGUSR1  pause
//   SIGPWR           shutdown    SIGUSR2  continue
//   SIGHUP           reload, handed to the main thread (after a running cycle)
// Under systemd (Type=notify) it reports READY, STATUS (also whenever the
// service says its status changed), RELOADING and STOPPING.
class ServiceApplication {
 public:
  ServiceApplication(TService& service, MainLoop& mainLoop, bool once);
  ~ServiceApplication();
  ServiceApplication(const ServiceApplication&) = delete;
  ServiceApplication& operator=(const ServiceApplication&) = delete;

  // Blocks the control signals in the calling thread and so in every thread
  // started after it; call at the very start of main.
  static void BlockControlSignals();

  // Runs the service until it is stopped. Returns the exit status: 0 after a
  // stop or shutdown, 1 when the start failed, RunOnce's status with once.
  int Run();

 private:
  void ServiceThread();
  void Notify(const std::string& state) const;

  TService& service_;
  MainLoop& mainLoop_;
  bool once_;
  std::atomic<int> status_{0};
};

}  // namespace vx
