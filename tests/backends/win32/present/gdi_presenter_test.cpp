#include "backends/win32/gdi_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "backends/win32/periodic_timers.h"
#include "renderer/software_device.h"
#include "tests/backends/win32/present/test_window.h"

namespace varnel::tests {

using namespace varnel::platform;
using namespace varnel::base;
using renderer::SoftwareGraphics;
using renderer::SoftwareGraphicsDevice;
using win32::GdiPresenter;
namespace {

constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;

// A frame with its top-left quarter red and the rest blue, so that a shift
// or a mirror shows.
Bitmap TestFrame(std::uint32_t quarter = kRed, std::uint32_t rest = kBlue) {
  Bitmap frame{800, 600, std::vector<std::uint32_t>(800 * 600, rest)};
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) frame.pixels[std::size_t(y) * 800 + std::size_t(x)] = quarter;
  }
  return frame;
}

// Where an 800x600 frame lands in a window of this size: the side with the
// smaller scale fills, the other is centred between bars.
Rect TargetIn(Size window) {
  const std::int64_t w = window.width, h = window.height;
  if (w * 600 <= h * 800) {
    const int height = int(600 * w / 800);
    return {0, (window.height - height) / 2, window.width, height};
  }
  const int width = int(800 * h / 600);
  return {(window.width - width) / 2, 0, width, window.height};
}

struct Probe {
  int x;
  int y;
  std::uint32_t colour;
};

// What a window of this size shows of TestFrame(quarter, rest): the
// quarter's and the rest's colours inside the target, black in the bars.
std::vector<Probe> ProbesFor(Size window, std::uint32_t quarter, std::uint32_t rest) {
  const Rect t = TargetIn(window);
  const int cx = t.left + t.width / 2;
  const int cy = t.top + t.height / 2;
  std::vector<Probe> probes = {
      {t.left, t.top, quarter},
      {cx - 3, cy - 3, quarter},
      {cx + 3, cy - 3, rest},
      {cx - 3, cy + 3, rest},
      {t.Right() - 1, t.Bottom() - 1, rest},
  };
  if (t.left > 0) {
    probes.push_back({t.left - 1, t.top, kBlack});
    probes.push_back({0, window.height - 1, kBlack});
  }
  if (t.Right() < window.width) probes.push_back({t.Right(), t.Bottom() - 1, kBlack});
  if (t.top > 0) {
    probes.push_back({t.left, t.top - 1, kBlack});
    probes.push_back({window.width - 1, 0, kBlack});
  }
  if (t.Bottom() < window.height) probes.push_back({t.Right() - 1, t.Bottom(), kBlack});
  return probes;
}

bool Shows(const Bitmap& picture, const std::vector<Probe>& probes) {
  return std::all_of(probes.begin(), probes.end(), [&](const Probe& p) {
    return p.x >= 0 && p.y >= 0 && p.x < picture.width && p.y < picture.height &&
           PixelAt(picture, p.x, p.y) == p.colour;
  });
}

// Microseconds of QueryPerformanceCounter now, counted as the C runtime's
// clock_gettime counts them.
std::int64_t QpcMicroseconds() {
  LARGE_INTEGER frequency, count;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&count);
  const std::int64_t f = frequency.QuadPart, c = count.QuadPart;
  return c / f * 1'000'000 + (c % f) * 1'000'000 / f;
}

class GdiPresenterTest : public ::testing::Test {
 protected:
  // Turns the loop until the presenting thread has its answer; never leaves
  // the thread waiting on a loop that stopped.
  std::optional<PresentStamp> PresentFromAnotherThread(GdiPresenter& presenter,
                                                       const Bitmap& frame) {
    auto answer = std::async(std::launch::async, [&] { return presenter.Present(frame); });
    if (!m_ui.PumpUntil([&] { return Ready(answer); }, 10s)) presenter.Cancel();
    return answer.get();
  }

  // Reads the window back until it shows the probes, for a while; what it
  // showed last.
  Bitmap WaitForPicture(HWND hwnd, const std::vector<Probe>& probes) {
    Bitmap shown;
    m_ui.PumpUntil(
        [&] {
          shown = ReadWindow(hwnd);
          return Shows(shown, probes);
        },
        5s);
    return shown;
  }

  void ExpectShows(HWND hwnd, const std::vector<Probe>& probes) {
    const Bitmap shown = WaitForPicture(hwnd, probes);
    for (const Probe& p : probes) {
      ASSERT_TRUE(p.x >= 0 && p.y >= 0 && p.x < shown.width && p.y < shown.height)
          << p.x << "," << p.y << " outside " << shown.width << "x" << shown.height;
      EXPECT_EQ(PixelAt(shown, p.x, p.y), p.colour) << p.x << "," << p.y;
    }
  }

  UiTasks m_ui;
  TestWindowSystem m_system;
};

TEST_F(GdiPresenterTest, FrameFromAnotherThreadIsShownScaledWithBars) {
  struct Case {
    const char* name;
    Rect bounds;
  };
  const Case cases[] = {
      {"4:3, as large as the screen: filled", {0, 0, 1024, 768}},
      {"16:9: bars left and right", {50, 50, 640, 360}},
      {"taller than wide: bars above and below", {60, 40, 400, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWindow window(c.bounds);
    m_ui.PumpFor(50ms);
    GdiPresenter presenter(&window, m_system, m_ui.Poster(), 60);
    ASSERT_TRUE(PresentFromAnotherThread(presenter, TestFrame()));
    ExpectShows(window.Hwnd(), ProbesFor({c.bounds.width, c.bounds.height}, kRed, kBlue));
  }
  EXPECT_EQ(TargetIn({640, 360}), (Rect{80, 0, 480, 360}));
  EXPECT_EQ(TargetIn({400, 500}), (Rect{0, 100, 400, 300}));
}

TEST_F(GdiPresenterTest, FramesShownAgainAreNotScaledAgainAndAResizeScalesAnew) {
  TestWindow window({40, 40, 640, 360});
  m_ui.PumpFor(50ms);
  GdiPresenter presenter(&window, m_system, m_ui.Poster(), 60);
  EXPECT_EQ(presenter.Scalings(), 0u);
  const Bitmap redFirst = TestFrame(kRed, kBlue);
  const Bitmap blueFirst = TestFrame(kBlue, kRed);
  struct Step {
    const Bitmap* frame;
    std::uint32_t quarter;
    Size size;
    std::uint64_t scalings;  // after the step
  };
  const Step steps[] = {
      {&redFirst, kRed, {640, 360}, 1},   {&blueFirst, kBlue, {640, 360}, 2},
      {&redFirst, kRed, {640, 360}, 2},   {&blueFirst, kBlue, {640, 360}, 2},
      {&redFirst, kRed, {640, 360}, 2},   {&redFirst, kRed, {400, 500}, 3},
      {&blueFirst, kBlue, {400, 500}, 4}, {&redFirst, kRed, {400, 500}, 4},
  };
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "step " << index++);
    if (window.Bounds().width != step.size.width) {
      window.SetBounds({40, 40, step.size.width, step.size.height});
      m_ui.PumpFor(20ms);
    }
    ASSERT_TRUE(PresentFromAnotherThread(presenter, *step.frame));
    ExpectShows(window.Hwnd(),
                ProbesFor(step.size, step.quarter, step.quarter == kRed ? kBlue : kRed));
    EXPECT_EQ(presenter.Scalings(), step.scalings);
  }
}

TEST_F(GdiPresenterTest, TheFrameShownLongestAgoMakesRoom) {
  TestWindow window({0, 0, 512, 384});
  m_ui.PumpFor(50ms);
  GdiPresenter presenter(&window, m_system, m_ui.Poster(), 60);
  ASSERT_EQ(GdiPresenter::kCapacity, 4u);
  std::vector<Bitmap> frames;
  for (std::uint32_t i = 0; i < 5; ++i)
    frames.push_back(TestFrame(0xFF000000u | (0x30u * (i + 1)) << 8, kBlue));
  const Bitmap &a = frames[0], &b = frames[1], &c = frames[2], &d = frames[3], &e = frames[4];
  struct Step {
    const Bitmap* frame;
    std::uint64_t scalings;
  };
  // e takes b's place, not a's, which was shown again after b.
  const Step steps[] = {{&a, 1}, {&b, 2}, {&c, 3}, {&d, 4}, {&a, 4},
                        {&e, 5}, {&a, 5}, {&c, 5}, {&b, 6}};
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "step " << index++);
    ASSERT_TRUE(presenter.Present(*step.frame)) << "on the window's own thread";
    EXPECT_EQ(presenter.Scalings(), step.scalings);
    ExpectShows(window.Hwnd(), ProbesFor({512, 384}, step.frame->pixels[0], kBlue));
  }
}

TEST_F(GdiPresenterTest, AFrameAsLargeAsTheWindowGoesAsItIs) {
  TestWindow window({0, 0, 800, 600});
  m_ui.PumpFor(50ms);
  GdiPresenter presenter(&window, m_system, m_ui.Poster(), 60);
  Bitmap frame{800, 600, std::vector<std::uint32_t>(800 * 600)};
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      frame.pixels[std::size_t(y) * 800 + std::size_t(x)] =
          0xFF000000u | std::uint32_t(x & 0xFF) << 16 | std::uint32_t(y & 0xFF) << 8 |
          std::uint32_t((x ^ y) & 0xFF);
    }
  }
  ASSERT_TRUE(PresentFromAnotherThread(presenter, frame));
  Bitmap shown;
  m_ui.PumpUntil(
      [&] {
        shown = ReadWindow(window.Hwnd());
        return shown.pixels == frame.pixels;
      },
      5s);
  ASSERT_EQ(shown.width, 800);
  ASSERT_EQ(shown.height, 600);
  EXPECT_TRUE(shown.pixels == frame.pixels) << "every pixel as it is";
}

TEST_F(GdiPresenterTest, PrepareScalesAheadAndShowsNothing) {
  TestWindow window({0, 0, 640, 360});
  m_ui.PumpFor(50ms);
  GdiPresenter presenter(&window, m_system, m_ui.Poster(), 60);
  ASSERT_TRUE(PresentFromAnotherThread(presenter, TestFrame(kRed, kBlue)));
  ExpectShows(window.Hwnd(), ProbesFor({640, 360}, kRed, kBlue));
  const Bitmap next = TestFrame(kBlue, kRed);
  auto prepared = std::async(std::launch::async, [&] { presenter.Prepare(next); });
  ASSERT_TRUE(m_ui.PumpUntil([&] { return Ready(prepared); }, 10s));
  EXPECT_EQ(presenter.Scalings(), 2u);
  m_ui.PumpFor(50ms);
  EXPECT_TRUE(Shows(ReadWindow(window.Hwnd()), ProbesFor({640, 360}, kRed, kBlue)))
      << "nothing of the prepared frame is shown";
  ASSERT_TRUE(PresentFromAnotherThread(presenter, next));
  EXPECT_EQ(presenter.Scalings(), 2u) << "its present costs what a repeated frame's does";
  ExpectShows(window.Hwnd(), ProbesFor({640, 360}, kBlue, kRed));
}

// A frame differs from the one on screen only in the quarter: only there is
// it copied, unless the system asked the window to paint meanwhile, which a
// part that lost its picture is.
TEST_F(GdiPresenterTest, OnlyWhatChangedIsCopiedUnlessTheWindowWasAskedToPaint) {
  constexpr std::uint32_t kGreen = 0xFF00FF00;
  constexpr std::uint32_t kWhite = 0xFFFFFFFF;
  TestWindow window({0, 0, 640, 360});
  m_ui.PumpFor(50ms);
  GdiPresenter presenter(&window, m_system, m_ui.Poster(), 60);
  ASSERT_TRUE(PresentFromAnotherThread(presenter, TestFrame(kRed, kBlue)));
  ExpectShows(window.Hwnd(), ProbesFor({640, 360}, kRed, kBlue));

  // Another picture over the lower half, where the next frame is as this
  // one; the window is not told.
  const auto scribble = [&] {
    HDC dc = GetDC(window.Hwnd());
    const RECT lower{0, 200, 640, 360};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &lower, white);
    DeleteObject(white);
    GdiFlush();
    ReleaseDC(window.Hwnd(), dc);
  };
  scribble();
  ASSERT_TRUE(PresentFromAnotherThread(presenter, TestFrame(kGreen, kBlue)));
  ExpectShows(window.Hwnd(), {{100, 50, kGreen}, {400, 100, kBlue}, {400, 300, kWhite}});

  // Asked to paint, the window gets the whole frame with the next present.
  scribble();
  InvalidateRect(window.Hwnd(), nullptr, FALSE);
  ASSERT_TRUE(m_ui.PumpUntil([&] { return window.PaintRequests() > 0u; }));
  ASSERT_TRUE(PresentFromAnotherThread(presenter, TestFrame(kRed, kBlue)));
  ExpectShows(window.Hwnd(), ProbesFor({640, 360}, kRed, kBlue));
}

// Frames that differ in small parts anywhere, the frame's edges among them,
// scaled by uneven factors: copied where they changed, the window shows
// every pixel as a whole copy shows it.
TEST_F(GdiPresenterTest, CopiesOfWhatChangedShowTheWholeFrame) {
  const Rect bounds{0, 0, 1000, 700};
  const auto dotted = [](std::vector<Point> dots, std::uint32_t colour) {
    Bitmap frame{800, 600, std::vector<std::uint32_t>(800 * 600, kBlack)};
    for (const Point& p : dots) frame.pixels[std::size_t(p.y) * 800 + std::size_t(p.x)] = colour;
    return frame;
  };
  const std::vector<Bitmap> frames = {
      dotted({}, kBlack),
      dotted({{0, 0}}, kRed),
      dotted({{799, 599}}, kBlue),
      dotted({{401, 0}, {0, 333}}, kRed),
      dotted({{799, 0}, {123, 456}}, kBlue),
      dotted({{0, 599}, {777, 17}}, kRed),
      dotted({{399, 299}, {400, 300}}, kBlue),
  };
  // What each frame looks like copied whole, by a window that counts no
  // paints.
  std::vector<Bitmap> expected;
  {
    TestWindow whole(bounds, true, false);
    m_ui.PumpFor(50ms);
    GdiPresenter presenter(&whole, m_system, m_ui.Poster(), 1000);
    for (const Bitmap& frame : frames) {
      ASSERT_TRUE(presenter.Present(frame));
      m_ui.PumpFor(5ms);
      expected.push_back(ReadWindow(whole.Hwnd()));
    }
  }
  TestWindow window(bounds);
  m_ui.PumpFor(50ms);
  GdiPresenter presenter(&window, m_system, m_ui.Poster(), 1000);
  // Each frame after others, every one at least once.
  const int order[] = {0, 1, 2, 1, 3, 4, 5, 6, 0, 6, 2, 5, 1, 4, 3, 0};
  int step = 0;
  for (const int n : order) {
    SCOPED_TRACE(::testing::Message() << "step " << step++ << ", frame " << n);
    ASSERT_TRUE(presenter.Present(frames[std::size_t(n)]));
    m_ui.PumpFor(5ms);
    const Bitmap shown = ReadWindow(window.Hwnd());
    const Bitmap& want = expected[std::size_t(n)];
    ASSERT_EQ(shown.pixels.size(), want.pixels.size());
    const auto first = std::mismatch(shown.pixels.begin(), shown.pixels.end(), want.pixels.begin());
    if (first.first != shown.pixels.end()) {
      const auto at = first.first - shown.pixels.begin();
      FAIL() << "differs first at " << at % bounds.width << "," << at / bounds.width;
    }
  }
}

TEST_F(GdiPresenterTest, CancelReleasesAPresentWaitingForABlockedLoop) {
  TestWindow window({0, 0, 640, 480});
  m_ui.PumpFor(50ms);
  GdiPresenter presenter(&window, m_system, m_ui.Poster(), 60);
  // The loop is not turned: the window's thread is as busy as one waiting
  // for a timer tick to finish.
  const Bitmap frame = TestFrame();
  auto answer = std::async(std::launch::async, [&] { return presenter.Present(frame); });
  EXPECT_EQ(answer.wait_for(200ms), std::future_status::timeout);
  const auto cancelled = std::chrono::steady_clock::now();
  presenter.Cancel();
  ASSERT_EQ(answer.wait_for(2s), std::future_status::ready);
  EXPECT_FALSE(answer.get());
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 1s);

  // Later presents, from either thread, return at once; the task still
  // queued leaves the window alone.
  EXPECT_FALSE(presenter.Present(frame));
  EXPECT_FALSE(std::async(std::launch::async, [&] { return presenter.Present(frame); }).get());
  m_ui.RunPending();
  EXPECT_EQ(presenter.Scalings(), 0u);
}

// The stop of a session: a device's Present waits on a loop that does not
// turn; cancelling through the device frees it without the device's lock.
TEST_F(GdiPresenterTest, DeviceCancelFreesATickWaitingInPresent) {
  TestWindow window({0, 0, 1024, 768});
  m_ui.PumpFor(50ms);
  PresentParameters parameters;
  parameters.backBufferWidth = 800;
  parameters.backBufferHeight = 600;
  parameters.backBufferFormat = PixelFormat::X8R8G8B8;
  SoftwareGraphics graphics({{{800, 600, 60, PixelFormat::X8R8G8B8}}},
                            [this](NativeWindow* w, const PresentParameters&) {
                              return std::make_unique<GdiPresenter>(w, m_system, m_ui.Poster(), 60);
                            });
  std::unique_ptr<GraphicsDevice> device;
  ASSERT_EQ(graphics.CreateDevice(0, &window, parameters, device), DeviceResult::Ok);
  ASSERT_EQ(device->Clear(0xFF00FF00), DeviceResult::Ok);
  EXPECT_EQ(device->Present(), DeviceResult::Ok) << "on the loop's own thread";
  ExpectShows(window.Hwnd(), {{512, 384, 0xFF00FF00}, {1, 1, 0xFF00FF00}});

  auto tick = std::async(std::launch::async, [&] { return device->Present(); });
  EXPECT_EQ(tick.wait_for(200ms), std::future_status::timeout);
  dynamic_cast<SoftwareGraphicsDevice&>(*device).CancelPresents();
  ASSERT_EQ(tick.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(tick.get(), DeviceResult::Lost);
  device.reset();
  m_ui.RunPending();  // the stale task finds the presenter cancelled
}

TEST_F(GdiPresenterTest, PresentsArePacedToTheRefreshRateAndStampedOnTheQpcClock) {
  TestWindow window({0, 0, 640, 480});
  m_ui.PumpFor(50ms);
  GdiPresenter presenter(&window, m_system, m_ui.Poster(), 60);
  const Bitmap frame = TestFrame();
  // MinGW's steady clock is QueryPerformanceCounter's.
  const std::int64_t before = QpcMicroseconds();
  const std::int64_t steady = win32::PerformanceMicroseconds();
  const std::int64_t after = QpcMicroseconds();
  EXPECT_GE(steady, before);
  EXPECT_LE(steady, after + 1);

  struct Case {
    const char* name;
    bool anotherThread;
  };
  for (const Case& c : {Case{"on the window's thread", false}, Case{"from a timer thread", true}}) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t startUs = QpcMicroseconds();
    std::int64_t lastShownUs = startUs;
    for (int i = 0; i < 30; ++i) {
      const std::int64_t asked = QpcMicroseconds();
      const std::optional<PresentStamp> stamp =
          c.anotherThread ? PresentFromAnotherThread(presenter, frame) : presenter.Present(frame);
      const std::int64_t returned = QpcMicroseconds();
      ASSERT_TRUE(stamp);
      // When the frame went out, between the call and its return, in order.
      EXPECT_GE(stamp->shownUs, asked);
      EXPECT_LE(stamp->shownUs, returned + 1);
      EXPECT_GT(stamp->shownUs, lastShownUs);
      lastShownUs = stamp->shownUs;
    }
    // 30 refreshes at 60 Hz are 0.5 s; a loose bound below it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 450ms);
    EXPECT_GE(lastShownUs - startUs, 430'000);
  }
  EXPECT_EQ(presenter.Path().name, "software");
  EXPECT_EQ(presenter.Path().refreshHz, 60u);
  EXPECT_EQ(presenter.Scalings(), 1u);
}

TEST_F(GdiPresenterTest, TheMonitorsRateOr60HzWhenNoneIsTold) {
  TestWindow window({0, 0, 320, 240});
  m_ui.PumpFor(50ms);
  DEVMODEW mode{};
  mode.dmSize = sizeof(mode);
  ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  const std::uint32_t expected = mode.dmDisplayFrequency > 1 ? mode.dmDisplayFrequency : 60;
  GdiPresenter presenter(&window, m_system, m_ui.Poster());
  EXPECT_EQ(presenter.Path().refreshHz, expected);
  EXPECT_EQ(presenter.Path().name, "software");
  GdiPresenter fast(&window, m_system, m_ui.Poster(), 144);
  EXPECT_EQ(fast.Path().refreshHz, 144u);
}

TEST_F(GdiPresenterTest, LostPresenterShowsNothingUntilItIsBack) {
  TestWindow window({0, 0, 640, 480});
  m_ui.PumpFor(50ms);
  GdiPresenter presenter(&window, m_system, m_ui.Poster(), 60);
  EXPECT_FALSE(presenter.Lost());
  presenter.SetLost(true);
  EXPECT_TRUE(presenter.Lost());
  EXPECT_FALSE(presenter.Present(TestFrame()));
  EXPECT_FALSE(PresentFromAnotherThread(presenter, TestFrame()));
  presenter.SetLost(false);
  EXPECT_TRUE(presenter.Present(TestFrame()));
  EXPECT_TRUE(PresentFromAnotherThread(presenter, TestFrame()));
}

TEST_F(GdiPresenterTest, RestoreCoversTheScreenAgainOnTheWindowsThread) {
  TestWindow window({100, 100, 300, 200});
  m_ui.PumpFor(50ms);
  GdiPresenter presenter(&window, m_system, m_ui.Poster(), 60);
  const Size screen = m_system.ScreenSize();
  const Rect full{0, 0, screen.width, screen.height};

  // A hidden window shows nothing.
  window.Hide();
  EXPECT_FALSE(presenter.Present(TestFrame()));
  EXPECT_FALSE(PresentFromAnotherThread(presenter, TestFrame()));

  // From another thread the restore is posted to the window's thread.
  std::async(std::launch::async, [&] { presenter.Restore(); }).get();
  EXPECT_FALSE(IsWindowVisible(window.Hwnd())) << "not done off the window's thread";
  ASSERT_TRUE(m_ui.PumpUntil([&] { return window.OnScreen() && window.Bounds() == full; }, 5s))
      << window.Bounds().width << "x" << window.Bounds().height;
  ASSERT_TRUE(PresentFromAnotherThread(presenter, TestFrame()));
  ExpectShows(window.Hwnd(), ProbesFor(screen, kRed, kBlue));

  // On the window's thread it is done at once.
  window.Hide();
  window.SetBounds({10, 10, 200, 100});
  presenter.Restore();
  EXPECT_TRUE(window.OnScreen());
  EXPECT_EQ(window.Bounds(), full);

  // After Cancel a posted restore leaves the window alone.
  window.Hide();
  std::async(std::launch::async, [&] { presenter.Restore(); }).get();
  presenter.Cancel();
  m_ui.PumpFor(50ms);
  EXPECT_FALSE(IsWindowVisible(window.Hwnd()));
}

}  // namespace
}  // namespace varnel::tests
