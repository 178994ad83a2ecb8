#pragma once
// The display's retrace counter and the time of its last step, where GLX
// offers them (GLX_OML_sync_control). Kept in a file of its own: GLX's
// headers bring in Xlib, whose macros (None, Bool, Status) clash with ours.

#include <cstdint>
#include <memory>
#include <optional>

struct SDL_Window;

namespace varnel::sdl {

struct RetraceCount {
  std::int64_t ust = 0;   // when the counter last stepped (Mesa: monotonic µs)
  std::uint64_t msc = 0;  // retraces so far
};

class GlxRetraceCounter {
 public:
  // For an SDL window on X with a current OpenGL context; null when the
  // window is not an X window or GLX does not offer the counter.
  static std::unique_ptr<GlxRetraceCounter> For(SDL_Window* window);
  ~GlxRetraceCounter();
  GlxRetraceCounter(const GlxRetraceCounter&) = delete;
  GlxRetraceCounter& operator=(const GlxRetraceCounter&) = delete;

  // On the thread whose context is current; nothing when GLX refuses.
  std::optional<RetraceCount> Read() const;

  struct Access;

 private:
  explicit GlxRetraceCounter(std::unique_ptr<Access> access);
  std::unique_ptr<Access> m_access;
};

}  // namespace varnel::sdl
