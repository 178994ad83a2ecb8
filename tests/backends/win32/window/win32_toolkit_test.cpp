// The toolkit's forms on the Win32 window system: what the program does with
// it, from the first picture to the end of the loop.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>

#include "backends/win32/win32_window_system.h"
#include "tests/support/fake_window_system.h"
#include "toolkit/application.h"
#include "toolkit/form.h"

// Last: its macros would rename the platform's names (DrawText, CreateWindow).
#include <windows.h>
#undef CreateWindow

namespace varnel::tests {

using namespace varnel::platform;
using namespace varnel::base;
using namespace varnel::toolkit;
using win32::Win32WindowSystem;

namespace {

using Clock = std::chrono::steady_clock;

HWND HwndOf(Form& form) { return static_cast<HWND>(win32::WindowHandleOf(form.Native())); }

std::uint32_t ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  const COLORREF pixel = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return std::uint32_t(GetRValue(pixel)) << 16 | std::uint32_t(GetGValue(pixel)) << 8 |
         GetBValue(pixel);
}

class Win32ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
      GTEST_SKIP() << "no X display for Wine; run under scripts/with-xvfb.sh";
    m_system = std::make_unique<Win32WindowSystem>(std::make_unique<FakeFontProvider>());
    m_app = std::make_unique<Application>(*m_system);
  }

  // Runs the loop until `done` or ten seconds have passed.
  template <typename Done>
  bool RunUntil(Done done) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (Clock::now() > end) return false;
      m_app->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  std::unique_ptr<Win32WindowSystem> m_system;
  std::unique_ptr<Application> m_app;
};

TEST_F(Win32ToolkitTest, AFormShowsItsPictureAndClosesAtTheSystemsRequest) {
  Form form(*m_app);
  form.SetCaption("Информационная терапия");
  form.SetBounds({120, 90, 64, 48});
  form.SetColour(0xFF3060C0u);
  form.Show();
  EXPECT_TRUE(RunUntil([] { return ScreenPixel(150, 110) == 0x3060C0u; }));
  // The taskbar's Close, or Alt+F4: the form closes, and with the main form
  // the loop ends.
  PostMessageW(HwndOf(form), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(RunUntil([&] { return !form.Visible(); }));
  EXPECT_TRUE(m_app->Terminated());
  EXPECT_FALSE(IsWindowVisible(HwndOf(form)));
}

TEST_F(Win32ToolkitTest, AModalRunEndsWhenItsFormCloses) {
  Form main(*m_app);
  main.SetBounds({100, 80, 200, 150});
  main.Show();
  Form box(*m_app);
  box.SetBounds({140, 110, 80, 60});
  box.SetOwnerWindow(main.Native());
  // Posted from another thread, as the display's ticks are: Wake brings the
  // task in, and the task closes the box through its window.
  std::thread closer([this, &box] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m_app->Post([&box] { PostMessageW(HwndOf(box), WM_CLOSE, 0, 0); });
  });
  const auto start = Clock::now();
  box.ShowModal();
  closer.join();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(box.Visible());
  EXPECT_TRUE(main.Visible());
  EXPECT_TRUE(main.Enabled());
  EXPECT_EQ(GetWindow(HwndOf(box), GW_OWNER), HwndOf(main));
}

TEST_F(Win32ToolkitTest, TheEndOfTheSessionEndsTheLoop) {
  Form main(*m_app);
  main.SetBounds({100, 80, 200, 150});
  m_app->Post([&main] { SendMessageW(HwndOf(main), WM_QUERYENDSESSION, 0, 0); });
  m_app->Run();
  EXPECT_TRUE(m_app->QuitRequested());
  EXPECT_TRUE(m_app->Terminated());
}

}  // namespace
}  // namespace varnel::tests
