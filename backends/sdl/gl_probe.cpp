#include "backends/sdl/gl_probe.h"

#include <GL/glcorearb.h>
#include <SDL.h>

#include <string>

namespace varnel::platform {

GpuProbe ProbeGpu() {
  GpuProbe probe;
  SDL_Window* window = SDL_CreateWindow(
      "", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  if (!window) {
    probe.failure = std::string("no OpenGL window: ") + SDL_GetError();
    return probe;
  }
  if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
    auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* renderer = getString ? getString(GL_RENDERER) : nullptr;
    if (renderer) {
      probe.contextMade = true;
      probe.renderer = reinterpret_cast<const char*>(renderer);
    } else {
      probe.failure = "the context names no renderer";
    }
    SDL_GL_DeleteContext(context);
  } else {
    probe.failure = SDL_GetError();
  }
  SDL_DestroyWindow(window);
  return probe;
}

}  // namespace varnel::platform
