// The session display's GPU path: processor time per present of an 800x600
// frame (upload, scaling by the GPU, swap, waiting for completion) at three
// window sizes, with the path forced as VARNEL_PRESENT=gpu does. Reported
// per size: the mean (Google Benchmark's time, taken manually as the
// process's processor time, all threads of the GL driver included), and the
// median and worst present as counters.
//
// Needs an X display with GLX; on one without a GPU that is Mesa's llvmpipe,
// so the figures are a software rasteriser's, not a GPU's:
//   bash scripts/with-xvfb.sh build/default/bench/gpu_present_bench
// Windows larger than the screen are still drawn whole by the context.

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop_window_system.h"
#include "backends/sdl/gl_presenter.h"
#include "backends/sdl/sdl_window_system.h"
#include "toolkit/application.h"

namespace {

double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

varnel::base::Bitmap Frame() {
  varnel::base::Bitmap frame{800, 600, std::vector<std::uint32_t>(800 * 600)};
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    frame.pixels[i] = 0xFF000000u | std::uint32_t(i * 2654435761u >> 8);
  }
  return frame;
}

struct Display {
  std::unique_ptr<varnel::sdl::SdlWindowSystem> system;
  std::unique_ptr<varnel::toolkit::Application> app;
};

Display& TheDisplay() {
  static Display display = [] {
    setenv("VARNEL_PRESENT", "gpu", 1);
    Display d;
    d.system = varnel::app::MakeDesktopWindowSystem();
    d.app = std::make_unique<varnel::toolkit::Application>(*d.system);
    return d;
  }();
  return display;
}

void BM_GpuPresent(benchmark::State& state) {
  Display& display = TheDisplay();
  varnel::platform::WindowOptions options;
  options.title = "gpu present bench";
  options.bounds = {0, 0, int(state.range(0)), int(state.range(1))};
  options.presentsFrames = true;
  auto window = display.system->CreateWindow(options);
  window->Show();
  display.app->ProcessMessages();
  std::string failure;
  auto presenter = varnel::sdl::GlPresenter::Create(window.get(), *display.system,
                                                    display.app->Poster(), failure);
  if (!presenter) {
    state.SkipWithError(("no GPU path: " + failure).c_str());
    return;
  }
  int drawableWidth = 0;
  int drawableHeight = 0;
  SDL_GL_GetDrawableSize(varnel::sdl::SdlWindowOf(window.get()), &drawableWidth, &drawableHeight);
  const varnel::base::Bitmap frame = Frame();
  // The first present compiles the shaders' code and sizes the texture.
  presenter->Present(frame);
  std::vector<double> samples;
  for (auto _ : state) {
    const double start = ProcessSeconds();
    const bool shown = presenter->Present(frame).has_value();
    const double spent = ProcessSeconds() - start;
    if (!shown) {
      state.SkipWithError("a present showed nothing");
      break;
    }
    samples.push_back(spent);
    state.SetIterationTime(spent);
  }
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  state.counters["median_ms"] = samples[samples.size() / 2] * 1e3;
  state.counters["worst_ms"] = samples.back() * 1e3;
  state.counters["drawable_w"] = drawableWidth;
  state.counters["drawable_h"] = drawableHeight;
  state.SetLabel(reinterpret_cast<const char*>(SDL_GetCurrentVideoDriver()));
  presenter.reset();
  window.reset();
  display.app->ProcessMessages();
}

BENCHMARK(BM_GpuPresent)
    ->Args({1024, 768})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "gpu_present_bench: needs an X display (scripts/with-xvfb.sh)\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
