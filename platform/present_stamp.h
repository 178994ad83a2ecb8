#pragma once
// When a frame reached the screen, and how frames get there.

#include <cstdint>
#include <optional>
#include <string>

namespace varnel::platform {

// Where a stamp's time comes from. A compositor (or the display server)
// that tells when a frame was shown gives screen times; without that, the
// program only knows when it handed the frame over, which under a compositor
// may be a refresh or more before the frame appeared, and unevenly so.
enum class StampKind : std::uint8_t { Handover, Screen };

// When a presented frame reached the screen.
struct PresentStamp {
  // Microseconds on the steady (monotonic) clock the session's ticks use.
  std::int64_t shownUs = 0;
  // The display's retrace counter at that moment, where the system gives it.
  std::optional<std::uint64_t> refresh;
  StampKind kind = StampKind::Handover;
  // The refresh period the compositor told with a screen stamp, in
  // microseconds; 0 when it told none.
  std::int64_t refreshPeriodUs = 0;
  // Where the screen time comes later (a compositor that answers only after
  // the next frame is committed): the presenter's number of the frame, which
  // its ScreenAnswer names; 0 when this stamp is the last word.
  std::uint64_t frame = 0;
};

// A compositor's late answer for a numbered frame: when it was shown, or
// nothing when it was discarded (replaced before it reached the screen).
struct ScreenAnswer {
  std::uint64_t frame = 0;
  std::optional<PresentStamp> shown;
};

// "screen" or "handover", as the sessions log and the display check write it.
inline const char* StampKindName(StampKind kind) {
  return kind == StampKind::Screen ? "screen" : "handover";
}

// How a presenter shows its frames, for the session's timing record.
struct PresentPath {
  std::string name;             // "software" or "gpu"; empty: no presenter
  std::uint32_t refreshHz = 0;  // 0 when not known
  // Whether a present waits for the display's retrace (no tearing), rather
  // than being paced on the clock.
  bool lockedToRetrace = false;
};

}  // namespace varnel::platform
