#include "backends/sdl/gl_probe.h"

#include <GL/glcorearb.h>
#include <SDL.h>

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace varnel::sdl {

namespace {

// The whole GL stack: the dispatching libraries SDL loads (libGL, libGLX,
// libGLdispatch, libEGL), Mesa's vendor libraries and its driver.
constexpr std::string_view kGlStack[] = {"libGL.so", "libGLX",  "libGLdispatch", "libglapi",
                                         "libEGL",   "_dri.so", "libgallium"};

int PinIfGlDriver(dl_phdr_info* info, std::size_t, void*) {
  const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
  bool gl = false;
  for (const std::string_view part : kGlStack) gl = gl || name.find(part) != std::string_view::npos;
  // Takes no new reference: only marks the loaded library as never unloaded.
  if (gl) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}

}  // namespace

void KeepGlDriverLoaded() { dl_iterate_phdr(PinIfGlDriver, nullptr); }

platform::GpuProbe ProbeGpu() {
  platform::GpuProbe probe;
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
    KeepGlDriverLoaded();
    SDL_GL_DeleteContext(context);
  } else {
    probe.failure = SDL_GetError();
  }
  SDL_DestroyWindow(window);
  return probe;
}

}  // namespace varnel::sdl
