#include "backends/win32/win32_window_system.h"

#include <windows.h>
// Our own CreateWindow and DrawText, not the macros for the W functions.
#undef CreateWindow
#undef DrawText

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "backends/win32/gdi_fonts.h"
#include "backends/win32/wide_text.h"

namespace varnel::win32 {

using base::Bitmap;
using base::Point;
using base::Rect;
using base::Size;
using platform::Event;
using platform::MouseButton;
using platform::WindowId;
using platform::WindowOptions;

namespace {

constexpr wchar_t kWindowClass[] = L"VarnelWindow";

[[noreturn]] void ThrowLastError(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(GetLastError()));
  throw std::runtime_error(std::string(what) + " (error " + code + ")");
}

Point PointOf(LPARAM lParam) {
  // Signed: with the pointer captured, positions left of or above the window
  // are negative.
  return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SessionEndProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The two classes belong to the process; each window system holds them while
// it lives (tests make one system after another).
std::mutex g_classMutex;
int g_classUsers = 0;
ATOM g_windowClass = 0;

void HoldClasses(HINSTANCE instance) {
  const std::lock_guard lock(g_classMutex);
  if (g_classUsers++ > 0) return;
  HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (!icon) icon = LoadIconW(nullptr, IDI_APPLICATION);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = icon;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Black until the first picture; after it nothing is erased.
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kWindowClass;
  g_windowClass = RegisterClassExW(&windowClass);
  WNDCLASSEXW sessionClass{};
  sessionClass.cbSize = sizeof sessionClass;
  sessionClass.lpfnWndProc = SessionEndProcedure;
  sessionClass.hInstance = instance;
  sessionClass.lpszClassName = kSessionEndWindowClass;
  const ATOM sessionAtom = RegisterClassExW(&sessionClass);
  if (g_windowClass == 0 || sessionAtom == 0) {
    const DWORD error = GetLastError();
    if (g_windowClass != 0) UnregisterClassW(kWindowClass, instance);
    if (sessionAtom != 0) UnregisterClassW(kSessionEndWindowClass, instance);
    g_windowClass = 0;
    --g_classUsers;
    SetLastError(error);
    ThrowLastError("cannot register the window class");
  }
}

void ReleaseClasses(HINSTANCE instance) {
  const std::lock_guard lock(g_classMutex);
  if (--g_classUsers > 0) return;
  UnregisterClassW(kWindowClass, instance);
  UnregisterClassW(kSessionEndWindowClass, instance);
  g_windowClass = 0;
}

bool IsOurWindow(HWND hwnd) {
  return hwnd && GetClassLongPtrW(hwnd, GCW_ATOM) == g_windowClass && g_windowClass != 0;
}

// The monitor's whole area, for a full-screen window.
RECT MonitorArea(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcMonitor;
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

RECT RectOf(const Rect& r) {
  return {r.left, r.top, r.left + std::max(1, r.width), r.top + std::max(1, r.height)};
}

int ButtonBit(MouseButton button) { return 1 << static_cast<int>(button); }

}  // namespace

struct Win32WindowSystem::State {
  HINSTANCE instance = nullptr;
  DWORD thread = 0;
  // Set when a wake or a quit is pending (auto-reset): it ends the wait; the
  // flags say what for.
  HANDLE signal = nullptr;
  std::atomic<bool> wakePending{false};
  std::atomic<bool> quitPending{false};
  std::atomic<bool> sessionEnding{false};
  // The events that the window procedure made, for WaitEvent to hand out.
  std::deque<Event> events;
  std::unique_ptr<platform::FontProvider> fonts;
  WindowId nextId = 1;
  bool pointerHidden = false;

  // The session's watch: its thread, its window and the event that says the
  // program has wound up (manual-reset: it also ends the thread).
  std::thread watcher;
  HANDLE woundUp = nullptr;

  void RequestQuit() {
    if (!quitPending.exchange(true, std::memory_order_acq_rel)) SetEvent(signal);
  }
  // The first word that the session ends asks the program to end; later
  // ones (the other window's, the second message) add nothing.
  void SessionEnds() {
    if (!sessionEnding.exchange(true, std::memory_order_acq_rel)) RequestQuit();
  }
  bool Take(Event& event) {
    if (!events.empty()) {
      event = events.front();
      events.pop_front();
      return true;
    }
    if (quitPending.exchange(false, std::memory_order_acq_rel)) {
      event = Event{};
      event.type = Event::Type::Quit;
      return true;
    }
    if (wakePending.exchange(false, std::memory_order_acq_rel)) {
      event = Event{};
      event.type = Event::Type::Wake;
      return true;
    }
    return false;
  }

  void WatchSessionEnd(std::promise<void>& ready);
};

namespace {

// Pumps the calling thread's sent and posted messages while it waits for
// `handle`, up to `timeoutMs`; true when the handle was signalled.
bool PumpUntil(HANDLE handle, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    if (WaitForSingleObject(handle, 0) == WAIT_OBJECT_0) return true;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) continue;  // not this thread's to end
      DispatchMessageW(&message);
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    MsgWaitForMultipleObjectsEx(1, &handle, static_cast<DWORD>(deadline - now), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

LRESULT CALLBACK SessionEndProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* state = reinterpret_cast<Win32WindowSystem::State*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (state) {
    switch (message) {
      case WM_QUERYENDSESSION: state->SessionEnds(); return TRUE;
      case WM_ENDSESSION:
        if (wParam) {
          state->SessionEnds();
          // The process may end once this returns: held until the program
          // has wound up, within the bound.
          static thread_local bool holding = false;
          if (!holding) {
            holding = true;
            PumpUntil(state->woundUp, kSessionEndHoldMs);
            holding = false;
          }
        }
        return 0;
      case WM_CLOSE: return 0;  // only the watch's own end destroys it
      default: break;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

void Win32WindowSystem::State::WatchSessionEnd(std::promise<void>& ready) {
  // Hidden, but top-level: message-only windows hear nothing of the session.
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kSessionEndWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                                nullptr, nullptr, instance, this);
  if (!window) {
    ready.set_exception(std::make_exception_ptr(
        std::runtime_error("cannot make the window that watches the session")));
    return;
  }
  ready.set_value();
  PumpUntil(woundUp, INFINITE);
  DestroyWindow(window);
}

namespace {

class Win32Window final : public HandleWindow {
 public:
  Win32Window(Win32WindowSystem::State& state, WindowId id, bool fullScreen, bool presentsFrames)
      : m_state(state), m_id(id), m_fullScreen(fullScreen), m_presentsFrames(presentsFrames) {}

  ~Win32Window() override {
    if (m_hwnd) {
      HWND hwnd = std::exchange(m_hwnd, nullptr);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      DestroyWindow(hwnd);
    }
  }
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  void Attach(HWND hwnd) { m_hwnd = hwnd; }
  // The window is gone (an owner's destruction takes its owned windows).
  void Detach() { m_hwnd = nullptr; }

  void* Handle() const override { return m_hwnd; }
  std::optional<std::uint64_t> PaintRequests() const override { return m_paintRequests; }
  WindowId Id() const override { return m_id; }

  void SetBounds(const Rect& screenBounds) override {
    if (!m_hwnd) return;
    RECT r = RectOf(screenBounds);
    // A full-screen window keeps covering its monitor.
    if (m_fullScreen) r = MonitorArea(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST));
    SetWindowPos(m_hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
  }

  Rect Bounds() const override {
    if (!m_hwnd) return {};
    RECT client{};
    GetClientRect(m_hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(m_hwnd, &origin);
    return {origin.x, origin.y, client.right - client.left, client.bottom - client.top};
  }

  void SetTitle(const std::string& utf8) override {
    if (m_hwnd) SetWindowTextW(m_hwnd, Widen(utf8).c_str());
  }

  void Show() override {
    if (!m_hwnd) return;
    ShowWindow(m_hwnd, SW_SHOW);
    if (m_fullScreen) CoverMonitor();
  }

  void Hide() override {
    if (m_hwnd) ShowWindow(m_hwnd, SW_HIDE);
  }

  void Raise() override {
    if (!m_hwnd) return;
    if (IsIconic(m_hwnd)) ShowWindow(m_hwnd, SW_RESTORE);
    SetWindowPos(m_hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(m_hwnd);
    // Within the program the window is active even where the system keeps
    // the foreground for another one.
    if (GetActiveWindow() != m_hwnd) SetActiveWindow(m_hwnd);
  }

  bool OnScreen() const override { return m_hwnd && IsWindowVisible(m_hwnd) && !IsIconic(m_hwnd); }

  void AskFullScreenAgain() override {
    if (m_fullScreen && m_hwnd) CoverMonitor();
  }

  void Present(const Bitmap& picture) override {
    m_picture = picture;
    if (!m_hwnd || !IsWindowVisible(m_hwnd)) return;
    if (HDC dc = GetDC(m_hwnd)) {
      Draw(dc);
      ReleaseDC(m_hwnd, dc);
    }
  }

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void CoverMonitor() {
    const RECT r = MonitorArea(MonitorFromWindow(m_hwnd, MONITOR_DEFAULTTONEAREST));
    SetWindowPos(m_hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
  }

  bool HasPicture() const {
    return !m_picture.Empty() &&
           m_picture.pixels.size() >= std::size_t(m_picture.width) * std::size_t(m_picture.height);
  }

  // The picture at the client's top-left; what it does not cover is black.
  void Draw(HDC dc) const {
    if (!HasPicture()) return;
    const int width = m_picture.width;
    const int height = m_picture.height;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, as the bitmap's rows are
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                      static_cast<UINT>(height), m_picture.pixels.data(), &info, DIB_RGB_COLORS);
    RECT client{};
    GetClientRect(m_hwnd, &client);
    const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (client.right > width) {
      const RECT right{width, 0, client.right, client.bottom};
      FillRect(dc, &right, black);
    }
    if (client.bottom > height) {
      const RECT below{0, height, std::min<LONG>(width, client.right), client.bottom};
      FillRect(dc, &below, black);
    }
  }

  Event Make(Event::Type type) const {
    Event event;
    event.type = type;
    event.window = m_id;
    return event;
  }
  void Push(Event::Type type) { m_state.events.push_back(Make(type)); }
  void PushMouse(Event::Type type, Point position, MouseButton button = MouseButton::Left,
                 int clicks = 1) {
    Event event = Make(type);
    event.position = position;
    event.button = button;
    event.clicks = clicks;
    m_state.events.push_back(event);
  }

  void Press(MouseButton button, int clicks, LPARAM lParam) {
    // The window keeps the pointer while a button is held, as the toolkit's
    // pressed controls expect the release.
    if (m_buttons == 0) SetCapture(m_hwnd);
    m_buttons |= ButtonBit(button);
    PushMouse(Event::Type::MouseDown, PointOf(lParam), button, clicks);
  }

  void Release(MouseButton button, LPARAM lParam) {
    m_buttons &= ~ButtonBit(button);
    PushMouse(Event::Type::MouseUp, PointOf(lParam), button);
    if (m_buttons != 0 || GetCapture() != m_hwnd) return;
    ReleaseCapture();
    // A leave while captured was held back: told now, if the pointer is
    // elsewhere.
    POINT at{};
    if (GetCursorPos(&at) && WindowFromPoint(at) != m_hwnd) {
      m_tracking = false;
      Push(Event::Type::MouseLeave);
    }
  }

  void Paint() {
    ++m_paintRequests;
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(m_hwnd, &paint);
    if (HasPicture()) {
      Draw(dc);
    } else {
      Push(Event::Type::Expose);
    }
    EndPaint(m_hwnd, &paint);
  }

  Win32WindowSystem::State& m_state;
  HWND m_hwnd = nullptr;
  WindowId m_id;
  bool m_fullScreen;
  bool m_presentsFrames;
  Bitmap m_picture;
  int m_buttons = 0;        // ButtonBit of each button held
  bool m_tracking = false;  // TrackMouseEvent asked for the leave
  bool m_minimised = false;
  int m_wheelRest = 0;  // wheel motion short of a notch (fine-grained wheels)
  std::uint64_t m_paintRequests = 0;
};

LRESULT Win32Window::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  using Type = Event::Type;
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND:
      // Frames or a picture cover the whole client: erasing would flash.
      if (m_presentsFrames || HasPicture()) return 1;
      break;

    case WM_MOUSEMOVE:
      if (!m_tracking) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hwnd;
        m_tracking = TrackMouseEvent(&track) != FALSE;
      }
      PushMouse(Type::MouseMove, PointOf(lParam));
      return 0;
    case WM_MOUSELEAVE:
      m_tracking = false;
      // While a button holds the pointer the leave waits for its release.
      if (m_buttons == 0) Push(Type::MouseLeave);
      return 0;

    case WM_LBUTTONDOWN: Press(MouseButton::Left, 1, lParam); return 0;
    case WM_LBUTTONDBLCLK: Press(MouseButton::Left, 2, lParam); return 0;
    case WM_MBUTTONDOWN: Press(MouseButton::Middle, 1, lParam); return 0;
    case WM_MBUTTONDBLCLK: Press(MouseButton::Middle, 2, lParam); return 0;
    case WM_RBUTTONDOWN: Press(MouseButton::Right, 1, lParam); return 0;
    case WM_RBUTTONDBLCLK: Press(MouseButton::Right, 2, lParam); return 0;
    case WM_LBUTTONUP: Release(MouseButton::Left, lParam); return 0;
    case WM_MBUTTONUP: Release(MouseButton::Middle, lParam); return 0;
    case WM_RBUTTONUP: Release(MouseButton::Right, lParam); return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != m_hwnd) m_buttons = 0;
      return 0;

    case WM_MOUSEWHEEL: {
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ScreenToClient(m_hwnd, &at);
      m_wheelRest += static_cast<short>(HIWORD(wParam));
      const int notches = m_wheelRest / WHEEL_DELTA;
      m_wheelRest -= notches * WHEEL_DELTA;
      if (notches != 0) {
        Event event = Make(Type::MouseWheel);
        event.position = {at.x, at.y};
        event.wheel = notches;  // positive: turned away from the user
        m_state.events.push_back(event);
      }
      return 0;
    }

    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const bool alt = (HIWORD(lParam) & KF_ALTDOWN) != 0;
      // Alt+F4 is the system's: DefWindowProcW makes it SC_CLOSE, and so
      // WM_CLOSE, a close request.
      if (message == WM_SYSKEYDOWN && wParam == VK_F4 && alt) break;
      if (wParam != VK_PROCESSKEY) {
        Event event = Make(Type::KeyDown);
        event.key = static_cast<int>(wParam);
        event.shift = GetKeyState(VK_SHIFT) < 0;
        event.repeat = (lParam & (LPARAM{1} << 30)) != 0;
        m_state.events.push_back(event);
      }
      if (message == WM_SYSKEYDOWN) break;  // Alt+Space opens the system menu
      return 0;
    }
    case WM_SYSCOMMAND:
      // Alt or F10 alone would enter the menu bar's keyboard mode, a modal
      // loop of the system's without a menu to show, which swallows the next
      // keys; Alt+Space, the system menu, still opens.
      if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == 0) return 0;
      break;

    case WM_CLOSE: Push(Type::CloseRequest); return 0;  // the program decides
    case WM_SETFOCUS: Push(Type::FocusGained); return 0;
    case WM_KILLFOCUS: Push(Type::FocusLost); return 0;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) {
        if (!m_minimised) {
          m_minimised = true;
          Push(Type::Minimised);
        }
      } else if (m_minimised) {
        m_minimised = false;
        Push(Type::Restored);
      }
      return 0;

    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        SetCursor(m_state.pointerHidden ? nullptr : LoadCursorW(nullptr, IDC_ARROW));
        return TRUE;
      }
      break;

    case WM_DISPLAYCHANGE:
      // A new mode or monitor layout: a full-screen window covers its
      // monitor as it is now.
      if (m_fullScreen) CoverMonitor();
      break;

    case WM_QUERYENDSESSION: m_state.SessionEnds(); return TRUE;
    case WM_ENDSESSION:
      // Returns at once: the session's watch holds the process meanwhile.
      if (wParam) m_state.SessionEnds();
      return 0;

    default: break;
  }
  return DefWindowProcW(m_hwnd, message, wParam, lParam);
}

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    auto* window = static_cast<Win32Window*>(create->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    if (window) window->Attach(hwnd);
  }
  auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!window) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    window->Detach();
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return window->OnMessage(message, wParam, lParam);
}

}  // namespace

Win32WindowSystem::Win32WindowSystem(std::unique_ptr<platform::FontProvider> fonts)
    : m_state(std::make_unique<State>()) {
  State& state = *m_state;
  state.fonts = fonts ? std::move(fonts) : std::make_unique<GdiFontProvider>();
  state.instance = GetModuleHandleW(nullptr);
  state.thread = GetCurrentThreadId();
  state.signal = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  state.woundUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const auto closeEvents = [&state] {
    const DWORD error = GetLastError();
    if (state.signal) CloseHandle(state.signal);
    if (state.woundUp) CloseHandle(state.woundUp);
    SetLastError(error);
  };
  if (!state.signal || !state.woundUp) {
    closeEvents();
    ThrowLastError("cannot make the window system's events");
  }
  try {
    HoldClasses(state.instance);
  } catch (...) {
    closeEvents();
    throw;
  }
  std::promise<void> ready;
  std::future<void> started = ready.get_future();
  state.watcher =
      std::thread([&state, ready = std::move(ready)]() mutable { state.WatchSessionEnd(ready); });
  try {
    started.get();
  } catch (...) {
    state.watcher.join();
    ReleaseClasses(state.instance);
    closeEvents();
    throw;
  }
}

Win32WindowSystem::~Win32WindowSystem() {
  State& state = *m_state;
  // The program has wound up: a session's end that waits may go on.
  SetEvent(state.woundUp);
  state.watcher.join();
  state.fonts.reset();
  ReleaseClasses(state.instance);
  CloseHandle(state.signal);
  CloseHandle(state.woundUp);
}

std::unique_ptr<platform::NativeWindow> Win32WindowSystem::CreateWindow(
    const WindowOptions& options) {
  State& state = *m_state;
  auto window = std::make_unique<Win32Window>(state, state.nextId++, options.fullScreen,
                                              options.presentsFrames);
  RECT r = RectOf(options.bounds);
  if (options.fullScreen) r = MonitorArea(MonitorFromRect(&r, MONITOR_DEFAULTTOPRIMARY));
  // Borderless; the system menu and the minimise box are there for the
  // taskbar's menu (and Alt+Space), which minimise, restore and close.
  const DWORD style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  const DWORD exStyle = options.topmost ? WS_EX_TOPMOST : 0;
  HWND owner = static_cast<HWND>(WindowHandleOf(options.owner));
  HWND hwnd = CreateWindowExW(exStyle, kWindowClass, Widen(options.title).c_str(), style, r.left,
                              r.top, r.right - r.left, r.bottom - r.top, owner, nullptr,
                              state.instance, window.get());
  if (!hwnd) ThrowLastError("cannot create a window");
  return window;
}

Size Win32WindowSystem::ScreenSize() const {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

bool Win32WindowSystem::WaitEvent(Event& event, int timeoutMs) {
  State& state = *m_state;
  // Messages that make no event must not restart the wait: it runs to a
  // deadline.
  const ULONGLONG deadline = timeoutMs < 0 ? 0 : GetTickCount64() + ULONGLONG(timeoutMs);
  for (;;) {
    if (state.Take(event)) return true;
    MSG message;
    while (state.events.empty() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        state.quitPending.store(true, std::memory_order_release);
        break;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (state.Take(event)) return true;
    DWORD wait = INFINITE;
    if (timeoutMs >= 0) {
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline) return false;
      wait = static_cast<DWORD>(deadline - now);
    }
    MsgWaitForMultipleObjectsEx(1, &state.signal, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

void Win32WindowSystem::Wake() {
  // One wake event however often Wake is called before the wait takes it;
  // the exchanges also make what the caller did before visible to the loop.
  State& state = *m_state;
  if (!state.wakePending.exchange(true, std::memory_order_acq_rel)) SetEvent(state.signal);
}

void Win32WindowSystem::RequestQuit() { m_state->RequestQuit(); }

bool Win32WindowSystem::QuitPending() const {
  return m_state->quitPending.load(std::memory_order_acquire);
}

std::uint64_t Win32WindowSystem::Milliseconds() const { return GetTickCount64(); }

platform::FontProvider& Win32WindowSystem::Fonts() { return *m_state->fonts; }

void Win32WindowSystem::Beep() { MessageBeep(MB_OK); }

void Win32WindowSystem::SetPointerVisible(bool visible) {
  m_state->pointerHidden = !visible;
  // WM_SETCURSOR comes with the next move; over a window of ours the change
  // shows at once.
  POINT at{};
  if (GetCursorPos(&at) && IsOurWindow(WindowFromPoint(at))) {
    SetCursor(visible ? LoadCursorW(nullptr, IDC_ARROW) : nullptr);
  }
}

Point Win32WindowSystem::PointerPosition() const {
  POINT at{};
  GetCursorPos(&at);
  return {at.x, at.y};
}

void Win32WindowSystem::MovePointer(Point screen) {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = std::max(1, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  const int height = std::max(1, GetSystemMetrics(SM_CYVIRTUALSCREEN));
  SetCursorPos(std::clamp(screen.x, left, left + width - 1),
               std::clamp(screen.y, top, top + height - 1));
}

}  // namespace varnel::win32
