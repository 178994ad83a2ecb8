// How evenly the session display's frames follow the phase timer on
// Windows: a multimedia timer (as the session takes) ticks every PERIOD ms
// and each tick presents the next of a figure frame and a black one through
// GdiPresenter into a full-screen window of Win32WindowSystem, whose message
// loop runs the presenter's tasks as the program's does. Per tick, on
// QueryPerformanceCounter:
//   tick:    how long after its deadline (start + k * period) the callback
//            began;
//   shown:   from the tick to the present's stamp;
//   woken:   from the tick plus the frame latency (kFrameLatency: when the
//            frame is to show) to the start of the loop's task that shows
//            it;
//   show:    that task's length (the copy into the window, and the stamp);
// each as min, median, max and standard deviation (the window's first
// present left out); and the half-periods
// between consecutive stamps and between consecutive ticks: mean, standard
// deviation and the worst distance from the period. An outside observer sees
// the stamps' half-periods plus the X server's share (bench/phase_timing.sh).
//
// Usage: pacing_bench [PERIOD_MS [TICKS [--each]]]  (default 142 ms, 50
// ticks; --each prints every tick too), on a display, for example:
//   bash scripts/with-xvfb.sh bash scripts/wine-run.sh build/windows/bench/pacing_bench.exe

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backends/win32/gdi_presenter.h"
#include "backends/win32/periodic_timers.h"
#include "backends/win32/win32_window_system.h"
#include "base/bitmap.h"
#include "bench/disc_figure.h"
#include "platform/loop_presenter.h"
#include "platform/window_system.h"

namespace {

using namespace varnel;
using base::Bitmap;

// The program's loop: posted tasks run after each event, the window system
// woken for each post.
class Loop {
 public:
  explicit Loop(platform::WindowSystem& system) : m_system(system) {}

  platform::PostToUi Poster() {
    return [this](std::function<void()> task) {
      {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
      }
      m_system.Wake();
    };
  }

  void RunUntil(const std::atomic<bool>& done) {
    while (!done.load()) {
      platform::Event event;
      m_system.WaitEvent(event, 100);
      std::deque<std::function<void()>> tasks;
      {
        std::lock_guard lock(m_mutex);
        tasks.swap(m_tasks);
      }
      for (auto& task : tasks) {
        const std::int64_t start = win32::PerformanceMicroseconds();
        task();
        ran.push_back({start, win32::PerformanceMicroseconds()});
      }
    }
  }

  // When each task ran, from its start to its end.
  struct Ran {
    std::int64_t startUs;
    std::int64_t endUs;
  };
  std::vector<Ran> ran;

 private:
  platform::WindowSystem& m_system;
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_tasks;
};

struct Stats {
  double min = 0, median = 0, max = 0, mean = 0, sd = 0;
};

Stats StatsOf(std::vector<double> values) {
  Stats s;
  if (values.empty()) return s;
  double sum = 0;
  for (double v : values) sum += v;
  s.mean = sum / double(values.size());
  double squares = 0;
  for (double v : values) squares += (v - s.mean) * (v - s.mean);
  s.sd = std::sqrt(squares / double(values.size()));
  std::sort(values.begin(), values.end());
  s.min = values.front();
  s.median = values[values.size() / 2];
  s.max = values.back();
  return s;
}

void PrintSpread(const char* name, const std::vector<double>& ms) {
  const Stats s = StatsOf(ms);
  std::printf("%-8s min %7.3f  median %7.3f  max %7.3f  sd %6.3f ms\n", name, s.min, s.median,
              s.max, s.sd);
}

void PrintHalves(const char* name, const std::vector<double>& ms, double nominal) {
  const Stats s = StatsOf(ms);
  const double worst = std::abs(s.min - nominal) > std::abs(s.max - nominal) ? s.min : s.max;
  std::printf("%-8s %3zu half-periods: mean %8.3f  sd %6.3f  worst %8.3f (%+.3f) ms\n", name,
              ms.size(), s.mean, s.sd, worst, worst - nominal);
}

}  // namespace

int main(int argc, char** argv) {
  const int periodMs = argc > 1 ? std::atoi(argv[1]) : 142;
  const int ticks = argc > 2 ? std::atoi(argv[2]) : 50;
  const bool each = argc > 3 && std::string(argv[3]) == "--each";
  if (periodMs < 20 || periodMs > 1000 || ticks < 3 || (argc > 3 && !each) || argc > 4) {
    std::fprintf(stderr,
                 "usage: pacing_bench [PERIOD_MS (20..1000) [TICKS (3 or more) [--each]]]\n");
    return 2;
  }
  win32::Win32WindowSystem system;
  const base::Size screen = system.ScreenSize();
  platform::WindowOptions options;
  options.title = "pacing bench";
  options.bounds = {0, 0, screen.width, screen.height};
  options.fullScreen = true;
  options.presentsFrames = true;
  std::unique_ptr<platform::NativeWindow> window = system.CreateWindow(options);
  window->Show();
  window->Raise();
  Loop loop(system);
  // The window on the screen before the presenter sizes its DIB sections.
  {
    std::atomic<bool> settled{false};
    win32::MultimediaTimers settle;
    const auto id = settle.StartPeriodic(300, [&] { settled = true; });
    loop.RunUntil(settled);
    settle.Stop(id);
  }
  win32::GdiPresenter presenter(window.get(), system, loop.Poster());
  const std::vector<Bitmap> frames = {
      bench::DiscFigure(0xFFFF0000u),
      Bitmap{800, 600, std::vector<std::uint32_t>(800 * 600, base::kBlack)}};
  presenter.Prepare(frames[0]);
  presenter.Prepare(frames[1]);

  struct Tick {
    std::int64_t atUs = 0;
    std::optional<std::int64_t> shownUs;
  };
  std::vector<Tick> seen;
  seen.reserve(std::size_t(ticks));
  std::atomic<bool> done{false};
  win32::MultimediaTimers timers;
  // The multimedia timer's first deadline: a period after the whole
  // millisecond it was started in.
  const std::int64_t startUs = timers.NowUs() / 1000 * 1000;
  int count = 0;
  loop.ran.clear();
  const auto id = timers.StartPeriodic(std::uint32_t(periodMs), [&] {
    if (done.load()) return;
    Tick tick;
    tick.atUs = timers.NowUs();
    if (const auto stamp = presenter.Present(frames[std::size_t(count % 2)])) {
      tick.shownUs = stamp->shownUs;
    }
    seen.push_back(tick);
    if (++count == ticks) {
      done = true;
      system.Wake();
    }
  });
  if (id == 0) {
    std::fprintf(stderr, "pacing_bench: no multimedia timer\n");
    return 1;
  }
  loop.RunUntil(done);
  timers.Stop(id);
  presenter.Cancel();

  // Each tick to the deadline it served: the nearest of the grid. The
  // first present is left out: it is the window's first.
  std::vector<double> late, shown, woken, show, stampHalves, tickHalves;
  // Each present ran two tasks on the loop: the frame made ready, then shown.
  const bool tasksKnown = loop.ran.size() == 2 * seen.size();
  const double latencyMs =
      std::chrono::duration<double, std::milli>(platform::kFrameLatency).count();
  for (std::size_t k = 1; k < seen.size(); ++k) {
    if (tasksKnown) {
      const auto& task = loop.ran[2 * k + 1];
      woken.push_back(double(task.startUs - seen[k].atUs) / 1000.0 - latencyMs);
      show.push_back(double(task.endUs - task.startUs) / 1000.0);
    }
    const double sincestart = double(seen[k].atUs - startUs) / 1000.0;
    const double deadline = std::round(sincestart / periodMs) * periodMs;
    late.push_back(sincestart - deadline);
    if (seen[k].shownUs) shown.push_back(double(*seen[k].shownUs - seen[k].atUs) / 1000.0);
    if (each) {
      std::printf("tick %3zu at %+8.3f, shown after %s\n", k + 1, late.back(),
                  seen[k].shownUs ? std::to_string(shown.back()).c_str() : "-");
    }
    if (k == 1) continue;
    tickHalves.push_back(double(seen[k].atUs - seen[k - 1].atUs) / 1000.0);
    if (seen[k].shownUs && seen[k - 1].shownUs) {
      stampHalves.push_back(double(*seen[k].shownUs - *seen[k - 1].shownUs) / 1000.0);
    }
  }
  std::printf("screen %dx%d, period %d ms, %d ticks, %zu shown, %s\n", screen.width, screen.height,
              periodMs, ticks, shown.size(),
              presenter.Path().lockedToRetrace ? "locked to a compositor" : "paced on the clock");
  PrintSpread("tick", late);
  PrintSpread("shown", shown);
  if (tasksKnown) {
    PrintSpread("woken", woken);
    PrintSpread("show", show);
  }
  PrintHalves("ticks", tickHalves, periodMs);
  PrintHalves("stamps", stampHalves, periodMs);
  return shown.size() + 1 == seen.size() ? 0 : 1;
}
