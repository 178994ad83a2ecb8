#pragma once
// Periodic timers for tests: a clock the test moves, timers that fire only
// when the test says so, on the test's own thread. Nothing sleeps.
//
//   tests::ManualTimers timers(0xFFFF0000u);  // the clock wraps mid-test
//   Engine engine(timers);          // the code under test calls StartPeriodic(166, tick)
//   timers.Advance(1000);           // every tick due within 1000 ms, in order
//   timers.AdvanceToNextTick();     // exactly one more tick, at its deadline
//   timers.Sets(), timers.Kills(), timers.Ticks()   // what happened, and when
//
// Clock: NowMs() reads the fake clock (32 bits, wrapping). Advance and
// AdvanceToNextTick move it to each tick's deadline before that tick fires,
// so a callback reads its own deadline. SetTime relabels the clock without
// firing anything; deadlines stay the same distance ahead. Elapse moves the
// clock without firing anything: it stands for time a callback or the code
// under test spends (drawing, sleeping).
//
// Timers: a timer started at time t has its ticks at t + k * period, or on
// the grid it was given (StartPeriodicFrom: s + k * period, those after t
// only; s is taken to the millisecond, on NowUs's clock). Ticks
// fire in deadline order; of ticks due at the same time the older timer's
// first. A tick overdue when served (because of Elapse) is handled like the
// real timer does: at most half a period late it fires late, at the current
// time; later than that it is dropped together with any whole periods missed,
// and the timer goes on at its next deadline. Callbacks may start and kill
// timers, their own included; a timer started by a callback fires within the
// same Advance when its ticks fall due in it. Fire(id) runs one callback now,
// outside the schedule.
//
// Records: every StartPeriodic (also refused ones, id 0), every Stop (whether
// the timer was running) and every tick that fired, each with the clock
// reading. RefuseStart(true) makes StartPeriodic fail with 0.
//
// Single-threaded: call it from one thread only. Advance and the other
// firing calls must not be called from a callback (they throw).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/periodic_timers.h"

namespace varnel::tests {

class ManualTimers final : public platform::PeriodicTimers {
 public:
  struct SetCall {
    std::uint32_t periodMs;
    TimerId id;  // 0: refused
    std::uint32_t atMs;
    // Where its grid began, on the same clock: its ticks are at
    // gridMs + k * periodMs.
    std::uint32_t gridMs;
  };
  struct KillCall {
    TimerId id;
    bool wasRunning;
    std::uint32_t atMs;
  };
  struct Tick {
    TimerId id;
    std::uint32_t atMs;
  };

  explicit ManualTimers(std::uint32_t startMs = 0) : m_base(startMs) {}

  TimerId StartPeriodicFrom(std::int64_t startUs, std::uint32_t periodMs,
                            std::function<void()> callback) override {
    TimerId id = 0;
    // The grid's start on the internal clock, to the millisecond it lies in.
    const std::int64_t startMs = startUs >= 0 ? startUs / 1000 : -((-startUs + 999) / 1000);
    if (periodMs != 0 && callback && !m_refuse) {
      id = ++m_lastId;
      // The first deadline ahead of now, as the real timers take it.
      std::int64_t first = startMs + periodMs;
      const auto now = static_cast<std::int64_t>(m_elapsed);
      if (first <= now) first += ((now - first) / periodMs + 1) * periodMs;
      m_timers.emplace(id,
                       Timer{periodMs, static_cast<std::uint64_t>(first),
                             std::make_shared<const std::function<void()>>(std::move(callback))});
    }
    m_sets.push_back({periodMs, id, NowMs(), static_cast<std::uint32_t>(m_base + startMs)});
    return id;
  }

  void Stop(TimerId id) override {
    const bool wasRunning = m_timers.erase(id) != 0;
    m_kills.push_back({id, wasRunning, NowMs()});
  }

  std::uint32_t NowMs() override { return static_cast<std::uint32_t>(m_base + m_elapsed); }
  std::int64_t NowUs() override { return static_cast<std::int64_t>(m_elapsed) * 1000; }

  // The clock reads `ms` from now on; nothing fires, deadlines keep their distance.
  void SetTime(std::uint32_t ms) { m_base = static_cast<std::uint32_t>(ms - m_elapsed); }

  // Moves the clock on by `ms` without firing anything.
  void Elapse(std::uint32_t ms) { m_elapsed += ms; }

  // Moves the clock on by `ms`, firing every tick due on the way.
  void Advance(std::uint32_t ms) {
    const Firing firing(*this);
    const std::uint64_t target = m_elapsed + ms;
    while (ServeEarliest(target)) {
    }
    m_elapsed = std::max(m_elapsed, target);
  }

  // Moves the clock to the earliest deadline and serves that one tick. False
  // when no timer is running.
  bool AdvanceToNextTick() {
    const Firing firing(*this);
    return ServeEarliest(UINT64_MAX);
  }

  // Runs the callback of timer `id` once, now, leaving its schedule alone.
  // False when no such timer is running.
  bool Fire(TimerId id) {
    const auto found = m_timers.find(id);
    if (found == m_timers.end()) return false;
    const Firing firing(*this);
    RunCallback(id, found->second.callback);
    return true;
  }

  void RefuseStart(bool refuse) { m_refuse = refuse; }

  bool IsRunning(TimerId id) const { return m_timers.count(id) != 0; }
  std::size_t RunningCount() const { return m_timers.size(); }
  // The period of a running timer, 0 for any other id.
  std::uint32_t PeriodOf(TimerId id) const {
    const auto found = m_timers.find(id);
    return found == m_timers.end() ? 0 : found->second.periodMs;
  }
  // The clock reading of the next tick of a running timer.
  std::uint32_t NextTickOf(TimerId id) const {
    return static_cast<std::uint32_t>(m_base + m_timers.at(id).deadline);
  }

  const std::vector<SetCall>& Sets() const { return m_sets; }
  const std::vector<KillCall>& Kills() const { return m_kills; }
  const std::vector<Tick>& Ticks() const { return m_ticks; }

 private:
  struct Timer {
    std::uint32_t periodMs;
    std::uint64_t deadline;  // on the internal clock, which never wraps
    // Shared so that a callback that kills its own timer stays alive.
    std::shared_ptr<const std::function<void()>> callback;
  };

  // Marks the firing calls, which must not nest; a throwing callback ends it too.
  class Firing {
   public:
    explicit Firing(ManualTimers& timers) : m_timers(timers) {
      if (m_timers.m_firing) throw std::logic_error("ManualTimers: firing from inside a callback");
      m_timers.m_firing = true;
    }
    ~Firing() { m_timers.m_firing = false; }
    Firing(const Firing&) = delete;
    Firing& operator=(const Firing&) = delete;

   private:
    ManualTimers& m_timers;
  };

  // Serves the tick with the earliest deadline if it is at most `limit`.
  bool ServeEarliest(std::uint64_t limit) {
    const auto due = std::min_element(
        m_timers.begin(), m_timers.end(),
        [](const auto& a, const auto& b) { return a.second.deadline < b.second.deadline; });
    if (due == m_timers.end() || due->second.deadline > limit) return false;
    Timer& timer = due->second;
    m_elapsed = std::max(m_elapsed, timer.deadline);
    const std::uint64_t period = timer.periodMs;
    const std::uint64_t latest = timer.deadline + (m_elapsed - timer.deadline) / period * period;
    timer.deadline = latest + period;
    if ((m_elapsed - latest) * 2 <= period) RunCallback(due->first, timer.callback);
    return true;
  }

  void RunCallback(TimerId id, std::shared_ptr<const std::function<void()>> callback) {
    m_ticks.push_back({id, NowMs()});
    (*callback)();
  }

  std::uint32_t m_base;
  std::uint64_t m_elapsed = 0;
  std::map<TimerId, Timer> m_timers;
  TimerId m_lastId = 0;
  bool m_refuse = false;
  bool m_firing = false;
  std::vector<SetCall> m_sets;
  std::vector<KillCall> m_kills;
  std::vector<Tick> m_ticks;
};

}  // namespace varnel::tests