#include "backends/posix/periodic_timers.h"

#include <sys/prctl.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace varnel::posix {

namespace {

using Clock = std::chrono::steady_clock;

// Ordinary threads may be woken up to 50 us late so that the kernel can
// batch wake-ups; a timer thread wants none of that. Its priority is the
// session's to raise, and only while it plays.
void NoTimerSlack() { ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

}  // namespace

PosixPeriodicTimers::PosixPeriodicTimers(std::uint32_t clockOffsetMs)
    : m_clockOffsetMs(clockOffsetMs) {}

PosixPeriodicTimers::~PosixPeriodicTimers() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

platform::PeriodicTimers::TimerId PosixPeriodicTimers::StartPeriodicFrom(
    std::int64_t startUs, std::uint32_t periodMs, std::function<void()> callback) {
  if (periodMs == 0 || !callback) return 0;
  auto shared = std::make_shared<const std::function<void()>>(std::move(callback));
  std::lock_guard lock(m_mutex);
  if (!m_thread.joinable()) {
    try {
      m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      return 0;
    }
    m_threadId = m_thread.get_id();
  }
  const TimerId id = NewId();
  const std::chrono::nanoseconds period = std::chrono::milliseconds(periodMs);
  const Clock::time_point first =
      platform::FirstDeadline(platform::SteadyPoint(startUs), period, Clock::now());
  m_timers.emplace(id, Timer{period, first, std::move(shared)});
  m_wake.notify_one();
  return id;
}

void PosixPeriodicTimers::Stop(TimerId id) {
  if (id == 0) return;  // no timer has it, and it marks "no callback running"
  std::unique_lock lock(m_mutex);
  m_timers.erase(id);
  // On the timer thread a running callback of this timer is the caller
  // itself: waiting for it would never end.
  if (std::this_thread::get_id() == m_threadId) return;
  m_callbackDone.wait(lock, [&] { return m_runningId != id; });
}

std::uint32_t PosixPeriodicTimers::NowMs() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count()) + m_clockOffsetMs);
}

std::int64_t PosixPeriodicTimers::NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
      .count();
}

platform::PeriodicTimers::TimerId PosixPeriodicTimers::NewId() {
  // Ids are not reused until the counter comes round, so a stale id held
  // after a kill cannot stop a newer timer.
  do {
    ++m_lastId;
  } while (m_lastId == 0 || m_lastId == m_runningId || m_timers.count(m_lastId) != 0);
  return m_lastId;
}

void PosixPeriodicTimers::Run() {
  NoTimerSlack();
  std::unique_lock lock(m_mutex);
  while (!m_stop) {
    if (m_timers.empty()) {
      m_wake.wait(lock);
      continue;
    }
    // The earliest deadline; of equal ones the oldest timer.
    const auto due = std::min_element(
        m_timers.begin(), m_timers.end(),
        [](const auto& a, const auto& b) { return a.second.deadline < b.second.deadline; });
    Timer& timer = due->second;
    const auto now = Clock::now();
    if (now < timer.deadline) {
      // Also wakes for a new timer, a kill or the stop; the loop looks again.
      // A copy: the wait reads its deadline after waking, and a kill may have
      // freed the timer by then.
      const Clock::time_point deadline = timer.deadline;
      m_wake.wait_until(lock, deadline);
      continue;
    }
    const TickPlan plan = PlanTick(timer.deadline, timer.period, now);
    timer.deadline = plan.next;
    if (!plan.fire) continue;

    auto callback = timer.callback;
    m_runningId = due->first;
    lock.unlock();
    (*callback)();
    // A timer killed meanwhile leaves the last reference here: its captures
    // are destroyed outside the lock, free to call back into us.
    callback.reset();
    lock.lock();
    m_runningId = 0;
    m_callbackDone.notify_all();
  }
}

}  // namespace varnel::posix
