#pragma once
// The screen kept awake for exactly the span of a session's display, on
// whatever desktop the program runs: the desktop's services on the session
// bus, sway's IPC socket, the X server's power management, and a Wayland
// compositor through SDL.

#include <memory>

#include "backends/sdl/sdl_window_system.h"
#include "display/session_outcome.h"
#include "platform/idle_inhibitor.h"
#include "windows/session_display_window.h"

namespace varnel {

// What a desktop's list of inhibitors shows: who keeps the screen awake, and
// why.
inline constexpr char kIdleApplicationName[] = "Информационная терапия";
inline constexpr char kSessionIdleReason[] = "Идёт сеанс терапии";

// Every way this desktop may be asked; `system` is asked only on Wayland.
std::unique_ptr<platform::IdleInhibitor> MakeDesktopIdleInhibitor(
    platform::SdlWindowSystem& system);

// Shows the display modally with the screen kept awake from right before its
// run to right after it, however the run ends (an exception too); returns
// the session's outcome.
SessionOutcome PlayKeptAwake(SessionDisplayWindow& display, platform::IdleInhibitor& idle);

}  // namespace varnel
