/*
 * Plays a modal session display through PlayKeptAwake on fakes and checks that the idle inhibition
 * is taken before the window shows and released once the run is over. The fake window system's
 * idle callback drives each run: it moves the manual clock on and injects the key, the quit or the
 * exception that ends the session. The recording inhibitor and the display's state write to one
 * log, so the order of its entries is what proves the timing.
 */
#include "app/idle_inhibition.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/fake_graphics.h"
#include "tests/support/fake_window_system.h"
#include "tests/support/manual_timers.h"
#include "tests/support/recording_idle_inhibitor.h"
#include "toolkit/application.h"
#include "toolkit/form.h"

namespace varnel::tests {

using app::kSessionIdleReason;
using app::PlayKeptAwake;
using display::PhaseInputs;
using display::SessionOutcome;
using windows::SessionDisplayServices;
using windows::SessionDisplayWindow;
namespace {

constexpr int kEscape = 0x1B;

// The display's modal run on the fake window system, held awake, ended in
// each way a session ends.
class KeptAwakeTest : public ::testing::Test {
 protected:
  KeptAwakeTest() {
    graphics->adapters = {{{800, 600, 60, platform::PixelFormat::X8R8G8B8}}};
    mainForm.Show();
    app.ProcessMessages();
  }

  // Without graphics the factory returns null, which is how the failure case gets its Failed
  // outcome.
  void Create(bool withGraphics) {
    SessionDisplayServices services{{timers,
                                     [this, withGraphics]() -> std::unique_ptr<platform::Graphics> {
                                       if (!withGraphics) return nullptr;
                                       return std::make_unique<FakeGraphics>(graphics);
                                     },
                                     [](int) {}, [] {}, [] {}, [](bool) {}},
                                    [] {}};
    monitor = std::make_unique<SessionDisplayWindow>(app, std::move(services));
    PhaseInputs& in = monitor->Engine().Inputs;
    // Long enough that an injected ending comes before the session runs out; the case that ends by
    // itself shortens them.
    in.durations = {60, 60, 60};
    in.rates = {1, 1, 1};
    in.figures = {1, 1, 1};
    in.colours = {0, 512, 1024};
  }

  FakeWindowSystem system;
  toolkit::Application app{system, &system.boxes};
  toolkit::Form mainForm{app};
  ManualTimers timers{1000};
  std::shared_ptr<FakeGraphicsState> graphics = std::make_shared<FakeGraphicsState>();
  // Declared last so that it is destroyed first, before the application it was built on.
  std::unique_ptr<SessionDisplayWindow> monitor;
};

TEST_F(KeptAwakeTest, HeldFromBeforeTheRunToAfterItHoweverItEnds) {
  enum class End { ByItself, Escape, Failure, Quit, Thrown };
  const struct {
    const char* name;
    End end;
    SessionOutcome outcome;
  } cases[] = {
      {"by itself", End::ByItself, SessionOutcome::Completed},
      {"Escape", End::Escape, SessionOutcome::Aborted},
      {"display failure", End::Failure, SessionOutcome::Failed},
      {"exception", End::Thrown, SessionOutcome::NotPlayed},
      // Last: the application stays told to end.
      {"quit", End::Quit, SessionOutcome::Interrupted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Create(c.end != End::Failure);
    if (c.end == End::ByItself) {
      // Short phases: the session runs out on its own.
      monitor->Engine().Inputs.durations = {1, 1, 1};
    }
    std::vector<std::string> log;
    RecordingIdleInhibitor idle("idle", log);
    // What the display was doing at each call.
    idle.onCall = [&] {
      // Follows the recorder's own entry, so one inhibit and one release make four entries: call,
      // state, call, state.
      log.push_back(std::string(monitor->Visible() ? "shown" : "hidden") +
                    (monitor->Engine().SessionRunning.load() ? ", playing" : ""));
    };
    int idles = 0;
    system.onIdle = [&] {
      // True on the first idle pass only, so the key or the quit is pushed once while the clock
      // goes on moving.
      const bool first = idles++ == 0;
      switch (c.end) {
        case End::Escape:
          if (first) system.PushKey(monitor->Native()->Id(), kEscape);
          break;
        case End::Quit:
          if (first) system.PushQuit();
          break;
        case End::Thrown: throw std::runtime_error("broke");
        default: break;
      }
      // The session's time moves only here; a pass that throws never reaches it.
      timers.Advance(250);
    };

    if (c.end == End::Thrown) {
      EXPECT_THROW(PlayKeptAwake(*monitor, idle), std::runtime_error);
      // Thrown while it played: the inhibition went all the same.
      EXPECT_EQ(log, (std::vector<std::string>{"idle inhibit: " + std::string(kSessionIdleReason),
                                               "hidden", "idle release", "hidden, playing"}));
    } else {
      EXPECT_EQ(PlayKeptAwake(*monitor, idle), c.outcome);
      // Held before the display showed, and until the session had stopped.
      ASSERT_EQ(log.size(), 4u);
      EXPECT_EQ(log[0], "idle inhibit: " + std::string(kSessionIdleReason));
      EXPECT_EQ(log[1], "hidden");
      EXPECT_EQ(log[2], "idle release");
      // Only "playing" is ruled out; whether the window still shows at the release is left open.
      EXPECT_EQ(log[3].find("playing"), std::string::npos) << log[3];
    }
    // The callback holds this pass's locals by reference, and the window system outlives them.
    system.onIdle = nullptr;
    // Create would build the next display before its assignment destroyed this one.
    monitor.reset();
  }
}

}  // namespace
}  // namespace varnel::tests
