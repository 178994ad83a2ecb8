#pragma once
// The X window (or Wayland surface) behind an SDL window, kept in a file of
// its own: SDL's header for it brings in Xlib, whose macros (None, Bool,
// Status) clash with ours.

struct SDL_Window;

namespace varnel::sdl {

// 0 when the window is not an X window (SDL on Wayland, say).
unsigned long X11WindowOf(SDL_Window* window);

// The Wayland connection and surface behind an SDL window (wl_display and
// wl_surface); both null when it is not a Wayland window.
struct WaylandSurface {
  void* display = nullptr;
  void* surface = nullptr;
};
WaylandSurface WaylandSurfaceOf(SDL_Window* window);

}  // namespace varnel::sdl
