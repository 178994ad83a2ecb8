/*
 * Works out timer deadlines by integer division on a fixed grid, so lateness never shifts it; the
 * period must be nonzero.
 */
#include "platform/periodic_timers.h"

namespace varnel::platform {

TickPlan PlanTick(std::chrono::steady_clock::time_point deadline, std::chrono::nanoseconds period,
                  std::chrono::steady_clock::time_point now, std::chrono::nanoseconds earliness) {
  if (now + earliness < deadline) return {false, deadline};
  const auto latest = deadline + ((now + earliness - deadline) / period) * period;
  // With period 10, deadline 100 and now 127, latest is 120: 7 late, so dropped, next 130.
  const bool fire = (now - latest) * 2 <= period;
  return {fire, latest + period};
}

std::chrono::steady_clock::time_point FirstDeadline(std::chrono::steady_clock::time_point start,
                                                    std::chrono::nanoseconds period,
                                                    std::chrono::steady_clock::time_point now) {
  // Division truncates toward zero, so a start well ahead could otherwise give a deadline before
  // it.
  if (now < start + period) return start + period;
  return start + ((now - start) / period + 1) * period;
}

}  // namespace varnel::platform
