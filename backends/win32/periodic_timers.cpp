#include "backends/win32/periodic_timers.h"

#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Windows 10 1803's flag; MinGW-w64's headers do not have it yet.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace varnel::win32 {

namespace {

using Clock = std::chrono::steady_clock;
using TimerId = platform::PeriodicTimers::TimerId;
using namespace std::chrono_literals;

// How far ahead of the performance counter a multimedia tick may come and
// still serve its deadline: the multimedia timer counts whole milliseconds of
// timeGetTime from the moment it was set.
constexpr std::chrono::nanoseconds kMultimediaEarliness = 2ms;

// How far ahead of our deadlines the system's ticks are asked for. The
// system's ticks come some tenths of a millisecond to a millisecond after the
// whole millisecond they are due in (under Wine never before it), which would
// make the flicker's half-periods uneven by as much; asked for this much
// ahead, a tick nearly always comes before ours, and the callback starts at
// the deadline itself after reading the counter for the rest of the time.
constexpr std::chrono::nanoseconds kMultimediaLead = 2ms;
// The shortest period that gets the lead: the flicker's are 125 ms and
// longer. Shorter ones tick as the system's timer does, so that its one
// thread, which serves every timer, is not kept reading the counter.
constexpr std::chrono::nanoseconds kLeadFromPeriod = 20ms;

std::chrono::nanoseconds MultimediaLead(std::chrono::nanoseconds period) {
  return period >= kLeadFromPeriod ? kMultimediaLead : std::chrono::nanoseconds::zero();
}

// Ticks come about `lead` ahead of our deadlines, give or take the system's
// own earliness.
std::chrono::nanoseconds MultimediaEarliness(std::chrono::nanoseconds period) {
  return std::min(kMultimediaEarliness + MultimediaLead(period), period / 2);
}

// Until `deadline` on the performance counter, without giving up the
// processor: a sleep would end a millisecond late. Never longer than a
// tick's earliness.
void SpinUntil(Clock::time_point deadline) {
  while (Clock::now() < deadline) YieldProcessor();
}

// The performance counter's time at the whole millisecond it is in: where
// the multimedia timer's own count of milliseconds starts (under Wine
// timeGetTime is exactly the counter's milliseconds).
Clock::time_point WholeMillisecond(Clock::time_point t) {
  return Clock::time_point(std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()));
}

std::uint32_t CounterMilliseconds() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
          .count());
}

// --- The multimedia timers -----------------------------------------------
//
// The system's timer calls MultimediaTick with our id as its user value; the
// id is looked up in a registry that is never destroyed, so a tick the
// system delivers late, after its timer was killed (timeKillEvent does not
// promise to wait for a tick already on its way), finds nothing and does
// nothing. Ids are unique in the process, over every MultimediaTimers object.

struct MultimediaTimer {
  const void* owner;  // the MultimediaTimers::State that started it
  std::chrono::nanoseconds period;
  std::chrono::nanoseconds earliness;
  std::chrono::nanoseconds lead;
  UINT periodMs = 0;
  Clock::time_point deadline;  // the next one to serve
  std::function<void()> callback;
  UINT systemId = 0;  // timeSetEvent's id; 0 until it has returned
  // The system's timer is a one-shot aimed just ahead of `deadline`, whose
  // tick sets the periodic one.
  bool oneShot = false;
  bool killed = false;      // Stop took it out of the registry
  DWORD runningThread = 0;  // the thread its callback runs on now, 0 for none
};

// Whether the system's periodic timer, set at `setAt`, ticks in step with a
// grid whose next deadline is `next`: its ticks (whole periods after the
// whole millisecond it was set in, and up to a millisecond later) then come
// about `lead` ahead of the deadlines, within the earliness.
bool InStep(Clock::time_point setAt, Clock::time_point next, const MultimediaTimer& t) {
  const auto ahead = next - (WholeMillisecond(setAt) + t.period);
  return ahead >= t.lead - 1ms && ahead <= t.lead + 2ms;
}

// The delay of a one-shot timer set at `now` whose tick is to come half a
// millisecond ahead of the system's in-step moment for `deadline`.
UINT OneShotDelay(Clock::time_point deadline, Clock::time_point now, const MultimediaTimer& t) {
  const auto aim = deadline - t.lead - 500us;
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(aim - WholeMillisecond(now));
  return static_cast<UINT>(std::max<std::chrono::milliseconds::rep>(ms.count(), 1));
}

UINT SetSystemTimer(UINT delayMs, TimerId id, bool periodic);

struct Registry {
  std::mutex mutex;
  std::condition_variable callbackDone;  // some runningThread went back to 0
  std::map<TimerId, std::shared_ptr<MultimediaTimer>> timers;
  TimerId lastId = 0;
};

Registry& Multimedia() {
  static Registry* registry = new Registry;  // never destroyed: late ticks read it
  return *registry;
}

// The tick of a one-shot timer: the periodic one is set now, in step with
// the grid, or the grid goes on from the system's. Outside the registry's
// lock, on the thread that runs the timer's callback.
void SetInStep(const std::shared_ptr<MultimediaTimer>& timer, TimerId id) {
  Registry& registry = Multimedia();
  const Clock::time_point setAt = Clock::now();
  const UINT systemId = SetSystemTimer(timer->periodMs, id, true);
  bool kill = false;
  {
    const std::lock_guard lock(registry.mutex);
    kill = timer->killed;
    if (!kill) {
      timer->systemId = systemId;
      timer->oneShot = false;
      if (!InStep(setAt, timer->deadline, *timer)) {
        timer->deadline = WholeMillisecond(setAt) + timer->period + timer->lead;
      }
    }
  }
  // Stopped meanwhile, with the one-shot's id: this one is ours to kill.
  if (kill && systemId != 0) ::timeKillEvent(systemId);
}

void CALLBACK MultimediaTick(UINT /*systemId*/, UINT /*message*/, DWORD_PTR user,
                             DWORD_PTR /*reserved1*/, DWORD_PTR /*reserved2*/) noexcept {
  Registry& registry = Multimedia();
  const auto id = static_cast<TimerId>(user);
  std::shared_ptr<MultimediaTimer> timer;
  Clock::time_point served;  // the deadline this tick serves, where it waits for it
  bool fire = false;
  bool oneShot = false;
  {
    const std::lock_guard lock(registry.mutex);
    const auto found = registry.timers.find(id);
    if (found == registry.timers.end()) return;
    MultimediaTimer& t = *found->second;
    // A tick while the previous callback still runs (on another thread of
    // the system's) is late: it is dropped, and callbacks of one timer never
    // overlap.
    if (t.runningThread != 0) return;
    const TickPlan plan = PlanTick(t.deadline, t.period, Clock::now(), t.earliness);
    t.deadline = plan.next;
    fire = plan.fire;
    oneShot = t.oneShot;
    if (!fire && !oneShot) return;
    t.runningThread = ::GetCurrentThreadId();
    timer = found->second;
    // A one-shot's tick comes further ahead, by its own aim.
    if (t.lead > Clock::duration::zero() || oneShot) served = plan.next - t.period;
  }
  // Outside the lock: Stop waits for this callback as for any other.
  if (oneShot) SetInStep(timer, id);
  if (fire) {
    SpinUntil(served);
    timer->callback();
  }
  {
    const std::lock_guard lock(registry.mutex);
    timer->runningThread = 0;
  }
  registry.callbackDone.notify_all();
  // A timer killed meanwhile leaves the last reference here: its captures
  // are destroyed outside the lock, free to call back into us.
  timer.reset();
}

UINT SetSystemTimer(UINT delayMs, TimerId id, bool periodic) {
  return ::timeSetEvent(delayMs, 0, &MultimediaTick, static_cast<DWORD_PTR>(id),
                        (periodic ? TIME_PERIODIC : TIME_ONESHOT) | TIME_KILL_SYNCHRONOUS);
}

}  // namespace

struct MultimediaTimers::State {
  explicit State(std::uint32_t offset) : clockOffsetMs(offset) {}
  ~State() {
    if (periodRaised) ::timeEndPeriod(1);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // From the first timer on, not before: a program that has yet to play a
  // session leaves the system's timer as it was.
  void RaisePeriod() {
    std::call_once(periodOnce, [this] { periodRaised = ::timeBeginPeriod(1) == TIMERR_NOERROR; });
  }

  const std::uint32_t clockOffsetMs;
  std::once_flag periodOnce;
  bool periodRaised = false;
};

MultimediaTimers::MultimediaTimers(std::uint32_t clockOffsetMs)
    : m_state(std::make_shared<State>(clockOffsetMs)) {}

MultimediaTimers::~MultimediaTimers() {
  std::vector<TimerId> mine;
  {
    Registry& registry = Multimedia();
    const std::lock_guard lock(registry.mutex);
    for (const auto& [id, timer] : registry.timers) {
      if (timer->owner == m_state.get()) mine.push_back(id);
    }
  }
  for (const TimerId id : mine) Stop(id);
}

TimerId MultimediaTimers::StartPeriodicFrom(std::int64_t startUs, std::uint32_t periodMs,
                                            std::function<void()> callback) {
  if (periodMs == 0 || !callback) return 0;
  m_state->RaisePeriod();
  auto timer = std::make_shared<MultimediaTimer>();
  timer->owner = m_state.get();
  timer->period = std::chrono::milliseconds(periodMs);
  timer->earliness = MultimediaEarliness(timer->period);
  timer->lead = MultimediaLead(timer->period);
  timer->periodMs = periodMs;
  timer->callback = std::move(callback);

  Registry& registry = Multimedia();
  TimerId id = 0;
  UINT delayMs = periodMs;
  {
    const std::lock_guard lock(registry.mutex);
    // Ids are not reused until the counter comes round, so a stale id held
    // after a kill cannot stop a newer timer.
    do {
      ++registry.lastId;
    } while (registry.lastId == 0 || registry.timers.count(registry.lastId) != 0);
    id = registry.lastId;
    const Clock::time_point now = Clock::now();
    timer->deadline = platform::FirstDeadline(platform::SteadyPoint(startUs), timer->period, now);
    // Set now, the system's periodic timer would tick out of step with a
    // grid that began at another moment: a one-shot aimed at the first
    // deadline sets it then.
    timer->oneShot = !InStep(now, timer->deadline, *timer);
    if (timer->oneShot) delayMs = OneShotDelay(timer->deadline, now, *timer);
    // In before the system's timer exists: its first tick may come before
    // timeSetEvent has returned.
    registry.timers.emplace(id, timer);
  }
  const bool oneShot = timer->oneShot;
  const UINT systemId = SetSystemTimer(delayMs, id, !oneShot);
  std::unique_lock lock(registry.mutex);
  if (systemId == 0) {
    if (!timer->killed) registry.timers.erase(id);
    lock.unlock();
    return 0;
  }
  if (timer->killed) {
    // Stopped by a guess of its id before timeSetEvent returned: the kill is
    // ours to finish.
    lock.unlock();
    ::timeKillEvent(systemId);
    return id;
  }
  // A one-shot that has ticked already has set the periodic timer in its
  // place, or is setting it.
  if (timer->oneShot == oneShot && timer->systemId == 0) timer->systemId = systemId;
  return id;
}

void MultimediaTimers::Stop(TimerId id) {
  if (id == 0) return;
  Registry& registry = Multimedia();
  std::shared_ptr<MultimediaTimer> timer;
  UINT systemId = 0;
  {
    const std::lock_guard lock(registry.mutex);
    const auto found = registry.timers.find(id);
    if (found == registry.timers.end() || found->second->owner != m_state.get()) return;
    timer = found->second;
    registry.timers.erase(found);  // from here on no tick of it starts a callback
    timer->killed = true;
    systemId = timer->systemId;
  }
  // Without our lock: under Wine a synchronous kill waits for the callback in
  // progress, which may want the lock before it returns.
  if (systemId != 0) ::timeKillEvent(systemId);
  {
    std::unique_lock lock(registry.mutex);
    // On the thread of its own callback, the callback is the caller itself:
    // waiting for it would never end.
    if (timer->runningThread != ::GetCurrentThreadId()) {
      registry.callbackDone.wait(lock, [&] { return timer->runningThread == 0; });
    }
  }
  timer.reset();  // the captures may go here, outside the lock
}

std::uint32_t MultimediaTimers::NowMs() {
  return static_cast<std::uint32_t>(::timeGetTime() + m_state->clockOffsetMs);
}

std::int64_t MultimediaTimers::NowUs() { return PerformanceMicroseconds(); }

// --- The waitable timers -------------------------------------------------

struct WaitableTimers::State {
  explicit State(std::uint32_t offset);
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  struct Timer {
    std::chrono::nanoseconds period;
    Clock::time_point deadline;
    // Shared with the timer thread, which keeps it alive while it runs even
    // when the timer is killed meanwhile.
    std::shared_ptr<const std::function<void()>> callback;
  };

  void Run();
  // Stops the thread and joins it; before anything else goes, since
  // callbacks still running use the object.
  void Shutdown();
  TimerId NewId();
  // Sleeps until `deadline` or a wake-up, whichever comes first.
  void WaitUntil(Clock::time_point deadline);

  const std::uint32_t clockOffsetMs;
  HANDLE timer = nullptr;  // the waitable timer, a synchronization (auto-reset) one
  HANDLE wake = nullptr;   // auto-reset event: timers changed, or stop
  bool highResolution = false;
  bool periodRaised = false;

  std::mutex mutex;
  std::condition_variable callbackDone;  // the running callback returned
  std::map<TimerId, Timer> timers;
  TimerId lastId = 0;
  TimerId runningId = 0;  // timer whose callback runs now, 0 for none
  bool stop = false;
  std::thread thread;
  std::thread::id threadId;
};

WaitableTimers::State::State(std::uint32_t offset) : clockOffsetMs(offset) {
  timer = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                   TIMER_ALL_ACCESS);
  highResolution = timer != nullptr;
  if (timer == nullptr) {
    // Older systems refuse the flag (ERROR_INVALID_PARAMETER); a plain
    // waitable timer keeps to the system's timer resolution, which
    // timeBeginPeriod(1) raises to a millisecond.
    timer = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    if (timer != nullptr) periodRaised = ::timeBeginPeriod(1) == TIMERR_NOERROR;
  }
  wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

WaitableTimers::State::~State() {
  Shutdown();
  if (timer != nullptr) ::CloseHandle(timer);
  if (wake != nullptr) ::CloseHandle(wake);
  if (periodRaised) ::timeEndPeriod(1);
}

void WaitableTimers::State::Shutdown() {
  {
    const std::lock_guard lock(mutex);
    stop = true;
  }
  if (wake != nullptr) ::SetEvent(wake);
  if (thread.joinable()) thread.join();
}

TimerId WaitableTimers::State::NewId() {
  // Ids are not reused until the counter comes round, so a stale id held
  // after a kill cannot stop a newer timer.
  do {
    ++lastId;
  } while (lastId == 0 || lastId == runningId || timers.count(lastId) != 0);
  return lastId;
}

void WaitableTimers::State::WaitUntil(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return;
  // Relative due times are negative, in 100 ns units; rounded up, so that
  // the wait never ends before the deadline.
  LARGE_INTEGER due;
  due.QuadPart = -((std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() + 99) / 100);
  if (::SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    const HANDLE handles[] = {wake, timer};
    ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    return;
  }
  // Not expected; the event's own timeout is the fallback.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  ::WaitForSingleObject(wake, static_cast<DWORD>(std::min<long long>(ms, 60'000)));
}

void WaitableTimers::State::Run() {
  ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  std::unique_lock lock(mutex);
  while (!stop) {
    if (timers.empty()) {
      lock.unlock();
      ::WaitForSingleObject(wake, INFINITE);
      lock.lock();
      continue;
    }
    // The earliest deadline; of equal ones the oldest timer.
    const auto due = std::min_element(
        timers.begin(), timers.end(),
        [](const auto& a, const auto& b) { return a.second.deadline < b.second.deadline; });
    Timer& t = due->second;
    const auto now = Clock::now();
    if (now < t.deadline) {
      // Also wakes for a new timer, a kill or the stop; the loop looks again.
      // A copy: a kill may free the timer while we wait.
      const Clock::time_point deadline = t.deadline;
      lock.unlock();
      WaitUntil(deadline);
      lock.lock();
      continue;
    }
    const TickPlan plan = PlanTick(t.deadline, t.period, now);
    t.deadline = plan.next;
    if (!plan.fire) continue;

    auto callback = t.callback;
    runningId = due->first;
    lock.unlock();
    (*callback)();
    // A timer killed meanwhile leaves the last reference here: its captures
    // are destroyed outside the lock, free to call back into us.
    callback.reset();
    lock.lock();
    runningId = 0;
    callbackDone.notify_all();
  }
}

WaitableTimers::WaitableTimers(std::uint32_t clockOffsetMs)
    : m_state(std::make_shared<State>(clockOffsetMs)) {}

WaitableTimers::~WaitableTimers() { m_state->Shutdown(); }

bool WaitableTimers::HighResolution() const { return m_state->highResolution; }

TimerId WaitableTimers::StartPeriodicFrom(std::int64_t startUs, std::uint32_t periodMs,
                                          std::function<void()> callback) {
  State& s = *m_state;
  if (periodMs == 0 || !callback || s.timer == nullptr || s.wake == nullptr) return 0;
  auto shared = std::make_shared<const std::function<void()>>(std::move(callback));
  const std::lock_guard lock(s.mutex);
  if (!s.thread.joinable()) {
    try {
      s.thread = std::thread([&s] { s.Run(); });
    } catch (const std::system_error&) {
      return 0;
    }
    s.threadId = s.thread.get_id();
  }
  const TimerId id = s.NewId();
  const std::chrono::nanoseconds period = std::chrono::milliseconds(periodMs);
  const Clock::time_point first =
      platform::FirstDeadline(platform::SteadyPoint(startUs), period, Clock::now());
  s.timers.emplace(id, State::Timer{period, first, std::move(shared)});
  ::SetEvent(s.wake);
  return id;
}

void WaitableTimers::Stop(TimerId id) {
  if (id == 0) return;  // no timer has it, and it marks "no callback running"
  State& s = *m_state;
  std::unique_lock lock(s.mutex);
  const auto found = s.timers.find(id);
  if (found == s.timers.end()) return;
  // The callback's last reference may be this one when no tick is running:
  // it goes outside the lock.
  auto callback = std::move(found->second.callback);
  s.timers.erase(found);
  ::SetEvent(s.wake);
  // On the timer thread a running callback of this timer is the caller
  // itself: waiting for it would never end.
  if (std::this_thread::get_id() != s.threadId) {
    s.callbackDone.wait(lock, [&] { return s.runningId != id; });
  }
  lock.unlock();
  callback.reset();
}

std::uint32_t WaitableTimers::NowMs() { return CounterMilliseconds() + m_state->clockOffsetMs; }

std::int64_t WaitableTimers::NowUs() { return PerformanceMicroseconds(); }

}  // namespace varnel::win32
