#pragma once
// What asks a Windows program to end from outside its windows: the console's
// Ctrl+C, Ctrl+Break and close events, and the end of the user's session
// (logoff, shutdown) for a program with a console. Each becomes a quit request
// the program handles on its own thread, as the quit signals on Linux: a
// session in progress is wound up, not counted. (WM_QUERYENDSESSION and
// WM_ENDSESSION reach the windows: the window system turns them into the
// same request. The system sends logoff and shutdown to the console handler
// only of a process that has not loaded user32, so a program with windows
// hears of them there.) A second event ends the process at once, with
// STATUS_CONTROL_C_EXIT, as the system's own handler would have ended it.
//
// For the close, logoff and shutdown events the system ends the process as
// soon as the handler routine returns (or after about five seconds of its
// own). So the routine, once it has asked the program to quit, waits for the
// program to say it has wound up, through Finished() or the destructor, but
// for no longer than the wind-up limit; then it returns and the system ends
// the process. Ctrl+C and Ctrl+Break leave the process running: the routine
// returns once the handler has.

#include <chrono>
#include <functional>

namespace varnel::win32 {

class QuitEvents {
 public:
  // The events and their state are the process's: construct one QuitEvents,
  // early in main. `windUpLimit`: how long the routine waits for Finished
  // after a close, logoff or shutdown event (the system's own limit for a
  // close is five seconds).
  explicit QuitEvents(std::chrono::milliseconds windUpLimit = std::chrono::milliseconds(4000));
  // Says Finished, and drops the handler; the routine stays installed, so
  // that an event during the rest of the ending does not kill the process
  // half-way through it.
  ~QuitEvents();
  QuitEvents(const QuitEvents&) = delete;
  QuitEvents& operator=(const QuitEvents&) = delete;

  // What the first event does; it runs on a thread of the system's, so it
  // must be safe to call from any thread, and must not call OnQuit. An event
  // that came before a handler was set runs it at once. Once OnQuit returns,
  // the handler it replaced is no longer running.
  void OnQuit(std::function<void()> handler);

  // The program has wound up (sessions ended, the log written): a close,
  // logoff or shutdown event's routine may return and let the system end the
  // process. Safe from any thread, before or after an event.
  void Finished();

  // What the console control handler does with one event, a CTRL_*_EVENT
  // value: true when handled (every event above; others go on to the next
  // handler). Public for the tests, which under Wine can raise Ctrl+C only.
  static bool HandleEvent(unsigned long event);
};

}  // namespace varnel::win32
