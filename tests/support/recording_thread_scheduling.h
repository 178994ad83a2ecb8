#pragma once
// A thread scheduling that only writes down what it is asked, into a log a
// test may share with other doubles: "raise timer -> fifo 10" (what
// `grants` gives that thread; "normal" stands for a refusal) and, when the
// raise is undone, "restore timer". `onRaise`, when set, runs at each raise
// after the entry is written (to look at the code under test at that
// moment).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/thread_scheduling.h"

namespace varnel::tests {

class RecordingThreadScheduling final : public platform::ThreadScheduling {
 public:
  explicit RecordingThreadScheduling(std::vector<std::string>& log) : m_log(log) {}

  std::unique_ptr<platform::RaisedThread> RaiseCallingThread(
      platform::TimingThread which) override {
    const std::string name = which == platform::TimingThread::Timer ? "timer" : "presenter";
    const auto granted = grants.find(which);
    const std::string had = granted == grants.end() ? "normal" : granted->second;
    m_log.push_back("raise " + name + " -> " + had);
    if (onRaise) onRaise(which);
    return std::make_unique<Raised>(m_log, name, had);
  }

  std::map<platform::TimingThread, std::string> grants;
  std::function<void(platform::TimingThread)> onRaise;

 private:
  class Raised final : public platform::RaisedThread {
   public:
    Raised(std::vector<std::string>& log, std::string name, std::string had)
        : m_log(log), m_name(std::move(name)), m_had(std::move(had)) {}
    ~Raised() override { m_log.push_back("restore " + m_name); }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;
    std::string Had() const override { return m_had; }

   private:
    std::vector<std::string>& m_log;
    std::string m_name;
    std::string m_had;
  };

  std::vector<std::string>& m_log;
};

}  // namespace varnel::tests
