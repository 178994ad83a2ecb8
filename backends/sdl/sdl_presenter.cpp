#include "backends/sdl/sdl_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

#include "backends/sdl/scaled_frames.h"
#include "backends/sdl/sdl_window_system.h"

namespace varnel::sdl {

using base::Bitmap;
using platform::NativeWindow;
using platform::PresentStamp;

std::int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct SdlPresenter::State final : platform::LoopPresenter::Shared {
  std::unique_ptr<ScaledFrames> frames;

  // The copy into the window, stamped when the server showed it where it
  // tells, else when the copy completed.
  std::optional<PresentStamp> ShowReady() override {
    if (cancelled || !window) return std::nullopt;
    try {
      if (std::optional<PresentStamp> told = frames->ShowReady(*window)) return told;
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return PresentStamp{SteadyMicroseconds(), std::nullopt};
  }

  // Scales the frame and hands it to the server.
  bool Ready(const Bitmap& frame) override {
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

std::uint32_t RefreshRate(NativeWindow* window, std::uint32_t rate) {
  if (rate == 0) {
    SDL_DisplayMode mode{};
    SDL_Window* sdl = window ? SdlWindowOf(window) : nullptr;
    const int display = sdl ? SDL_GetWindowDisplayIndex(sdl) : 0;
    if (SDL_GetCurrentDisplayMode(std::max(display, 0), &mode) == 0 && mode.refresh_rate > 0) {
      rate = static_cast<std::uint32_t>(mode.refresh_rate);
    }
  }
  return rate;
}

std::shared_ptr<SdlPresenter::State> NewState(NativeWindow* window,
                                              const OpenServerPictures& openServerPictures) {
  auto state = std::make_shared<SdlPresenter::State>();
  state->window = window;
  // Here rather than on the first frame, which would be late by the time
  // it takes to reach the server.
  state->frames =
      std::make_unique<ScaledFrames>(openServerPictures ? openServerPictures(window) : nullptr);
  if (SDL_Window* sdl = window ? SdlWindowOf(window) : nullptr) {
    base::Size size;
    SDL_GetWindowSize(sdl, &size.width, &size.height);
    state->frames->Prepare(size);
  }
  return state;
}

}  // namespace

SdlPresenter::SdlPresenter(NativeWindow* window, platform::WindowSystem& system,
                           platform::PostToUi post, std::uint32_t refreshRate,
                           OpenServerPictures openServerPictures)
    : SdlPresenter(NewState(window, openServerPictures), window, system, std::move(post),
                   refreshRate) {}

SdlPresenter::SdlPresenter(std::shared_ptr<State> state, NativeWindow* window,
                           platform::WindowSystem& system, platform::PostToUi post,
                           std::uint32_t refreshRate)
    : LoopPresenter(state, system, std::move(post), RefreshRate(window, refreshRate),
                    state->frames->ShowsOnRefresh() ? PaceFrom::ShowRefresh : PaceFrom::ShowEnd),
      m_uiThread(std::this_thread::get_id()),
      m_onRefresh(state->frames->ShowsOnRefresh()) {}

platform::PresentPath SdlPresenter::Path() const {
  return {"software", Pacing().Hz(), m_onRefresh};
}

}  // namespace varnel::sdl
