#include "backends/win32/quit_events.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "platform/quit_request.h"

namespace varnel::win32 {

namespace {

// Shared with the system's threads that run the control handler, which may
// come at any time until the process ends.
struct State {
  platform::QuitRequest request;
  std::atomic<bool> asked{false};  // an event came
  std::atomic<DWORD> windUpMs{4000};
  HANDLE finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);  // manual reset
};

State& Shared() {
  static State* state = new State;  // never destroyed: the handler may still use it at exit
  return *state;
}

bool EndsTheProcessOnReturn(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI ControlHandler(DWORD event) { return QuitEvents::HandleEvent(event) ? TRUE : FALSE; }

}  // namespace

QuitEvents::QuitEvents(std::chrono::milliseconds windUpLimit) {
  State& state = Shared();
  state.windUpMs = static_cast<DWORD>(windUpLimit.count());
  static std::once_flag installed;
  std::call_once(installed, [] { ::SetConsoleCtrlHandler(&ControlHandler, TRUE); });
}

QuitEvents::~QuitEvents() {
  OnQuit(nullptr);
  Finished();
}

void QuitEvents::OnQuit(std::function<void()> handler) {
  Shared().request.OnQuit(std::move(handler));
}

void QuitEvents::Finished() {
  State& state = Shared();
  if (state.finished != nullptr) ::SetEvent(state.finished);
}

bool QuitEvents::HandleEvent(unsigned long event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: break;
    default: return false;
  }
  State& state = Shared();
  // Asked twice: the program did not end on its own terms, so it ends now.
  if (state.asked.exchange(true)) ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  state.request.Ask();
  if (EndsTheProcessOnReturn(event) && state.finished != nullptr) {
    ::WaitForSingleObject(state.finished, state.windUpMs);
  }
  return true;
}

}  // namespace varnel::win32
