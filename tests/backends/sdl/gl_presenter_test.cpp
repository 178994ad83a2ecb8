// The GPU path on the test's X server, with Mesa's software OpenGL forced
// by the setting: its pictures against the processor path's, its stamps,
// its Cancel, and the fall-back to the processor when no context comes.

#include "backends/sdl/gl_presenter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "backends/sdl/sdl_graphics.h"
#include "backends/sdl/sdl_presenter.h"
#include "tests/support/scoped_env.h"
#include "tests/support/x_test_support.h"
#include "toolkit/application.h"
#include "tools/screenshot/x_capture.h"

namespace varnel::tests {

using base::Bitmap;
using base::Rect;
using base::Size;
using platform::DeviceResult;
using platform::Event;
using platform::FramePresenter;
using platform::GraphicsDevice;
using platform::NativeWindow;
using platform::PresentParameters;
using platform::PresentStamp;
using platform::WindowId;
using platform::WindowOptions;
using sdl::GlContextVersion;
using sdl::GlPresenter;
using sdl::MakeScaleMap;
using sdl::RetraceCount;
using sdl::ScaleInto;
using sdl::SdlGraphicsServices;
using sdl::SdlWindowOf;
using sdl::StampOfSwap;
using sdl::SteadyMicroseconds;

namespace {

using namespace std::chrono_literals;

// Every pixel its own colour, so that a texel off by one anywhere shows.
Bitmap DistinctFrame() {
  Bitmap frame{800, 600, std::vector<std::uint32_t>(800 * 600)};
  for (std::uint32_t y = 0; y < 600; ++y) {
    for (std::uint32_t x = 0; x < 800; ++x) {
      // Red and green carry the low bytes of x and y, and blue carries what is left of both: x >>
      // 8 reaches 3 and y >> 8 reaches 2, so they share no bits. Pixel (799, 599), or 0x31F and
      // 0x257, becomes 0xFF1F5732.
      frame.pixels[y * 800 + x] =
          0xFF000000u | ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | ((x >> 8) << 4) | (y >> 8);
    }
  }
  return frame;
}

// A frame of one colour keeps it when scaled, so a single pixel read back inside the picture tells
// which frame is on the screen.
Bitmap SolidFrame(std::uint32_t colour) {
  return {800, 600, std::vector<std::uint32_t>(800 * 600, colour)};
}

// Fixture for presenting with the GPU path forced. A test makes a window, then a presenter on it,
// and presents from its own thread or from a second one while its own turns the loop; the outcome
// is read back from the X server.
class GlPresenterTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be asked for here;
    // otherwise the connection check would turn a skipped test into a failed one.
    if (IsSkipped()) return;
    ASSERT_NE(m_x.Get(), nullptr);
  }

  void TearDown() override {
    // Windows go before the system that created them, and the application before the system it
    // hands out. The presenters and devices are locals of the tests, so they are already gone by
    // now.
    m_windows.clear();
    m_app.reset();
    m_system.reset();
  }

  // A window that presents frames, shown and focused; full screen when
  // `bounds` is empty.
  NativeWindow* MakeWindow(Rect bounds) {
    WindowOptions options;
    options.title = "gpu presenter test";
    options.bounds = bounds;
    options.fullScreen = bounds.Empty();
    options.presentsFrames = true;
    // The fixture owns the window, so the plain pointer returned stays good until TearDown. Later
    // windows may make the vector grow, but that moves the owners, not the windows.
    m_windows.push_back(m_system->CreateWindow(options));
    NativeWindow* window = m_windows.back().get();
    window->Show();
    const WindowId id = window->Id();
    // The id is compared because one test opens several windows in turn, and a focus event of an
    // earlier one must not end the wait.
    WaitFor(*m_system,
            [id](const Event& e) { return e.type == Event::Type::FocusGained && e.window == id; });
    return window;
  }

  std::unique_ptr<GlPresenter> MakePresenter(NativeWindow* window, GlContextVersion version = {}) {
    std::string failure;
    auto presenter =
        GlPresenter::Create(window, m_app->System(), m_app->Poster(), failure, version);
    // Holds the contract of Create both ways: a null presenter comes with a reason, and a working
    // one leaves the reason empty.
    EXPECT_EQ(presenter == nullptr, !failure.empty()) << failure;
    // GoogleTest's ASSERT macros need a function returning void, so this helper cannot end the
    // test. It keeps the reason for the caller's own ASSERT to print.
    m_failure = failure;
    return presenter;
  }

  // Turns the loop until the presenting thread has its answer.
  std::optional<PresentStamp> PresentFromAnotherThread(FramePresenter& presenter,
                                                       const Bitmap& frame) {
    // The async policy guarantees a real second thread. The lambda borrows the presenter and the
    // frame, which is sound because the answer is collected before this function returns.
    auto answer = std::async(std::launch::async, [&] { return presenter.Present(frame); });
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (answer.wait_for(0ms) != std::future_status::ready &&
           std::chrono::steady_clock::now() < end) {
      // A present from another thread is completed by work queued to this loop, so merely waiting
      // on the future here would block both threads.
      m_app->ProcessMessages();
      std::this_thread::sleep_for(1ms);
    }
    // Never leave the thread waiting on a loop that stopped.
    if (answer.wait_for(0ms) != std::future_status::ready) presenter.Cancel();
    return answer.get();
  }

  std::optional<Bitmap> Capture(NativeWindow& window) {
    XSync(m_x.Get(), False);
    return screenshot::CaptureWindow(m_x.Get(), XWindowOf(window));
  }

  // As a member this is set while the fixture is constructed, before SetUp runs and before a test
  // makes its window, which is when the setting has to be in force.
  ScopedEnv m_forced{"VARNEL_PRESENT", "gpu"};
  XConnection m_x;
  std::vector<std::unique_ptr<NativeWindow>> m_windows;
  std::string m_failure;
};

TEST_F(GlPresenterTest, ShowsTheProcessorPathsPixelsWithAndWithoutBars) {
  struct Case {
    const char* name;
    Rect bounds;  // empty: the whole 1024x768 screen, 4:3 without bars
  };
  // A 4:3 picture 480 high is 640 wide, which leaves 214 of the 854 columns to the bars. In the
  // 500 wide window it is 375 high, which leaves 325 of the 700 rows.
  const Case cases[] = {{"full screen", {}},
                        {"16:9, bars left and right", {40, 40, 854, 480}},
                        {"tall, bars above and below", {60, 60, 500, 700}}};
  const Bitmap frame = DistinctFrame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NativeWindow* window = MakeWindow(c.bounds);
    SDL_Window* sdl = SdlWindowOf(window);
    ASSERT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL, 0u) << "the setting forces the GPU";
    auto presenter = MakePresenter(window);
    ASSERT_TRUE(presenter) << m_failure;
    EXPECT_EQ(presenter->Path().name, "gpu");
    EXPECT_GT(presenter->Path().refreshHz, 0u);
    // Xvfb has no retrace: its GLX offers no swap control.
    EXPECT_EQ(presenter->Path().lockedToRetrace, SDL_GL_GetSwapInterval() == 1);

    ASSERT_TRUE(PresentFromAnotherThread(*presenter, frame));
    const auto shown = Capture(*window);
    ASSERT_TRUE(shown);
    const Size size{shown->width, shown->height};
    if (c.bounds.Empty()) {
      EXPECT_EQ(size, (Size{1024, 768}));
    } else {
      EXPECT_EQ(size, (Size{c.bounds.width, c.bounds.height}));
      // Makes sure the case really has bars: if the picture filled the window, the comparison
      // below would pass without having looked at any.
      EXPECT_FALSE(MakeScaleMap({800, 600}, size).target == (Rect{0, 0, size.width, size.height}));
    }
    Bitmap expected;
    // The expected picture covers the whole window, so the bars are compared along with the scaled
    // frame.
    ScaleInto(frame, MakeScaleMap({800, 600}, size), size, expected);
    // Mismatches are counted and only the first is located, since an expectation for each pixel
    // could print 786,432 failures for the full screen.
    int wrong = 0;
    int firstX = -1;
    int firstY = -1;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const std::size_t at = std::size_t(y) * std::size_t(size.width) + std::size_t(x);
        // Only colour is compared: the top byte is set on both sides, so a difference in alpha
        // does not count.
        if ((shown->pixels[at] | 0xFF000000u) != (expected.pixels[at] | 0xFF000000u)) {
          if (wrong++ == 0) {
            firstX = x;
            firstY = y;
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "first at " << firstX << "," << firstY;
    presenter.reset();
  }
}

TEST_F(GlPresenterTest, StampsEachSwapOnTheSteadyClockFromEitherThread) {
  NativeWindow* window = MakeWindow({});
  auto presenter = MakePresenter(window);
  ASSERT_TRUE(presenter) << m_failure;
  std::int64_t previous = 0;
  for (int i = 0; i < 3; ++i) {
    // Blue, red, blue: each frame differs from the one before it, so a swap that left the old
    // picture standing shows in the centre pixel.
    const std::uint32_t colour = i % 2 ? 0xFFFF0000u : 0xFF0000FFu;
    const std::int64_t before = SteadyMicroseconds();
    // The middle present comes from the thread that runs the loop and the outer two from another,
    // so the order of the stamps is checked across both ways in.
    const auto stamp = i == 1 ? presenter->Present(SolidFrame(colour))
                              : PresentFromAnotherThread(*presenter, SolidFrame(colour));
    const std::int64_t after = SteadyMicroseconds();
    ASSERT_TRUE(stamp);
    EXPECT_GE(stamp->shownUs, previous);
    // The retrace counter's time may lie a refresh before the clock read
    // after the swap; without a counter the stamp is that clock.
    EXPECT_LE(stamp->shownUs, after);
    if (!stamp->refresh) {
      EXPECT_GE(stamp->shownUs, before);
    }
    previous = stamp->shownUs;
    const auto shown = Capture(*window);
    ASSERT_TRUE(shown);
    // Row 384, column 512 is the centre of the 1024x768 screen.
    EXPECT_EQ(shown->pixels[std::size_t(384) * 1024 + 512] | 0xFF000000u, colour);
  }
}

TEST(GlSwapStampTest, TakesTheRetraceCounterOnlyWhenItIsNearTheClock) {
  const std::int64_t clock = 5'000'000'000;
  // The pair in a count is its time in microseconds, then its number. 16,000 before the clock is
  // about one refresh at 60 Hz and is taken; 0, a thousandth of the clock and five seconds ahead
  // are not, and the clock stands in. The number is kept even when its time is refused, unless
  // both are zero.
  const struct {
    const char* name;
    std::optional<RetraceCount> count;
    std::int64_t shownUs;
    std::optional<std::uint64_t> refresh;
  } cases[] = {
      {"no counter", std::nullopt, clock, std::nullopt},
      {"counter a refresh back", RetraceCount{clock - 16'000, 900}, clock - 16'000, 900},
      {"counter never stepped", RetraceCount{0, 0}, clock, std::nullopt},
      {"no time, a count", RetraceCount{0, 77}, clock, 77},
      {"time on another clock", RetraceCount{clock / 1000, 900}, clock, 900},
      {"time in the future", RetraceCount{clock + 5'000'000, 900}, clock, 900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PresentStamp stamp = StampOfSwap(clock, c.count);
    EXPECT_EQ(stamp.shownUs, c.shownUs);
    EXPECT_EQ(stamp.refresh, c.refresh);
    // Only the server's time of the refresh is a screen time.
    EXPECT_EQ(stamp.kind == platform::StampKind::Screen, stamp.shownUs != clock);
  }
}

TEST_F(GlPresenterTest, CancelReleasesAPresentWaitingForABlockedLoop) {
  NativeWindow* window = MakeWindow({});
  auto presenter = MakePresenter(window);
  ASSERT_TRUE(presenter) << m_failure;
  // The loop is not turned: the user-interface thread is as busy as one
  // waiting for a timer tick to finish.
  const Bitmap frame = SolidFrame(0xFF00FF00u);
  auto answer = std::async(std::launch::async, [&] { return presenter->Present(frame); });
  // Proves that the present is really waiting. Without this, a Present that gave up at once would
  // pass the rest of the test.
  EXPECT_EQ(answer.wait_for(200ms), std::future_status::timeout);
  presenter->Cancel();
  ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(answer.get());
  // Later presents, from either thread, return nothing; the task still
  // queued leaves the window alone, also once the presenter is gone.
  EXPECT_FALSE(presenter->Present(frame));
  EXPECT_FALSE(std::async(std::launch::async, [&] { return presenter->Present(frame); }).get());
  // The cancelled present's task is still in the queue. Turning the loop only after the presenter
  // is destroyed checks that the task does not reach into it.
  presenter.reset();
  m_app->ProcessMessages();
}

TEST_F(GlPresenterTest, ALostDisplayShowsNothingUntilItIsBack) {
  NativeWindow* window = MakeWindow({});
  auto presenter = MakePresenter(window);
  ASSERT_TRUE(presenter) << m_failure;
  // Unlike Cancel, which ends presenting for good, this state can be undone: the same presenter
  // shows frames again below.
  presenter->SetLost(true);
  EXPECT_TRUE(presenter->Lost());
  EXPECT_FALSE(presenter->Present(SolidFrame(0xFFFF0000u)));
  presenter->SetLost(false);
  EXPECT_TRUE(presenter->Present(SolidFrame(0xFFFF0000u)));
}

TEST_F(GlPresenterTest, WithoutAContextTheOpenGlWindowShowsTheProcessorsFrames) {
  NativeWindow* window = MakeWindow({});
  // The window gets its OpenGL flag when it is made, before a context is tried, so the fall-back
  // has to cope with a window of this kind.
  ASSERT_NE(SDL_GetWindowFlags(SdlWindowOf(window)) & SDL_WINDOW_OPENGL, 0u);
  // No OpenGL 9.9 anywhere: the context fails as a missing driver would.
  EXPECT_FALSE(MakePresenter(window, {9, 9}));
  EXPECT_NE(m_failure.find("context"), std::string::npos) << m_failure;

  // The services take the function that makes presenters as a parameter. This one asks for the
  // impossible version, so the choice between GPU and processor is made by the services' own code.
  SdlGraphicsServices services(
      m_app->System(), m_app->Poster(), [this](NativeWindow* w, std::string& failure) {
        return GlPresenter::Create(w, m_app->System(), m_app->Poster(), failure, {9, 9});
      });
  auto graphics = services.CreateGraphics();
  ASSERT_TRUE(graphics);
  PresentParameters parameters;
  parameters.backBufferWidth = 800;
  parameters.backBufferHeight = 600;
  parameters.windowed = true;
  parameters.deviceWindow = window;
  ::testing::internal::CaptureStderr();
  std::unique_ptr<GraphicsDevice> device;
  ASSERT_EQ(graphics->CreateDevice(0, window, parameters, device), DeviceResult::Ok);
  // A second device on the same window meets the same failure, and the reason must not be told
  // again. Both creations therefore lie within the captured output.
  std::unique_ptr<GraphicsDevice> second;
  ASSERT_EQ(graphics->CreateDevice(0, window, parameters, second), DeviceResult::Ok);
  second.reset();
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(device->Path().name, "software");
  // Why, once a run.
  EXPECT_NE(told.find("OpenGL"), std::string::npos) << told;
  // The first line break is the last character, so exactly one line was written. Empty output
  // would also satisfy this, as npos equals 0 - 1; the search for the word above rules that out.
  EXPECT_EQ(told.find('\n'), told.size() - 1) << told;

  // The processor's path draws into the window made for OpenGL.
  ASSERT_EQ(device->Clear(0xFFFF0000u), DeviceResult::Ok);
  // Present blocks until the loop has done its part, so it runs on a second thread while this one
  // turns the loop, as in PresentFromAnotherThread.
  auto presented = std::async(std::launch::async, [&] { return device->Present(); });
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (presented.wait_for(0ms) != std::future_status::ready &&
         std::chrono::steady_clock::now() < end) {
    m_app->ProcessMessages();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(presented.get(), DeviceResult::Ok);
  const auto shown = Capture(*window);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->pixels[std::size_t(384) * 1024 + 512] | 0xFF000000u, 0xFFFF0000u);
  EXPECT_EQ(shown->pixels[0] | 0xFF000000u, 0xFFFF0000u);  // 4:3: no bars
  device.reset();
}

}  // namespace
}  // namespace varnel::tests
