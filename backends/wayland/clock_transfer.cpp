/*
 * Carries a timestamp from another clock to the monotonic one by its age, reading both clocks back
 * to back.
 */
#include "backends/wayland/clock_transfer.h"

#include <time.h>

namespace varnel::wayland {

namespace {

std::int64_t Microseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
}

}  // namespace

bool ClockReadable(int clockId) {
  timespec now{};
  return clockId >= 0 && clock_gettime(static_cast<clockid_t>(clockId), &now) == 0;
}

std::int64_t OnMonotonicClock(int clockId, std::int64_t theirsUs) {
  if (clockId == CLOCK_MONOTONIC) return theirsUs;
  timespec ours{};
  timespec theirs{};
  clock_gettime(CLOCK_MONOTONIC, &ours);
  clock_gettime(static_cast<clockid_t>(clockId), &theirs);
  // With ours at 5000, theirs at 9000 and theirsUs 8900, the age is 100 and the result 4900.
  return Microseconds(ours) - (Microseconds(theirs) - theirsUs);
}

}  // namespace varnel::wayland
