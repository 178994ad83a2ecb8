#pragma once
// The signals that ask a desktop program to end (SIGTERM at logout, SIGINT,
// SIGHUP when its terminal goes) become a quit request that the program
// handles on its own thread: a session in progress is then wound up (not
// counted, the screen-saver timeout set back) instead of the process dying
// in the middle of it. A second signal ends the process at once.

#include <functional>

namespace varnel::posix {

class QuitSignals {
 public:
  // Blocks the signals in the calling thread, and so in every thread started
  // after it, and starts the thread that waits for them: construct it first
  // in main, before any other thread exists. Processes started later must
  // unblock them for themselves (posix_spawn's signal mask).
  QuitSignals();
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // What the first signal does; it runs on the waiting thread, so it must be
  // safe to call from any thread, and must not call OnQuit. A signal that
  // came before a handler was set runs it at once. Once OnQuit returns, the
  // handler it replaced is no longer running.
  void OnQuit(std::function<void()> handler);
};

}  // namespace varnel::posix
