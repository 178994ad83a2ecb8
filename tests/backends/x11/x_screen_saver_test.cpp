#include "backends/x11/x_screen_saver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "backends/sdl/sdl_window_system.h"
#include "tests/support/x_test_support.h"

namespace varnel::tests {

using app::MakeDesktopWindowSystem;
using x11::X11ScreenSaver;

namespace {

struct ServerSettings {
  int timeout = 0;
  int interval = 0;
  int preferBlanking = 0;
  int allowExposures = 0;
  bool operator==(const ServerSettings&) const = default;
};

ServerSettings Read(Display* display) {
  ServerSettings s;
  XGetScreenSaver(display, &s.timeout, &s.interval, &s.preferBlanking, &s.allowExposures);
  return s;
}

void Write(Display* display, const ServerSettings& s) {
  XSetScreenSaver(display, s.timeout, s.interval, s.preferBlanking, s.allowExposures);
  XSync(display, False);
}

// The server's settings outlive the test process; they are put back.
class ScreenSaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no X display; run under scripts/with-xvfb.sh";
    m_lock.emplace();
    ASSERT_NE(m_x.Get(), nullptr);
    m_original = Read(m_x.Get());
  }
  void TearDown() override {
    if (m_x.Get()) Write(m_x.Get(), m_original);
  }

  XConnection m_x;
  std::optional<DisplayLock> m_lock;
  ServerSettings m_original;
};

TEST_F(ScreenSaverTest, SetsOnlyTheTimeoutOfTheServer) {
  // Not the server's defaults, so that a write of anything but the timeout shows.
  const ServerSettings start{300, 77, DontPreferBlanking, DontAllowExposures};
  Write(m_x.Get(), start);
  X11ScreenSaver saver;
  EXPECT_EQ(saver.Timeout(), 300);

  const struct {
    int set;
    int expected;
  } cases[] = {
      {600, 600},      {0, 0},    // off
      {45, 45},        {-5, 45},  // ignored
      {100000, 32767},            // the most the request carries
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    saver.SetTimeout(c.set);
    // Read back over another connection: the change reached the server.
    ServerSettings expected = start;
    expected.timeout = c.expected;
    EXPECT_EQ(Read(m_x.Get()), expected);
    EXPECT_EQ(saver.Timeout(), c.expected);
  }
}

TEST_F(ScreenSaverTest, TheWindowSystemLeavesTheScreenSaverOn) {
  const ServerSettings before = Read(m_x.Get());
  // Made for what making it does to the screen saver.
  const auto system = MakeDesktopWindowSystem();
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
  EXPECT_EQ(Read(m_x.Get()), before);
}

TEST(X11ScreenSaverWithoutDisplay, DoesNothing) {
  const char* display = std::getenv("DISPLAY");
  const std::optional<std::string> saved =
      display ? std::optional<std::string>(display) : std::nullopt;
  unsetenv("DISPLAY");
  {
    X11ScreenSaver saver;
    EXPECT_EQ(saver.Timeout(), -1);
    saver.SetTimeout(60);
    EXPECT_EQ(saver.Timeout(), -1);
  }
  if (saved) setenv("DISPLAY", saved->c_str(), 1);
}

}  // namespace
}  // namespace varnel::tests