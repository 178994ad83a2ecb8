#include "backends/sdl/sdl_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

#include "backends/sdl/scaled_frames.h"
#include "backends/sdl/sdl_window_system.h"

namespace varnel::sdl {

using base::Bitmap;
using platform::NativeWindow;
using platform::PresentStamp;

void CoverScreenAgain(NativeWindow& window, platform::WindowSystem& system) {
  const base::Size screen = system.ScreenSize();
  if (screen.width > 0 && screen.height > 0) window.SetBounds({0, 0, screen.width, screen.height});
  window.Show();
  window.Raise();
}

std::int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What the presenting thread and the user-interface thread share. Tasks
// posted to the loop hold it, so one that runs after the presenter is gone
// finds it cancelled and does nothing.
struct SdlPresenter::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool cancelled = false;
  NativeWindow* window = nullptr;
  Bitmap pending;               // the frame handed to the loop
  std::uint64_t requested = 0;  // the last frame handed over
  std::uint64_t readied = 0;    // the last frame the loop made ready
  std::uint64_t shown = 0;      // the last frame the loop dealt with
  bool readyOk = false;
  std::optional<PresentStamp> shownStamp;
  std::unique_ptr<ScaledFrames> frames;

  // On the user-interface thread, with the mutex held: shows the frame made
  // ready last, and when the copy into the window completed.
  std::optional<PresentStamp> ShowReady() {
    if (cancelled || !window) return std::nullopt;
    try {
      frames->ShowReady(*window);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return PresentStamp{SteadyMicroseconds(), std::nullopt};
  }

  // On the user-interface thread, with the mutex held: scales the frame and
  // hands it to the server, unless that was done before; false when the
  // window cannot show it.
  bool Ready(const Bitmap& frame) {
    if (cancelled || !window) return false;
    SDL_Window* sdl = SdlWindowOf(window);
    if (sdl && (SDL_GetWindowFlags(sdl) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))) return false;
    try {
      // Only the size matters here; a full-screen window's place would cost
      // a round trip to the X server on every frame.
      base::Size size;
      if (sdl) {
        SDL_GetWindowSize(sdl, &size.width, &size.height);
      } else {
        const base::Rect bounds = window->Bounds();
        size = {bounds.width, bounds.height};
      }
      frames->Ready(frame, size);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
};

namespace {

std::chrono::steady_clock::duration RefreshPeriod(NativeWindow* window, std::uint32_t rate) {
  if (rate == 0) {
    SDL_DisplayMode mode{};
    SDL_Window* sdl = window ? SdlWindowOf(window) : nullptr;
    const int display = sdl ? SDL_GetWindowDisplayIndex(sdl) : 0;
    if (SDL_GetCurrentDisplayMode(std::max(display, 0), &mode) == 0 && mode.refresh_rate > 0) {
      rate = static_cast<std::uint32_t>(mode.refresh_rate);
    }
  }
  if (rate == 0) rate = 60;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::nanoseconds(1'000'000'000 / rate));
}

}  // namespace

SdlPresenter::SdlPresenter(NativeWindow* window, platform::WindowSystem& system,
                           platform::PostToUi post, std::uint32_t refreshRate,
                           OpenServerPictures openServerPictures)
    : m_state(std::make_shared<State>()),
      m_system(system),
      m_post(std::move(post)),
      m_uiThread(std::this_thread::get_id()),
      m_epoch(std::chrono::steady_clock::now()),
      m_period(RefreshPeriod(window, refreshRate)),
      m_latency(std::min<std::chrono::steady_clock::duration>(kFrameLatency, m_period * 3 / 5)) {
  m_state->window = window;
  // Here rather than on the first frame, which would be late by the time
  // it takes to reach the server.
  m_state->frames =
      std::make_unique<ScaledFrames>(openServerPictures ? openServerPictures(window) : nullptr);
  if (SDL_Window* sdl = window ? SdlWindowOf(window) : nullptr) {
    base::Size size;
    SDL_GetWindowSize(sdl, &size.width, &size.height);
    m_state->frames->Prepare(size);
  }
}

SdlPresenter::~SdlPresenter() { Cancel(); }

void SdlPresenter::Cancel() {
  {
    std::lock_guard lock(m_state->mutex);
    m_state->cancelled = true;
  }
  m_state->changed.notify_all();
}

bool SdlPresenter::WaitForRefresh() {
  const auto now = std::chrono::steady_clock::now();
  const auto next = m_epoch + ((now - m_epoch) / m_period + 1) * m_period;
  std::unique_lock lock(m_state->mutex);
  return !m_state->changed.wait_until(lock, next, [this] { return m_state->cancelled; });
}

bool SdlPresenter::WaitUntil(std::chrono::steady_clock::time_point when) {
  std::unique_lock lock(m_state->mutex);
  return !m_state->changed.wait_until(lock, when, [this] { return m_state->cancelled; });
}

std::optional<PresentStamp> SdlPresenter::Present(const Bitmap& frame) {
  if (m_lost) return std::nullopt;
  // Every frame shows this long after it was asked for, however long
  // making it ready took: a phase's first frame, new to the server, is
  // then no later than the ones that follow.
  const auto showAt = std::chrono::steady_clock::now() + m_latency;
  State& state = *m_state;
  std::optional<PresentStamp> stamp;
  if (OnUiThread()) {
    {
      std::lock_guard lock(state.mutex);
      if (!state.Ready(frame)) return std::nullopt;
    }
    if (!WaitUntil(showAt)) return std::nullopt;
    std::lock_guard lock(state.mutex);
    stamp = state.ShowReady();
    if (!stamp) return std::nullopt;
  } else {
    // Two steps on the loop, ready and then show, each waited for.
    const std::optional<std::uint64_t> ticket = ReadyOnLoop(frame);
    if (!ticket) return std::nullopt;
    if (!WaitUntil(showAt)) return std::nullopt;
    m_post([shared = m_state, ticket = *ticket] {
      {
        std::lock_guard taskLock(shared->mutex);
        if (shared->cancelled || ticket != shared->requested) return;
        shared->shownStamp = shared->ShowReady();
        shared->shown = ticket;
      }
      shared->changed.notify_all();
    });
    std::unique_lock lock(state.mutex);
    state.changed.wait(lock, [&] { return state.cancelled || state.shown >= *ticket; });
    if (state.cancelled || !state.shownStamp) return std::nullopt;
    stamp = state.shownStamp;
  }
  if (!WaitForRefresh()) return std::nullopt;
  return stamp;
}

void SdlPresenter::Prepare(const Bitmap& frame) {
  if (m_lost) return;
  State& state = *m_state;
  if (OnUiThread()) {
    std::lock_guard lock(state.mutex);
    state.Ready(frame);
    return;
  }
  ReadyOnLoop(frame);
}

std::optional<std::uint64_t> SdlPresenter::ReadyOnLoop(const Bitmap& frame) {
  State& state = *m_state;
  std::unique_lock lock(state.mutex);
  if (state.cancelled) return std::nullopt;
  state.pending.width = frame.width;
  state.pending.height = frame.height;
  state.pending.pixels.assign(frame.pixels.begin(), frame.pixels.end());
  const std::uint64_t ticket = ++state.requested;
  lock.unlock();
  m_post([shared = m_state, ticket] {
    {
      std::lock_guard taskLock(shared->mutex);
      // A later frame replaces one not yet shown; its own task shows it.
      if (shared->cancelled || ticket != shared->requested) return;
      shared->readyOk = shared->Ready(shared->pending);
      shared->readied = ticket;
    }
    shared->changed.notify_all();
  });
  lock.lock();
  // After Cancel nothing more is expected of the loop, which may itself be
  // waiting for this thread.
  state.changed.wait(lock, [&] { return state.cancelled || state.readied >= ticket; });
  if (state.cancelled || !state.readyOk) return std::nullopt;
  return ticket;
}

platform::PresentPath SdlPresenter::Path() const {
  const auto perSecond = std::chrono::steady_clock::duration(std::chrono::seconds(1));
  return {"software", static_cast<std::uint32_t>((perSecond + m_period / 2) / m_period), false};
}

void SdlPresenter::Restore() { RestoreCover(m_state, m_system, OnUiThread(), m_post); }

}  // namespace varnel::sdl
