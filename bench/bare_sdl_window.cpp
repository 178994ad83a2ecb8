// The yardstick for the program's start-up: a bare SDL2 program that opens
// the same 640x480 borderless window, paints one picture into the window
// surface and ends as soon as it is shown.

#include <SDL.h>

#include <cstdint>
#include <cstdio>

int main() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_DisplayMode mode;
  SDL_GetDesktopDisplayMode(0, &mode);
  SDL_Window* window = SDL_CreateWindow("bare", (mode.w - 640) / 2, (mode.h - 480) / 2, 640, 480,
                                        SDL_WINDOW_BORDERLESS);
  if (window == nullptr) return 1;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888);
  auto* pixels = static_cast<std::uint32_t*>(picture->pixels);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      pixels[y * picture->pitch / 4 + x] = 0xFF000000u |
                                           static_cast<std::uint32_t>(x * 255 / 640) << 16 |
                                           static_cast<std::uint32_t>(y * 255 / 480) << 8 | 0x80u;
    }
  }
  SDL_BlitSurface(picture, nullptr, surface, nullptr);
  SDL_UpdateWindowSurface(window);
  SDL_PumpEvents();
  SDL_FreeSurface(picture);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
