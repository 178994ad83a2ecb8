// varnel-colour-trace OUT [--window ID] [--at X,Y] [--every MS] [--for SECONDS]
//
// Watches one pixel of what the X display shows (by default the centre of
// the screen, or of window ID) many times a second (every MS milliseconds,
// default 2; down to 0.01, which reads as fast as the server answers) and
// writes to OUT ("-": standard output) one line per change: the milliseconds
// since the start (to 0.1 ms, or to the microsecond when MS is below 1) and
// the new colour as RRGGBB, or "-" while the window cannot be read. A
// screenshot taken now and then can miss a whole phase of a session on a
// busy machine; a pixel read every few milliseconds cannot.
//
// The trace ends when the window has been unreadable (gone, unmapped) for
// half a second, after SECONDS (default 600), or at SIGTERM or SIGINT, with
// a line "# end: REASON after MS ms, N samples". Lines are flushed as they
// are written, so that a trace cut short still shows what was seen.
// Exit status 0 when it ended so, 1 when the display or OUT cannot be
// opened, 2 on wrong arguments.

#include <X11/Xlib.h>

#include <time.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "tools/screenshot/x_capture.h"

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

void RequestStop(int) { g_stopRequested = 1; }

struct Options {
  const char* out = nullptr;
  unsigned long window = 0;
  std::optional<std::pair<int, int>> at;
  double everyMs = 2;
  long forSeconds = 600;
};

// A whole number in decimal (or 0x hex when allowHex) that fills `text`.
bool ParseNumber(const char* text, bool allowHex, unsigned long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoul(text, &end, allowHex ? 0 : 10);
  return end != text && *end == '\0' && errno == 0 && text[0] != '-';
}

// A decimal number in [least, most] that fills `text`.
bool ParseDecimal(const char* text, double least, double most, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && errno == 0 && value >= least && value <= most;
}

bool ParsePoint(const char* text, std::pair<int, int>& point) {
  int x = 0;
  int y = 0;
  int used = 0;
  if (std::sscanf(text, "%d,%d%n", &x, &y, &used) != 2 || text[used] != '\0') return false;
  if (x < 0 || y < 0) return false;
  point = {x, y};
  return true;
}

std::optional<Options> ParseArguments(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  Options options;
  options.out = argv[1];
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return std::nullopt;
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    unsigned long number = 0;
    if (name == "--window" && ParseNumber(value, true, number)) {
      options.window = number;
    } else if (name == "--at") {
      std::pair<int, int> point;
      if (!ParsePoint(value, point)) return std::nullopt;
      options.at = point;
    } else if (name == "--every" && ParseDecimal(value, 0.01, 1000, options.everyMs)) {
    } else if (name == "--for" && ParseNumber(value, false, number) && number >= 1 &&
               number <= 86400) {
      options.forSeconds = static_cast<long>(number);
    } else {
      return std::nullopt;
    }
  }
  return options;
}

std::int64_t Nanoseconds(const timespec& t) {
  return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

timespec Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

// Sleeps until `deadline`, or less when a signal comes.
void SleepUntil(std::int64_t deadline) {
  const timespec until{static_cast<time_t>(deadline / 1000000000),
                       static_cast<long>(deadline % 1000000000)};
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = ParseArguments(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: varnel-colour-trace OUT [--window ID] [--at X,Y] [--every MS] "
                 "[--for SECONDS]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "varnel-colour-trace: cannot open the X display\n");
    return 1;
  }
  const bool toStdout = std::strcmp(options->out, "-") == 0;
  std::FILE* out = toStdout ? stdout : std::fopen(options->out, "w");
  if (!out) {
    std::fprintf(stderr, "varnel-colour-trace: cannot write %s: %s\n", options->out,
                 std::strerror(errno));
    XCloseDisplay(display);
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  int exitStatus = 0;
  {
    const varnel::screenshot::PixelReader reader(display, options->window);
    std::pair<int, int> at{0, 0};
    if (options->at) {
      at = *options->at;
    } else if (const auto size = reader.Size()) {
      at = {size->width / 2, size->height / 2};
    }
    std::fprintf(out, "# window 0x%lx, pixel %d,%d, every %g ms\n", options->window, at.first,
                 at.second, options->everyMs);
    // Finer readings are written finer.
    const int decimals = options->everyMs < 1 ? 3 : 1;

    const std::int64_t start = Nanoseconds(Now());
    const auto period = static_cast<std::int64_t>(options->everyMs * 1e6 + 0.5);
    const std::int64_t end = start + std::int64_t(options->forSeconds) * 1000000000;
    constexpr std::int64_t kGoneAfter = 500000000;
    // Anything but a colour or "unreadable", so that the first sample is
    // written.
    std::int64_t last = -2;
    std::int64_t unreadableSince = -1;
    std::uint64_t samples = 0;
    const char* reason = "time limit";
    std::int64_t now = start;
    for (std::int64_t next = start;; next += period) {
      if (g_stopRequested) {
        reason = "signal";
        break;
      }
      const auto pixel = reader.Read(at.first, at.second);
      now = Nanoseconds(Now());
      ++samples;
      const std::int64_t value = pixel ? std::int64_t(*pixel & 0xFFFFFFu) : -1;
      if (value != last) {
        const double ms = double(now - start) / 1e6;
        if (pixel) {
          std::fprintf(out, "%.*f %06llx\n", decimals, ms, static_cast<unsigned long long>(value));
        } else {
          std::fprintf(out, "%.*f -\n", decimals, ms);
        }
        std::fflush(out);
        last = value;
      }
      if (pixel) {
        unreadableSince = -1;
      } else if (unreadableSince < 0) {
        unreadableSince = now;
      } else if (options->window != 0 && now - unreadableSince >= kGoneAfter) {
        reason = "window gone";
        break;
      }
      if (now >= end) break;
      // Behind (the machine is busy): go on from now rather than in a burst.
      if (next + period < now) next = now;
      SleepUntil(next + period);
    }
    std::fprintf(out, "# end: %s after %.1f ms, %llu samples\n", reason, double(now - start) / 1e6,
                 static_cast<unsigned long long>(samples));
    if (std::fflush(out) != 0) exitStatus = 1;
  }
  if (!toStdout && std::fclose(out) != 0) exitStatus = 1;
  XCloseDisplay(display);
  return exitStatus;
}
