// Tick lateness of our periodic timer against SDL's timer, side by side, at
// the periods the display uses. Lateness is how long after its deadline a
// tick's callback begins:
//   grid: against start + k * period, what keeps a flicker at its rate;
//   step: against the previous tick + period, what a timer that reschedules
//         from its last tick (as SDL's does) aims for.
// Both timers run at once, SDL's started half a period later so that their
// wake-ups do not meet. p99 of 60 ticks is their worst one.
//
// Usage: timer_bench [ticks per period, default 60]

#include <SDL.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "backends/posix/periodic_timers.h"
#include "bench/thread_policy.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint32_t kPeriodsMs[] = {166, 200, 500};

// The times at which one timer's callbacks began.
struct Recording {
  explicit Recording(std::size_t ticks) : times(ticks) {}
  std::vector<Clock::time_point> times;
  std::atomic<std::size_t> count{0};
  std::string policy;  // scheduling of the thread the callbacks ran on

  // Records a tick; false once all ticks are in.
  bool Record() {
    const auto now = Clock::now();
    const std::size_t n = count.load(std::memory_order_relaxed);
    if (n >= times.size()) return false;
    if (n == 0) policy = ThreadPolicy();
    times[n] = now;
    count.store(n + 1, std::memory_order_release);
    return n + 1 < times.size();
  }
  bool Done() const { return count.load(std::memory_order_acquire) >= times.size(); }
};

struct Summary {
  double median;
  double p99;
};

// Nearest-rank percentiles, in milliseconds.
Summary Summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const auto rank = [&](double p) {
    const auto index = static_cast<std::size_t>(std::ceil(p * static_cast<double>(ms.size())));
    return ms[std::clamp<std::size_t>(index, 1, ms.size()) - 1];
  };
  return {rank(0.5), rank(0.99)};
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

Summary GridLateness(const Recording& r, Clock::time_point start,
                     std::chrono::milliseconds period) {
  std::vector<double> ms;
  for (std::size_t k = 0; k < r.times.size(); ++k) {
    ms.push_back(Ms(r.times[k] - (start + period * static_cast<long>(k + 1))));
  }
  return Summarise(ms);
}

Summary StepLateness(const Recording& r, std::chrono::milliseconds period) {
  std::vector<double> ms;
  for (std::size_t k = 1; k < r.times.size(); ++k) {
    ms.push_back(Ms(r.times[k] - (r.times[k - 1] + period)));
  }
  return Summarise(ms);
}

Uint32 SdlTick(Uint32 interval, void* param) {
  return static_cast<Recording*>(param)->Record() ? interval : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t ticks = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 60;
  if (ticks < 2) {
    std::fprintf(stderr, "timer_bench: at least 2 ticks\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "timer_bench: %s\n", SDL_GetError());
    return 1;
  }
  varnel::posix::PosixPeriodicTimers timers;
  // Start both timer threads before measuring.
  timers.Stop(timers.StartPeriodic(1000, [] {}));
  SDL_RemoveTimer(SDL_AddTimer(
      1000, [](Uint32, void*) -> Uint32 { return 0; }, nullptr));

  std::printf("%zu ticks per period; lateness in ms (median / p99)\n\n", ticks);
  std::printf("%-7s | %-19s | %-19s || %-19s | %-19s\n", "period", "ours: grid", "SDL: grid",
              "ours: step", "SDL: step");
  std::string ourPolicy;
  std::string sdlPolicy;
  for (const std::uint32_t periodMs : kPeriodsMs) {
    const std::chrono::milliseconds period(periodMs);
    Recording ours(ticks);
    Recording sdl(ticks);

    const auto ourStart = Clock::now();
    const auto id = timers.StartPeriodic(periodMs, [&ours] { ours.Record(); });
    std::this_thread::sleep_for(period / 2);
    const auto sdlStart = Clock::now();
    const SDL_TimerID sdlId = SDL_AddTimer(periodMs, SdlTick, &sdl);
    if (id == 0 || sdlId == 0) {
      std::fprintf(stderr, "timer_bench: a timer did not start\n");
      return 1;
    }
    while (!ours.Done() || !sdl.Done()) std::this_thread::sleep_for(10ms);
    timers.Stop(id);

    const Summary ourGrid = GridLateness(ours, ourStart, period);
    const Summary sdlGrid = GridLateness(sdl, sdlStart, period);
    const Summary ourStep = StepLateness(ours, period);
    const Summary sdlStep = StepLateness(sdl, period);
    std::printf("%4u ms | %8.3f / %8.3f | %8.3f / %8.3f || %8.3f / %8.3f | %8.3f / %8.3f\n",
                periodMs, ourGrid.median, ourGrid.p99, sdlGrid.median, sdlGrid.p99, ourStep.median,
                ourStep.p99, sdlStep.median, sdlStep.p99);
    ourPolicy = ours.policy;
    sdlPolicy = sdl.policy;
  }
  std::printf("\ntimer threads: ours %s, SDL %s\n", ourPolicy.c_str(), sdlPolicy.c_str());
  SDL_Quit();
  return 0;
}
