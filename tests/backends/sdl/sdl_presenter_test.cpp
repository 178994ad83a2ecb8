#include "backends/sdl/sdl_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "app/desktop_window_system.h"
#include "renderer/software_device.h"
#include "tests/support/x_test_support.h"
#include "toolkit/application.h"
#include "tools/screenshot/x_capture.h"

namespace varnel::tests {

using app::DesktopServerPictures;
using base::Bitmap;
using base::kBlack;
using base::Rect;
using base::Size;
using platform::DeviceResult;
using platform::Event;
using platform::GraphicsDevice;
using platform::NativeWindow;
using platform::PixelFormat;
using platform::PresentParameters;
using platform::PresentStamp;
using platform::WindowId;
using platform::WindowOptions;
using renderer::SoftwareGraphics;
using renderer::SoftwareGraphicsDevice;
using sdl::MakeScaleMap;
using sdl::OpenServerPictures;
using sdl::ScaleInto;
using sdl::ScaleMap;
using sdl::SdlPresenter;
using sdl::SteadyMicroseconds;

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;

// The smaller of the two ratios decides. For 1280x720 they are 1.6 and 1.2, so 800x600 becomes
// 960x720 and the remaining 320 columns split into bars of 160; for 600x800 they are 0.75 and
// 1.33, giving 600x450 with 175 rows above and below.
TEST(ScaleMapTest, KeepsTheAspectWithCentredBars) {
  struct Case {
    Size window;
    Rect target;
  };
  const Case cases[] = {
      {{800, 600}, {0, 0, 800, 600}},     // as it is
      {{1024, 768}, {0, 0, 1024, 768}},   // 4:3 fills
      {{1280, 720}, {160, 0, 960, 720}},  // bars left and right
      {{1920, 1200}, {160, 0, 1600, 1200}},
      {{600, 800}, {0, 175, 600, 450}},  // bars above and below
      {{1280, 1024}, {0, 32, 1280, 960}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.window.width << "x" << c.window.height);
    const ScaleMap map = MakeScaleMap({800, 600}, c.window);
    EXPECT_EQ(map.target, c.target);
    ASSERT_EQ(map.columns.size(), std::size_t(c.target.width));
    ASSERT_EQ(map.rows.size(), std::size_t(c.target.height));
    EXPECT_EQ(map.columns.front(), 0);
    EXPECT_EQ(map.columns.back(), 799);
    EXPECT_EQ(map.rows.front(), 0);
    EXPECT_EQ(map.rows.back(), 599);
    // Columns may repeat when enlarging but must not run backwards. The narrowest target here is
    // 600 for 800 texels, 1.33 per pixel, so neighbours differ by at most 2.
    for (std::size_t i = 1; i < map.columns.size(); ++i) {
      ASSERT_LE(map.columns[i - 1], map.columns[i]);
      ASSERT_LE(map.columns[i] - map.columns[i - 1], 2);
    }
    for (std::size_t i = 1; i < map.rows.size(); ++i) ASSERT_LE(map.rows[i - 1], map.rows[i]);
  }
  EXPECT_TRUE(MakeScaleMap({800, 600}, {0, 0}).target.Empty());
}

TEST(ScaleMapTest, ScaledPictureLiesBetweenBlackBars) {
  // 2x2 into 6x3: scaled to 3x3 at column 1; each pixel shows the texel
  // under its centre, so the first texel gets one pixel, the second two.
  const Bitmap picture{2, 2, {kRed, kBlue, kBlue, kRed}};
  const Size window{6, 3};
  Bitmap out;
  // The pixel centres fall at 0.33, 1.0 and 1.67 texels, cut down to 0, 1 and 1. The left bar is
  // (6 - 3) / 2 cut down to 1 column, which leaves 2 on the right.
  ScaleInto(picture, MakeScaleMap({2, 2}, window), window, out);
  ASSERT_EQ(out.width, 6);
  ASSERT_EQ(out.height, 3);
  constexpr std::uint32_t k = kBlack;
  const std::vector<std::uint32_t> expected = {k, kRed,  kBlue, kBlue, k, k,  //
                                               k, kBlue, kRed,  kRed,  k, k,  //
                                               k, kBlue, kRed,  kRed,  k, k};
  EXPECT_EQ(out.pixels, expected);
}

// A frame with a marker in each corner's quarter, so a shift or mirror shows.
Bitmap TestFrame() {
  Bitmap frame{800, 600, std::vector<std::uint32_t>(800 * 600, kBlue)};
  // Only x below 400 and y below 300 turn red, so probes just beside the picture's centre tell the
  // quarters apart.
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) frame.pixels[std::size_t(y) * 800 + std::size_t(x)] = kRed;
  }
  return frame;
}

// Alpha is forced to opaque so that a captured pixel compares equal to the colour constants
// whatever its top byte held. The caller keeps x and y inside the bitmap.
std::uint32_t PixelAt(const Bitmap& b, int x, int y) {
  return b.pixels[std::size_t(y) * std::size_t(b.width) + std::size_t(x)] | 0xFF000000u;
}

class SdlPresenterTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so it has to be asked about here
    // before the system and the connection are used.
    if (IsSkipped()) return;
    ASSERT_NE(m_x.Get(), nullptr);
    WindowOptions options;
    options.title = "presenter test";
    options.fullScreen = true;
    m_window = m_system->CreateWindow(options);
    m_window->Show();
    const WindowId id = m_window->Id();
    WaitFor(*m_system,
            [id](const Event& e) { return e.type == Event::Type::FocusGained && e.window == id; });
    m_presenter =
        std::make_unique<SdlPresenter>(m_window.get(), m_app->System(), m_app->Poster(), 60);
  }

  // Users go before what they use: the presenter was given the window, the system and the poster,
  // and the window came from the system. This runs after a skipped SetUp too, when resetting an
  // empty pointer does nothing.
  void TearDown() override {
    m_presenter.reset();
    m_window.reset();
    m_app.reset();
    m_system.reset();
  }

  // Turns the loop until the presenting thread has its answer.
  std::optional<PresentStamp> PresentFromAnotherThread(const Bitmap& frame) {
    // launch::async forces a real thread; a deferred call would not start until get(), and
    // wait_for would not report it ready. The frame is taken by reference, which holds because
    // get() below waits for the thread.
    auto answer = std::async(std::launch::async, [&] { return m_presenter->Present(frame); });
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (answer.wait_for(0ms) != std::future_status::ready &&
           std::chrono::steady_clock::now() < end) {
      m_app->ProcessMessages();
      std::this_thread::sleep_for(1ms);
    }
    // Never leave the thread waiting on a loop that stopped.
    if (answer.wait_for(0ms) != std::future_status::ready) m_presenter->Cancel();
    return answer.get();
  }

  XConnection m_x;
  std::unique_ptr<NativeWindow> m_window;
  std::unique_ptr<SdlPresenter> m_presenter;
};

TEST_F(SdlPresenterTest, FrameFromAnotherThreadIsShownScaledWithBars) {
  // The full-screen window (4:3 on the test server: filled) and a 16:9
  // window, which gets bars left and right.
  WindowOptions wide;
  wide.title = "presenter test, wide";
  wide.bounds = {50, 50, 640, 360};
  auto wideWindow = m_system->CreateWindow(wide);
  wideWindow->Show();
  const WindowId wideId = wideWindow->Id();
  WaitFor(*m_system, [wideId](const Event& e) {
    return e.type == Event::Type::FocusGained && e.window == wideId;
  });
  struct Case {
    const char* name;
    NativeWindow* window;
  };
  const Case cases[] = {{"full screen", m_window.get()}, {"wide window", wideWindow.get()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.window->Raise();
    m_app->ProcessMessages();
    m_presenter = std::make_unique<SdlPresenter>(c.window, m_app->System(), m_app->Poster(), 60);
    ASSERT_TRUE(PresentFromAnotherThread(TestFrame()));
    XSync(m_x.Get(), False);
    const auto shown = screenshot::CaptureWindow(m_x.Get(), XWindowOf(*c.window));
    ASSERT_TRUE(shown);
    const Rect bounds = c.window->Bounds();
    ASSERT_EQ(shown->width, bounds.width);
    ASSERT_EQ(shown->height, bounds.height);
    // In the 640x360 window the picture spans columns 80 to 559, so the probes at 79 and 560 land
    // on bars. Staying two pixels off the centre keeps clear of rounding at the border between
    // quarters.
    const Rect t = MakeScaleMap({800, 600}, {bounds.width, bounds.height}).target;
    // Red top-left quarter, blue elsewhere, black outside the picture.
    const struct {
      int x;
      int y;
      std::uint32_t colour;
    } probes[] = {
        {t.left, t.top, kRed},
        {t.left + t.width / 2 - 2, t.top + t.height / 2 - 2, kRed},
        {t.left + t.width / 2 + 2, t.top + t.height / 2 - 2, kBlue},
        {t.left + t.width / 2 - 2, t.top + t.height / 2 + 2, kBlue},
        {t.Right() - 1, t.Bottom() - 1, kBlue},
        {t.left - 1, t.top, t.left > 0 ? kBlack : kRed},
        {t.Right(), t.Bottom() - 1, t.Right() < bounds.width ? kBlack : kBlue},
    };
    for (const auto& p : probes) {
      // Without bars the outside probes fall at -1 and at the window's width; clamping moves them
      // onto the picture's edge pixel, for which the table then expects red and blue.
      const int x = std::clamp(p.x, 0, bounds.width - 1);
      EXPECT_EQ(PixelAt(*shown, x, p.y), p.colour) << p.x << "," << p.y;
    }
    // wideWindow is local and goes before TearDown runs, so its presenter must not outlive this
    // turn of the loop.
    m_presenter.reset();
  }
  EXPECT_EQ(MakeScaleMap({800, 600}, {640, 360}).target, (Rect{80, 0, 480, 360}));
}

// Frames shown again come from the X server's copies; each present must
// still show its own frame, and a window of a new size its frames scaled
// anew.
TEST_F(SdlPresenterTest, FramesShownAgainAndAfterAResizeShowTheirOwnPixels) {
  WindowOptions options;
  options.title = "presenter test, resized";
  options.bounds = {40, 40, 640, 360};
  auto window = m_system->CreateWindow(options);
  window->Show();
  const WindowId id = window->Id();
  WaitFor(*m_system,
          [id](const Event& e) { return e.type == Event::Type::FocusGained && e.window == id; });
  int onServer = 0;
  m_presenter = std::make_unique<SdlPresenter>(window.get(), m_app->System(), m_app->Poster(), 60,
                                               [&onServer](NativeWindow* w) {
                                                 auto pictures = DesktopServerPictures(w);
                                                 onServer += pictures != nullptr;
                                                 return pictures;
                                               });
  const Bitmap redFirst = TestFrame();
  Bitmap blueFirst = redFirst;
  for (std::uint32_t& pixel : blueFirst.pixels) pixel = pixel == kRed ? kBlue : kRed;
  struct Step {
    const Bitmap* frame;
    std::uint32_t topLeft;  // the colour of the top-left quarter
    Size size;
  };
  const Step steps[] = {{&redFirst, kRed, {640, 360}}, {&blueFirst, kBlue, {640, 360}},
                        {&redFirst, kRed, {640, 360}}, {&blueFirst, kBlue, {640, 360}},
                        {&redFirst, kRed, {400, 500}}, {&blueFirst, kBlue, {400, 500}},
                        {&redFirst, kRed, {400, 500}}};
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "step " << index++);
    if (window->Bounds().width != step.size.width) {
      window->SetBounds({40, 40, step.size.width, step.size.height});
      const auto end = std::chrono::steady_clock::now() + 5s;
      while (!(Size{window->Bounds().width, window->Bounds().height} == step.size) &&
             std::chrono::steady_clock::now() < end) {
        m_app->ProcessMessages();
        std::this_thread::sleep_for(5ms);
      }
      ASSERT_EQ(window->Bounds().width, step.size.width);
    }
    ASSERT_TRUE(PresentFromAnotherThread(*step.frame));
    XSync(m_x.Get(), False);
    const auto shown = screenshot::CaptureWindow(m_x.Get(), XWindowOf(*window));
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->width, step.size.width);
    const Rect t = MakeScaleMap({800, 600}, step.size).target;
    const std::uint32_t other = step.topLeft == kRed ? kBlue : kRed;
    EXPECT_EQ(PixelAt(*shown, t.left, t.top), step.topLeft);
    EXPECT_EQ(PixelAt(*shown, t.left + t.width / 2 - 2, t.top + t.height / 2 - 2), step.topLeft);
    EXPECT_EQ(PixelAt(*shown, t.left + t.width / 2 + 2, t.top + t.height / 2 - 2), other);
    EXPECT_EQ(PixelAt(*shown, t.Right() - 1, t.Bottom() - 1), other);
    if (t.top > 0) {
      EXPECT_EQ(PixelAt(*shown, t.left, t.top - 1), kBlack);
    }
    if (t.left > 0) {
      EXPECT_EQ(PixelAt(*shown, t.left - 1, t.top), kBlack);
    }
  }
  EXPECT_EQ(onServer, 1) << "the X server keeps the frames";
  // The virtual server's Present runs on no screen's refresh: the frames are
  // copied and paced on the clock, as without it.
  EXPECT_FALSE(m_presenter->Path().lockedToRetrace);
}

// A compositor that tells when each frame was shown, a frame late: every
// show is numbered and asked about before it goes, the present does not wait
// for the answer, and the answers come out as they arrive, once each.
// Told from a thread of its own that the compositor drew each frame, it is
// asked, on the window's thread, to commit that frame again.
class FakeScreenFeedback final : public platform::ScreenFeedback {
 public:
  FakeScreenFeedback(std::vector<std::uint64_t>& asked, std::vector<std::uint64_t>& again)
      : m_asked(asked), m_again(again) {}
  ~FakeScreenFeedback() override {
    if (m_drawer.joinable()) m_drawer.join();
  }
  void OnRendered(std::function<void(std::uint64_t)> rendered) override {
    m_rendered = std::move(rendered);
  }
  void Ask(std::uint64_t frame) override {
    // The previous frame is answered once the next is asked for.
    if (!m_asked.empty()) {
      m_come.push_back({m_asked.back(), PresentStamp{sdl::SteadyMicroseconds(), 700u + frame,
                                                     platform::StampKind::Screen, 19'231}});
    }
    m_asked.push_back(frame);
    if (m_drawer.joinable()) m_drawer.join();
    m_drawer = std::thread([this, frame] { m_rendered(frame); });
  }
  void CommitAgain(std::uint64_t frame) override {
    EXPECT_EQ(std::this_thread::get_id(), m_windowThread);
    m_again.push_back(frame);
  }
  std::vector<platform::ScreenAnswer> Collect() override { return std::exchange(m_come, {}); }

 private:
  std::vector<std::uint64_t>& m_asked;
  std::vector<std::uint64_t>& m_again;
  std::vector<platform::ScreenAnswer> m_come;
  std::function<void(std::uint64_t)> m_rendered;
  std::thread m_drawer;
  const std::thread::id m_windowThread = std::this_thread::get_id();
};

TEST_F(SdlPresenterTest, TheCompositorsLateAnswersComeOutForTheFramesTheyName) {
  std::vector<std::uint64_t> asked;
  std::vector<std::uint64_t> again;
  m_presenter = std::make_unique<SdlPresenter>(
      m_window.get(), m_app->System(), m_app->Poster(), 60, OpenServerPictures{},
      [&](NativeWindow*) { return std::make_unique<FakeScreenFeedback>(asked, again); });
  // The compositor shows the frames on its refresh: nothing tears.
  EXPECT_TRUE(m_presenter->Path().lockedToRetrace);
  const std::optional<PresentStamp> first = PresentFromAnotherThread(TestFrame());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind, platform::StampKind::Handover);
  EXPECT_EQ(first->frame, 1u);
  EXPECT_TRUE(m_presenter->TakeScreenAnswers().empty());
  const std::optional<PresentStamp> second = PresentFromAnotherThread(TestFrame());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->frame, 2u);
  const std::vector<platform::ScreenAnswer> answers = m_presenter->TakeScreenAnswers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].frame, 1u);
  ASSERT_TRUE(answers[0].shown);
  EXPECT_EQ(answers[0].shown->kind, platform::StampKind::Screen);
  EXPECT_EQ(answers[0].shown->refreshPeriodUs, 19'231);
  EXPECT_TRUE(m_presenter->TakeScreenAnswers().empty());
  EXPECT_EQ(asked, (std::vector<std::uint64_t>{1, 2}));
  // Each drawn frame is committed again, once the window's loop turns.
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (again.size() < 2 && std::chrono::steady_clock::now() < end) {
    m_app->ProcessMessages();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(again, (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(SdlPresenterTest, CancelReleasesAPresentWaitingForABlockedLoop) {
  // The loop is not turned: the user-interface thread is as busy as one
  // waiting for a timer tick to finish.
  const Bitmap frame = TestFrame();
  auto answer = std::async(std::launch::async, [&] { return m_presenter->Present(frame); });
  // 200 ms without an answer shows that the present really waits, so its release further down is
  // due to Cancel.
  EXPECT_EQ(answer.wait_for(200ms), std::future_status::timeout);
  const auto cancelled = std::chrono::steady_clock::now();
  m_presenter->Cancel();
  ASSERT_EQ(answer.wait_for(2s), std::future_status::ready);
  EXPECT_FALSE(answer.get());
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 1s);

  // Later presents, from either thread, return at once; the task still
  // queued leaves the window alone.
  EXPECT_FALSE(m_presenter->Present(frame));
  // On another thread a present would wait for a loop that nobody turns, so an answer here means
  // that the cancel lasts beyond the one present it released.
  EXPECT_FALSE(std::async(std::launch::async, [&] { return m_presenter->Present(frame); }).get());
  m_app->ProcessMessages();
}

// The stop of a session: a device's Present waits on a loop that does not
// turn; cancelling through the device frees it without the device's lock.
TEST_F(SdlPresenterTest, DeviceCancelFreesATickWaitingInPresent) {
  // The device makes a presenter of its own for the same window through the factory below, so the
  // fixture's is taken away first.
  m_presenter.reset();
  PresentParameters parameters;
  parameters.backBufferWidth = 800;
  parameters.backBufferHeight = 600;
  parameters.backBufferFormat = PixelFormat::X8R8G8B8;
  SoftwareGraphics graphics({{{800, 600, 60, PixelFormat::X8R8G8B8}}},
                            [this](NativeWindow* window, const PresentParameters&) {
                              return std::make_unique<SdlPresenter>(window, m_app->System(),
                                                                    m_app->Poster(), 60);
                            });
  std::unique_ptr<GraphicsDevice> device;
  ASSERT_EQ(graphics.CreateDevice(0, m_window.get(), parameters, device), DeviceResult::Ok);
  ASSERT_EQ(device->Clear(0xFF00FF00), DeviceResult::Ok);
  EXPECT_EQ(device->Present(), DeviceResult::Ok) << "on the loop's own thread";

  auto tick = std::async(std::launch::async, [&] { return device->Present(); });
  EXPECT_EQ(tick.wait_for(200ms), std::future_status::timeout);
  dynamic_cast<SoftwareGraphicsDevice&>(*device).CancelPresents();
  ASSERT_EQ(tick.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(tick.get(), DeviceResult::Lost);
  // The device goes before the loop turns, so the task still queued runs when its device is gone.
  device.reset();
  m_app->ProcessMessages();  // the stale task finds the presenter cancelled
}

TEST_F(SdlPresenterTest, PresentsArePacedToTheRefreshRate) {
  const Bitmap frame = TestFrame();
  const auto start = std::chrono::steady_clock::now();
  const std::int64_t startUs = SteadyMicroseconds();
  std::int64_t lastShownUs = startUs;
  for (int i = 0; i < 30; ++i) {
    const std::optional<PresentStamp> stamp = m_presenter->Present(frame);
    ASSERT_TRUE(stamp);
    // Stamped on the steady clock, when the frame went out, in order.
    EXPECT_GE(stamp->shownUs, lastShownUs);
    lastShownUs = stamp->shownUs;
  }
  // 30 refreshes at 60 Hz are 0.5 s; a loose bound below it.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 450ms);
  EXPECT_GE(lastShownUs - startUs, 430'000);
  EXPECT_LE(lastShownUs, SteadyMicroseconds());
  EXPECT_EQ(m_presenter->Path().name, "software");
  EXPECT_EQ(m_presenter->Path().refreshHz, 60u);
}

TEST_F(SdlPresenterTest, LostPresenterShowsNothingUntilItIsBack) {
  EXPECT_FALSE(m_presenter->Lost());
  m_presenter->SetLost(true);
  EXPECT_TRUE(m_presenter->Lost());
  EXPECT_FALSE(m_presenter->Present(TestFrame()));
  // Clearing the flag comes first and Restore second; after both, a present gives a stamp again.
  m_presenter->SetLost(false);
  m_presenter->Restore();
  EXPECT_TRUE(m_presenter->Present(TestFrame()));
}

}  // namespace
}  // namespace varnel::tests