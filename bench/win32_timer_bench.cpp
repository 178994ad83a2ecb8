// Tick lateness of the two Windows timers, multimedia and waitable, side by
// side at the periods the display uses (500, 200 and 166 ms: 1, 2.5 and
// 3 Hz flicker). Lateness is how long after its deadline start + k * period
// a tick's callback begins, on the performance counter; each tick is put to
// the latest deadline it can serve (up to 2 ms ahead, as the multimedia
// timer's may come), and deadlines that no tick served are dropped ones.
// Both timers run at once, the waitable one started half a period later so
// that their wake-ups do not meet. p99 of 70 ticks is their worst one.
//
// Usage: timer_bench [ticks per period and timer, default 70: about a minute]

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "backends/win32/periodic_timers.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using varnel::win32::MultimediaTimers;
using varnel::win32::WaitableTimers;

constexpr std::uint32_t kPeriodsMs[] = {166, 200, 500};
constexpr auto kAhead = 2ms;

const char* PriorityName(int priority) {
  switch (priority) {
    case THREAD_PRIORITY_TIME_CRITICAL: return "time-critical";
    case THREAD_PRIORITY_HIGHEST: return "highest";
    case THREAD_PRIORITY_ABOVE_NORMAL: return "above normal";
    case THREAD_PRIORITY_NORMAL: return "normal";
    default: return "other";
  }
}

// The times at which one timer's callbacks began.
struct Recording {
  explicit Recording(std::size_t ticks) : times(ticks) {}
  std::vector<Clock::time_point> times;
  std::atomic<std::size_t> count{0};
  int priority = THREAD_PRIORITY_NORMAL;  // of the thread the callbacks ran on

  void Record() {
    const auto now = Clock::now();
    const std::size_t n = count.load(std::memory_order_relaxed);
    if (n >= times.size()) return;
    if (n == 0) priority = ::GetThreadPriority(::GetCurrentThread());
    times[n] = now;
    count.store(n + 1, std::memory_order_release);
  }
  bool Done() const { return count.load(std::memory_order_acquire) >= times.size(); }
};

struct Summary {
  double median;
  double p99;
  std::int64_t dropped;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Nearest-rank percentiles of the lateness, in milliseconds, and the
// deadlines up to the last tick's that no tick served.
Summary Summarise(const Recording& r, Clock::time_point start, std::chrono::milliseconds period) {
  std::vector<double> ms;
  std::int64_t last = 0;
  for (const auto t : r.times) {
    const std::int64_t k = std::max<std::int64_t>(1, (t + kAhead - start) / period);
    ms.push_back(Ms(t - (start + period * k)));
    last = k;
  }
  std::sort(ms.begin(), ms.end());
  const auto rank = [&](double p) {
    const auto index = static_cast<std::size_t>(std::ceil(p * static_cast<double>(ms.size())));
    return ms[std::clamp<std::size_t>(index, 1, ms.size()) - 1];
  };
  return {rank(0.5), rank(0.99), last - static_cast<std::int64_t>(r.times.size())};
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t ticks = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 70;
  if (ticks < 2) {
    std::fprintf(stderr, "timer_bench: at least 2 ticks\n");
    return 2;
  }
  MultimediaTimers multimedia;
  WaitableTimers waitable;
  // Start both timer threads before measuring.
  multimedia.Stop(multimedia.StartPeriodic(1000, [] {}));
  waitable.Stop(waitable.StartPeriodic(1000, [] {}));

  std::printf("%zu ticks per period and timer; waitable timer: %s\n", ticks,
              waitable.HighResolution() ? "high resolution" : "plain, timeBeginPeriod(1)");
  std::printf("lateness in ms against start + k * period (median / p99), dropped ticks\n\n");
  std::printf("%-7s | %-19s %-7s | %-19s %-7s\n", "period", "multimedia", "dropped", "waitable",
              "dropped");
  int multimediaPriority = 0;
  int waitablePriority = 0;
  for (const std::uint32_t periodMs : kPeriodsMs) {
    const std::chrono::milliseconds period(periodMs);
    Recording mm(ticks);
    Recording wt(ticks);

    const auto mmStart = Clock::now();
    const auto mmId = multimedia.StartPeriodic(periodMs, [&mm] { mm.Record(); });
    std::this_thread::sleep_for(period / 2);
    const auto wtStart = Clock::now();
    const auto wtId = waitable.StartPeriodic(periodMs, [&wt] { wt.Record(); });
    if (mmId == 0 || wtId == 0) {
      std::fprintf(stderr, "timer_bench: a timer did not start\n");
      return 1;
    }
    while (!mm.Done() || !wt.Done()) std::this_thread::sleep_for(10ms);
    multimedia.Stop(mmId);
    waitable.Stop(wtId);

    const Summary a = Summarise(mm, mmStart, period);
    const Summary b = Summarise(wt, wtStart, period);
    std::printf("%4u ms | %8.3f / %8.3f %7lld | %8.3f / %8.3f %7lld\n", periodMs, a.median, a.p99,
                static_cast<long long>(a.dropped), b.median, b.p99,
                static_cast<long long>(b.dropped));
    std::fflush(stdout);
    multimediaPriority = mm.priority;
    waitablePriority = wt.priority;
  }
  std::printf("\ntimer threads: multimedia %s, waitable %s\n", PriorityName(multimediaPriority),
              PriorityName(waitablePriority));
  return 0;
}
