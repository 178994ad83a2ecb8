#include "backends/win32/execution_state.h"
#include "backends/win32/wide_text.h"

#include <windows.h>

#include <future>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace varnel::win32 {

namespace {

using PowerCreateRequestFunction = HANDLE(WINAPI*)(PREASON_CONTEXT);
using PowerRequestFunction = BOOL(WINAPI*)(HANDLE, POWER_REQUEST_TYPE);

// Windows 7 and later have these; the program still starts without them.
template <typename Function>
Function Lookup(const char* name) {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return nullptr;
  // Through a generic function pointer, as GetProcAddress's type is none of
  // these.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, name)));
}

}  // namespace

struct ExecutionStateInhibitor::State {
  PowerCreateRequestFunction createRequest =
      Lookup<PowerCreateRequestFunction>("PowerCreateRequest");
  PowerRequestFunction setRequest = Lookup<PowerRequestFunction>("PowerSetRequest");
  PowerRequestFunction clearRequest = Lookup<PowerRequestFunction>("PowerClearRequest");

  bool inhibiting = false;
  // The thread that holds the execution state, and what ends it.
  std::thread holder;
  HANDLE stop = nullptr;
  bool stateSet = false;
  // The power request and which of its kinds were set.
  HANDLE request = nullptr;
  bool displaySet = false;
  bool systemSet = false;
};

ExecutionStateInhibitor::ExecutionStateInhibitor() : m_state(std::make_unique<State>()) {}

ExecutionStateInhibitor::~ExecutionStateInhibitor() { Release(); }

void ExecutionStateInhibitor::Inhibit(const std::string& reason) {
  State& state = *m_state;
  if (state.inhibiting) return;
  state.inhibiting = true;

  state.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (state.stop) {
    std::promise<bool> set;
    std::future<bool> result = set.get_future();
    try {
      state.holder = std::thread([stop = state.stop, set = std::move(set)]() mutable {
        const EXECUTION_STATE was =
            SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
        set.set_value(was != 0);
        WaitForSingleObject(stop, INFINITE);
        SetThreadExecutionState(ES_CONTINUOUS);
      });
      state.stateSet = result.get();
    } catch (const std::system_error&) {
      // No thread to hold the state: the power request alone, if any.
      CloseHandle(std::exchange(state.stop, nullptr));
    }
  }

  if (state.createRequest && state.setRequest) {
    std::wstring text = Widen(reason);
    REASON_CONTEXT context{};
    context.Version = POWER_REQUEST_CONTEXT_VERSION;
    context.Flags = POWER_REQUEST_CONTEXT_SIMPLE_STRING;
    context.Reason.SimpleReasonString = text.data();
    HANDLE request = state.createRequest(&context);
    if (request && request != INVALID_HANDLE_VALUE) {
      state.request = request;
      state.displaySet = state.setRequest(request, PowerRequestDisplayRequired) != FALSE;
      state.systemSet = state.setRequest(request, PowerRequestSystemRequired) != FALSE;
    }
  }
}

void ExecutionStateInhibitor::Release() {
  State& state = *m_state;
  if (!state.inhibiting) return;
  state.inhibiting = false;
  if (state.request) {
    if (state.clearRequest) {
      if (state.displaySet) state.clearRequest(state.request, PowerRequestDisplayRequired);
      if (state.systemSet) state.clearRequest(state.request, PowerRequestSystemRequired);
    }
    CloseHandle(std::exchange(state.request, nullptr));
    state.displaySet = false;
    state.systemSet = false;
  }
  if (state.stop) {
    SetEvent(state.stop);
    if (state.holder.joinable()) state.holder.join();
    CloseHandle(std::exchange(state.stop, nullptr));
  }
  state.stateSet = false;
}

bool ExecutionStateInhibitor::Held() const {
  const State& state = *m_state;
  return state.stateSet || state.displaySet || state.systemSet;
}

}  // namespace varnel::win32
