#pragma once
// Times of the clock a Wayland compositor names for its presentation
// feedback, put on the program's steady clock (CLOCK_MONOTONIC, which the
// ticks and every other present stamp use). weston's is CLOCK_MONOTONIC_RAW.

#include <cstdint>

namespace varnel::wayland {

// Whether the clock of this id can be read here.
bool ClockReadable(int clockId);

// `theirsUs`, a recent time of clock `clockId`, on CLOCK_MONOTONIC: both
// clocks read now, the time kept at its distance from now. Over the refresh
// or two an answer takes to come, two such clocks drift apart by far less
// than a microsecond.
std::int64_t OnMonotonicClock(int clockId, std::int64_t theirsUs);

}  // namespace varnel::wayland
