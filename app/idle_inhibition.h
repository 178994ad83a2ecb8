#pragma once
// The screen kept awake for exactly the span of a session's display, on
// whatever desktop the program runs: the desktop's services on the session
// bus, sway's IPC socket, the X server's power management, and a Wayland
// compositor through SDL.

#include <memory>

#include "app/session_launch.h"
#include "backends/sdl/sdl_window_system.h"
#include "platform/idle_inhibitor.h"

namespace varnel::app {

// Every way this desktop may be asked; `system` is asked only on Wayland.
std::unique_ptr<platform::IdleInhibitor> MakeDesktopIdleInhibitor(sdl::SdlWindowSystem& system);

}  // namespace varnel::app
