#pragma once
// The X window behind an SDL window, kept in a file of its own: SDL's header
// for it brings in Xlib, whose macros (None, Bool, Status) clash with ours.

struct SDL_Window;

namespace varnel::sdl {

// 0 when the window is not an X window (SDL on Wayland, say).
unsigned long X11WindowOf(SDL_Window* window);

}  // namespace varnel::sdl
