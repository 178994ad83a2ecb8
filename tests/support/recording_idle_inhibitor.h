#pragma once
// An idle inhibitor that only writes down what it is asked:
// "NAME inhibit: REASON" and "NAME release", in one log a test may share
// between several. It is Held between an Inhibit and a Release when
// `grants` says so. `onCall`, when set, runs at each call after the entry is
// written (to look at the code under test at that moment).

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/idle_inhibitor.h"

namespace varnel::tests {

class RecordingIdleInhibitor final : public platform::IdleInhibitor {
 public:
  RecordingIdleInhibitor(std::string name, std::vector<std::string>& log)
      : m_name(std::move(name)), m_log(log) {}

  void Inhibit(const std::string& reason) override {
    m_log.push_back(m_name + " inhibit: " + reason);
    m_held = grants;
    if (onCall) onCall();
  }
  void Release() override {
    m_log.push_back(m_name + " release");
    m_held = false;
    if (onCall) onCall();
  }
  bool Held() const override { return m_held; }

  bool grants = true;
  std::function<void()> onCall;

 private:
  std::string m_name;
  std::vector<std::string>& m_log;
  bool m_held = false;
};

}  // namespace varnel::tests
