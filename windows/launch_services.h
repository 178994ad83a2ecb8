#pragma once
// What the session launch takes from outside the main window: the splash,
// the code image, the display, the screen-saver timeout and the clock. The
// program fills it with the real ones; tests with doubles. An empty function
// does nothing (the timeout then reads as 0, the clock as the real one, and
// a session as not played).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "display/phase_engine.h"
#include "display/session_outcome.h"
#include "session/launch_plan.h"

namespace varnel::windows {

struct LaunchServices {
  // Shows the time-shift splash modally and returns once it closed.
  std::function<void(std::int32_t index)> showTimeShiftSplash;
  // Writes the code image of the value block for the course file name and
  // returns the file's path; throws when it cannot. The launch removes the
  // file when the session is over.
  std::function<std::filesystem::path(std::span<const std::uint8_t> valueBlock,
                                      const std::string& courseFileName)>
      makeCodeImage;
  // Creates the display, fills its inputs and shows it modally; returns how
  // the session ended once the display has closed.
  std::function<display::SessionOutcome(const session::DisplayInputs& inputs)> playSession;
  // The system's screen-saver timeout in seconds.
  std::function<std::int32_t()> screenSaverTimeout;
  std::function<void(std::int32_t seconds)> setScreenSaverTimeout;
  // The local date and time as a date-time number.
  std::function<double()> now;
  // How the presents of the session just played reached the screen.
  std::function<display::SessionTiming()> sessionTiming;
  // Adds one line to the sessions log; a failure is the log's own business.
  std::function<void(const std::string& line)> appendSessionLog;
};

}  // namespace varnel::windows
