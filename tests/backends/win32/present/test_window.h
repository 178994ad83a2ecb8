#pragma once
// What the presenter's and the dialog's tests stand on instead of the
// program's window system: a popup window made with CreateWindowExW on the
// test's thread, a window system that only tells the screen's size, the
// loop's tasks run by the test thread's own message pump, and the window's
// pixels read back through GDI.
//
//   UiTasks ui;                                  // on the test's thread
//   TestWindow window({0, 0, 640, 360});
//   GdiPresenter presenter(&window, system, ui.Poster(), 60);
//   auto answer = std::async(std::launch::async, [&] { return presenter.Present(frame); });
//   ui.PumpUntil([&] { return Ready(answer); });
//   ReadWindow(window.Hwnd());

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backends/win32/win32_window_system.h"
#include "base/bitmap.h"
#include "base/geometry.h"
#include "platform/font.h"
#include "platform/window_system.h"

// After the project's headers, whose names its macros would rename.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef CreateWindow

namespace varnel::tests {

using namespace std::chrono_literals;

template <class T>
bool Ready(const std::future<T>& answer) {
  return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Tasks posted from any thread, run on the thread that pumps.
class UiTasks {
 public:
  UiTasks() : m_shared(std::make_shared<Shared>()) {
    m_shared->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  }
  ~UiTasks() { CloseHandle(m_shared->event); }
  UiTasks(const UiTasks&) = delete;
  UiTasks& operator=(const UiTasks&) = delete;

  platform::PostToUi Poster() const {
    return [shared = m_shared](std::function<void()> task) {
      {
        std::lock_guard lock(shared->mutex);
        shared->tasks.push_back(std::move(task));
      }
      SetEvent(shared->event);
    };
  }

  // Runs every task queued now and every window message waiting; how many
  // tasks ran.
  int RunPending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(m_shared->mutex);
      tasks.swap(m_shared->tasks);
    }
    for (auto& task : tasks) task();
    return int(tasks.size());
  }

  // Pumps until `done` or the limit; whether `done` came.
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      RunPending();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      MsgWaitForMultipleObjects(1, &m_shared->event, FALSE, 2, QS_ALLINPUT);
    }
  }

  void PumpFor(std::chrono::milliseconds time) {
    PumpUntil([] { return false; }, time);
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    HANDLE event = nullptr;
  };
  std::shared_ptr<Shared> m_shared;
};

inline LRESULT CALLBACK TestWindowProcedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  // The presenter's picture stays: nothing is erased or painted over it.
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_PAINT) {
    // Counted, as the program's windows count them, where the window has a
    // count.
    if (auto* count = reinterpret_cast<std::uint64_t*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
      ++*count;
    }
    ValidateRect(hwnd, nullptr);
    return 0;
  }
  return DefWindowProcW(hwnd, message, w, l);
}

inline const wchar_t* TestWindowClass() {
  static const ATOM atom = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = TestWindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = L"VarnelPresentTestWindow";
    return RegisterClassExW(&windowClass);
  }();
  return atom ? L"VarnelPresentTestWindow" : nullptr;
}

// A borderless popup window, its client area its whole window; made, and
// to be destroyed, on the thread that pumps its messages. It counts the
// paints the system asks of it, as the program's windows do, unless
// `countPaints` is false (a presenter then copies every frame whole).
class TestWindow final : public win32::HandleWindow {
 public:
  explicit TestWindow(base::Rect bounds, bool show = true, bool countPaints = true)
      : m_countPaints(countPaints) {
    static platform::WindowId next = 0;
    m_id = ++next;
    m_hwnd = CreateWindowExW(0, TestWindowClass(), L"present test", WS_POPUP, bounds.left,
                             bounds.top, bounds.width, bounds.height, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (countPaints) {
      SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_paintRequests));
    }
    if (show) {
      ShowWindow(m_hwnd, SW_SHOW);
      SetForegroundWindow(m_hwnd);
      UpdateWindow(m_hwnd);
    }
  }
  ~TestWindow() override {
    if (m_hwnd) {
      SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
      DestroyWindow(m_hwnd);
    }
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND Hwnd() const { return m_hwnd; }
  void* Handle() const override { return m_hwnd; }
  std::optional<std::uint64_t> PaintRequests() const override {
    if (!m_countPaints) return std::nullopt;
    return m_paintRequests;
  }
  platform::WindowId Id() const override { return m_id; }
  void SetBounds(const base::Rect& b) override {
    SetWindowPos(m_hwnd, nullptr, b.left, b.top, b.width, b.height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  base::Rect Bounds() const override {
    RECT r{};
    GetWindowRect(m_hwnd, &r);
    return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
  }
  void SetTitle(const std::string&) override {}
  void Show() override { ShowWindow(m_hwnd, SW_SHOW); }
  void Hide() override { ShowWindow(m_hwnd, SW_HIDE); }
  void Raise() override {
    SetWindowPos(m_hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(m_hwnd);
  }
  bool OnScreen() const override { return IsWindowVisible(m_hwnd) && !IsIconic(m_hwnd); }
  void Present(const base::Bitmap&) override {}

 private:
  HWND m_hwnd = nullptr;
  platform::WindowId m_id = 0;
  bool m_countPaints;
  std::uint64_t m_paintRequests = 0;
};

// A window that names no HWND.
class HandlelessWindow final : public platform::NativeWindow {
 public:
  platform::WindowId Id() const override { return 99; }
  void SetBounds(const base::Rect&) override {}
  base::Rect Bounds() const override { return {0, 0, 800, 600}; }
  void SetTitle(const std::string&) override {}
  void Show() override {}
  void Hide() override {}
  void Raise() override {}
  bool OnScreen() const override { return true; }
  void Present(const base::Bitmap&) override {}
};

class NoFonts final : public platform::FontProvider {
 public:
  std::shared_ptr<const platform::Font> Get(const platform::FontSpec&) override { return nullptr; }
};

// Only the screen's size is real.
class TestWindowSystem final : public platform::WindowSystem {
 public:
  std::unique_ptr<platform::NativeWindow> CreateWindow(
      const platform::WindowOptions& options) override {
    return std::make_unique<TestWindow>(options.bounds);
  }
  base::Size ScreenSize() const override {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  bool WaitEvent(platform::Event&, int) override { return false; }
  void Wake() override {}
  std::uint64_t Milliseconds() const override { return GetTickCount64(); }
  platform::FontProvider& Fonts() override { return m_fonts; }
  void Beep() override {}
  void SetPointerVisible(bool) override {}
  base::Point PointerPosition() const override { return {}; }
  void MovePointer(base::Point) override {}

 private:
  NoFonts m_fonts;
};

// The window's client area as GDI reads it back, 0xFFRRGGBB.
inline base::Bitmap ReadWindow(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  base::Bitmap picture{int(client.right), int(client.bottom), {}};
  if (picture.Empty()) return picture;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC window = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(window);
  HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, picture.width, picture.height, window, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* from = static_cast<const std::uint32_t*>(bits);
  picture.pixels.assign(from, from + std::size_t(picture.width) * std::size_t(picture.height));
  for (std::uint32_t& pixel : picture.pixels) pixel |= 0xFF000000u;
  SelectObject(memory, old);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(hwnd, window);
  return picture;
}

inline std::uint32_t PixelAt(const base::Bitmap& b, int x, int y) {
  return b.pixels[std::size_t(y) * std::size_t(b.width) + std::size_t(x)] | 0xFF000000u;
}

}  // namespace varnel::tests
