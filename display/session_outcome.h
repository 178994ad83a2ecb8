#pragma once
// How a session on the display ended. Only a session that played to its end,
// or one the user stopped and then chose to count, is recorded.

namespace varnel::display {

enum class SessionOutcome {
  NotPlayed,    // the phases never started (the program was told to end first)
  Completed,    // all three phases ran out
  Aborted,      // the user stopped it with Escape
  Failed,       // the display could not be set up, or broke down
  Interrupted,  // the program was told to end, or the display was closed, meanwhile
};

}  // namespace varnel::display
