/*
 * Reads the X display's retrace counter through GLX functions looked up at run time. For tests the
 * window, the extension and the function in turn and gives null at the first that fails, so a
 * counter that exists has a function to call and Read need not test for it.
 */
#include "backends/sdl/glx_retrace_counter.h"

#include <SDL.h>
#include <SDL_syswm.h>

// After SDL: Xlib's macros must not reach our own headers.
#include <GL/glx.h>

#include <memory>
#include <string_view>
#include <utility>

namespace varnel::sdl {

namespace {

// Taken through SDL's loader, so that the program links no GL library and
// its start-up stays as it was.
using QueryExtensionsString = const char* (*)(Display*, int);
using GetSyncValues = Bool (*)(Display*, GLXDrawable, int64_t*, int64_t*, int64_t*);

// Finds the name as a whole word in a list separated by spaces. A longer name that merely begins
// with it is passed over, and the search goes on one character further.
bool Offers(std::string_view extensions, std::string_view name) {
  for (std::size_t at = extensions.find(name); at != std::string_view::npos;
       at = extensions.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    const bool startsWord = at == 0 || extensions[at - 1] == ' ';
    const bool endsWord = end == extensions.size() || extensions[end] == ' ';
    if (startsWord && endsWord) return true;
  }
  return false;
}

}  // namespace

// The display and drawable are borrowed from SDL's window and not released here, so the counter
// must not be read once that window is gone.
struct GlxRetraceCounter::Access {
  Display* display = nullptr;
  GLXDrawable drawable = 0;
  GetSyncValues getSyncValues = nullptr;
};

GlxRetraceCounter::GlxRetraceCounter(std::unique_ptr<Access> access)
    : m_access(std::move(access)) {}

// Defaulted here, where Access is complete, since unique_ptr needs the full type to delete it.
GlxRetraceCounter::~GlxRetraceCounter() = default;

std::unique_ptr<GlxRetraceCounter> GlxRetraceCounter::For(SDL_Window* window) {
#if !defined(SDL_VIDEO_DRIVER_X11)
  (void)window;
  return nullptr;
#else
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  auto query =
      reinterpret_cast<QueryExtensionsString>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
  if (!query) return nullptr;
  const char* extensions = query(info.info.x11.display, DefaultScreen(info.info.x11.display));
  // The extension list is asked first because GLX may return an address even for a function the
  // display does not support.
  if (!extensions || !Offers(extensions, "GLX_OML_sync_control")) return nullptr;
  auto access = std::make_unique<Access>();
  access->display = info.info.x11.display;
  access->drawable = info.info.x11.window;
  access->getSyncValues =
      reinterpret_cast<GetSyncValues>(SDL_GL_GetProcAddress("glXGetSyncValuesOML"));
  if (!access->getSyncValues) return nullptr;
  return std::unique_ptr<GlxRetraceCounter>(new GlxRetraceCounter(std::move(access)));
#endif
}

std::optional<RetraceCount> GlxRetraceCounter::Read() const {
  int64_t ust = 0;
  int64_t msc = 0;
  int64_t sbc = 0;
  if (!m_access->getSyncValues(m_access->display, m_access->drawable, &ust, &msc, &sbc)) {
    return std::nullopt;
  }
  return RetraceCount{ust, static_cast<std::uint64_t>(msc)};
}

}  // namespace varnel::sdl
