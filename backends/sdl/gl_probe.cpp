/*
 * Makes a short-lived OpenGL context on a hidden window, reads what renders there, and lists the
 * GL libraries found loaded afterwards. ProbeGpuOnDisplay sets up the environment and SDL's video
 * first, then runs ProbeGpu, which needs that video running. Two walks over the loaded objects
 * share one name test: the first pins the GL libraries, the second collects their paths for the
 * report. A display, window or context that cannot be had comes back as text in probe.failure.
 */
#include "backends/sdl/gl_probe.h"

#include <GL/glcorearb.h>
#include <SDL.h>

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "backends/sdl/video_start.h"

namespace varnel::sdl {

namespace {

// The whole GL stack: the dispatching libraries SDL loads (libGL, libGLX,
// libGLdispatch, libEGL), Mesa's vendor libraries and its driver.
constexpr std::string_view kGlStack[] = {"libGL.so", "libGLX",  "libGLdispatch", "libglapi",
                                         "libEGL",   "_dri.so", "libgallium"};

// Matches a part anywhere in the path, so versioned and vendor names count:
// "/usr/lib/libGLX_mesa.so.0" is found through "libGLX".
bool InGlStack(std::string_view name) {
  for (const std::string_view part : kGlStack) {
    if (name.find(part) != std::string_view::npos) return true;
  }
  return false;
}

int PinIfGlDriver(dl_phdr_info* info, std::size_t, void*) {
  const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
  // Takes no new reference: only marks the loaded library as never unloaded.
  if (InGlStack(name)) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  // Zero lets dl_iterate_phdr go on to the next object; another value would end the walk here.
  return 0;
}

int AddIfGlLibrary(dl_phdr_info* info, std::size_t, void* names) {
  const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
  if (name.starts_with('/') && InGlStack(name)) {
    static_cast<std::vector<std::string>*>(names)->emplace_back(name);
  }
  return 0;
}

std::string GlString(PFNGLGETSTRINGPROC getString, GLenum name) {
  // A missing function and a null answer both become the empty string, which ProbeGpu takes as a
  // failure for the renderer's name.
  const GLubyte* text = getString ? getString(name) : nullptr;
  return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

void KeepGlDriverLoaded() { dl_iterate_phdr(PinIfGlDriver, nullptr); }

platform::GpuProbeReport ProbeGpu() {
  platform::GpuProbeReport report;
  platform::GpuProbe& probe = report.probe;
  SDL_Window* window = SDL_CreateWindow(
      "", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  if (!window) {
    probe.failure = std::string("no OpenGL window: ") + SDL_GetError();
    return report;
  }
  if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
    auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(SDL_GL_GetProcAddress("glGetString"));
    probe.renderer = GlString(getString, GL_RENDERER);
    if (!probe.renderer.empty()) {
      probe.contextMade = true;
      report.vendor = GlString(getString, GL_VENDOR);
      report.version = GlString(getString, GL_VERSION);
    } else {
      probe.failure = "the context names no renderer";
    }
    // Done while the context still exists, so that RTLD_NOLOAD finds its libraries loaded. Pinned,
    // they are still there for the walk after the window is gone.
    KeepGlDriverLoaded();
    SDL_GL_DeleteContext(context);
  } else {
    probe.failure = SDL_GetError();
  }
  SDL_DestroyWindow(window);
  std::vector<std::string> names;
  dl_iterate_phdr(AddIfGlLibrary, &names);
  for (const std::string& name : names) {
    if (const auto stamp = platform::StampOfFile(name)) report.libraries.push_back({name, *stamp});
  }
  return report;
}

platform::GpuProbeReport ProbeGpuOnDisplay(const std::string& driver) {
  PrepareVideoEnvironment();
  // Set before StartVideo, because SDL reads the variable when its video starts; the 1 replaces a
  // value already there.
  if (!driver.empty()) ::setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
  // SDL would otherwise ask the desktop to keep the screen awake while its
  // video runs, as if a session had begun.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  try {
    StartVideo();
  } catch (const std::exception& failure) {
    platform::GpuProbeReport report;
    report.probe.failure = failure.what();
    return report;
  }
  return ProbeGpu();
}

}  // namespace varnel::sdl
