#include "backends/posix/quit_signals.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/quit_request.h"

namespace varnel::posix {

namespace {

// Shared with the waiting thread, which outlives every QuitSignals object:
// it blocks in sigwait until the process ends.
platform::QuitRequest& Shared() {
  // Never destroyed: the thread may still use it at exit.
  static auto* request = new platform::QuitRequest;
  return *request;
}

sigset_t QuitSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

void WaitForSignals() {
  const sigset_t set = QuitSet();
  bool asked = false;
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    // Asked twice: the program did not end on its own terms, so it ends now.
    if (asked) std::_Exit(128 + signal);
    asked = true;
    Shared().Ask();
  }
}

}  // namespace

QuitSignals::QuitSignals() {
  const sigset_t set = QuitSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  static std::once_flag started;
  std::call_once(started, [] { std::thread(WaitForSignals).detach(); });
}

QuitSignals::~QuitSignals() {
  // The signals stay blocked: with the handler gone, a signal must not kill
  // the process half-way through its orderly end.
  OnQuit(nullptr);
}

void QuitSignals::OnQuit(std::function<void()> handler) { Shared().OnQuit(std::move(handler)); }

}  // namespace varnel::posix
