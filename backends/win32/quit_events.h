#pragma once
// What asks a Windows program to end from outside its windows: the console's
// Ctrl+C, Ctrl+Break and close events, and the end of the user's session
// (logoff, shutdown) for a program with a console. Each becomes a quit request
// the program handles on its own thread, as the quit signals on Linux: a
// session in progress is wound up, not counted. (WM_QUERYENDSESSION and
// WM_ENDSESSION reach the windows: the window system turns them into the
// same request.)

#include <functional>

namespace varnel::win32 {

class QuitEvents {
 public:
  QuitEvents();
  ~QuitEvents();
  QuitEvents(const QuitEvents&) = delete;
  QuitEvents& operator=(const QuitEvents&) = delete;

  // What the first event does; it runs on a thread of the system's, so it
  // must be safe to call from any thread. An event that came before a
  // handler was set runs it at once. Once OnQuit returns, the handler it
  // replaced is no longer running.
  void OnQuit(std::function<void()> handler);
};

}  // namespace varnel::win32
