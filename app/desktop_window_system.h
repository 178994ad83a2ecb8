#pragma once
// The window system the program runs on: SDL's windows with fonts found by
// fontconfig, the X display's bell, and X errors reported instead of ending
// the program.

#include <filesystem>
#include <memory>

#include "backends/sdl/sdl_window_system.h"
#include "platform/display_scale.h"
#include "platform/screen_feedback.h"
#include "platform/server_pictures.h"

namespace varnel::app {

// Throws std::runtime_error with the reason when the display cannot be used.
// The session display's window is made for OpenGL when PresentPathChoice
// takes the GPU, reading its setting from `iniPath` (empty: the
// environment only).
std::unique_ptr<sdl::SdlWindowSystem> MakeDesktopWindowSystem(
    const std::filesystem::path& iniPath = {});

// The desktop's scale factor for the program's windows: natively on Wayland
// the output's scale; on X (natively or through Xwayland) GDK_SCALE, else
// the X resources' Xft.dpi / 96.
std::unique_ptr<platform::DesktopScale> MakeDesktopScale(const sdl::SdlWindowSystem& system);

// Where the session display's frames are kept for repeated presents: the X
// server's pixmaps where SDL's windows are on X11, nowhere elsewhere.
std::unique_ptr<platform::ServerPictures> DesktopServerPictures(platform::NativeWindow* window);
// Natively on Wayland, the compositor's presentation feedback on the
// window's surface; null elsewhere.
std::unique_ptr<platform::ScreenFeedback> DesktopScreenFeedback(platform::NativeWindow* window);

}  // namespace varnel::app
