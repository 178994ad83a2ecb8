// Many short sessions of the display on the real timer thread, drawn by the
// software device through the presenter that hands frames to the window's
// thread, each stopped by Escape at a random instant or left to run out.
// What the deterministic tests cannot show: that a stop never deadlocks with
// a tick waiting on the window's thread, that no tick outlives its session,
// and (under ThreadSanitizer) that the two threads share nothing unguarded.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backends/posix/periodic_timers.h"
#include "backends/sdl/sdl_presenter.h"
#include "base/frame_size.h"
#include "display/display_device.h"
#include "platform/window_system.h"
#include "renderer/software_device.h"
#include "tests/support/fake_window_system.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "windows/session_display_window.h"

namespace varnel::tests {

using base::kFrameHeight;
using base::kFrameWidth;
using display::kFadeStep;
using display::kFullFigureSize;
using display::kWarmUpFrames;
using display::PeriodForRate;
using display::PhaseEngine;
using display::SessionOutcome;
using windows::SessionDisplayServices;
using windows::SessionDisplayWindow;
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kSessions = 120;
// Fast refreshes keep a fade (151 frames) short.
constexpr std::uint32_t kRefreshRate = 10000;
// Far beyond any session here: only a session that never ends gets there.
constexpr auto kSessionLimit = 60s;
// Longer still: the window's thread itself is stuck, so only another thread
// can end the test.
constexpr auto kDeadlockLimit = 120s;

// Ends the process when an armed session has not been disarmed in time: a
// stop that deadlocks blocks the very thread that would report it.
class Watchdog {
 public:
  Watchdog() : m_thread([this] { Watch(); }) {}
  ~Watchdog() {
    {
      const std::lock_guard lock(m_mutex);
      m_done = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  void Arm(std::string what) {
    {
      const std::lock_guard lock(m_mutex);
      m_what = std::move(what);
      m_deadline = Clock::now() + kDeadlockLimit;
      m_armed = true;
      ++m_generation;
    }
    m_changed.notify_all();
  }
  void Disarm() {
    {
      const std::lock_guard lock(m_mutex);
      m_armed = false;
    }
    m_changed.notify_all();
  }

 private:
  void Watch() {
    std::unique_lock lock(m_mutex);
    while (!m_done) {
      if (!m_armed) {
        m_changed.wait(lock);
        continue;
      }
      const auto generation = m_generation;
      if (!m_changed.wait_until(lock, m_deadline,
                                [&] { return m_done || !m_armed || m_generation != generation; })) {
        std::fprintf(stderr, "deadlock: %s has not ended\n", m_what.c_str());
        std::abort();
      }
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_done = false;
  bool m_armed = false;
  unsigned m_generation = 0;
  Clock::time_point m_deadline;
  std::string m_what;
  std::thread m_thread;
};

// The real timers, keeping the ids started and not yet killed. A thread can
// be preempted anywhere; pausing some starts widens the gap between a tick's
// last look at the session and its new timer, where a stop may fall.
class TrackedTimers final : public platform::PeriodicTimers {
 public:
  TimerId StartPeriodicFrom(std::int64_t startUs, std::uint32_t periodMs,
                            std::function<void()> callback) override {
    thread_local std::minstd_rand random(std::random_device{}());
    if (random() % 2 == 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % 500));
    const TimerId id = m_inner.StartPeriodicFrom(startUs, periodMs, std::move(callback));
    if (id != 0) {
      const std::lock_guard lock(m_mutex);
      m_live.insert(id);
    }
    return id;
  }
  void Stop(TimerId id) override {
    m_inner.Stop(id);
    const std::lock_guard lock(m_mutex);
    m_live.erase(id);
  }
  std::uint32_t NowMs() override { return m_inner.NowMs(); }
  std::int64_t NowUs() override { return m_inner.NowUs(); }

  std::size_t Running() {
    const std::lock_guard lock(m_mutex);
    return m_live.size();
  }

 private:
  posix::PosixPeriodicTimers m_inner;
  std::mutex m_mutex;
  std::set<TimerId> m_live;
};

// Where the presenter shows the frames: the screen, which keeps nothing.
// The fake window would copy every frame, which only slows the run.
class Screen final : public platform::NativeWindow {
 public:
  platform::WindowId Id() const override { return 0; }
  void SetBounds(const base::Rect&) override {}
  base::Rect Bounds() const override { return {0, 0, kFrameWidth, kFrameHeight}; }
  void SetTitle(const std::string&) override {}
  void Show() override {}
  void Hide() override {}
  void Raise() override {}
  bool OnScreen() const override { return true; }
  void Present(const base::Bitmap&) override {}
};

// The device owns its presenter; the test keeps a share of it so that its
// cancelPresents can reach it as the program does through the device. Counts
// the frames, by which the test picks the instant of its Escape.
class SharedPresenter final : public platform::FramePresenter {
 public:
  SharedPresenter(std::shared_ptr<platform::FramePresenter> inner, std::atomic<int>& frames)
      : m_inner(std::move(inner)), m_frames(frames) {}
  std::optional<platform::PresentStamp> Present(const base::Bitmap& frame) override {
    ++m_frames;
    return m_inner->Present(frame);
  }
  platform::PresentPath Path() const override { return m_inner->Path(); }
  bool Lost() const override { return m_inner->Lost(); }
  void Restore() override { m_inner->Restore(); }
  void Cancel() override { m_inner->Cancel(); }

 private:
  std::shared_ptr<platform::FramePresenter> m_inner;
  std::atomic<int>& m_frames;
};

struct Session {
  std::array<std::uint16_t, 3> durations{};
  std::array<float, 3> rates{};
  std::array<std::uint8_t, 3> figures{};
  std::array<std::uint16_t, 3> colours{};
  bool fade = false;
  bool escape = false;
  // Escape this long after this many frames were presented, wherever the
  // session is then: a fade, a tick, a phase change. Counting frames rather
  // than time spreads the instants over the session however fast the build
  // draws; the delay puts them between frames too.
  int escapeAtFrame = 0;
  std::chrono::microseconds escapeDelay{0};

  std::string Describe(int number) const {
    std::string text = "session " + std::to_string(number) + ": durations";
    for (const auto d : durations) text += " " + std::to_string(d);
    text += ", rates";
    for (const auto r : rates) text += " " + std::to_string(r);
    text += fade ? ", fading" : "";
    if (escape) {
      text += ", Escape " + std::to_string(escapeDelay.count()) + " us after frame " +
              std::to_string(escapeAtFrame);
    }
    return text;
  }

  static constexpr int kFadeFrames = kFullFigureSize / kFadeStep + 1;
  // The frames presented by the start, before any key can come.
  int StartFrames() const { return kWarmUpFrames + (fade ? kFadeFrames : 0); }
  // About how many frames the whole session presents.
  int Frames() const {
    int frames = StartFrames() + (fade ? 5 * kFadeFrames : 0);
    for (std::size_t i = 0; i < 3; ++i) {
      frames += durations[i] * 1000 / PeriodForRate(rates[i]) + 2;
    }
    return frames;
  }
};

// Mostly phases of no duration, which change every few ticks; rarely a
// phase of a second, so that some Escapes land in steady ticking. Only
// sessions that are stopped get one: a whole second per phase would make
// the test slow.
Session RandomSession(std::mt19937& random) {
  auto chance = [&](int in) { return std::uniform_int_distribution<int>(1, in)(random) == 1; };
  Session s;
  s.escape = !chance(4);
  s.fade = chance(6);
  for (std::size_t i = 0; i < 3; ++i) {
    // Periods of 1 to 5 ms.
    s.rates[i] = std::uniform_real_distribution<float>(100.0f, 500.0f)(random);
    s.figures[i] = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 14)(random));
    s.colours[i] = static_cast<std::uint16_t>(std::uniform_int_distribution<int>(0, 1279)(random));
  }
  if (s.escape && !s.fade && chance(15)) {
    s.durations[std::uniform_int_distribution<std::size_t>(0, 2)(random)] = 1;
  }
  // Some a little past the end: the session may have run out by then.
  s.escapeAtFrame = std::uniform_int_distribution<int>(s.StartFrames(), s.Frames() + 2)(random);
  s.escapeDelay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 2000)(random));
  return s;
}

class MonitorStressTest : public ::testing::Test {
 protected:
  MonitorStressTest() {
    mainForm.Show();
    app.ProcessMessages();
  }

  SessionDisplayServices Services() {
    auto graphics = [this]() -> std::unique_ptr<platform::Graphics> {
      return std::make_unique<renderer::SoftwareGraphics>(
          std::vector<std::vector<platform::DisplayMode>>{
              {{kFrameWidth, kFrameHeight, 60, platform::PixelFormat::X8R8G8B8}}},
          [this](platform::NativeWindow*,
                 const platform::PresentParameters&) -> std::unique_ptr<platform::FramePresenter> {
            presenter = std::make_shared<sdl::SdlPresenter>(&screen, app.System(), app.Poster(),
                                                            kRefreshRate);
            return std::make_unique<SharedPresenter>(presenter, frames);
          });
    };
    return {
        {timers, std::move(graphics), [](int) {},  // the warm-up has no display mode to wait for
         [] {},
         [this] {
           if (presenter) presenter->Cancel();
         },
         [this](bool lost) {
           if (presenter) presenter->SetLost(lost);
         }},
        [] {}};
  }

  tests::FakeWindowSystem system;
  toolkit::Application app{system, &system.boxes};
  toolkit::Form mainForm{app};
  TrackedTimers timers;
  Screen screen;
  // The presenter of the current device; made and cancelled on this thread.
  std::shared_ptr<sdl::SdlPresenter> presenter;
  std::atomic<int> frames{0};
};

TEST_F(MonitorStressTest, SessionsStoppedAtRandomInstantsEndCleanly) {
  std::mt19937 random(20240611);
  Watchdog watchdog;
  for (int number = 0; number < kSessions; ++number) {
    const Session session = RandomSession(random);
    const std::string what = session.Describe(number);
    SCOPED_TRACE(what);
    watchdog.Arm(what);

    auto monitor = std::make_unique<SessionDisplayWindow>(app, Services());
    PhaseEngine& engine = monitor->Engine();
    engine.Inputs.durations = session.durations;
    engine.Inputs.rates = session.rates;
    engine.Inputs.figures = session.figures;
    engine.Inputs.colours = session.colours;
    engine.Inputs.fadeFigures = session.fade;
    frames = 0;
    monitor->Show();
    app.ProcessMessages();  // the focus starts the session
    ASSERT_TRUE(engine.SessionRunning) << "the session did not start";

    const auto started = Clock::now();
    std::optional<Clock::time_point> escapeAt;
    bool escaped = false;
    while (monitor->Visible() && Clock::now() - started < kSessionLimit) {
      if (session.escape && !escapeAt && frames >= session.escapeAtFrame) {
        escapeAt = Clock::now() + session.escapeDelay;
      }
      if (escapeAt && Clock::now() >= *escapeAt) {
        monitor->OnKeyDown(platform::keys::kEscape);
        escaped = true;
      }
      // Also after the key: the loop's turn runs the tasks posted meanwhile,
      // an end of phase 3 among them, before the launch reads the flags.
      app.ProcessMessages();
      std::this_thread::sleep_for(50us);
    }

    ASSERT_FALSE(monitor->Visible()) << "the session did not end";
    EXPECT_FALSE(engine.SessionRunning);
    EXPECT_EQ(monitor->Outcome(), escaped ? SessionOutcome::Aborted : SessionOutcome::Completed);
    EXPECT_EQ(timers.Running(), 0u);
    monitor.reset();
    app.ProcessMessages();  // frames handed over after the stop find it cancelled
    watchdog.Disarm();
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace varnel::tests