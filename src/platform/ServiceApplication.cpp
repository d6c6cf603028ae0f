/*
 * Runs a systemd service on two threads. The calling thread drains the MainLoop work queue, while
 * a service thread starts the service, reports readiness and status to systemd, and waits
 * synchronously for control signals. Reloads and the single cycle are posted to the loop, so they
 * run one at a time on the main thread. When the service thread stops, it ends the loop, and Run
 * returns the exit status after joining it. The control signals have to be blocked before Run, so
 * that the service thread inherits the mask and sigwait receives them.
 */
#include "vxframework/platform/ServiceApplication.h"

#include "vxframework/platform/Journal.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <thread>

#include <pthread.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

namespace vx {
namespace {

// The signals handled: stop (TERM, INT), pause and continue (USR1, USR2), shutdown (PWR) and
// reload (HUP).
sigset_t ControlSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGUSR1);
  sigaddset(&set, SIGUSR2);
  sigaddset(&set, SIGPWR);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void MainLoop::Post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    // After Quit, new work is dropped without notice.
    if (quit_) {
      return;
    }
    queue_.push_back(std::move(work));
  }
  changed_.notify_all();
}

void MainLoop::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Quit takes precedence over pending work: queued items that have not started are discarded.
    changed_.wait(lock, [this] { return quit_ || !queue_.empty(); });
    if (quit_) {
      queue_.clear();
      return;
    }
    auto work = std::move(queue_.front());
    queue_.pop_front();
    // The lock is released while work runs, so Post and Quit from other threads do not wait behind
    // it.
    lock.unlock();
    work();
    lock.lock();
  }
}

void MainLoop::Quit() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
}

ServiceApplication::ServiceApplication(TService& service, MainLoop& mainLoop, bool once)
    : service_(service), mainLoop_(mainLoop), once_(once) {
  // The listener captures this, so the destructor clears it.
  service_.SetStatusListener([this] { Notify("STATUS=" + service_.Status()); });
}

ServiceApplication::~ServiceApplication() {
  service_.SetStatusListener(nullptr);
}

void ServiceApplication::BlockControlSignals() {
  const sigset_t set = ControlSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void ServiceApplication::Notify(const std::string& state) const {
  // A no-op unless systemd started us with a notification socket.
  sd_notify(0, state.c_str());
}

int ServiceApplication::Run() {
  std::thread serviceThread([this] { ServiceThread(); });
  mainLoop_.Run();
  serviceThread.join();
  // status_ is written by the service thread or by posted work on this thread; join makes those
  // writes visible here.
  return status_;
}

void ServiceApplication::ServiceThread() {
  try {
    service_.ServiceStart();
  } catch (const std::exception& e) {
    // Linux's event log for a service is its standard error (the journal).
    WriteToStderr(JournalPriority::Error, std::string("start failed: ") + e.what(), "vxsrv5914");
    Notify("STATUS=start failed");
    // Quitting the loop lets Run return 1 without waiting for a signal.
    status_ = 1;
    mainLoop_.Quit();
    return;
  }
  Notify("READY=1\nSTATUS=" + service_.Status());

  const sigset_t signals = ControlSignals();
  try {
    service_.ServiceExecute();
    if (once_) {
      mainLoop_.Post([this] {
        status_ = service_.RunOnce();
        // The single cycle is over: stop as the service manager would.
        kill(getpid(), SIGTERM);
      });
    }
    bool paused = false;
    for (;;) {
      int signal = 0;
      // A failed wait simply tries again.
      if (sigwait(&signals, &signal) != 0) {
        continue;
      }
      if (signal == SIGTERM || signal == SIGINT) {
        Notify("STOPPING=1");
        service_.ServiceStop();
        break;
      }
      if (signal == SIGPWR) {
        Notify("STOPPING=1");
        service_.ServiceShutdown();
        break;
      }
      if (signal == SIGHUP) {
        // The configuration is read where the cycles run, so never during one.
        Notify("RELOADING=1");
        mainLoop_.Post([this] {
          try {
            service_.ServiceReload();
          } catch (const std::exception& e) {
            WriteToStderr(JournalPriority::Error, e.what(), "vxsrv5914");
          }
          Notify("READY=1\nSTATUS=" + service_.Status());
        });
      } else if (signal == SIGUSR1 && !paused) {
        service_.ServicePause();
        paused = true;
        Notify("STATUS=" + service_.Status());
      } else if (signal == SIGUSR2 && paused) {
        service_.ServiceContinue();
        paused = false;
        Notify("STATUS=" + service_.Status());
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "vxsrv5914: " << e.what() << std::endl;
    // Keeps a non-zero status already set by RunOnce.
    if (status_ == 0) {
      status_ = 1;
    }
  }
  // A running cycle on the main thread runs to its end before Run returns.
  mainLoop_.Quit();
}

}  // namespace vx
