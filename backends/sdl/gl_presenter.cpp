#include "backends/sdl/gl_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "backends/sdl/gl_frame_scaler.h"
#include "backends/sdl/gl_probe.h"
#include "backends/sdl/sdl_presenter.h"
#include "backends/sdl/sdl_window_system.h"

namespace varnel::sdl {

using base::Bitmap;
using platform::PresentStamp;

PresentStamp StampOfSwap(std::int64_t clockUs, std::optional<RetraceCount> count) {
  PresentStamp stamp{clockUs, std::nullopt};
  // A counter that never stepped is no counter.
  if (!count || (count->ust == 0 && count->msc == 0)) return stamp;
  stamp.refresh = count->msc;
  // Mesa's counter runs on the monotonic clock; another one (or a stale
  // reading) would put the frame somewhere else in time.
  constexpr std::int64_t kFarOffUs = 100'000;
  if (count->ust != 0 && std::llabs(count->ust - clockUs) <= kFarOffUs) {
    // The server's time of the refresh that showed the swap.
    stamp.shownUs = count->ust;
    stamp.kind = platform::StampKind::Screen;
  }
  return stamp;
}

// What the presenting threads and the user-interface thread share. Tasks
// posted to the loop hold it, so one that runs after the presenter is gone
// finds it cancelled and does nothing. The GL calls all happen on the
// user-interface thread with the mutex held.
struct GlPresenter::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool cancelled = false;
  platform::NativeWindow* window = nullptr;
  SDL_Window* sdl = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<GlFrameScaler> scaler;
  std::unique_ptr<GlxRetraceCounter> counter;
  // The frame handed to the loop: the presenting thread waits, keeping it
  // alive, until its task has dealt with it or Cancel, which needs the
  // mutex a running task holds.
  const Bitmap* pending = nullptr;
  std::uint64_t requested = 0;
  std::uint64_t shown = 0;
  std::optional<PresentStamp> shownStamp;

  std::optional<PresentStamp> Show(const Bitmap& frame) {
    if (cancelled || !context) return std::nullopt;
    if (SDL_GetWindowFlags(sdl) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return std::nullopt;
    if (frame.Empty() || SDL_GL_MakeCurrent(sdl, context) != 0) return std::nullopt;
    base::Size drawable;
    SDL_GL_GetDrawableSize(sdl, &drawable.width, &drawable.height);
    scaler->Draw(frame, drawable);
    SDL_GL_SwapWindow(sdl);
    // The swap only queues the frame: it is on the screen once the GPU has
    // done all of it.
    scaler->Finish();
    const std::int64_t now = SteadyMicroseconds();
    return StampOfSwap(now, counter ? counter->Read() : std::nullopt);
  }

  void Release() {
    scaler.reset();
    counter.reset();
    if (context) SDL_GL_DeleteContext(context);
    context = nullptr;
  }
};

namespace {

std::uint32_t RefreshOf(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
  if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    return static_cast<std::uint32_t>(mode.refresh_rate);
  }
  return 60;
}

// Creates the context with the version asked for, leaving SDL's attributes
// as they were for whoever makes a context next.
SDL_GLContext CreateContext(SDL_Window* window, GlContextVersion version) {
  int major = 0;
  int minor = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
  if (version.major > 0) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, version.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, version.minor);
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
  return context;
}

}  // namespace

std::unique_ptr<GlPresenter> GlPresenter::Create(platform::NativeWindow* window,
                                                 platform::WindowSystem& system,
                                                 platform::PostToUi post, std::string& failure,
                                                 GlContextVersion version) {
  SDL_Window* sdl = SdlWindowOf(window);
  if (!sdl) {
    failure = "the window is not an SDL window";
    return nullptr;
  }
  if ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL) == 0) {
    failure = "the window was not made for OpenGL";
    return nullptr;
  }
  auto state = std::make_shared<State>();
  state->window = window;
  state->sdl = sdl;
  state->context = CreateContext(sdl, version);
  if (!state->context) {
    failure = std::string("no OpenGL context: ") + SDL_GetError();
    return nullptr;
  }
  KeepGlDriverLoaded();
  // Refused where there is no retrace to wait for (Xvfb's software GLX);
  // the presenter then paces itself on the clock.
  const bool locked = SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() == 1;
  state->scaler = GlFrameScaler::Create(failure);
  if (!state->scaler) {
    state->Release();
    return nullptr;
  }
  state->counter = GlxRetraceCounter::For(sdl);
  return std::unique_ptr<GlPresenter>(
      new GlPresenter(std::move(state), system, std::move(post), RefreshOf(sdl), locked));
}

GlPresenter::GlPresenter(std::shared_ptr<State> state, platform::WindowSystem& system,
                         platform::PostToUi post, std::uint32_t refreshHz, bool lockedToRetrace)
    : m_state(std::move(state)),
      m_system(system),
      m_post(std::move(post)),
      m_uiThread(std::this_thread::get_id()),
      m_refreshHz(refreshHz),
      m_lockedToRetrace(lockedToRetrace),
      m_pacing(refreshHz) {}

bool GlPresenter::WaitForRefresh() {
  const auto next = m_pacing.NextAfter(std::chrono::steady_clock::now());
  std::unique_lock lock(m_state->mutex);
  return !m_state->changed.wait_until(lock, next, [this] { return m_state->cancelled; });
}

GlPresenter::~GlPresenter() {
  Cancel();
  auto release = [shared = m_state] {
    std::lock_guard lock(shared->mutex);
    shared->Release();
  };
  if (OnUiThread()) {
    release();
  } else {
    m_post(std::move(release));
  }
}

void GlPresenter::Cancel() {
  {
    std::lock_guard lock(m_state->mutex);
    m_state->cancelled = true;
  }
  m_state->changed.notify_all();
}

std::optional<PresentStamp> GlPresenter::Present(const Bitmap& frame) {
  if (m_lost) return std::nullopt;
  State& state = *m_state;
  std::optional<PresentStamp> stamp;
  if (OnUiThread()) {
    std::lock_guard lock(state.mutex);
    stamp = state.Show(frame);
  } else {
    stamp = HandOver(frame);
  }
  if (!stamp || (!m_lockedToRetrace && !WaitForRefresh())) return std::nullopt;
  return stamp;
}

std::optional<PresentStamp> GlPresenter::HandOver(const Bitmap& frame) {
  State& state = *m_state;
  std::unique_lock lock(state.mutex);
  if (state.cancelled) return std::nullopt;
  state.pending = &frame;
  const std::uint64_t ticket = ++state.requested;
  lock.unlock();
  m_post([shared = m_state, ticket] {
    {
      std::lock_guard taskLock(shared->mutex);
      // A later frame replaces one not yet shown; its own task shows it.
      if (shared->cancelled || ticket != shared->requested) return;
      shared->shownStamp = shared->Show(*shared->pending);
      shared->pending = nullptr;
      shared->shown = ticket;
    }
    shared->changed.notify_all();
  });
  lock.lock();
  // After Cancel nothing more is expected of the loop, which may itself be
  // waiting for this thread.
  state.changed.wait(lock, [&] { return state.cancelled || state.shown >= ticket; });
  if (state.cancelled) return std::nullopt;
  return state.shownStamp;
}

void GlPresenter::Restore() { platform::RestoreCover(m_state, m_system, OnUiThread(), m_post); }

}  // namespace varnel::sdl
