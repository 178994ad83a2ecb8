// One whole session as the display plays it: three 10 s phases at 2.5, 3.5
// and 3.75 Hz (figure 4, no fading) run by SessionDisplayWindow on a periodic timer,
// drawn by the software device into a presenter that timestamps each frame
// instead of showing it. Played once on our timer and once on SDL_AddTimer
// (through an adapter to PeriodicTimers), one after the other.
//
// Per phase, times from where its timer's grid began (the tick that ended
// the phase before, or the end of the warm-up):
//   end:    how long after the nominal duration the tick that ended the
//           phase began, and how much later still its timer was killed and
//           the next phase (or the stop) took over: the dark frame's present
//           waits for a refresh first;
//   ticks:  lateness of tick i against i * period (median / max); a dropped
//           tick or drift shows here;
//   cycles: figure frames against duration * rate.
// The engine tests for the end only on ticks that draw a dark frame, every
// second tick, so an end on time is up to one cycle (two periods) late.
//
// Checks (exit status 1 when one fails): end <= 2 periods late, no tick more
// than 1 period late, cycles within 1 of duration * rate.
//
// Usage: session_bench [--timer=ours|sdl|both] [--seconds=N] [--no-refresh-wait]
// Present returns at the next 60 Hz boundary, as the window's presenter
// does; with --no-refresh-wait it returns at once.

#include <SDL.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backends/posix/periodic_timers.h"
#include "base/frame_size.h"
#include "bench/thread_policy.h"
#include "display/display_device.h"
#include "platform/frame_presenter.h"
#include "platform/periodic_timers.h"
#include "renderer/software_device.h"
#include "tests/support/fake_window_system.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "windows/session_display_window.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using varnel::platform::PeriodicTimers;

constexpr std::array<float, 3> kRates = {2.5f, 3.5f, 3.75f};
constexpr std::uint8_t kFigure = 4;  // the whole screen: any lit pixel marks a figure frame
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr auto kRefreshPeriod =
    std::chrono::nanoseconds(1'000'000'000 / varnel::display::kDisplayRefreshRate);

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// --- the timers ------------------------------------------------------------

// SDL_AddTimer behind PeriodicTimers. SDL_RemoveTimer neither waits for a
// callback in progress nor stops one that SDL is about to start, so kills
// are tracked here: a killed timer's callback does not run, and Stop
// from another thread waits for one that runs. SDL reschedules each tick
// from when it woke, not on a grid; that is kept, it is what is compared.
// SDL_Quit must come first: it joins SDL's timer thread, which may still be
// about to call a timer removed just before.
class SdlTimers final : public PeriodicTimers {
 public:
  TimerId StartPeriodicFrom(std::int64_t startUs, std::uint32_t periodMs,
                            std::function<void()> callback) override {
    if (periodMs == 0 || !callback) return 0;
    std::lock_guard lock(m_mutex);
    const TimerId id = ++m_lastId;
    // SDL's thread may call before SDL_AddTimer returns; it waits on the
    // mutex and finds the timer in place.
    m_contexts.push_back({this, id});
    Timer& timer = m_timers[id];
    timer.callback = std::make_shared<const std::function<void()>>(std::move(callback));
    timer.periodMs = periodMs;
    // Only the first tick can be put on the grid: SDL counts each interval
    // from when it woke.
    const auto now = Clock::now();
    const auto first = varnel::platform::FirstDeadline(varnel::platform::SteadyPoint(startUs),
                                                       std::chrono::milliseconds(periodMs), now);
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(first - now).count();
    timer.sdlId = SDL_AddTimer(static_cast<Uint32>(std::max<std::int64_t>(delay, 1)),
                               &SdlTimers::Tick, &m_contexts.back());
    if (timer.sdlId == 0) {
      m_timers.erase(id);
      return 0;
    }
    return id;
  }

  void Stop(TimerId id) override {
    std::unique_lock lock(m_mutex);
    if (const auto it = m_timers.find(id); it != m_timers.end()) {
      SDL_RemoveTimer(it->second.sdlId);
      m_timers.erase(it);
    }
    if (std::this_thread::get_id() == m_timerThread) return;
    m_callbackDone.wait(lock, [&] { return m_runningId != id; });
  }

  std::uint32_t NowMs() override { return SDL_GetTicks(); }
  std::int64_t NowUs() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
  }

 private:
  struct Timer {
    std::shared_ptr<const std::function<void()>> callback;
    SDL_TimerID sdlId = 0;
    Uint32 periodMs = 0;
  };
  struct Context {
    SdlTimers* timers;
    TimerId id;
  };

  static Uint32 Tick(Uint32 /*interval*/, void* param) {
    const auto& context = *static_cast<const Context*>(param);
    SdlTimers& self = *context.timers;
    std::shared_ptr<const std::function<void()>> callback;
    {
      std::lock_guard lock(self.m_mutex);
      self.m_timerThread = std::this_thread::get_id();
      const auto it = self.m_timers.find(context.id);
      if (it == self.m_timers.end()) return 0;
      callback = it->second.callback;
      self.m_runningId = context.id;
    }
    (*callback)();
    callback.reset();
    std::lock_guard lock(self.m_mutex);
    self.m_runningId = 0;
    self.m_callbackDone.notify_all();
    const auto it = self.m_timers.find(context.id);
    return it != self.m_timers.end() ? it->second.periodMs : 0;
  }

  std::mutex m_mutex;
  std::condition_variable m_callbackDone;
  std::map<TimerId, Timer> m_timers;
  std::deque<Context> m_contexts;  // stable addresses for SDL's param
  TimerId m_lastId = 0;
  TimerId m_runningId = 0;
  std::thread::id m_timerThread;
};

// What one phase's timer did.
struct PhaseLog {
  std::uint32_t periodMs = 0;
  Clock::time_point set;     // where its grid began
  Clock::time_point killed;  // first kill
  bool wasKilled = false;
  std::vector<Clock::time_point> ticks;
};

// Passes every call on, noting when each timer was set and killed and when
// each of its ticks began. The n-th timer set is phase n.
class RecordingTimers final : public PeriodicTimers {
 public:
  explicit RecordingTimers(PeriodicTimers& inner) : m_inner(inner) {}

  TimerId StartPeriodicFrom(std::int64_t startUs, std::uint32_t periodMs,
                            std::function<void()> callback) override {
    std::size_t phase = 0;
    {
      std::lock_guard lock(m_mutex);
      m_phases.emplace_back();
      phase = m_phases.size() - 1;
      m_phases[phase].periodMs = periodMs;
      m_phases[phase].ticks.reserve(1024);
      m_phases[phase].set = varnel::platform::SteadyPoint(startUs);
    }
    m_current.store(static_cast<int>(phase + 1));
    auto tick = [this, phase, callback = std::move(callback)] {
      {
        std::lock_guard lock(m_mutex);
        m_phases[phase].ticks.push_back(Clock::now());
        if (m_policy.empty()) m_policy = ThreadPolicy();
      }
      callback();
    };
    const TimerId id = m_inner.StartPeriodicFrom(startUs, periodMs, std::move(tick));
    std::lock_guard lock(m_mutex);
    m_ids[id] = phase;
    return id;
  }

  void Stop(TimerId id) override {
    {
      std::lock_guard lock(m_mutex);
      if (const auto it = m_ids.find(id); it != m_ids.end() && !m_phases[it->second].wasKilled) {
        m_phases[it->second].killed = Clock::now();
        m_phases[it->second].wasKilled = true;
      }
    }
    m_inner.Stop(id);
  }

  std::uint32_t NowMs() override { return m_inner.NowMs(); }
  std::int64_t NowUs() override { return m_inner.NowUs(); }

  // 0 before the first timer, then the phase whose timer was set last.
  int CurrentPhase() const { return m_current.load(); }
  // Read once the session is over.
  std::deque<PhaseLog> Phases() const {
    std::lock_guard lock(m_mutex);
    return m_phases;
  }
  std::string Policy() const {
    std::lock_guard lock(m_mutex);
    return m_policy;
  }

 private:
  PeriodicTimers& m_inner;
  mutable std::mutex m_mutex;
  std::deque<PhaseLog> m_phases;  // references stay valid as phases are added
  std::map<TimerId, std::size_t> m_ids;
  std::atomic<int> m_current{0};
  std::string m_policy;
};

// --- the frames ------------------------------------------------------------

struct FrameRecord {
  Clock::time_point at;
  int phase;
  bool figure;
};

// The frames presented in one session, and the cancellation the display asks
// for at a stop.
struct FrameLog {
  std::mutex mutex;
  std::condition_variable changed;
  bool cancelled = false;
  std::vector<FrameRecord> frames;

  void Cancel() {
    {
      std::lock_guard lock(mutex);
      cancelled = true;
    }
    changed.notify_all();
  }
};

// Stands in for the full-screen window: notes the frame and, like the
// window's presenter, returns at the next refresh boundary.
class RecordingPresenter final : public varnel::platform::FramePresenter {
 public:
  RecordingPresenter(std::shared_ptr<FrameLog> log, std::function<int()> phase, bool waitForRefresh)
      : m_log(std::move(log)), m_phase(std::move(phase)), m_waitForRefresh(waitForRefresh) {}

  std::optional<varnel::platform::PresentStamp> Present(
      const varnel::base::Bitmap& frame) override {
    const auto at = Clock::now();
    const bool figure = std::any_of(frame.pixels.begin(), frame.pixels.end(),
                                    [](std::uint32_t p) { return p != kBlack; });
    std::unique_lock lock(m_log->mutex);
    if (m_log->cancelled) return std::nullopt;
    m_log->frames.push_back({at, m_phase(), figure});
    const varnel::platform::PresentStamp stamp{
        std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count(),
        std::nullopt};
    if (!m_waitForRefresh) return stamp;
    const auto next = m_epoch + ((Clock::now() - m_epoch) / kRefreshPeriod + 1) * kRefreshPeriod;
    if (m_log->changed.wait_until(lock, next, [this] { return m_log->cancelled; })) {
      return std::nullopt;
    }
    return stamp;
  }
  varnel::platform::PresentPath Path() const override {
    return {"software", static_cast<std::uint32_t>(std::chrono::seconds(1) / kRefreshPeriod),
            false};
  }
  bool Lost() const override { return false; }
  void Restore() override {}
  void Cancel() override { m_log->Cancel(); }

 private:
  std::shared_ptr<FrameLog> m_log;
  std::function<int()> m_phase;
  bool m_waitForRefresh;
  Clock::time_point m_epoch = Clock::now();
};

// --- the window system -----------------------------------------------------

// The fake window system on the real clock: waits block for real time, and
// the posts from the timer thread wake them.
class RealTimeWindowSystem final : public varnel::tests::FakeWindowSystem {
 public:
  bool WaitEvent(varnel::platform::Event& event, int timeoutMs) override {
    const auto until = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
      if (varnel::tests::FakeWindowSystem::WaitEvent(event, 0)) return true;
      if (timeoutMs == 0) return false;
      std::unique_lock lock(m_mutex);
      const auto woken = [this] { return m_woken; };
      if (timeoutMs < 0) {
        m_wake.wait(lock, woken);
      } else if (!m_wake.wait_until(lock, until, woken)) {
        return false;
      }
      m_woken = false;
    }
  }
  void Wake() override {
    varnel::tests::FakeWindowSystem::Wake();
    {
      std::lock_guard lock(m_mutex);
      m_woken = true;
    }
    m_wake.notify_all();
  }
  std::uint64_t Milliseconds() const override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
            .count());
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_woken = false;
};

// --- one session -----------------------------------------------------------

struct SessionResult {
  std::deque<PhaseLog> phases;
  std::vector<FrameRecord> frames;
  Clock::duration wall{};  // ShowModal, warm-up included
  bool aborted = true;
  std::string policy;
  // The engine's own timing from the presents' stamps.
  varnel::display::SessionTiming timing;
};

SessionResult PlaySession(PeriodicTimers& timers, std::uint16_t seconds, bool waitForRefresh) {
  using namespace varnel;
  RecordingTimers recording(timers);
  auto frames = std::make_shared<FrameLog>();

  RealTimeWindowSystem system;
  varnel::toolkit::Application app(system, &system.boxes);
  varnel::toolkit::Form mainForm(app);
  mainForm.Show();
  app.ProcessMessages();

  const varnel::renderer::PresenterFactory presenters =
      [frames, &recording, waitForRefresh](varnel::platform::NativeWindow*,
                                           const varnel::platform::PresentParameters&) {
        return std::make_unique<RecordingPresenter>(
            frames, [&recording] { return recording.CurrentPhase(); }, waitForRefresh);
      };
  // Services the bench has no use for stay empty.
  varnel::windows::SessionDisplayServices services{
      .engine = {
          .timers = recording,
          .graphicsFactory = [presenters]() -> std::unique_ptr<varnel::platform::Graphics> {
            return std::make_unique<varnel::renderer::SoftwareGraphics>(
                std::vector<std::vector<varnel::platform::DisplayMode>>{
                    {{varnel::base::kFrameWidth, varnel::base::kFrameHeight,
                      varnel::display::kDisplayRefreshRate,
                      varnel::platform::PixelFormat::X8R8G8B8}}},
                presenters);
          },
          .sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); },
          .leftClick = {},
          .cancelPresents = [frames] { frames->Cancel(); },
          .displayLost = {},
      },
      .repaintMainWindow = {},
  };

  SessionResult result;
  {
    varnel::windows::SessionDisplayWindow monitor(app, std::move(services));
    varnel::display::PhaseInputs& in = monitor.Engine().Inputs;
    in.durations = {seconds, seconds, seconds};
    in.rates = kRates;
    in.figures = {kFigure, kFigure, kFigure};
    in.colours = {0, 512, 1024};
    in.fadeFigures = false;
    in.showCodeImage = false;
    const auto start = Clock::now();
    monitor.ShowModal();
    result.wall = Clock::now() - start;
    result.aborted = monitor.Outcome() != varnel::display::SessionOutcome::Completed;
    result.timing = monitor.Engine().Timing();
  }
  result.phases = recording.Phases();
  result.policy = recording.Policy();
  std::lock_guard lock(frames->mutex);
  result.frames = frames->frames;
  return result;
}

// --- the report ------------------------------------------------------------

struct PhaseFigures {
  double lateMs = 0;      // the ending tick
  double handOverMs = 0;  // from the ending tick to the kill
  double limitMs = 0;     // two periods
  double tickMedianMs = 0;
  double tickMaxMs = 0;
  std::size_t ticks = 0;
  int cycles = 0;
  double expected = 0;
  bool ok = false;
};

PhaseFigures Analyse(const PhaseLog& log, const std::vector<FrameRecord>& frames, int phase,
                     std::uint16_t seconds) {
  PhaseFigures f;
  const double period = log.periodMs;
  if (log.wasKilled && !log.ticks.empty()) {
    f.lateMs = Ms(log.ticks.back() - log.set) - seconds * 1000.0;
    f.handOverMs = Ms(log.killed - log.ticks.back());
  }
  f.limitMs = 2 * period;
  std::vector<double> lateness;
  for (std::size_t i = 0; i < log.ticks.size(); ++i) {
    lateness.push_back(Ms(log.ticks[i] - log.set) - static_cast<double>(i + 1) * period);
  }
  f.ticks = lateness.size();
  if (!lateness.empty()) {
    std::sort(lateness.begin(), lateness.end());
    f.tickMedianMs = lateness[(lateness.size() - 1) / 2];
    f.tickMaxMs = lateness.back();
  }
  f.cycles =
      static_cast<int>(std::count_if(frames.begin(), frames.end(), [&](const FrameRecord& r) {
        return r.phase == phase && r.figure;
      }));
  f.expected = seconds * static_cast<double>(kRates[static_cast<std::size_t>(phase - 1)]);
  f.ok = log.wasKilled && !log.ticks.empty() && f.lateMs <= f.limitMs && f.tickMaxMs <= period &&
         std::abs(f.cycles - f.expected) <= 1.0;
  return f;
}

bool Report(const char* name, const SessionResult& r, std::uint16_t seconds) {
  std::printf("\n%s timer (callbacks on %s)%s\n", name, r.policy.empty() ? "?" : r.policy.c_str(),
              r.aborted ? "  SESSION ABORTED" : "");
  std::printf(
      "phase | rate    | period | end late ms (limit) + hand-over | ticks: n, late ms median / max "
      "| cycles / expected |\n");
  bool ok = !r.aborted && r.phases.size() == 3;
  for (std::size_t p = 0; p < std::min<std::size_t>(r.phases.size(), 3); ++p) {
    const PhaseLog& log = r.phases[p];
    const PhaseFigures f = Analyse(log, r.frames, static_cast<int>(p + 1), seconds);
    std::printf(
        "  %zu   | %4.2f Hz | %3u ms | %7.1f (%5.0f) + %5.1f         | %3zu, %7.3f / %7.3f         "
        " | %3d / %5.1f        | %s\n",
        p + 1, static_cast<double>(kRates[p]), log.periodMs, f.lateMs, f.limitMs, f.handOverMs,
        f.ticks, f.tickMedianMs, f.tickMaxMs, f.cycles, f.expected, f.ok ? "ok" : "FAIL");
    ok = ok && f.ok;
  }
  std::printf(
      "stamps (%s, %u Hz): phase | presents | cycles | measured s | half-period ms mean / sd "
      "| missed refreshes | clock steps\n",
      r.timing.path.name.c_str(), r.timing.path.refreshHz);
  for (std::size_t p = 0; p < 3; ++p) {
    const varnel::display::PhaseTiming& t = r.timing.phases[p];
    std::printf("  %zu | %4d | %3d | %7.3f | %8.3f / %6.3f | %lld | %d\n", p + 1, t.presents,
                t.cycles, static_cast<double>(t.measuredDurationUs) / 1e6,
                t.halfPeriodMeanUs / 1000, t.halfPeriodStdDevUs / 1000,
                static_cast<long long>(t.missedRefreshes.value_or(-1)), t.clockSteps);
  }
  if (r.phases.size() >= 3 && r.phases[2].wasKilled) {
    std::printf(
        "session: phase 1 timer set -> phase 3 end %.1f ms (nominal %u ms); "
        "ShowModal %.1f ms\n",
        Ms(r.phases[2].killed - r.phases[0].set), 3u * seconds * 1000u, Ms(r.wall));
  }
  if (r.phases.size() != 3) std::printf("%zu timers were set, not 3\n", r.phases.size());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string which = "both";
  std::uint16_t seconds = 10;
  bool waitForRefresh = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--timer=", 0) == 0) {
      which = arg.substr(8);
    } else if (arg.rfind("--seconds=", 0) == 0) {
      seconds = static_cast<std::uint16_t>(std::strtoul(arg.c_str() + 10, nullptr, 10));
    } else if (arg == "--no-refresh-wait") {
      waitForRefresh = false;
    } else {
      std::fprintf(
          stderr,
          "usage: session_bench [--timer=ours|sdl|both] [--seconds=N] [--no-refresh-wait]\n");
      return 2;
    }
  }
  if ((which != "ours" && which != "sdl" && which != "both") || seconds == 0) {
    std::fprintf(stderr, "session_bench: bad arguments\n");
    return 2;
  }

  // A session that never ends must not hang a check.
  const auto runs = which == "both" ? 2 : 1;
  std::thread([limit = std::chrono::seconds(runs * (3 * seconds + 30))] {
    std::this_thread::sleep_for(limit);
    std::fprintf(stderr, "session_bench: no end after %lld s\n",
                 static_cast<long long>(limit.count()));
    std::_Exit(1);
  }).detach();

  std::printf("3 phases of %u s, figure %u, %s\n", seconds, kFigure,
              waitForRefresh ? "presents paced to 60 Hz" : "presents return at once");
  bool ok = true;
  if (which != "sdl") {
    varnel::posix::PosixPeriodicTimers timers;
    ok = Report("ours (PosixPeriodicTimers)", PlaySession(timers, seconds, waitForRefresh),
                seconds) &&
         ok;
  }
  if (which != "ours") {
    if (SDL_Init(SDL_INIT_TIMER) != 0) {
      std::fprintf(stderr, "session_bench: %s\n", SDL_GetError());
      return 1;
    }
    SdlTimers timers;
    const SessionResult result = PlaySession(timers, seconds, waitForRefresh);
    SDL_Quit();
    ok = Report("SDL_AddTimer", result, seconds) && ok;
  }
  std::printf("\n%s\n", ok ? "all phases within limits" : "SOME PHASE OUT OF LIMITS");
  return ok ? 0 : 1;
}
