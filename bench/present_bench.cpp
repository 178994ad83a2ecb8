// What one present of the session display costs the program: SdlPresenter's
// Present called from a timer thread, as the session's ticks call it, with
// the frames alternating between a figure frame and a black one, as a phase
// shows them. Measured per present:
//   ui_cpu:   the processor time of the user-interface thread's work for
//             the present (CLOCK_THREAD_CPUTIME_ID around the posted task):
//             scaling, copying, requests to the X server;
//   ui_wall:  the wall time of that task, which also holds the wait for the
//             X server to finish the copy;
//   present:  the wall time of Present on the timer thread, less the wait
//             for the refresh (the presenter is made with a refresh rate so
//             high that this wait is nil).
// Each is reported as the median and the worst over the presents that follow
// the first of each frame; those are reported apart: setup_* the very first
// (which also opens what the presenter keeps for the window), new_* the
// second frame's first present, as a phase's first figure costs.
//
// Needs an X display at least 3840x2160, for example:
//   Xvfb :77 -screen 0 3840x2160x24 -nolisten tcp &
//   DISPLAY=:77 build/default/bench/present_bench

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/desktop_window_system.h"
#include "backends/sdl/sdl_presenter.h"
#include "backends/sdl/sdl_window_system.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPresents = 200;
constexpr int kWarmUp = 2;

double ThreadCpuUs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// A figure frame (a red disc on black, as a session's figure lies on its
// dark ground) and a black frame.
std::vector<varnel::base::Bitmap> PhaseFrames() {
  varnel::base::Bitmap figure{800, 600,
                              std::vector<std::uint32_t>(800 * 600, varnel::base::kBlack)};
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const int dx = x - 400;
      const int dy = y - 300;
      if (dx * dx + dy * dy < 250 * 250) figure.pixels[std::size_t(y) * 800 + x] = 0xFFFF0000u;
    }
  }
  return {figure, varnel::base::Bitmap{
                      800, 600, std::vector<std::uint32_t>(800 * 600, varnel::base::kBlack)}};
}

// The user-interface thread's loop: runs posted tasks, timing each.
class UiLoop {
 public:
  varnel::platform::PostToUi Poster() {
    return [this](std::function<void()> task) {
      {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
      }
      m_changed.notify_all();
    };
  }

  // Runs tasks until `done` says so; the times of each task go to the lists.
  void RunUntil(const std::function<bool()>& done) {
    std::unique_lock lock(m_mutex);
    while (!done()) {
      if (m_tasks.empty()) {
        m_changed.wait_for(lock, std::chrono::milliseconds(1));
        continue;
      }
      auto task = std::move(m_tasks.front());
      m_tasks.pop_front();
      lock.unlock();
      const double cpu = ThreadCpuUs();
      const auto wall = Clock::now();
      task();
      cpuUs.push_back(ThreadCpuUs() - cpu);
      wallUs.push_back(Us(Clock::now() - wall));
      lock.lock();
    }
  }

  std::vector<double> cpuUs;
  std::vector<double> wallUs;

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::function<void()>> m_tasks;
};

varnel::sdl::SdlWindowSystem& System() {
  static varnel::sdl::SdlWindowSystem system{varnel::sdl::SdlWindowSystem::Parts{}};
  return system;
}

void Report(benchmark::State& state, const char* name, std::vector<double> values) {
  state.counters[std::string("setup_") + name + "_us"] = values[0];
  state.counters[std::string("new_") + name + "_us"] = values[1];
  values.erase(values.begin(), values.begin() + kWarmUp);
  std::sort(values.begin(), values.end());
  state.counters[std::string(name) + "_med_us"] = values[values.size() / 2];
  state.counters[std::string(name) + "_max_us"] = values.back();
}

void BM_Present(benchmark::State& state) {
  const int width = int(state.range(0));
  const int height = int(state.range(1));
  // 1: repeated frames from the X server's pixmaps, as the program shows
  // them on X11; 0: every present copied through the window's surface, as
  // where the server keeps no pictures (native Wayland).
  const bool onServer = state.range(2) != 0;
  const varnel::base::Size screen = System().ScreenSize();
  if (screen.width < width || screen.height < height) {
    state.SkipWithError("the screen is smaller than the window");
    return;
  }
  varnel::platform::WindowOptions options;
  options.title = "present bench";
  options.bounds = {0, 0, width, height};
  auto window = System().CreateWindow(options);
  window->Show();
  window->Raise();
  varnel::platform::Event event;
  for (int i = 0; i < 50; ++i) System().WaitEvent(event, 10);

  const std::vector<varnel::base::Bitmap> frames = PhaseFrames();
  for (auto _ : state) {
    UiLoop loop;
    varnel::sdl::SdlPresenter presenter(
        window.get(), System(), loop.Poster(), 1'000'000,
        onServer ? varnel::sdl::OpenServerPictures(varnel::app::DesktopServerPictures)
                 : varnel::sdl::OpenServerPictures());
    std::vector<double> presentUs;
    std::thread timer([&] {
      for (int i = 0; i < kPresents; ++i) {
        const auto start = Clock::now();
        if (!presenter.Present(frames[std::size_t(i % 2)])) std::fprintf(stderr, "not shown\n");
        presentUs.push_back(Us(Clock::now() - start));
      }
    });
    loop.RunUntil([&] { return loop.cpuUs.size() >= std::size_t(kPresents); });
    timer.join();
    Report(state, "ui_cpu", loop.cpuUs);
    Report(state, "ui_wall", loop.wallUs);
    Report(state, "present", presentUs);
  }
}

BENCHMARK(BM_Present)
    ->Args({1024, 768, 1})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->Args({1024, 768, 0})
    ->Args({1920, 1080, 0})
    ->Args({3840, 2160, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
