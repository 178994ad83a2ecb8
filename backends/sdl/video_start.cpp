#include "backends/sdl/video_start.h"

#include <SDL.h>

#include <cstdlib>
#include <stdexcept>

namespace varnel::sdl {

namespace {

constexpr const char* kComposeFile = "XCOMPOSEFILE";

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Filled before any thread exists, only read afterwards.
std::vector<std::string>& SetForTheProgram() {
  static std::vector<std::string> names;
  return names;
}

bool IsDesktopDriver(const char* driver) {
  const std::string name = driver ? driver : "";
  return name == "x11" || name == "wayland";
}

// What SDL's error says, when it says something readable: after a failed
// start its buffer can hold stray bytes.
std::string SdlReason() {
  const std::string error = SDL_GetError();
  for (const char c : error) {
    if (c < ' ' || c > '~') return {};
  }
  return error;
}

}  // namespace

void PrepareVideoEnvironment() {
  const std::string driver = Variable("SDL_VIDEODRIVER");
  const bool onX = !Variable("DISPLAY").empty() && (driver.empty() || driver == "x11");
  // Only where SDL will pick X: its Wayland keyboard reads the same variable
  // and reports an empty table as an error.
  if (!onX || std::getenv(kComposeFile) != nullptr) return;
  if (setenv(kComposeFile, "/dev/null", 1) == 0) SetForTheProgram().push_back(kComposeFile);
}

const std::vector<std::string>& ProgramOnlyVariables() { return SetForTheProgram(); }

void StartVideo() {
  const std::string chosen = Variable("SDL_VIDEODRIVER");
  const std::string x = Variable("DISPLAY");
  const std::string wayland = Variable("WAYLAND_DISPLAY");
  std::string tried;
  if (!chosen.empty()) {
    tried = "SDL_VIDEODRIVER=" + chosen;
  } else {
    if (x.empty() && wayland.empty()) {
      throw std::runtime_error(
          "neither DISPLAY nor WAYLAND_DISPLAY is set (tried X11 and Wayland); the program "
          "runs on an X11 or Wayland desktop");
    }
    // Left to itself SDL would go on to a driver that shows nothing, and the
    // program would wait for input that never comes. A hint, unlike the
    // variable, reaches no other program.
    std::string drivers;
    if (!x.empty()) drivers = "x11";
    if (!wayland.empty()) drivers += drivers.empty() ? "wayland" : ",wayland";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    tried = x.empty() ? "X11 (DISPLAY is not set)" : "X11 at DISPLAY=" + x;
    tried += wayland.empty() ? ", Wayland (WAYLAND_DISPLAY is not set)"
                             : ", Wayland at WAYLAND_DISPLAY=" + wayland;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const std::string reason = SdlReason();
    throw std::runtime_error("no display answered (tried " + tried + ")" +
                             (reason.empty() ? "" : ": " + reason));
  }
  if (const char* driver = SDL_GetCurrentVideoDriver(); !IsDesktopDriver(driver)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error(std::string("SDL's \"") + (driver ? driver : "") +
                             "\" video driver shows no window on a desktop (tried " + tried +
                             "); the program runs on X11 or Wayland");
  }
}

std::string CurrentDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return {};
  const std::string name = driver;
  if (name == "x11") return name + " " + Variable("DISPLAY");
  if (name == "wayland") {
    const std::string display = Variable("WAYLAND_DISPLAY");
    // libwayland's own default.
    return name + " " + (display.empty() ? "wayland-0" : display);
  }
  return name;
}

}  // namespace varnel::sdl
