// The session display on a real X server with the system's own services:
// the periodic timer thread, the graphics services on SDL, XTEST clicks,
// the timing threads' scheduling.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/session_services.h"
#include "backends/posix/thread_scheduling.h"
#include "backends/sdl/sdl_graphics.h"
#include "backends/x11/x_test_clicker.h"
#include "tests/support/scoped_env.h"
#include "tests/support/x_test_support.h"
#include "toolkit/application.h"
#include "tools/png/png_file.h"
#include "tools/screenshot/x_capture.h"
#include "windows/session_display_window.h"

namespace varnel::tests {

using app::MakeDesktopWindowSystem;
using app::SystemSessionServices;
using display::PhaseInputs;
using display::SessionOutcome;
using windows::SessionDisplayWindow;
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRed = 0xFFFF0000;    // palette index 0
constexpr std::uint32_t kGreen = 0xFF00FF00;  // palette index 512
constexpr std::uint32_t kBlue = 0xFF0000FF;   // palette index 1024

std::uint32_t PixelAt(const base::Bitmap& b, int x, int y) {
  return b.pixels[std::size_t(y) * std::size_t(b.width) + std::size_t(x)] | 0xFF000000u;
}

// Takes pictures of the whole screen on a thread of its own while the
// window's thread plays the session: which colours the screen's centre
// showed, and the first picture that showed each.
class ScreenWatcher {
 public:
  ScreenWatcher() : m_thread([this] { Run(); }) {}
  ~ScreenWatcher() { Stop(); }
  void Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  std::map<std::uint32_t, base::Bitmap> Seen() {
    std::lock_guard lock(m_mutex);
    return m_seen;
  }

 private:
  void Run() {
    XConnection x;
    if (!x.Get()) return;
    while (!m_stop) {
      if (auto shot = screenshot::CaptureWindow(x.Get(), 0)) {
        const std::uint32_t centre = PixelAt(*shot, shot->width / 2, shot->height / 2);
        std::lock_guard lock(m_mutex);
        m_seen.try_emplace(centre, std::move(*shot));
      }
      std::this_thread::sleep_for(20ms);
    }
  }
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::map<std::uint32_t, base::Bitmap> m_seen;
  std::thread m_thread;
};

// How each thread of this process is scheduled now.
std::vector<std::string> SchedulingOfEveryThread() {
  std::vector<std::string> all;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    all.push_back(posix::SchedulingOfThread(std::stoll(task.path().filename().string())));
  }
  return all;
}

class SessionDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no X display; run under scripts/with-xvfb.sh";
    m_lock = std::make_unique<DisplayLock>();
    m_system = MakeDesktopWindowSystem();
    m_app = std::make_unique<toolkit::Application>(*m_system);
    m_services = std::make_unique<SystemSessionServices>(*m_app);
  }
  void TearDown() override {
    m_services.reset();
    m_app.reset();
    m_system.reset();
  }

  std::unique_ptr<SessionDisplayWindow> MakeDisplay(std::array<std::uint16_t, 3> durations) {
    auto monitor = std::make_unique<SessionDisplayWindow>(
        *m_app, m_services->ForDisplay([this] { ++m_repaints; }));
    PhaseInputs& in = monitor->Engine().Inputs;
    in.durations = durations;
    in.rates = {2.5f, 2.5f, 2.5f};
    in.colours = {0, 512, 1024};
    in.figures = {1, 1, 4};
    return monitor;
  }

  XConnection m_x;
  std::unique_ptr<DisplayLock> m_lock;
  std::unique_ptr<sdl::SdlWindowSystem> m_system;
  std::unique_ptr<toolkit::Application> m_app;
  std::unique_ptr<SystemSessionServices> m_services;
  int m_repaints = 0;
};

TEST_F(SessionDisplayTest, SessionCoversTheScreenShowsEachPhaseColourAndEndsByItself) {
  auto monitor = MakeDisplay({1, 1, 1});
  ScreenWatcher watcher;
  const std::string before = posix::SchedulingOfThread(::gettid());
  monitor->ShowModal();
  watcher.Stop();

  EXPECT_EQ(monitor->Outcome(), SessionOutcome::Completed);
  EXPECT_FALSE(monitor->Engine().SessionRunning);
  // Both timing threads asked; root has real time (by SCHED_FIFO, or from
  // RealtimeKit where it runs). Afterwards no thread keeps it, the timer
  // thread (made for the session) included.
  const display::SchedulingRecord had = monitor->Engine().Timing().scheduling;
  ASSERT_TRUE(had.timer && had.presenter);
  if (::geteuid() == 0) {
    for (const std::string& thread : {*had.timer, *had.presenter}) {
      EXPECT_TRUE(thread == "fifo 10" || thread.starts_with("realtime-kit rr")) << thread;
    }
  }
  for (const std::string& thread : SchedulingOfEveryThread()) {
    EXPECT_EQ(thread.find("fifo"), std::string::npos) << thread;
    EXPECT_EQ(thread.find("rr"), std::string::npos) << thread;
  }
  EXPECT_EQ(posix::SchedulingOfThread(::gettid()), before) << "the window's thread as it was";
  const base::Size screen = m_system->ScreenSize();
  EXPECT_EQ(monitor->Native()->Bounds(), (base::Rect{0, 0, screen.width, screen.height}));

  const auto seen = watcher.Seen();
  for (const std::uint32_t colour : {kRed, kGreen, kBlue, base::kBlack}) {
    EXPECT_TRUE(seen.count(colour)) << std::hex << colour;
  }
  // The 4:3 frame fills the 4:3 test screen: the whole-screen figure of
  // phase 3 reaches into every corner but the outermost pixels.
  if (auto blue = seen.find(kBlue); blue != seen.end()) {
    const base::Bitmap& shot = blue->second;
    ASSERT_EQ(shot.width, screen.width);
    ASSERT_EQ(shot.height, screen.height);
    EXPECT_EQ(PixelAt(shot, 10, 10), kBlue);
    EXPECT_EQ(PixelAt(shot, shot.width - 10, shot.height - 10), kBlue);
  }
  // Kept for the documentation when asked for.
  if (const char* folder = std::getenv("VARNEL_SCREENSHOT_DIR")) {
    if (auto red = seen.find(kRed); red != seen.end()) {
      std::string error;
      EXPECT_TRUE(tools::WritePngFile(std::filesystem::path(folder) / "session-display.png",
                                      red->second, error))
          << error;
    }
  }
}

// The same session through OpenGL, forced as on a machine whose GPU the
// setting trusts (here Mesa's software rasteriser): the window is made for
// OpenGL and the GPU's swaps show every phase.
TEST_F(SessionDisplayTest, TheForcedGpuPathPlaysTheWholeSession) {
  ScopedEnv forced("VARNEL_PRESENT", "gpu");
  auto monitor = MakeDisplay({1, 1, 1});
  ScreenWatcher watcher;
  monitor->ShowModal();
  watcher.Stop();

  EXPECT_EQ(monitor->Outcome(), SessionOutcome::Completed);
  EXPECT_EQ(monitor->Engine().Timing().path.name, "gpu");
  EXPECT_NE(SDL_GetWindowFlags(sdl::SdlWindowOf(monitor->Native())) & SDL_WINDOW_OPENGL, 0u);
  const auto seen = watcher.Seen();
  for (const std::uint32_t colour : {kRed, kGreen, kBlue, base::kBlack}) {
    EXPECT_TRUE(seen.count(colour)) << std::hex << colour;
  }
}

TEST_F(SessionDisplayTest, EscapeFromTheKeyboardAbortsAtOnce) {
  auto monitor = MakeDisplay({60, 60, 60});
  std::atomic<bool> pressed{false};
  std::thread escape([&] {
    XConnection x;
    std::this_thread::sleep_for(1500ms);  // past the warm-up, inside phase 1
    FakeKeys(x.Get(), {XK_Escape});
    pressed = true;
  });
  const auto start = std::chrono::steady_clock::now();
  monitor->ShowModal();
  const auto took = std::chrono::steady_clock::now() - start;
  escape.join();

  EXPECT_TRUE(pressed);
  EXPECT_EQ(monitor->Outcome(), SessionOutcome::Aborted);
  EXPECT_FALSE(monitor->Engine().SessionRunning);
  EXPECT_EQ(m_repaints, 1);
  EXPECT_LT(took, 30s);  // a bound against a hang, not a speed figure
}

TEST_F(SessionDisplayTest, AdapterListOffers800x600) {
  // The adapter list on this server always offers 800x600: the layer adds
  // it in the desktop's format when the server has no such mode.
  const auto modes = sdl::SdlAdapterModes(0);
  EXPECT_TRUE(std::any_of(modes.begin(), modes.end(), [](const platform::DisplayMode& m) {
    return m.width == 800 && m.height == 600 && m.format != platform::PixelFormat::Unknown;
  }));
}

TEST_F(SessionDisplayTest, SynthesisedClickReachesTheWindowUnderThePointer) {
  platform::WindowOptions options;
  options.title = "click test";
  options.bounds = {100, 100, 200, 150};
  auto window = m_system->CreateWindow(options);
  window->Show();
  const platform::WindowId id = window->Id();
  WaitFor(*m_system, [id](const platform::Event& e) {
    return e.type == platform::Event::Type::FocusGained && e.window == id;
  });
  FakeMove(m_x.Get(), {150, 160});
  x11::XTestClicker clicker;
  clicker.LeftClick();
  const platform::Event down = WaitFor(*m_system, [id](const platform::Event& e) {
    return e.type == platform::Event::Type::MouseDown && e.window == id;
  });
  EXPECT_EQ(down.type, platform::Event::Type::MouseDown);
  EXPECT_EQ(down.button, platform::MouseButton::Left);
  EXPECT_EQ(WaitFor(*m_system,
                    [id](const platform::Event& e) {
                      return e.type == platform::Event::Type::MouseUp && e.window == id;
                    })
                .type,
            platform::Event::Type::MouseUp);
  // The pointer stays where it was.
  EXPECT_EQ(m_system->PointerPosition(), (base::Point{150, 160}));
}

}  // namespace
}  // namespace varnel::tests