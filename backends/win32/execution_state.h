#pragma once
// Keeps the display and the system awake on Windows: SetThreadExecutionState
// (ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) on a thread of
// its own that lives as long as the request (the state belongs to the thread
// that set it), and, where the system has it, a power request
// (PowerCreateRequest, looked up at run time) that names the reason in
// powercfg /requests.

#include <memory>
#include <string>

#include "platform/idle_inhibitor.h"

namespace varnel::win32 {

class ExecutionStateInhibitor final : public platform::IdleInhibitor {
 public:
  ExecutionStateInhibitor();
  ~ExecutionStateInhibitor() override;  // releases
  ExecutionStateInhibitor(const ExecutionStateInhibitor&) = delete;
  ExecutionStateInhibitor& operator=(const ExecutionStateInhibitor&) = delete;

  // Held when either way was granted. Calls from one thread at a time.
  void Inhibit(const std::string& reason) override;
  void Release() override;
  bool Held() const override;

  struct State;

 private:
  std::unique_ptr<State> m_state;
};

}  // namespace varnel::win32
