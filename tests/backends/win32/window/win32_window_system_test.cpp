/*
 * Drives a Win32WindowSystem on a live display and checks it from two sides: the events and values
 * it reports, and what plain Win32 calls say of the same window, pointer or screen. Tests cause
 * something with SendInput, a posted or sent message or a call, then pull events through WaitFor,
 * which drops the events its predicate refuses. The order of waits therefore matters: an event
 * skipped by one wait is gone for the next. Tests that inject keys or mouse input begin with
 * ShownWindow, since such input goes to the focused window or the one under the pointer.
 */
#include "backends/win32/win32_window_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/win32/input_clicks.h"
#include "tests/support/fake_window_system.h"

// Last: its macros would rename the platform's names (DrawText, CreateWindow).
#include <windows.h>
#undef CreateWindow

namespace varnel::tests {

using namespace varnel::platform;
using namespace varnel::base;
using win32::Win32WindowSystem;

namespace {

using Type = Event::Type;
using Clock = std::chrono::steady_clock;

// An empty DISPLAY counts as none, like an unset one.
bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// Null once the window has been destroyed, as happens to an owned window when its owner goes.
HWND HwndOf(NativeWindow& window) { return static_cast<HWND>(win32::WindowHandleOf(&window)); }

// Right and bottom lie one past the last pixel, so the differences are the sizes: left 10 and
// right 210 give a width of 200.
Rect ScreenRectOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// What the screen shows in `area`, as 0x00RRGGBB.
std::vector<std::uint32_t> CaptureScreen(const Rect& area) {
  // Row by row from the top, so the pixel at x, y is at y * width + x.
  std::vector<std::uint32_t> pixels(std::size_t(area.width) * std::size_t(area.height));
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = area.width;
  // Negative for a top-down bitmap: its first row in memory is the top one. A positive height
  // would store the picture upside down.
  info.bmiHeader.biHeight = -area.height;
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a row needs no padding, which is what lets the copy below run through the bitmap as
  // one flat array.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, area.width, area.height, screen, area.left, area.top, SRCCOPY);
  // GDI may batch its calls; the copy must be finished before the bitmap's memory is read
  // directly.
  GdiFlush();
  const auto* from = static_cast<const std::uint32_t*>(bits);
  // The high byte of a BI_RGB pixel has no defined value, so it is cleared before anything is
  // compared.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = from[i] & 0xFFFFFFu;
  // A bitmap still selected into a device context cannot be deleted, hence the old one goes back
  // first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// The position fields stay 0 and the motion is relative, so a button or wheel event happens where
// the pointer already is. The data is used for the wheel's delta.
void SendMouse(DWORD flags, DWORD data = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  input.mi.mouseData = data;
  SendInput(1, &input, sizeof input);
}

void SendKey(WORD key, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof input);
}

class Win32WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no X display for Wine; run under scripts/with-xvfb.sh";
    // A font of the tests' own: the system's fonts are not what is tested.
    m_system = std::make_unique<Win32WindowSystem>(std::make_unique<FakeFontProvider>());
  }

  void TearDown() override {
    // Buttons and keys a failed test left down would spoil the next one.
    if (!m_system) return;
    // A negative value has the top bit set, which means the key is down at this moment.
    if (GetAsyncKeyState(VK_LBUTTON) < 0) SendMouse(MOUSEEVENTF_LEFTUP);
    if (GetAsyncKeyState(VK_SHIFT) < 0) SendKey(VK_SHIFT, false);
  }

  // The first event `wanted` takes within `ms`; Type::None when none came.
  Event WaitFor(const std::function<bool(const Event&)>& wanted, int ms = 10000) {
    // The deadline is fixed once, so a stream of unwanted events cannot stretch the wait.
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      // Leaving on a negative rest also keeps -1 from reaching WaitEvent, where it means no limit.
      // A rest of 0 still polls: the cast rounds towards zero, so Pump(0) handles pending events
      // during its first millisecond.
      if (left < 0) return {};
      Event event;
      // An event that is not wanted is dropped here, and a timeout goes round once more until the
      // deadline ends the loop.
      if (m_system->WaitEvent(event, static_cast<int>(left)) && wanted(event)) return event;
    }
  }
  // Events of other types that come before the wanted one are lost, so a test must wait for them
  // in the order they come.
  Event WaitForType(Type type, int ms = 10000) {
    return WaitFor([type](const Event& e) { return e.type == type; }, ms);
  }
  // Handles whatever is pending for `ms`.
  void Pump(int ms) {
    // The predicate refuses everything, so the wait runs its full time and discards what it
    // handles.
    WaitFor([](const Event&) { return false; }, ms);
  }

  // A shown window in the foreground with the keyboard focus: input
  // synthesised with SendInput goes to it.
  std::unique_ptr<NativeWindow> ShownWindow(const WindowOptions& options) {
    auto window = m_system->CreateWindow(options);
    window->Show();
    window->Raise();
    // Kept by value for the predicate, which has to tell this window's focus from that of another
    // one the test has shown.
    const WindowId id = window->Id();
    const Event focus =
        WaitFor([id](const Event& e) { return e.type == Type::FocusGained && e.window == id; });
    EXPECT_EQ(focus.type, Type::FocusGained) << "the shown window gets the focus";
    // Lets the remaining events of the showing arrive and be dropped, so that the test's own waits
    // start from a quiet queue.
    Pump(100);
    return window;
  }

  // Right because the windows have no frame: the client area starts at the window's corner. In a
  // window at 100,80 the client point 40,50 is 140,130 on the screen.
  Point ScreenPoint(NativeWindow& window, Point client) {
    const Rect bounds = window.Bounds();
    return {bounds.left + client.x, bounds.top + client.y};
  }

  // Puts the pointer there, and moves it as the user would: Wine makes no
  // WM_MOUSEMOVE of SetCursorPos alone.
  void MoveTo(Point screen) {
    // The first call places the pointer; the second is a relative move by 0,0, which leaves it
    // there but goes through the input queue.
    SetCursorPos(screen.x, screen.y);
    SendMouse(MOUSEEVENTF_MOVE);
  }

  // Null when SetUp skipped the test or the test itself ended the system; TearDown then leaves at
  // once.
  std::unique_ptr<Win32WindowSystem> m_system;
};

TEST_F(Win32WindowTest, BorderlessWindowsTakeTheRequestedBounds) {
  struct Case {
    Rect bounds;
    bool topmost;
    Rect movedTo;
  };
  // Each case gets a window of its own, down to a single pixel, and is then moved to other bounds,
  // both larger and smaller than the first.
  const Case cases[] = {
      {{10, 20, 200, 100}, false, {15, 25, 210, 90}},
      {{300, 250, 64, 32}, true, {0, 0, 640, 480}},
      {{700, 500, 1, 1}, false, {600, 400, 24, 68}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.bounds.left << "," << c.bounds.top << " topmost " << c.topmost);
    auto window = m_system->CreateWindow({"bounds", c.bounds, c.topmost});
    HWND hwnd = HwndOf(*window);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(window->OnScreen());
    window->Show();
    const WindowId id = window->Id();
    EXPECT_EQ(
        WaitFor([id](const Event& e) { return e.type == Type::Expose && e.window == id; }).type,
        Type::Expose)
        << "a shown window without a picture is asked for one";
    EXPECT_TRUE(window->OnScreen());
    // The system's rectangle and the window's own idea of its bounds are checked separately:
    // either could be wrong while the other is right.
    EXPECT_EQ(ScreenRectOf(hwnd), c.bounds);
    EXPECT_EQ(window->Bounds(), c.bounds);

    // Borderless, with the system menu and the minimise box the taskbar's
    // menu uses, and a button on the taskbar.
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    EXPECT_NE(style & WS_POPUP, 0);
    // WS_CAPTION is made of two style bits, the border and the dialog frame; zero means that
    // neither is set.
    EXPECT_EQ(style & WS_CAPTION, 0);
    EXPECT_EQ(style & WS_THICKFRAME, 0);
    EXPECT_NE(style & WS_SYSMENU, 0);
    EXPECT_NE(style & WS_MINIMIZEBOX, 0);
    EXPECT_EQ(exStyle & WS_EX_TOOLWINDOW, 0);
    EXPECT_EQ((exStyle & WS_EX_TOPMOST) != 0, c.topmost);
    EXPECT_EQ(GetWindow(hwnd, GW_OWNER), nullptr);
    // Without this class style Windows reports the second press of a double click as an ordinary
    // press.
    EXPECT_NE(GetClassLongPtrW(hwnd, GCL_STYLE) & CS_DBLCLKS, 0u);

    // Read back without a wait in between: the new bounds hold as soon as SetBounds returns.
    window->SetBounds(c.movedTo);
    EXPECT_EQ(ScreenRectOf(hwnd), c.movedTo);
    EXPECT_EQ(window->Bounds(), c.movedTo);

    window->Hide();
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_FALSE(window->OnScreen());
  }
}

TEST_F(Win32WindowTest, TitlesAreWideText) {
  // Letters outside ASCII show whether UTF-8 is turned into wide text both at creation and in
  // SetTitle. Bytes handed on through an ANSI call would come back as other characters.
  const std::string title = "Информационная терапия";
  auto window = m_system->CreateWindow({title, {10, 10, 50, 50}});
  wchar_t text[64]{};
  GetWindowTextW(HwndOf(*window), text, 64);
  EXPECT_EQ(std::wstring(text), L"Информационная терапия");
  window->SetTitle("Монитор ёЁ");
  GetWindowTextW(HwndOf(*window), text, 64);
  EXPECT_EQ(std::wstring(text), L"Монитор ёЁ");
  // An empty title has to replace the old one, not be taken as no change.
  window->SetTitle("");
  EXPECT_EQ(GetWindowTextLengthW(HwndOf(*window)), 0);
}

TEST_F(Win32WindowTest, FullScreenWindowCoversItsMonitor) {
  // The bounds given are far from the monitor's on purpose: full screen has to win over them from
  // the start.
  auto window = m_system->CreateWindow({"full", {5, 6, 70, 80}, true, true});
  HWND hwnd = HwndOf(*window);
  window->Show();
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info));
  const Rect monitor{info.rcMonitor.left, info.rcMonitor.top,
                     info.rcMonitor.right - info.rcMonitor.left,
                     info.rcMonitor.bottom - info.rcMonitor.top};
  const Size screen = m_system->ScreenSize();
  EXPECT_EQ(screen.width, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(screen.height, GetSystemMetrics(SM_CYSCREEN));
  // Ties the two measures together: the monitor found for the window starts at the origin and is
  // as large as the reported screen.
  EXPECT_EQ(monitor, (Rect{0, 0, screen.width, screen.height}));
  EXPECT_EQ(ScreenRectOf(hwnd), monitor);
  EXPECT_EQ(window->Bounds(), monitor);
  EXPECT_TRUE(window->OnScreen());
  EXPECT_NE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

  // Whatever it is asked for, it keeps covering the monitor.
  window->SetBounds({40, 30, 100, 100});
  EXPECT_EQ(window->Bounds(), monitor);
  // Goes past the window system, as an outside program moving the window could; AskFullScreenAgain
  // then has to bring it back over the monitor.
  SetWindowPos(hwnd, nullptr, 40, 30, 100, 100, SWP_NOZORDER | SWP_NOACTIVATE);
  window->AskFullScreenAgain();
  EXPECT_EQ(window->Bounds(), monitor);

  window->Hide();
  EXPECT_FALSE(window->OnScreen());
}

TEST_F(Win32WindowTest, MinimisingAndRestoringAreTold) {
  auto window = ShownWindow({"minimise", {100, 80, 200, 100}});
  const WindowId id = window->Id();
  ShowWindow(HwndOf(*window), SW_MINIMIZE);
  EXPECT_EQ(WaitForType(Type::Minimised).window, id);
  // A minimised window still exists and was never hidden by the program, but it does not count as
  // on screen.
  EXPECT_FALSE(window->OnScreen());
  ShowWindow(HwndOf(*window), SW_RESTORE);
  EXPECT_EQ(WaitForType(Type::Restored).window, id);
  EXPECT_TRUE(window->OnScreen());
  // The bounds are those from before: the place Windows gives a minimised window must not stick.
  EXPECT_EQ(window->Bounds(), (Rect{100, 80, 200, 100}));

  // As through the taskbar's menu.
  SendMessageW(HwndOf(*window), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_EQ(WaitForType(Type::Minimised).window, id);
  // Raising a minimised window has to restore it as well.
  window->Raise();
  EXPECT_EQ(WaitForType(Type::Restored).window, id);
  EXPECT_TRUE(window->OnScreen());
}

TEST_F(Win32WindowTest, AnOwnedWindowNamesItsOwner) {
  auto owner = m_system->CreateWindow({"owner", {100, 80, 200, 100}});
  WindowOptions options{"owned", {120, 100, 50, 40}};
  options.owner = owner.get();
  auto owned = m_system->CreateWindow(options);
  EXPECT_EQ(GetWindow(HwndOf(*owned), GW_OWNER), HwndOf(*owner));
  // For a top-level popup GetParent answers with the owner. The missing WS_CHILD below shows that
  // this is ownership and not a child window, which would be clipped to the other.
  EXPECT_EQ(GetParent(HwndOf(*owned)), HwndOf(*owner));
  EXPECT_EQ(GetWindowLongPtrW(HwndOf(*owned), GWL_STYLE) & WS_CHILD, 0);

  // The owner's end takes the owned window with it; the object outlives it
  // harmlessly.
  owner.reset();
  // Windows destroys owned windows together with their owner, so the handle has to be forgotten at
  // that moment. The calls after this have no window to act on and need only return.
  EXPECT_EQ(win32::WindowHandleOf(owned.get()), nullptr);
  EXPECT_FALSE(owned->OnScreen());
  owned->Show();
  owned->SetBounds({1, 2, 3, 4});
  owned->Present(Bitmap{2, 2, std::vector<std::uint32_t>(4, 0)});
}

TEST_F(Win32WindowTest, PresentedPicturesAreShownPixelForPixel) {
  struct Case {
    Size window;
    Size picture;
  };
  // Two pictures that fit exactly, one smaller than its window and one larger. The picture is
  // never scaled: it starts at the top left corner, and the rest is black or cut off.
  const Case cases[] = {
      {{64, 48}, {64, 48}},
      {{96, 20}, {96, 20}},
      {{50, 40}, {30, 25}},
      {{40, 30}, {70, 45}},
  };
  // One window serves all the cases, so resizing between pictures is tested too.
  auto window = ShownWindow({"picture", {40, 30, 64, 48}});
  int seed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.window.width << "x" << c.window.height << " showing "
                                      << c.picture.width << "x" << c.picture.height);
    window->SetBounds({40, 30, c.window.width, c.window.height});
    Bitmap picture{c.picture.width, c.picture.height, {}};
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        // Alpha varies too: the screen has none, and must not show it.
        picture.pixels.push_back(std::uint32_t(x * 37 + y + seed) << 24 |
                                 std::uint32_t(x * 3 + seed) % 256 << 16 |
                                 std::uint32_t(y * 5) % 256 << 8 | std::uint32_t(x + y * 7) % 256);
      }
    }
    // Shifts the colours from case to case, so the last picture still on the screen cannot pass
    // for the new one: the red at x = 1 is 3 in the first case and 14 in the second.
    seed += 11;
    window->Present(picture);

    const Rect at = window->Bounds();
    ASSERT_EQ(at.width, c.window.width);
    ASSERT_EQ(at.height, c.window.height);
    // With a 30x25 picture in a 50x40 window, 29,24 comes from the picture, while 30,0 lies
    // outside it and must be black.
    const auto expected = [&](int x, int y) {
      const bool inside = x < picture.width && y < picture.height;
      return inside ? picture.pixels[std::size_t(y) * picture.width + x] & 0xFFFFFFu : 0u;
    };
    // The screen may take a moment to show what the window drew.
    int wrong = 0;
    std::vector<std::uint32_t> shown;
    // Up to 100 looks with 20 ms between them, so about two seconds at least before a wrong
    // picture counts as a failure.
    for (int attempt = 0; attempt < 100; ++attempt) {
      // Painting happens in the handling of messages, so the wait has to pump them and not just
      // sleep.
      Pump(attempt == 0 ? 0 : 20);
      shown = CaptureScreen(at);
      wrong = 0;
      for (int y = 0; y < at.height; ++y) {
        for (int x = 0; x < at.width; ++x) {
          if (shown[std::size_t(y) * at.width + x] != expected(x, y)) ++wrong;
        }
      }
      if (wrong == 0) break;
    }
    EXPECT_EQ(wrong, 0);
    // Names the first three wrong pixels at most. Both loops test the count, since leaving the
    // inner one alone would start the next row.
    for (int y = 0, reported = 0; y < at.height && reported < 3; ++y) {
      for (int x = 0; x < at.width && reported < 3; ++x) {
        const std::uint32_t actual = shown[std::size_t(y) * at.width + x];
        if (actual != expected(x, y)) {
          ++reported;
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << actual << " instead of "
                        << expected(x, y);
        }
      }
    }
  }
}

TEST_F(Win32WindowTest, AWindowThatWasCoveredShowsItsPictureAgain) {
  auto window = ShownWindow({"again", {100, 100, 40, 30}});
  // 1200 is 40 times 30, one value for each pixel.
  window->Present(Bitmap{40, 30, std::vector<std::uint32_t>(1200, 0xFF2040E0u)});
  // Invalidated as by a window over it: painted from the kept picture,
  // without asking the program.
  InvalidateRect(HwndOf(*window), nullptr, TRUE);
  const WindowId id = window->Id();
  // Does two jobs: its half second handles the paint message, and no Expose may come out of it, as
  // the window has a picture to paint from.
  EXPECT_EQ(
      WaitFor([id](const Event& e) { return e.type == Type::Expose && e.window == id; }, 500).type,
      Type::None);
  std::uint32_t centre = 0;
  for (int attempt = 0; attempt < 100 && centre != 0x2040E0u; ++attempt) {
    Pump(20);
    // 120,115 is the middle of the window: half of 40x30 added to its corner at 100,100.
    centre = CaptureScreen({120, 115, 1, 1})[0];
  }
  EXPECT_EQ(centre, 0x2040E0u);
}

TEST_F(Win32WindowTest, KeysArriveAsVirtualKeyCodes) {
  // Never shown: posted messages reach a window without the focus, so the message's own bits can
  // be chosen exactly.
  auto window = m_system->CreateWindow({"keys", {100, 80, 300, 200}});
  HWND hwnd = HwndOf(*window);
  const WindowId id = window->Id();
  const auto key = [this] { return WaitForType(Type::KeyDown); };

  // The 1 is a repeat count of one with bit 30 clear, which makes it a first press.
  PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
  Event event = key();
  EXPECT_EQ(event.window, id);
  EXPECT_EQ(event.key, 0x1B);
  EXPECT_FALSE(event.shift);
  EXPECT_FALSE(event.repeat);

  // Bit 30: the key was down before, it repeats.
  PostMessageW(hwnd, WM_KEYDOWN, 'A', 1 | LPARAM{1} << 30);
  event = key();
  EXPECT_EQ(event.key, 'A');
  EXPECT_TRUE(event.repeat);

  // What Alt is held with comes as a system key, and is still a key.
  PostMessageW(hwnd, WM_SYSKEYDOWN, VK_MENU, 1 | LPARAM{1} << 29);
  EXPECT_EQ(key().key, 0x12);
  // F10 comes as a system key even without Alt, so bit 29 is left clear here.
  PostMessageW(hwnd, WM_SYSKEYDOWN, VK_F10, 1);
  EXPECT_EQ(key().key, 0x79);

  // Shift as the thread's keyboard state has it when the key arrives.
  BYTE keyboard[256]{};
  // A posted key does not change the keyboard state, so Shift has to be put into it by hand.
  ASSERT_TRUE(GetKeyboardState(keyboard));
  BYTE shifted[256];
  std::copy(std::begin(keyboard), std::end(keyboard), std::begin(shifted));
  // The high bit marks a key as down.
  shifted[VK_SHIFT] = 0x80;
  SetKeyboardState(shifted);
  PostMessageW(hwnd, WM_KEYDOWN, VK_TAB, 1);
  event = key();
  // Restored only after the event has been taken: Shift is looked up while the message is handled,
  // not when it is posted.
  SetKeyboardState(keyboard);
  EXPECT_EQ(event.key, 0x09);
  EXPECT_TRUE(event.shift);
}

TEST_F(Win32WindowTest, TypedKeysReachTheFocusedWindow) {
  auto window = ShownWindow({"typed", {100, 80, 300, 200}});
  const WindowId id = window->Id();
  SendKey(VK_RETURN, true);
  SendKey(VK_RETURN, false);
  Event event = WaitForType(Type::KeyDown);
  EXPECT_EQ(event.window, id);
  EXPECT_EQ(event.key, 0x0D);
  EXPECT_FALSE(event.shift);

  // The modifier comes first, as a key of its own.
  SendKey(VK_SHIFT, true);
  SendKey('Q', true);
  SendKey('Q', false);
  SendKey(VK_SHIFT, false);
  // By now all four strokes have been injected, Shift's release included. Q must still carry
  // Shift, so the state has to be the one that goes with the message and not that of the physical
  // keys at this moment.
  event = WaitForType(Type::KeyDown);
  EXPECT_EQ(event.key, 0x10);
  event = WaitForType(Type::KeyDown);
  EXPECT_EQ(event.key, 'Q');
  EXPECT_TRUE(event.shift);
}

TEST_F(Win32WindowTest, AltAloneLeavesTheKeysToTheProgram) {
  auto window = ShownWindow({"alt", {100, 80, 300, 200}});
  // Alt pressed and released alone would enter the menu bar's keyboard
  // mode, whose loop takes the next keys.
  SendKey(VK_MENU, true);
  SendKey(VK_MENU, false);
  SendKey(VK_ESCAPE, true);
  SendKey(VK_ESCAPE, false);
  // Passes over Alt's own key event. Had the menu mode swallowed Escape, nothing would match and
  // the type would be None.
  const Event event =
      WaitFor([](const Event& e) { return e.type == Type::KeyDown && e.key != 0x12; });
  EXPECT_EQ(event.type, Type::KeyDown);
  EXPECT_EQ(event.key, 0x1B);
}

TEST_F(Win32WindowTest, CloseRequestsLeaveTheWindowToTheProgram) {
  auto window = m_system->CreateWindow({"close", {100, 80, 300, 200}});
  HWND hwnd = HwndOf(*window);
  const WindowId id = window->Id();

  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  Event event = WaitForType(Type::CloseRequest);
  EXPECT_EQ(event.window, id);
  // The default handling of WM_CLOSE destroys the window; that it is still there shows the request
  // was only passed on.
  EXPECT_TRUE(IsWindow(hwnd));

  // Alt+F4 is a close request, not a key.
  PostMessageW(hwnd, WM_SYSKEYDOWN, VK_F4, 1 | LPARAM{1} << 29);
  // Takes a key event as well, so that an F4 reported as a key before the close request fails the
  // test instead of being skipped.
  event = WaitFor(
      [](const Event& e) { return e.type == Type::CloseRequest || e.type == Type::KeyDown; });
  EXPECT_EQ(event.type, Type::CloseRequest);
  EXPECT_EQ(event.window, id);
  EXPECT_TRUE(IsWindow(hwnd));

  // The taskbar's menu.
  PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(WaitForType(Type::CloseRequest).window, id);
  EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(Win32WindowTest, ClicksArriveInClientCoordinates) {
  struct Case {
    Point client;
    DWORD down;
    DWORD up;
    MouseButton button;
  };
  // Points far enough apart that no press continues the click before it.
  const Case cases[] = {
      {{0, 0}, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MouseButton::Left},
      {{150, 100}, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, MouseButton::Right},
      {{299, 199}, MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, MouseButton::Middle},
      {{20, 180}, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MouseButton::Left},
  };
  auto window = ShownWindow({"clicks", {100, 80, 300, 200}});
  const WindowId id = window->Id();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.client.x << "," << c.client.y);
    MoveTo(ScreenPoint(*window, c.client));
    SendMouse(c.down);
    SendMouse(c.up);
    // Press and release were both injected before this wait, and must come out in that order.
    const Event down = WaitForType(Type::MouseDown);
    EXPECT_EQ(down.window, id);
    EXPECT_EQ(down.position, c.client);
    EXPECT_EQ(down.button, c.button);
    EXPECT_EQ(down.clicks, 1);
    const Event up = WaitForType(Type::MouseUp);
    EXPECT_EQ(up.window, id);
    EXPECT_EQ(up.position, c.client);
    EXPECT_EQ(up.button, c.button);
    // The press kept the pointer only while the button was down.
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(Win32WindowTest, EveryOtherQuickPressIsADoubleClick) {
  auto window = ShownWindow({"double", {100, 80, 300, 200}});
  MoveTo(ScreenPoint(*window, {40, 50}));
  // All sent before any is read, so the presses fall within the double-click time however slowly
  // the events are handled.
  for (int i = 0; i < 3; ++i) {
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
  }
  std::vector<int> clicks;
  for (int i = 0; i < 3; ++i) {
    const Event down = WaitForType(Type::MouseDown);
    EXPECT_EQ(down.position, (Point{40, 50}));
    clicks.push_back(down.clicks);
  }
  // The third press starts a new count: there is no triple click.
  EXPECT_EQ(clicks, (std::vector<int>{1, 2, 1}));
}

TEST_F(Win32WindowTest, TheSessionsClickIsAClickWhereThePointerIs) {
  auto window = ShownWindow({"click", {100, 80, 300, 200}});
  MoveTo(ScreenPoint(*window, {70, 60}));
  win32::LeftClickAtPointer();
  const Event down = WaitForType(Type::MouseDown);
  EXPECT_EQ(down.position, (Point{70, 60}));
  EXPECT_EQ(down.button, MouseButton::Left);
  EXPECT_EQ(WaitForType(Type::MouseUp).position, (Point{70, 60}));
  // The system's pointer position is in screen coordinates, here 170,140, while the events give
  // client ones.
  EXPECT_EQ(m_system->PointerPosition(), ScreenPoint(*window, {70, 60}));
}

TEST_F(Win32WindowTest, APressKeepsThePointerUntilItsRelease) {
  auto window = ShownWindow({"drag", {100, 80, 300, 200}});
  MoveTo(ScreenPoint(*window, {10, 10}));
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  EXPECT_EQ(WaitForType(Type::MouseDown).position, (Point{10, 10}));
  // The capture is what brings moves to the window once the pointer has left it.
  EXPECT_EQ(GetCapture(), HwndOf(*window));
  // Moved out while held: the moves still come, left and above the window,
  // and the leave waits for the release.
  MoveTo(ScreenPoint(*window, {-30, -20}));
  // Matches the exact point, since other moves may come before it. The coordinates are signed: one
  // read as unsigned would never equal -30,-20.
  const Event move = WaitFor([](const Event& e) {
    return e.type == Type::MouseMove && e.position == Point{-30, -20};
  });
  EXPECT_EQ(move.type, Type::MouseMove);
  SendMouse(MOUSEEVENTF_LEFTUP);
  // Takes either type, so that a leave told before the release fails the check below.
  const Event up =
      WaitFor([](const Event& e) { return e.type == Type::MouseUp || e.type == Type::MouseLeave; });
  EXPECT_EQ(up.type, Type::MouseUp);
  EXPECT_EQ(up.position, (Point{-30, -20}));
  EXPECT_EQ(WaitForType(Type::MouseLeave).window, window->Id());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Win32WindowTest, WheelAndLeavingThePointer) {
  auto window = ShownWindow({"wheel", {100, 80, 300, 200}});
  const WindowId id = window->Id();
  MoveTo(ScreenPoint(*window, {60, 70}));
  for (const auto& [delta, notches] :
       {std::pair{WHEEL_DELTA, 1}, std::pair{-WHEEL_DELTA, -1}, std::pair{3 * WHEEL_DELTA, 3}}) {
    // A negative delta wraps round in the unsigned field and has to be read back as signed: -120
    // must give -1, not a large positive number.
    SendMouse(MOUSEEVENTF_WHEEL, static_cast<DWORD>(delta));
    const Event wheel = WaitForType(Type::MouseWheel);
    EXPECT_EQ(wheel.window, id);
    EXPECT_EQ(wheel.wheel, notches) << delta;
    EXPECT_EQ(wheel.position, (Point{60, 70}));
  }
  // A fine-grained wheel's motion adds up to notches.
  SendMouse(MOUSEEVENTF_WHEEL, WHEEL_DELTA / 2);
  // Half a notch alone must give no event, but has to be remembered: 60 and 60 make the 120 of one
  // notch.
  EXPECT_EQ(WaitForType(Type::MouseWheel, 300).type, Type::None);
  SendMouse(MOUSEEVENTF_WHEEL, WHEEL_DELTA / 2);
  EXPECT_EQ(WaitForType(Type::MouseWheel).wheel, 1);

  // Outside the 300x200 client area and with no button held, so the leave has nothing to wait for.
  MoveTo(ScreenPoint(*window, {400, 300}));
  EXPECT_EQ(WaitForType(Type::MouseLeave).window, id);
}

TEST_F(Win32WindowTest, RaiseBringsAWindowToTheFrontWithTheFocus) {
  auto back = ShownWindow({"back", {100, 80, 300, 200}});
  auto front = ShownWindow({"front", {150, 120, 300, 200}});
  EXPECT_EQ(GetForegroundWindow(), HwndOf(*front));
  back->Raise();
  const WindowId id = back->Id();
  EXPECT_EQ(WaitForType(Type::FocusGained).window, id);
  EXPECT_EQ(GetForegroundWindow(), HwndOf(*back));
  // Above: the front window comes after it in the z-order.
  bool backFirst = false;
  // Walks the top-level windows from the front to the back; whichever of the two is met first lies
  // above the other. Windows of others in between do not matter.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == HwndOf(*back)) {
      backFirst = true;
      break;
    }
    if (w == HwndOf(*front)) break;
  }
  EXPECT_TRUE(backFirst);
  front->Raise();
  // The focus leaves the window that Raise had brought to the front, so this names the back
  // window, not the one raised now.
  EXPECT_EQ(WaitForType(Type::FocusLost).window, id);
}

TEST_F(Win32WindowTest, WakeFromAnotherThreadEndsAWaitWithoutLimit) {
  // Without a window there is no handle of the program's to carry the wake, so it has to work in
  // both cases.
  for (const bool withWindow : {false, true}) {
    SCOPED_TRACE(withWindow ? "with a window" : "without a window");
    std::unique_ptr<NativeWindow> window;
    if (withWindow) window = ShownWindow({"wake", {100, 80, 100, 100}});

    std::atomic<bool> done{false};
    std::thread waker([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      for (int i = 0; i < 1000; ++i) m_system->Wake();
    });
    // Should Wake fail, a quit ends the wait so that the test fails instead
    // of hanging.
    std::thread watchdog([this, &done] {
      // Ten seconds in steps of 50 ms: it notices soon that the wait has ended, and the join below
      // does not take the full time.
      for (int i = 0; i < 200 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!done) m_system->RequestQuit();
    });
    Event event;
    bool got = false;
    // Focus or paint events may come first, so the loop passes over them until a wake or the
    // watchdog's quit.
    do {
      got = m_system->WaitEvent(event, -1);
    } while (got && event.type != Type::Wake && event.type != Type::Quit);
    // Set before the joins, or the watchdog would sit out its ten seconds and leave a quit for the
    // next waits.
    done = true;
    waker.join();
    watchdog.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(event.type, Type::Wake);

    // Many wakes before the wait make one event, and a later wake still
    // comes.
    WaitForType(Type::Wake, 300);
    for (int i = 0; i < 1000; ++i) m_system->Wake();
    EXPECT_EQ(WaitForType(Type::Wake).type, Type::Wake);
    EXPECT_EQ(WaitForType(Type::Wake, 300).type, Type::None);
    m_system->Wake();
    EXPECT_EQ(WaitForType(Type::Wake).type, Type::Wake);
  }
}

TEST_F(Win32WindowTest, AWakeDuringAModalLoopOfTheSystemIsKept) {
  auto window = ShownWindow({"modal", {100, 80, 100, 100}});
  // A modal loop of the system's own (a menu, a dialog) pumps this thread's
  // messages without WaitEvent: a wake made meanwhile must not be lost.
  SetTimer(HwndOf(*window), 1, 200, [](HWND hwnd, UINT, UINT_PTR id, DWORD) {
    KillTimer(hwnd, id);
    PostMessageW(hwnd, WM_NULL, 0, 0);
  });
  std::thread waker([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_system->Wake();
  });
  MSG message;
  // Long enough for both the wake and the timer to fall inside the loop.
  const auto end = Clock::now() + std::chrono::milliseconds(400);
  while (Clock::now() < end) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  waker.join();
  // The loop has already removed whatever message carried the wake, so the wake must have been
  // remembered apart from the message queue.
  EXPECT_EQ(WaitForType(Type::Wake, 1000).type, Type::Wake);
}

TEST_F(Win32WindowTest, RequestQuitFromAnotherThreadEndsAWait) {
  std::thread quitter([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_system->RequestQuit();
  });
  Event event;
  // No loop around this one: with no window made, the very first event has to be the quit. The
  // limit keeps a failure from hanging.
  const bool got = m_system->WaitEvent(event, 10000);
  quitter.join();
  EXPECT_TRUE(got);
  EXPECT_EQ(event.type, Type::Quit);
  EXPECT_EQ(WaitForType(Type::Quit, 300).type, Type::None) << "one request, one quit";

  PostQuitMessage(0);
  EXPECT_EQ(WaitForType(Type::Quit).type, Type::Quit) << "a WM_QUIT ends the loop too";
}

TEST_F(Win32WindowTest, TheEndOfTheSessionAsksTheProgramToEnd) {
  auto window = ShownWindow({"session", {100, 80, 100, 100}});
  // Sent from the window's own thread, so the window procedure runs inside this call and its
  // answer is back before the quit is waited for.
  EXPECT_EQ(SendMessageW(HwndOf(*window), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  EXPECT_EQ(WaitForType(Type::Quit).type, Type::Quit);
  // The window's own WM_ENDSESSION returns at once (the program winds up
  // only once the loop has its quit), and asks nothing more.
  const auto start = Clock::now();
  EXPECT_EQ(SendMessageW(HwndOf(*window), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(WaitForType(Type::Quit, 300).type, Type::None);
}

// The hidden window of the session's watch, of this process.
HWND SessionEndWindow() {
  // Other processes may have windows of the same class, so each one found is checked for its
  // process. The result is null when this process has none.
  HWND found = nullptr;
  for (HWND w = FindWindowExW(nullptr, nullptr, win32::kSessionEndWindowClass, nullptr); w;
       w = FindWindowExW(nullptr, w, win32::kSessionEndWindowClass, nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId()) found = w;
  }
  return found;
}

TEST_F(Win32WindowTest, TheEndOfTheSessionWaitsUntilTheProgramHasWoundUp) {
  HWND watch = SessionEndWindow();
  ASSERT_NE(watch, nullptr);
  EXPECT_FALSE(IsWindowVisible(watch));
  EXPECT_EQ(GetParent(watch), nullptr) << "top-level, so that the session's end reaches it";

  // As the system asks: from a thread of its own, waiting for the answer.
  std::atomic<bool> answered{false};
  std::thread session([&] {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(watch, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 5000, &result);
    EXPECT_EQ(result, DWORD_PTR{TRUE});
    // Allows far more time than the test takes, so that the call ends by the answer and not by its
    // own timeout.
    SendMessageTimeoutW(watch, WM_ENDSESSION, TRUE, 0, SMTO_BLOCK, 20000, &result);
    answered = true;
  });
  EXPECT_EQ(WaitForType(Type::Quit).type, Type::Quit);
  // The loop has its quit; the session waits while the program winds up.
  Pump(500);
  // The quit alone must not let the session go on: the program has yet to save and close.
  EXPECT_FALSE(answered);
  const auto start = Clock::now();
  // Destroying the system is what gives the held answer. It has to come before the join, which
  // would otherwise wait for the hold to run out.
  m_system.reset();
  session.join();
  EXPECT_TRUE(answered);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
}

TEST_F(Win32WindowTest, TheEndOfTheSessionWaitsNoLongerThanItsBound) {
  HWND watch = SessionEndWindow();
  ASSERT_NE(watch, nullptr);
  const auto start = Clock::now();
  std::thread session([watch] {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(watch, WM_ENDSESSION, TRUE, 0, SMTO_BLOCK, 20000, &result);
  });
  // WM_ENDSESSION alone is enough for a quit; no question came before it in this test.
  EXPECT_EQ(WaitForType(Type::Quit).type, Type::Quit);
  // The system is still alive here, so nothing but the bound can end the hold.
  session.join();
  const auto waited = Clock::now() - start;
  // The clock started before the message was sent, so the full hold lies within it; the 100 ms
  // allow for coarse timers and the 3000 above for a slow machine.
  EXPECT_GE(waited, std::chrono::milliseconds(win32::kSessionEndHoldMs - 100));
  EXPECT_LT(waited, std::chrono::milliseconds(win32::kSessionEndHoldMs + 3000));
}

TEST_F(Win32WindowTest, PointerMovesWithinTheScreen) {
  // The last pixel is at the size minus one: on a screen 1024 wide, asking for 1024 leaves the
  // pointer at 1023.
  const Size screen = m_system->ScreenSize();
  const struct {
    Point to;
    Point expected;
  } cases[] = {
      {{10, 20}, {10, 20}},
      {{screen.width - 1, screen.height - 1}, {screen.width - 1, screen.height - 1}},
      // The session display parks it one past the corner.
      {{screen.width, screen.height}, {screen.width - 1, screen.height - 1}},
      {{-5, -7}, {0, 0}},
  };
  for (const auto& c : cases) {
    m_system->MovePointer(c.to);
    EXPECT_EQ(m_system->PointerPosition(), c.expected) << c.to.x << "," << c.to.y;
    // Asked of Windows too, so that a position merely remembered by the system would not pass.
    POINT at{};
    GetCursorPos(&at);
    EXPECT_EQ((Point{at.x, at.y}), c.expected);
  }
}

TEST_F(Win32WindowTest, HiddenPointerIsHiddenOverTheProgramsWindows) {
  auto window = ShownWindow({"pointer", {100, 80, 300, 200}});
  // Each move handled, and so the cursor it set (WM_SETCURSOR comes first).
  const auto moveTo = [&](Point client) {
    MoveTo(ScreenPoint(*window, client));
    const Event move = WaitFor(
        [client](const Event& e) { return e.type == Type::MouseMove && e.position == client; });
    EXPECT_EQ(move.type, Type::MouseMove);
  };
  // The pointer has to be over the window first, for the window to be the one that sets the
  // cursor.
  moveTo({50, 50});
  EXPECT_NE(GetCursor(), nullptr);
  m_system->SetPointerVisible(false);
  // Hidden at once, without waiting for the next move to set the cursor.
  EXPECT_EQ(GetCursor(), nullptr);
  moveTo({80, 60});
  EXPECT_EQ(GetCursor(), nullptr) << "moves over the window keep it hidden";
  m_system->SetPointerVisible(true);
  EXPECT_NE(GetCursor(), nullptr);
  moveTo({90, 70});
  EXPECT_NE(GetCursor(), nullptr);
}

TEST_F(Win32WindowTest, MillisecondsFollowTheTickCount) {
  // Our reading is enclosed by two of the same clock. That clock advances in steps, so all three
  // may be equal and the bounds have to include equality.
  const std::uint64_t before = GetTickCount64();
  const std::uint64_t ours = m_system->Milliseconds();
  const std::uint64_t after = GetTickCount64();
  EXPECT_GE(ours, before);
  EXPECT_LE(ours, after);
  // A timed wait with nothing to do waits about its time.
  Event event;
  const auto start = Clock::now();
  // False means that the time ran out without an event; the 180 ms below leave room for the
  // clock's coarse steps.
  EXPECT_FALSE(m_system->WaitEvent(event, 200));
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(180));
  EXPECT_LT(waited, std::chrono::milliseconds(2000));
}

TEST_F(Win32WindowTest, FontsAreTheOnesGiven) {
  const auto font = m_system->Fonts().Get({"Tahoma", 11});
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->TextWidth("abc"), 18) << "the tests' fake font: 6 px a character";
  m_system->Beep();  // does not block or fail
}

TEST_F(Win32WindowTest, SystemsComeOneAfterAnother) {
  // The window class is the process's: a second system while the first
  // lives, and a third after both, make windows.
  auto second = std::make_unique<Win32WindowSystem>(std::make_unique<FakeFontProvider>());
  // Made by the older system while the second one exists: registering the class again must not
  // have disturbed it.
  auto first = m_system->CreateWindow({"first", {10, 10, 20, 20}});
  auto other = second->CreateWindow({"second", {40, 10, 20, 20}});
  EXPECT_NE(HwndOf(*other), nullptr);
  other.reset();
  second.reset();
  // The window goes before the system that made it.
  first.reset();
  m_system.reset();
  Win32WindowSystem third(std::make_unique<FakeFontProvider>());
  // The temporary window lives to the end of this statement, long enough for its handle to be
  // checked.
  EXPECT_NE(HwndOf(*third.CreateWindow({"third", {10, 10, 20, 20}})), nullptr);
}

}  // namespace
}  // namespace varnel::tests
