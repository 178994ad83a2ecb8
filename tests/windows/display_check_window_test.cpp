// The display check's window on the fake window system and graphics: it
// presents once it covers the screen, alternating two dark greys, until its
// time is up or Escape, and reports what the stamps showed.

#include "windows/display_check_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/fake_graphics.h"
#include "tests/support/fake_window_system.h"
#include "toolkit/application.h"
#include "toolkit/form.h"

namespace varnel::tests {

using display::DisplayCheckReport;
using windows::DisplayCheckServices;
using windows::DisplayCheckWindow;
using windows::kCannotCoverScreen;
using windows::kCheckWarmUpPresents;
using windows::kCoverPollMs;
using windows::kCoverTimeoutMs;
namespace {

using platform::PixelFormat;

class DisplayCheckWindowTest : public ::testing::Test {
 protected:
  DisplayCheckWindowTest() {
    graphics->adapters = {{{800, 600, 60, PixelFormat::X8R8G8B8}}};
    graphics->path = {"gpu", 60, true};
    // Each present is shown a refresh after the one before, on a clock of
    // the test's own that only presents move on, as a compositor tells it.
    graphics->stamp = [this] {
      ++presents;
      if (clockRuns) nowUs += 16'667;
      return platform::PresentStamp{nowUs.load(), std::nullopt, platform::StampKind::Screen};
    };
    mainForm.Show();
    app.ProcessMessages();
  }

  void Create(int seconds) {
    window = std::make_unique<DisplayCheckWindow>(
        app,
        DisplayCheckServices{[this]() -> std::unique_ptr<platform::Graphics> {
                               return std::make_unique<tests::FakeGraphics>(graphics);
                             },
                             [this] { ++cancels; }, [this] { return nowUs.load(); }},
        seconds);
  }

  // Turns the loop until the window has closed, for at most 10 s.
  void RunUntilClosed() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (window->Visible() && std::chrono::steady_clock::now() < end) {
      app.ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::size_t Cleared(const std::string& colour) const {
    std::size_t count = 0;
    for (const auto& entry : graphics->journal) count += entry == "Clear " + colour ? 1 : 0;
    return count;
  }

  tests::FakeWindowSystem system;
  toolkit::Application app{system, &system.boxes};
  toolkit::Form mainForm{app};
  std::shared_ptr<tests::FakeGraphicsState> graphics = std::make_shared<tests::FakeGraphicsState>();
  std::atomic<std::int64_t> nowUs{5'000'000};
  std::atomic<bool> clockRuns{true};
  std::atomic<int> presents{0};
  std::atomic<int> cancels{0};
  std::unique_ptr<DisplayCheckWindow> window;
};

TEST_F(DisplayCheckWindowTest, PresentsTwoGreysForTheTimeAskedThenCloses) {
  Create(2);
  window->Show();
  RunUntilClosed();
  ASSERT_FALSE(window->Visible());
  EXPECT_TRUE(system.Of(window->Native()).PresentsFrames()) << "the frames take a session's path";
  const std::optional<DisplayCheckReport> report = window->Report();
  ASSERT_TRUE(report);
  window.reset();  // the worker has ended: the journal is the test's again
  // 2 s of 60 Hz refreshes, and the one that found the time up.
  EXPECT_NEAR(report->presents, 120, 2);
  EXPECT_EQ(report->path.name, "gpu");
  EXPECT_TRUE(report->lockedToRetrace);
  EXPECT_TRUE(report->exactTiming);
  EXPECT_EQ(Cleared("ff141414"), Cleared("ff171717"));
  EXPECT_EQ(Cleared("ff141414") + Cleared("ff171717"),
            std::size_t(report->presents + kCheckWarmUpPresents));
  EXPECT_EQ(report->screen, (base::Size{1024, 768}));
}

TEST_F(DisplayCheckWindowTest, EscapeEndsTheCheckWithWhatWasMeasured) {
  clockRuns = false;  // the time asked never runs out
  Create(600);
  window->Show();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Ten measured presents after the warm-up ones, which the report leaves out.
  const int wanted = kCheckWarmUpPresents + 10;
  while (presents < wanted && std::chrono::steady_clock::now() < end) app.ProcessMessages();
  ASSERT_GE(presents, wanted);
  system.PushKey(window->Native()->Id(), 0x1B);
  app.ProcessMessages();
  EXPECT_FALSE(window->Visible());
  EXPECT_GE(cancels, 1);
  const std::optional<DisplayCheckReport> report = window->Report();
  ASSERT_TRUE(report);
  EXPECT_GE(report->presents, 10);
  EXPECT_FALSE(report->exactTiming) << "presents that came no refresh apart";
}

TEST_F(DisplayCheckWindowTest, AWindowThatNeverCoversTheScreenChecksNothing) {
  system.fullScreenPlacement = base::Rect{100, 100, 640, 480};
  Create(2);
  window->Show();
  app.ProcessMessages();
  for (int waited = 0; waited <= kCoverTimeoutMs && window->Visible(); waited += kCoverPollMs) {
    system.Advance(kCoverPollMs);
    app.ProcessMessages();
  }
  EXPECT_FALSE(window->Visible());
  EXPECT_FALSE(window->Report());
  EXPECT_EQ(window->FailureText(), kCannotCoverScreen);
  EXPECT_EQ(presents, 0);
}

}  // namespace
}  // namespace varnel::tests
