/*
 * Asks SDL for the native handles behind a window, giving zero or nulls when the window is null,
 * SDL refuses or another window system is in use.
 */
#include "backends/sdl/sdl_native_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace varnel::sdl {

unsigned long X11WindowOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL checks this version before filling the struct, so it must be set first.
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    return static_cast<unsigned long>(info.info.x11.window);
  }
#else
  (void)window;
#endif
  return 0;
}

WaylandSurface WaylandSurfaceOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND) {
    return {info.info.wl.display, info.info.wl.surface};
  }
#else
  (void)window;
#endif
  return {};
}

}  // namespace varnel::sdl
