#include "backends/posix/quit_signals.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace varnel::posix {

namespace {

// Shared with the waiting thread, which outlives every QuitSignals object:
// it blocks in sigwait until the process ends.
struct State {
  std::mutex mutex;
  std::function<void()> handler;
  bool pending = false;
};

State& Shared() {
  static State* state = new State;  // never destroyed: the thread may still use it at exit
  return *state;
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
    // Under the lock, so that once OnQuit has replaced the handler the old
    // one is no longer running.
    State& state = Shared();
    const std::lock_guard lock(state.mutex);
    if (state.handler) {
      state.handler();
    } else {
      state.pending = true;
    }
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

void QuitSignals::OnQuit(std::function<void()> handler) {
  State& state = Shared();
  const std::lock_guard lock(state.mutex);
  state.handler = std::move(handler);
  if (state.pending && state.handler) {
    state.pending = false;
    state.handler();
  }
}

}  // namespace varnel::posix
