// What one present of the session display costs the program on Windows:
// GdiPresenter's Present called from a timer thread, as the session's ticks
// call it, into a full-screen-sized window at three sizes. Two runs a size:
//   repeated: the frames alternate between a figure frame and a black one,
//             as a phase shows them (the first present of each left out);
//   new:      every frame differs from those before, as a phase's first
//             figure does, so each is scaled into a DIB section.
// Measured per present, on QueryPerformanceCounter (under Wine the threads'
// processor times tick in 10 ms, too coarse for one present):
//   ready:   the window thread's task that scales the frame or finds it kept;
//   show:    its task that copies the kept DIB section into the window
//            (BitBlt and GdiFlush);
//   ui:      the two together: the window thread's work for the present;
//   present: the wall time of Present on the timer thread, less the wait for
//            the refresh (the presenter is made with a refresh rate so high
//            that this wait is nil), so with the hand-overs between threads.
// Each as the median and the worst; besides them the process's processor
// time over the run (GetProcessTimes) divided by the presents.
//
// Needs a screen of at least 3840x2160, for example:
//   VARNEL_XVFB_SCREEN=3840x2160x24 bash scripts/with-xvfb.sh bash scripts/wine-run.sh
//   build/windows/bench/present_bench.exe  (one line)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "backends/win32/gdi_presenter.h"
#include "backends/win32/win32_window_system.h"
#include "base/bitmap.h"
#include "base/geometry.h"
#include "bench/disc_figure.h"
#include "platform/font.h"
#include "platform/window_system.h"

// After the project's headers, whose names (CreateWindow) its macros would
// rename.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef CreateWindow

namespace {

using namespace varnel;
using base::Bitmap;
using Clock = std::chrono::steady_clock;

constexpr int kRepeatedPresents = 200;
constexpr int kNewPresents = 60;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double ProcessCpuUs() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto us = [](FILETIME t) {
    return double((std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10.0;
  };
  return us(kernel) + us(user);
}

// The window thread's loop: runs posted tasks between its messages, timing
// each.
class UiLoop {
 public:
  UiLoop() : m_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~UiLoop() { CloseHandle(m_event); }
  UiLoop(const UiLoop&) = delete;
  UiLoop& operator=(const UiLoop&) = delete;

  platform::PostToUi Poster() {
    return [this](std::function<void()> task) {
      {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
      }
      SetEvent(m_event);
    };
  }

  void RunUntil(const std::function<bool()>& done) {
    while (!done()) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      std::function<void()> task;
      {
        std::lock_guard lock(m_mutex);
        if (!m_tasks.empty()) {
          task = std::move(m_tasks.front());
          m_tasks.pop_front();
        }
      }
      if (!task) {
        MsgWaitForMultipleObjects(1, &m_event, FALSE, 1, QS_ALLINPUT);
        continue;
      }
      const auto start = Clock::now();
      task();
      taskUs.push_back(Us(Clock::now() - start));
    }
  }

  std::vector<double> taskUs;

 private:
  HANDLE m_event;
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_tasks;
};

class BenchWindow final : public win32::HandleWindow {
 public:
  BenchWindow(int width, int height) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM w, LPARAM l) -> LRESULT {
      if (message == WM_ERASEBKGND) return 1;
      if (message == WM_PAINT) {
        ValidateRect(hwnd, nullptr);
        return 0;
      }
      return DefWindowProcW(hwnd, message, w, l);
    };
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VarnelPresentBench";
    RegisterClassExW(&windowClass);
    m_hwnd = CreateWindowExW(0, L"VarnelPresentBench", L"present bench", WS_POPUP, 0, 0, width,
                             height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(m_hwnd, SW_SHOW);
    SetForegroundWindow(m_hwnd);
  }
  ~BenchWindow() override { DestroyWindow(m_hwnd); }
  BenchWindow(const BenchWindow&) = delete;
  BenchWindow& operator=(const BenchWindow&) = delete;

  void* Handle() const override { return m_hwnd; }
  platform::WindowId Id() const override { return 1; }
  void SetBounds(const base::Rect&) override {}
  base::Rect Bounds() const override {
    RECT r{};
    GetWindowRect(m_hwnd, &r);
    return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
  }
  void SetTitle(const std::string&) override {}
  void Show() override {}
  void Hide() override {}
  void Raise() override {}
  bool OnScreen() const override { return true; }
  void Present(const Bitmap&) override {}

 private:
  HWND m_hwnd = nullptr;
};

class NoFonts final : public platform::FontProvider {
 public:
  std::shared_ptr<const platform::Font> Get(const platform::FontSpec&) override { return nullptr; }
};

class BenchSystem final : public platform::WindowSystem {
 public:
  std::unique_ptr<platform::NativeWindow> CreateWindow(const platform::WindowOptions&) override {
    return nullptr;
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

struct Spread {
  double median = 0;
  double worst = 0;
};

Spread SpreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.back()};
}

// One run: `count` presents from a timer thread; `frameAt` gives the i-th.
void Run(const char* label, int width, int height, int count, int leftOut,
         const std::function<const Bitmap&(int)>& frameAt) {
  BenchWindow window(width, height);
  UiLoop loop;
  // The window on the screen before the presenter sizes its DIB sections.
  const auto settle = Clock::now() + std::chrono::milliseconds(200);
  loop.RunUntil([&] { return Clock::now() >= settle; });
  BenchSystem system;
  win32::GdiPresenter presenter(&window, system, loop.Poster(), 1'000'000);
  std::vector<double> presentUs;
  int shown = 0;
  std::atomic<bool> finished{false};
  const double cpuBefore = ProcessCpuUs();
  std::thread timer([&] {
    for (int i = 0; i < count; ++i) {
      const auto start = Clock::now();
      shown += presenter.Present(frameAt(i)).has_value();
      presentUs.push_back(Us(Clock::now() - start));
    }
    finished = true;
  });
  loop.RunUntil([&] { return finished.load(); });
  timer.join();
  if (loop.taskUs.size() != std::size_t(2 * count)) {
    std::printf("%4dx%-4d %-8s %d of %d presents shown: no figures\n", width, height, label, shown,
                count);
    return;
  }
  const double cpuPerPresent = (ProcessCpuUs() - cpuBefore) / count;

  std::vector<double> ready, show, ui;
  for (int i = leftOut; i < count; ++i) {
    ready.push_back(loop.taskUs[std::size_t(2 * i)]);
    show.push_back(loop.taskUs[std::size_t(2 * i + 1)]);
    ui.push_back(ready.back() + show.back());
  }
  presentUs.erase(presentUs.begin(), presentUs.begin() + leftOut);
  const Spread r = SpreadOf(ready), s = SpreadOf(show), u = SpreadOf(ui), p = SpreadOf(presentUs);
  std::printf(
      "%4dx%-4d %-8s %8.0f %8.0f %8.0f %8.0f %8.0f %8.0f %8.0f %8.0f %9.0f  %3d/%d shown, "
      "scaled %llu, first ui %.0f\n",
      width, height, label, r.median, r.worst, s.median, s.worst, u.median, u.worst, p.median,
      p.worst, cpuPerPresent, shown, count, static_cast<unsigned long long>(presenter.Scalings()),
      loop.taskUs[0] + loop.taskUs[1]);
}

}  // namespace

int main() {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  std::printf("screen %dx%d; microseconds per present (median, worst)\n", screenWidth,
              screenHeight);
  std::printf("%-18s %17s %17s %17s %17s %9s\n", "window   frames", "ready", "show", "ui",
              "present", "cpu mean");
  const std::vector<Bitmap> phase = {
      bench::DiscFigure(0xFFFF0000u),
      Bitmap{800, 600, std::vector<std::uint32_t>(800 * 600, base::kBlack)}};
  std::vector<Bitmap> fresh;
  for (int i = 0; i < kNewPresents; ++i) {
    fresh.push_back(bench::DiscFigure(0xFF000000u | std::uint32_t(i * 4 + 3) << 16 | 0x4020u));
  }
  const struct {
    int width;
    int height;
  } sizes[] = {{1024, 768}, {1920, 1080}, {3840, 2160}};
  int status = 0;
  for (const auto& size : sizes) {
    if (screenWidth < size.width || screenHeight < size.height) {
      std::printf("%4dx%-4d skipped: the screen is smaller\n", size.width, size.height);
      status = 1;
      continue;
    }
    Run("repeated", size.width, size.height, kRepeatedPresents, 2,
        [&](int i) -> const Bitmap& { return phase[std::size_t(i % 2)]; });
    Run("new", size.width, size.height, kNewPresents, 1,
        [&](int i) -> const Bitmap& { return fresh[std::size_t(i)]; });
  }
  return status;
}
