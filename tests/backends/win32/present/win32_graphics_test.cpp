/*
 * Checks the Win32 graphics services against the real desktop, with a software device drawing into
 * a real window. The first tests compare the monitors' mode lists and the depth-to-format mapping
 * with what Windows itself reports. The rest go from services to Graphics to a device bound to a
 * window. Presents made on another thread need this thread to turn the UI loop, so those tests
 * either pump it while they wait or leave it still on purpose.
 */
#include "backends/win32/win32_graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "renderer/software_device.h"
#include "tests/backends/win32/present/test_window.h"

namespace varnel::tests {

using namespace varnel::platform;
using namespace varnel::base;
using win32::Win32GraphicsServices;
namespace {

constexpr std::uint32_t kGreen = 0xFF00FF00;

// The refresh rate is left out of the match: a size offered only at 75 Hz is found as well as one
// at 60.
bool HasMode(const std::vector<DisplayMode>& modes, std::uint32_t width, std::uint32_t height,
             PixelFormat format) {
  return std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& m) {
    return m.width == width && m.height == height && m.format == format;
  });
}

// The 60 Hz asked for here is the rate the device's path is later expected to report.
PresentParameters FullScreen800x600(NativeWindow* window) {
  PresentParameters parameters;
  parameters.backBufferWidth = 800;
  parameters.backBufferHeight = 600;
  parameters.backBufferFormat = PixelFormat::X8R8G8B8;
  parameters.backBufferCount = 1;
  parameters.swapEffect = 3;
  parameters.deviceWindow = window;
  parameters.windowed = false;
  parameters.refreshRate = 60;
  return parameters;
}

TEST(MonitorModesTest, TheDesktopsModeAnd800x600InItsFormat) {
  const auto adapters = win32::MonitorModes();
  ASSERT_GE(adapters.size(), 1u);
  DEVMODEW current{};
  // Windows reads dmSize to learn which layout of the structure the caller has, so it is set
  // before the call.
  current.dmSize = sizeof(current);
  ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &current));
  const PixelFormat format = win32::FormatOfDepth(current.dmBitsPerPel);
  const std::vector<DisplayMode>& primary = adapters[0];
  EXPECT_TRUE(HasMode(primary, current.dmPelsWidth, current.dmPelsHeight, format))
      << "the primary monitor's current mode, " << current.dmPelsWidth << "x"
      << current.dmPelsHeight << " at " << current.dmBitsPerPel << " bits";
  // Holds only while the process sees real pixels: at 150% scaling a process unaware of DPI is
  // told 1280 for a screen 1920 wide.
  EXPECT_EQ(std::uint32_t(GetSystemMetrics(SM_CXSCREEN)), current.dmPelsWidth);
  // A desktop of 24 or 8 bits maps to Unknown, and then no 800x600 mode is asked for.
  if (format != PixelFormat::Unknown) {
    EXPECT_TRUE(HasMode(primary, 800, 600, format)) << "offered for the scaled 800x600 device";
  }
  for (const DisplayMode& mode : primary) {
    EXPECT_GT(mode.width, 0u);
    EXPECT_GT(mode.height, 0u);
    // Windows gives a frequency of 0 or 1 for the hardware's default rate, so a 1 here would be
    // that marker passed on as a real rate.
    EXPECT_NE(mode.refreshRate, 1u) << "the default rate is told as unknown";
  }
}

TEST(MonitorModesTest, DepthsAsFormats) {
  EXPECT_EQ(win32::FormatOfDepth(32), PixelFormat::X8R8G8B8);
  EXPECT_EQ(win32::FormatOfDepth(16), PixelFormat::R5G6B5);
  EXPECT_EQ(win32::FormatOfDepth(24), PixelFormat::Unknown);
  EXPECT_EQ(win32::FormatOfDepth(8), PixelFormat::Unknown);
}

// The services are built from the window system and the loop's poster, so they are declared last:
// they are made after both and destroyed before them. The window covers the primary screen, so an
// 800x600 picture usually has to be scaled to fill it.
class Win32GraphicsTest : public ::testing::Test {
 protected:
  UiTasks m_ui;
  TestWindowSystem m_system;
  TestWindow m_window{{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}};
  Win32GraphicsServices m_services{m_system, m_ui.Poster()};
};

TEST_F(Win32GraphicsTest, AdaptersOfferTheirModesAsTheDeviceCountsThem) {
  const std::unique_ptr<Graphics> graphics = m_services.CreateGraphics();
  ASSERT_TRUE(graphics);
  const auto adapters = win32::MonitorModes();
  ASSERT_EQ(graphics->AdapterCount(), adapters.size());
  const std::uint32_t count = graphics->AdapterModeCount(0, PixelFormat::X8R8G8B8);
  ASSERT_GE(count, 1u);
  bool found800x600 = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    DisplayMode mode;
    ASSERT_EQ(graphics->AdapterMode(0, PixelFormat::X8R8G8B8, i, mode), DeviceResult::Ok);
    EXPECT_EQ(mode.format, PixelFormat::X8R8G8B8);
    found800x600 = found800x600 || (mode.width == 800 && mode.height == 600);
  }
  EXPECT_TRUE(found800x600);
}

TEST_F(Win32GraphicsTest, TheDevicesPresentsReachTheWindow) {
  m_ui.PumpFor(50ms);
  const std::unique_ptr<Graphics> graphics = m_services.CreateGraphics();
  ASSERT_TRUE(graphics);
  std::unique_ptr<GraphicsDevice> device;
  ASSERT_EQ(graphics->CreateDevice(0, &m_window, FullScreen800x600(&m_window), device),
            DeviceResult::Ok);
  EXPECT_EQ(device->Path().name, "software");
  EXPECT_EQ(device->Path().refreshHz, 60u);
  // The whole back buffer gets one colour, so the window's centre can be checked whatever the
  // scaling.
  ASSERT_EQ(device->Clear(kGreen), DeviceResult::Ok);

  // From a timer thread, as the session's ticks present.
  auto tick = std::async(std::launch::async, [&] {
    const DeviceResult result = device->Present();
    // Read on the presenting thread straight after its own present, so the stamp belongs to that
    // present.
    return std::make_pair(result, device->LastPresent());
  });
  // Blocking on the future here instead would stop the loop that the present is waiting for.
  ASSERT_TRUE(m_ui.PumpUntil([&] { return Ready(tick); }, 10s));
  const auto [result, stamp] = tick.get();
  EXPECT_EQ(result, DeviceResult::Ok);
  EXPECT_TRUE(stamp);
  Bitmap shown;
  const HWND hwnd = m_window.Hwnd();
  // The window is read again on each turn, since the picture may show later than the present
  // returns. The result is not checked here; the last bitmap read is judged below.
  m_ui.PumpUntil(
      [&] {
        shown = ReadWindow(hwnd);
        return PixelAt(shown, shown.width / 2, shown.height / 2) == kGreen;
      },
      5s);
  ASSERT_FALSE(shown.Empty());
  EXPECT_EQ(PixelAt(shown, shown.width / 2, shown.height / 2), kGreen);
}

TEST_F(Win32GraphicsTest, TheServicesReachTheCurrentDevicesPresenter) {
  m_ui.PumpFor(50ms);
  const std::unique_ptr<Graphics> graphics = m_services.CreateGraphics();
  ASSERT_TRUE(graphics);
  std::unique_ptr<GraphicsDevice> device;
  ASSERT_EQ(graphics->CreateDevice(0, &m_window, FullScreen800x600(&m_window), device),
            DeviceResult::Ok);

  // Lost while the display says so, then waiting for a reset.
  m_services.SetDisplayLost(true);
  EXPECT_EQ(device->State(), DeviceState::Lost);
  EXPECT_EQ(device->Present(), DeviceResult::Lost);
  m_services.SetDisplayLost(false);
  // The display's return is not enough to draw again: the device is usable only after a successful
  // Reset.
  EXPECT_EQ(device->State(), DeviceState::ReadyToReset);
  ASSERT_EQ(device->Reset(FullScreen800x600(&m_window)), DeviceResult::Ok);
  EXPECT_EQ(device->State(), DeviceState::Usable);
  // Made on the loop's own thread, this present completes without any pumping.
  EXPECT_EQ(device->Present(), DeviceResult::Ok);

  // A tick waiting on a loop that does not turn is freed by the services.
  auto tick = std::async(std::launch::async, [&] { return device->Present(); });
  // The timeout shows that the tick really is waiting, so the cancel below has something to free.
  EXPECT_EQ(tick.wait_for(200ms), std::future_status::timeout);
  m_services.CancelPresents();
  // Must hold before get(), which would otherwise block without limit.
  ASSERT_EQ(tick.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(tick.get(), DeviceResult::Lost);
  // The device goes first, then the loop runs what is still queued, so the last two calls meet
  // services that have no device.
  device.reset();
  m_ui.RunPending();
  // With no device left the calls reach nothing.
  m_services.SetDisplayLost(true);
  m_services.CancelPresents();
}

TEST_F(Win32GraphicsTest, AWindowWithoutAnHwndGetsNoDevice) {
  const std::unique_ptr<Graphics> graphics = m_services.CreateGraphics();
  ASSERT_TRUE(graphics);
  HandlelessWindow window;
  std::unique_ptr<GraphicsDevice> device;
  EXPECT_EQ(graphics->CreateDevice(0, &window, FullScreen800x600(&window), device),
            DeviceResult::Refused);
  EXPECT_FALSE(device);
}

}  // namespace
}  // namespace varnel::tests
