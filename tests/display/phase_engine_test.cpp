// The phase engine without any window: fake timers and graphics, and a
// window's thread that is a queue the test empties by hand. What the window
// tests cannot show: the exact calls the engine makes on its window, that the
// end of a session waits for the window's thread, and that a task posted
// before the engine went does nothing.

#include "display/phase_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics_device.h"
#include "tests/support/fake_graphics.h"
#include "tests/support/manual_timers.h"
#include "tests/support/recording_thread_scheduling.h"

namespace varnel::tests {

using display::PhaseEngine;
using display::PhaseEngineServices;
using display::PhaseEngineWindow;
using display::PhaseTiming;
using display::SchedulingRecord;
using display::SessionOutcome;
using display::SessionTiming;
namespace {

using platform::DeviceResult;
using platform::PixelFormat;
using platform::TimingThread;

constexpr char kNoGraphics[] = "DirectX 9.0 или выше не установлен!";
constexpr char kNoVertexBuffer[] = "Error Creating Vertex Buffer";

class PhaseEngineTest : public ::testing::Test {
 public:
  PhaseEngineTest() { graphics->adapters = {{{800, 600, 60, PixelFormat::X8R8G8B8}}}; }

  std::unique_ptr<PhaseEngine> Make(std::array<std::uint16_t, 3> durations) {
    PhaseEngineServices services{timers,
                                 [this]() -> std::unique_ptr<platform::Graphics> {
                                   if (noGraphics) return nullptr;
                                   return std::make_unique<tests::FakeGraphics>(graphics);
                                 },
                                 [this](int ms) {
                                   if (sleep) sleep(ms);
                                 },
                                 [] {},
                                 [this] { calls.push_back("cancel presents"); },
                                 [](bool) {},
                                 scheduling};
    PhaseEngineWindow window{
        [this](std::function<void()> task) {
          calls.push_back("post");
          posted.push_back(std::move(task));
        },
        [this](bool hidden) { calls.push_back(hidden ? "pointer hidden" : "pointer back"); },
        [this](bool running) { calls.push_back(running ? "clicks on" : "clicks off"); },
        [this] { calls.push_back("close"); },
        [this](const std::string& text) { calls.push_back("failure: " + text); }};
    auto engine = std::make_unique<PhaseEngine>(std::move(services), std::move(window));
    engine->Inputs.durations = durations;
    engine->Inputs.rates = {1, 1, 1};
    engine->Inputs.figures = {1, 1, 1};
    engine->Inputs.colours = {0, 512, 1024};
    return engine;
  }

  // The window's thread taking its turn.
  void RunPosted() {
    while (!posted.empty()) {
      auto task = std::move(posted.front());
      posted.pop_front();
      task();
    }
  }

  std::size_t Presents() const {
    std::size_t count = 0;
    for (const auto& entry : graphics->journal) count += entry == "Present" ? 1 : 0;
    return count;
  }

  tests::ManualTimers timers{1000};
  std::shared_ptr<tests::FakeGraphicsState> graphics = std::make_shared<tests::FakeGraphicsState>();
  bool noGraphics = false;
  std::function<void(int)> sleep;
  platform::ThreadScheduling* scheduling = nullptr;
  std::vector<std::string> calls;
  std::deque<std::function<void()>> posted;
};

// Each way a session ends: the outcome, the failure's text, the calls on the
// window in order, and nothing ticking or drawing afterwards.
TEST_F(PhaseEngineTest, EachEndingStopsTheTicksAndTellsTheWindow) {
  using Calls = std::vector<std::string>;
  const Calls kStart = {"pointer hidden", "clicks on"};
  const Calls kEnd = {"pointer back", "clicks off"};
  const auto join = [](std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    const char* name;
    std::array<std::uint16_t, 3> durations;
    std::function<void(PhaseEngineTest&)> arrange;
    // What happens once the session has started, on the window's thread.
    std::function<void(PhaseEngineTest&, PhaseEngine&)> act;
    SessionOutcome outcome;
    const char* failure;
    Calls calls;
  };
  const Case cases[] = {
      {"runs out",
       {0, 0, 0},
       nullptr,
       [](PhaseEngineTest& t, PhaseEngine& e) {
         t.timers.Advance(10000);
         // The end waits for the window's thread.
         EXPECT_TRUE(e.SessionRunning);
         EXPECT_EQ(e.Outcome(), SessionOutcome::NotPlayed);
         t.RunPosted();
       },
       SessionOutcome::Completed,
       "",
       join({kStart, {"post"}, kEnd, {"close"}})},
      {"Escape in a phase",
       {60, 60, 60},
       nullptr,
       [](PhaseEngineTest& t, PhaseEngine& e) {
         t.timers.Advance(2000);
         e.Stop();
       },
       SessionOutcome::Aborted,
       "",
       join({kStart, {"cancel presents"}, kEnd, {"close"}})},
      {"set-up failure",
       {60, 60, 60},
       [](PhaseEngineTest& t) { t.noGraphics = true; },
       [](PhaseEngineTest&, PhaseEngine&) {},
       SessionOutcome::Failed,
       kNoGraphics,
       join({kStart, kEnd, {"close", std::string("failure: ") + kNoGraphics}})},
      {"failure at a phase change",
       {0, 0, 0},
       nullptr,
       [](PhaseEngineTest& t, PhaseEngine&) {
         t.graphics->vertexBufferResult = DeviceResult::OutOfMemory;
         t.timers.AdvanceToNextTick();
         t.RunPosted();
       },
       SessionOutcome::Failed,
       kNoVertexBuffer,
       join({kStart, {"post"}, kEnd, {"close", std::string("failure: ") + kNoVertexBuffer}})},
      {"interrupted",
       {60, 60, 60},
       nullptr,
       [](PhaseEngineTest& t, PhaseEngine& e) {
         t.timers.Advance(2000);
         EXPECT_TRUE(e.Interrupt());
         EXPECT_FALSE(e.Interrupt()) << "nothing plays any more";
       },
       SessionOutcome::Interrupted,
       "",
       join({kStart, {"cancel presents"}, kEnd})},
      {"Escape before the posted end",
       {0, 0, 0},
       nullptr,
       [](PhaseEngineTest& t, PhaseEngine& e) {
         t.timers.Advance(10000);
         e.Stop();
         t.RunPosted();  // finds the session stopped
       },
       SessionOutcome::Aborted,
       "",
       join({kStart, {"post", "cancel presents"}, kEnd, {"close"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    timers = tests::ManualTimers(1000);
    graphics = std::make_shared<tests::FakeGraphicsState>();
    graphics->adapters = {{{800, 600, 60, PixelFormat::X8R8G8B8}}};
    noGraphics = false;
    calls.clear();
    posted.clear();
    if (c.arrange) c.arrange(*this);

    auto engine = Make(c.durations);
    engine->Start(nullptr);
    c.act(*this, *engine);

    EXPECT_EQ(engine->Outcome(), c.outcome);
    EXPECT_EQ(engine->FailureText(), c.failure);
    EXPECT_EQ(calls, c.calls);
    EXPECT_FALSE(engine->SessionRunning);
    EXPECT_EQ(timers.RunningCount(), 0u);
    EXPECT_FALSE(engine->Device().HasDevice());
    const std::size_t ticks = timers.Ticks().size();
    const std::size_t presents = Presents();
    timers.Advance(60000);
    RunPosted();
    EXPECT_EQ(timers.Ticks().size(), ticks);
    EXPECT_EQ(Presents(), presents);
    EXPECT_EQ(calls, c.calls) << "nothing more after the end";
  }
}

// While the phases play, the window's thread and the timer thread have what
// the system granted them; the timer thread asks once its first tick has
// been shown, so that no frame waits for the answer. Every end puts both
// back, and the record says what each had, a refusal too.
TEST_F(PhaseEngineTest, TheTimingThreadsAreRaisedOnlyWhileThePhasesPlay) {
  using Journal = std::vector<std::string>;
  const Journal kBoth = {"raise presenter -> fifo 10", "raise timer -> normal", "restore timer",
                         "restore presenter"};
  const SchedulingRecord kBothHad{"normal", "fifo 10"};
  enum class End { RunsOut, Escape, EscapeAtOnce, Interrupted, PhaseChangeFailure, EngineGone };
  const struct {
    const char* name;
    End end;
    Journal journal;
    SchedulingRecord had;
  } cases[] = {
      {"runs out", End::RunsOut, kBoth, kBothHad},
      {"Escape in a phase", End::Escape, kBoth, kBothHad},
      {"Escape before the first tick",
       End::EscapeAtOnce,
       {"raise presenter -> fifo 10", "restore presenter"},
       {std::nullopt, "fifo 10"}},
      {"interrupted", End::Interrupted, kBoth, kBothHad},
      {"failure at a phase change", End::PhaseChangeFailure, kBoth, kBothHad},
      {"the engine goes while playing", End::EngineGone, kBoth, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    timers = tests::ManualTimers(1000);
    graphics = std::make_shared<tests::FakeGraphicsState>();
    graphics->adapters = {{{800, 600, 60, PixelFormat::X8R8G8B8}}};
    posted.clear();
    Journal journal;
    RecordingThreadScheduling recording(journal);
    recording.grants = {{TimingThread::Presenter, "fifo 10"}};
    std::map<TimingThread, std::size_t> presentsAtRaise;
    recording.onRaise = [&](TimingThread which) { presentsAtRaise[which] = Presents(); };
    scheduling = &recording;

    const bool ending = c.end == End::RunsOut || c.end == End::PhaseChangeFailure;
    auto engine = Make(ending ? std::array<std::uint16_t, 3>{0, 0, 0}
                              : std::array<std::uint16_t, 3>{60, 60, 60});
    engine->Start(nullptr);
    switch (c.end) {
      case End::RunsOut: timers.Advance(10000); break;
      case End::PhaseChangeFailure:
        graphics->vertexBufferResult = DeviceResult::OutOfMemory;
        timers.AdvanceToNextTick();
        break;
      case End::EscapeAtOnce: engine->Stop(); break;
      case End::Escape:
        timers.Advance(2000);
        engine->Stop();
        break;
      case End::Interrupted:
        timers.Advance(2000);
        engine->Interrupt();
        break;
      case End::EngineGone:
        timers.Advance(2000);
        engine.reset();
        break;
    }
    RunPosted();

    EXPECT_EQ(journal, c.journal);
    if (presentsAtRaise.count(TimingThread::Timer)) {
      EXPECT_EQ(presentsAtRaise[TimingThread::Timer], presentsAtRaise[TimingThread::Presenter] + 1)
          << "the first tick's frame shows before the timer thread asks";
    }
    if (engine) {
      EXPECT_EQ(engine->Timing().scheduling, c.had);
      engine.reset();
    }
    EXPECT_EQ(journal, c.journal) << "nothing more to put back";
    scheduling = nullptr;
  }

  // A display that never came up asks nothing.
  std::vector<std::string> journal;
  RecordingThreadScheduling recording(journal);
  scheduling = &recording;
  noGraphics = true;
  auto engine = Make({60, 60, 60});
  engine->Start(nullptr);
  EXPECT_EQ(engine->Outcome(), SessionOutcome::Failed);
  EXPECT_EQ(engine->Timing().scheduling, SchedulingRecord{});
  engine.reset();
  EXPECT_TRUE(journal.empty());
  scheduling = nullptr;
}

// With the request switched off nobody is asked, and the record says so.
TEST_F(PhaseEngineTest, WithoutASchedulingServiceTheRecordIsEmpty) {
  auto engine = Make({0, 0, 0});
  engine->Start(nullptr);
  timers.Advance(10000);
  RunPosted();
  ASSERT_EQ(engine->Outcome(), SessionOutcome::Completed);
  EXPECT_EQ(engine->Timing().scheduling, SchedulingRecord{});
}

// The window's thread may still hold the end of a session when the engine
// goes (the window destroyed first): the task then does nothing.
TEST_F(PhaseEngineTest, APostedTaskOutlivingTheEngineDoesNothing) {
  auto engine = Make({0, 0, 0});
  engine->Start(nullptr);
  timers.Advance(10000);
  ASSERT_EQ(posted.size(), 1u);
  engine.reset();
  calls.clear();
  RunPosted();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(timers.RunningCount(), 0u);
}

// The phase frames are timed by their stamps against the ticks that asked
// for them; the path and refresh rate come from the device.
TEST_F(PhaseEngineTest, TimesEachPhaseFromThePresentStamps) {
  graphics->path = {"gpu", 50, true};  // a refresh every 20 ms
  int lateFrame = -1;
  int frames = 0;
  graphics->stamp = [&]() -> std::optional<platform::PresentStamp> {
    // 3 ms after the tick, but one frame of phase 2 shows 45 ms late.
    const std::int64_t late = frames++ == lateFrame ? 45'000 : 3'000;
    return platform::PresentStamp{timers.NowUs() + late, std::nullopt};
  };
  auto engine = Make({2, 1, 1});
  engine->Inputs.rates = {2, 4, 5};  // half-periods of 250, 125 and 100 ms
  engine->Start(nullptr);
  frames = 0;  // the warm-up frames are not phase frames
  timers.Advance(2600);
  ASSERT_EQ(engine->PhaseNumber, 2);
  lateFrame = frames + 4;
  timers.Advance(10000);
  RunPosted();
  ASSERT_EQ(engine->Outcome(), SessionOutcome::Completed);

  const SessionTiming timing = engine->Timing();
  EXPECT_EQ(timing.path.name, "gpu");
  EXPECT_EQ(timing.path.refreshHz, 50u);
  const PhaseTiming& first = timing.phases[0];
  EXPECT_GT(first.presents, 8);
  EXPECT_EQ(first.cycles, first.presents / 2);
  EXPECT_DOUBLE_EQ(first.halfPeriodMeanUs, 250'000);
  EXPECT_DOUBLE_EQ(first.halfPeriodStdDevUs, 0);
  EXPECT_EQ(first.missedRefreshes, 0);
  EXPECT_GE(first.measuredDurationUs, 2'000'000);
  EXPECT_LE(first.measuredDurationUs, 2'500'000);
  // 45 ms late at 20 ms a refresh: two refreshes missed; the half-periods
  // around it are 42 ms longer and shorter.
  const PhaseTiming& second = timing.phases[1];
  EXPECT_EQ(second.missedRefreshes, 2);
  EXPECT_NEAR(second.halfPeriodMeanUs, 125'000, 42'000.0 * 2 / second.halfPeriods + 1);
  EXPECT_GT(second.halfPeriodStdDevUs, 10'000);
  const PhaseTiming& third = timing.phases[2];
  EXPECT_GT(third.presents, 8);
  EXPECT_DOUBLE_EQ(third.halfPeriodMeanUs, 100'000);
  EXPECT_EQ(third.missedRefreshes, 0);
}

// A compositor that tells when frames were shown: its stamps come a steady
// repaint after the hand-over, at its own 52 Hz in a 60 Hz mode. That
// lateness is the way to the screen, not missed refreshes; a frame one of its
// refreshes later than the rest missed one. The same when the compositor
// answers only after the next frame (sway nested in an X server): each
// present is then stamped at hand-over and numbered, and its screen time
// comes with a later present; there a frame the compositor discarded is not
// among those shown, and the frame before it stayed two half-periods.
TEST_F(PhaseEngineTest, ScreenStampsGiveTheRefreshAndMissedRefreshes) {
  graphics->path = {"software", 60, true};
  constexpr std::int64_t kPeriodUs = 19'231;
  for (const bool answersLate : {false, true}) {
    SCOPED_TRACE(answersLate ? "answers a frame late" : "answers at once");
    int lateFrame = -1;
    int discardedFrame = -1;
    int frames = 0;
    std::uint64_t msc = 1000;
    std::uint64_t number = 0;
    std::vector<platform::ScreenAnswer> sent;   // to come with the next present
    std::vector<platform::ScreenAnswer> ready;  // come, not yet taken
    graphics->stamp = [&]() -> std::optional<platform::PresentStamp> {
      ready.insert(ready.end(), sent.begin(), sent.end());
      sent.clear();
      const bool late = frames == lateFrame;
      const bool discarded = frames++ == discardedFrame;
      const std::int64_t shownUs = timers.NowUs() + 14'000 + (late ? kPeriodUs : 0);
      msc += late ? 2 : 1;
      const platform::PresentStamp screen{shownUs, msc, platform::StampKind::Screen, kPeriodUs};
      if (!answersLate) return screen;
      platform::PresentStamp handover{timers.NowUs() + 3'000, std::nullopt};
      handover.frame = ++number;
      sent.push_back({number, discarded ? std::nullopt : std::optional(screen)});
      return handover;
    };
    graphics->answers = [&] { return std::exchange(ready, {}); };
    auto engine = Make({2, 1, 1});
    engine->Inputs.rates = {2, 4, 5};
    engine->Start(nullptr);
    frames = 0;
    timers.Advance(2600);
    lateFrame = frames + 3;
    timers.Advance(1000);
    ASSERT_EQ(engine->PhaseNumber, 3);
    if (answersLate) discardedFrame = frames + 2;
    timers.Advance(10000);
    RunPosted();
    ASSERT_EQ(engine->Outcome(), SessionOutcome::Completed);
    const SessionTiming timing = engine->Timing();
    EXPECT_EQ(timing.stamps, platform::StampKind::Screen);
    EXPECT_NEAR(timing.refreshHz, 52.0, 0.01);
    EXPECT_EQ(timing.phases[0].missedRefreshes, 0);
    EXPECT_DOUBLE_EQ(timing.phases[0].halfPeriodMeanUs, 250'000);
    EXPECT_EQ(timing.phases[1].missedRefreshes, 1);
    const PhaseTiming& third = timing.phases[2];
    EXPECT_EQ(third.missedRefreshes, 0);
    if (answersLate) {
      EXPECT_GT(third.halfPeriodMeanUs, 105'000);
      EXPECT_GT(third.halfPeriodStdDevUs, 10'000);
    } else {
      EXPECT_DOUBLE_EQ(third.halfPeriodMeanUs, 100'000);
    }
  }

  // The same presents stamped at hand-over: the mode's rate, and the stamps
  // said to be hand-over times.
  graphics->answers = nullptr;
  graphics->stamp = [&]() -> std::optional<platform::PresentStamp> {
    return platform::PresentStamp{timers.NowUs() + 3'000, std::nullopt};
  };
  auto handedOver = Make({1, 1, 1});
  handedOver->Start(nullptr);
  timers.Advance(5000);
  RunPosted();
  const SessionTiming plain = handedOver->Timing();
  EXPECT_EQ(plain.stamps, platform::StampKind::Handover);
  EXPECT_DOUBLE_EQ(plain.refreshHz, 60.0);
}

// At the end, a last frame only handed over stays a refresh (from its stamp)
// before the window is closed; one the screen stamped is shown already and
// the window goes at once.
TEST_F(PhaseEngineTest, TheLastFrameStaysUntilShownBeforeTheWindowGoes) {
  for (const platform::StampKind kind :
       {platform::StampKind::Handover, platform::StampKind::Screen}) {
    SCOPED_TRACE(platform::StampKindName(kind));
    graphics->path = {"software", 50, false};  // a refresh every 20 ms
    graphics->stamp = [&]() -> std::optional<platform::PresentStamp> {
      return platform::PresentStamp{timers.NowUs() + 3'000, std::nullopt, kind};
    };
    std::vector<int> heldMs;  // pauses other than the warm-up's
    sleep = [&](int ms) {
      if (ms != display::kWarmUpPauseMs) {
        heldMs.push_back(ms);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "post"), 0) << "held before the close";
      }
    };
    calls.clear();
    auto engine = Make({1, 1, 1});
    engine->Start(nullptr);
    timers.Advance(5000);
    RunPosted();
    ASSERT_EQ(engine->Outcome(), SessionOutcome::Completed);
    if (kind == platform::StampKind::Handover) {
      EXPECT_EQ(heldMs, std::vector<int>{23});
    } else {
      EXPECT_TRUE(heldMs.empty());
    }
    EXPECT_EQ(calls.back(), "close");
  }
}

// Each phase's schedule follows on what the screen showed before it: its
// first tick is due one period of the phase after the frame shown last was
// due (the tick that ended the phase before, the last frame of a fade), or
// after the warm-up's last pause for phase 1 without fading. On the fake
// clock every present, pause and figure made ready takes time, which must
// move no tick; the presents are stamped a fixed time after they began, so
// each phase change is shown as long as it was due.
TEST_F(PhaseEngineTest, EachPhaseStartsOnePeriodAfterTheFrameBefore) {
  constexpr std::uint32_t kPresentMs = 23;  // the frame's latency and a refresh
  constexpr std::uint32_t kReadyMs = 35;    // a new figure scaled and handed over
  constexpr std::int64_t kShownAfterUs = 10'000;
  const std::array<std::uint32_t, 3> periods = {200, 142, 250};
  for (const bool fade : {false, true}) {
    SCOPED_TRACE(fade ? "fading" : "not fading");
    timers = tests::ManualTimers(1000);
    graphics = std::make_shared<tests::FakeGraphicsState>();
    graphics->adapters = {{{800, 600, 60, PixelFormat::X8R8G8B8}}};
    std::vector<std::uint32_t> presentsAt;  // when each present began
    graphics->stamp = [&]() -> std::optional<platform::PresentStamp> {
      presentsAt.push_back(timers.NowMs());
      const std::int64_t shownUs = timers.NowUs() + kShownAfterUs;
      timers.Elapse(kPresentMs);
      return platform::PresentStamp{shownUs, std::nullopt};
    };
    graphics->prepare = [&] { timers.Elapse(kReadyMs); };
    std::uint32_t pauseEnd = 0;
    sleep = [&](int ms) {
      timers.Elapse(static_cast<std::uint32_t>(ms));
      // The warm-up's pauses, not the last frame's hold at the end.
      if (ms == display::kWarmUpPauseMs) pauseEnd = timers.NowMs();
    };

    auto engine = Make({1, 1, 1});
    engine->Inputs.rates = {2.5f, 3.5f, 2.0f};
    engine->Inputs.fadeFigures = fade;
    engine->Inputs.figures = {1, 3, 5};
    engine->Start(nullptr);
    timers.Advance(60000);
    RunPosted();
    ASSERT_EQ(engine->Outcome(), SessionOutcome::Completed);

    ASSERT_EQ(timers.Sets().size(), 3u);
    std::vector<display::PhaseChange> expected;
    for (std::size_t n = 0; n < 3; ++n) {
      SCOPED_TRACE("phase " + std::to_string(n + 1));
      const auto& set = timers.Sets()[n];
      ASSERT_EQ(set.periodMs, periods[n]);
      std::vector<std::uint32_t> ticks;
      for (const auto& tick : timers.Ticks()) {
        if (tick.id == set.id) ticks.push_back(tick.atMs);
      }
      ASSERT_FALSE(ticks.empty());
      std::uint32_t before = 0;  // when the frame shown last before the phase began
      for (const std::uint32_t at : presentsAt) {
        if (at < set.atMs) before = at;
      }
      const std::uint32_t origin = n == 0 && !fade ? pauseEnd : before;
      EXPECT_GT(set.atMs, origin) << "the timer started later than its schedule";
      EXPECT_EQ(set.gridMs, origin);
      EXPECT_EQ(ticks[0] - origin, periods[n]);
      for (std::size_t k = 0; k < ticks.size(); ++k) {
        EXPECT_EQ(ticks[k] - origin, (k + 1) * periods[n]) << "tick " << k + 1;
      }
      // The change lasts until the picture changes: phase 2 opens with a
      // figure frame, phases 1 and 3 with a dark frame, after the black of
      // the warm-up or a dark frame, or the full figure a fade ends with.
      const auto shownBefore = fade ? display::FrameKind::Figure : display::FrameKind::Dark;
      const auto opening = n == 1 ? display::FrameKind::Figure : display::FrameKind::Dark;
      const std::uint32_t changedAt = ticks[opening == shownBefore ? 1 : 0];
      const std::int64_t lastedUs = std::int64_t{changedAt - before} * 1000;
      expected.push_back(
          {static_cast<int>(n), static_cast<int>(n + 1), shownBefore, lastedUs, lastedUs});
    }
    EXPECT_EQ(engine->Timing().changes, expected);
  }
}

}  // namespace
}  // namespace varnel::tests