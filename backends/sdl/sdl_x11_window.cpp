/*
 * Asks SDL for the window's native handles, with the struct's version set first as SDL requires,
 * and yields 0 without X11.
 */
#include "backends/sdl/sdl_x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace varnel::sdl {

unsigned long X11WindowOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    return static_cast<unsigned long>(info.info.x11.window);
  }
#else
  (void)window;
#endif
  return 0;
}

}  // namespace varnel::sdl
