/*
 * Checks the screen saver wrapper against the system's own two settings, its on/off switch and its
 * timeout, and the inhibitor through what Held reports. The screen saver tests first put the
 * settings in a known state, then act through the wrapper and read the result back both through it
 * and straight from the system. Those settings belong to the whole desktop session, so the fixture
 * saves them before each test and puts them back afterwards.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "backends/win32/execution_state.h"
#include "backends/win32/screen_saver.h"

namespace varnel::tests {
namespace {

// The system's two values as they are, put back whatever the test did.
class ScreenSaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &m_active, 0));
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETSCREENSAVETIMEOUT, 0, &m_timeout, 0));
  }
  void TearDown() override {
    // The last argument of 0 changes the running session alone: nothing is written to the user's
    // profile and no change is broadcast.
    SystemParametersInfoW(SPI_SETSCREENSAVETIMEOUT, m_timeout, nullptr, 0);
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, m_active, nullptr, 0);
  }

  static void Set(bool active, UINT timeout) {
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETSCREENSAVETIMEOUT, timeout, nullptr, 0));
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, active, nullptr, 0));
  }
  static BOOL Active() {
    BOOL active = FALSE;
    SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    return active;
  }
  static UINT SystemTimeout() {
    UINT timeout = 0;
    SystemParametersInfoW(SPI_GETSCREENSAVETIMEOUT, 0, &timeout, 0);
    return timeout;
  }

  BOOL m_active = FALSE;
  UINT m_timeout = 0;
};

TEST_F(ScreenSaverTest, TimeoutIsTheSystemsWhileTheScreenSaverIsOn) {
  win32::Win32ScreenSaver saver;
  Set(true, 600);
  EXPECT_EQ(saver.Timeout(), 600);
  Set(false, 600);
  EXPECT_EQ(saver.Timeout(), 0) << "off";
}

TEST_F(ScreenSaverTest, ASessionsTimeoutAndBackRestoresTheScreenSaver) {
  Set(true, 900);
  win32::Win32ScreenSaver saver;
  // Read before the change, as a session has to: this value is all that is kept to restore the
  // screen saver by.
  const int saved = saver.Timeout();
  EXPECT_EQ(saved, 900);
  saver.SetTimeout(1234);
  EXPECT_EQ(saver.Timeout(), 1234);
  EXPECT_EQ(SystemTimeout(), 1234u);
  saver.SetTimeout(saved);
  EXPECT_EQ(SystemTimeout(), 900u);
  EXPECT_TRUE(Active());
}

TEST_F(ScreenSaverTest, AScreenSaverThatIsOffStaysOff) {
  Set(false, 300);
  win32::Win32ScreenSaver saver;
  const int saved = saver.Timeout();
  // 0 although the system holds 300, so giving the saved value back below asks for "off" again.
  EXPECT_EQ(saved, 0);
  saver.SetTimeout(1234);
  EXPECT_FALSE(Active()) << "a session turns on no screen saver";
  EXPECT_EQ(saver.Timeout(), 0);
  saver.SetTimeout(saved);
  EXPECT_FALSE(Active());
}

TEST_F(ScreenSaverTest, ZeroSwitchesItOffUntilATimeoutIsSetAgain) {
  Set(true, 700);
  win32::Win32ScreenSaver saver;
  saver.SetTimeout(0);
  EXPECT_FALSE(Active());
  EXPECT_EQ(saver.Timeout(), 0);
  EXPECT_EQ(SystemTimeout(), 700u) << "the timeout itself is kept";
  // A positive timeout turns the screen saver on again here because SetTimeout(0) had turned it
  // off; one found off at the start stays off.
  saver.SetTimeout(700);
  EXPECT_TRUE(Active());
  EXPECT_EQ(saver.Timeout(), 700);
}

TEST_F(ScreenSaverTest, NegativeTimeoutsAreIgnored) {
  Set(true, 450);
  win32::Win32ScreenSaver saver;
  // Were -1 taken as 0, the screen saver would go off and both checks below would fail.
  saver.SetTimeout(-1);
  saver.SetTimeout(-600);
  EXPECT_EQ(saver.Timeout(), 450);
  EXPECT_TRUE(Active());
}

TEST(ExecutionStateInhibitorTest, HeldFromInhibitUntilRelease) {
  win32::ExecutionStateInhibitor inhibitor;
  EXPECT_FALSE(inhibitor.Held());
  inhibitor.Release();  // nothing held: nothing happens
  EXPECT_FALSE(inhibitor.Held());
  inhibitor.Inhibit("A session plays");
  EXPECT_TRUE(inhibitor.Held());
  inhibitor.Inhibit("A second time changes nothing");
  EXPECT_TRUE(inhibitor.Held());
  inhibitor.Release();
  EXPECT_FALSE(inhibitor.Held());
  inhibitor.Release();
  EXPECT_FALSE(inhibitor.Held());
  // And again, with a reason in Cyrillic.
  inhibitor.Inhibit("Идёт сеанс");
  EXPECT_TRUE(inhibitor.Held());
  inhibitor.Release();
  EXPECT_FALSE(inhibitor.Held());
}

TEST(ExecutionStateInhibitorTest, TheDestructorReleases) {
  auto inhibitor = std::make_unique<win32::ExecutionStateInhibitor>();
  // Held when destroyed, so the destructor has a release to do.
  inhibitor->Inhibit("A session plays");
  EXPECT_TRUE(inhibitor->Held());
  inhibitor.reset();  // joins its thread; a hang here fails the test by its timeout
}

}  // namespace
}  // namespace varnel::tests
