#pragma once
// Starting SDL's video on the user's desktop: X11 or Wayland, nothing else.

#include <string>
#include <vector>

namespace varnel::sdl {

// Call first in main, before any thread exists: glibc's environment must not
// change while another thread may read it (fontconfig does, on the font
// thread). Where SDL will start on X, the X input method gets an empty compose
// table for the program's whole run: the program reads keys, never text, and
// parsing the locale's table is most of the time the video takes to start.
// Without this call the video starts just the same, only slower.
void PrepareVideoEnvironment();

// The variables PrepareVideoEnvironment set for this program alone: programs
// it starts get the user's environment without them.
const std::vector<std::string>& ProgramOnlyVariables();

// Starts SDL's video on X11 or Wayland, as the environment names them
// (SDL_VIDEODRIVER, when set, chooses among SDL's drivers as SDL does), never
// on a driver that shows nothing (SDL's offscreen or dummy ones), and changes
// no environment variable. Throws std::runtime_error saying why and what was
// tried when no display can be opened.
void StartVideo();

// The driver SDL's video runs on and the display it reached there ("x11 :0",
// "wayland wayland-0"); empty when its video is not running.
std::string CurrentDisplay();

}  // namespace varnel::sdl
