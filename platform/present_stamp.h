#pragma once
// When a frame reached the screen, and how frames get there.

#include <cstdint>
#include <optional>
#include <string>

namespace varnel::platform {

// When a presented frame reached the screen.
struct PresentStamp {
  // Microseconds on the steady (monotonic) clock the session's ticks use.
  std::int64_t shownUs = 0;
  // The display's retrace counter at that moment, where the system gives it.
  std::optional<std::uint64_t> refresh;
};

// How a presenter shows its frames, for the session's timing record.
struct PresentPath {
  std::string name;             // "software" or "gpu"; empty: no presenter
  std::uint32_t refreshHz = 0;  // 0 when not known
  // Whether a present waits for the display's retrace (no tearing), rather
  // than being paced on the clock.
  bool lockedToRetrace = false;
};

}  // namespace varnel::platform
