#include "backends/sdl/sdl_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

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
  // Where the compositor tells when frames were shown: each show is
  // numbered, and its answer collected whenever it comes.
  std::unique_ptr<platform::ScreenFeedback> feedback;
  std::uint64_t asked = 0;
  std::vector<platform::ScreenAnswer> answers;

  void Collect() {
    std::vector<platform::ScreenAnswer> come = feedback->Collect();
    answers.insert(answers.end(), come.begin(), come.end());
  }

  // The copy into the window, stamped when the server showed it where it
  // tells, else when the copy completed (and numbered, where the
  // compositor's answer comes later).
  std::optional<PresentStamp> ShowReady() override {
    if (cancelled || !window) return std::nullopt;
    try {
      if (feedback) {
        Collect();
        feedback->Ask(++asked);
      }
      if (std::optional<PresentStamp> told = frames->ShowReady(*window)) return told;
    } catch (const std::exception&) {
      return std::nullopt;
    }
    PresentStamp stamp{SteadyMicroseconds(), std::nullopt};
    if (feedback) {
      stamp.frame = asked;
      Collect();
    }
    return stamp;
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
                                              const OpenServerPictures& openServerPictures,
                                              const OpenScreenFeedback& openScreenFeedback,
                                              const platform::PostToUi& post) {
  auto state = std::make_shared<SdlPresenter::State>();
  state->window = window;
  if (openScreenFeedback) state->feedback = openScreenFeedback(window);
  if (state->feedback) {
    // Told on the feedback's own thread; the commit is the window's thread's.
    state->feedback->OnRendered(
        [weak = std::weak_ptr<SdlPresenter::State>(state), post](std::uint64_t frame) {
          post([weak, frame] {
            const std::shared_ptr<SdlPresenter::State> held = weak.lock();
            if (!held) return;
            std::lock_guard lock(held->mutex);
            if (!held->cancelled && held->window) held->feedback->CommitAgain(frame);
          });
        });
  }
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
                           OpenServerPictures openServerPictures,
                           const OpenScreenFeedback& openScreenFeedback)
    : SdlPresenter(NewState(window, openServerPictures, openScreenFeedback, post), window, system,
                   post, refreshRate) {}

SdlPresenter::SdlPresenter(std::shared_ptr<State> state, NativeWindow* window,
                           platform::WindowSystem& system, platform::PostToUi post,
                           std::uint32_t refreshRate)
    : LoopPresenter(state, system, std::move(post), RefreshRate(window, refreshRate),
                    state->frames->ShowsOnRefresh() ? PaceFrom::ShowRefresh : PaceFrom::ShowEnd),
      m_uiThread(std::this_thread::get_id()),
      // A compositor that tells when frames were shown shows them on its
      // own refresh: nothing tears.
      m_onRefresh(state->frames->ShowsOnRefresh() || state->feedback) {}

std::vector<platform::ScreenAnswer> SdlPresenter::TakeScreenAnswers() {
  State& state = static_cast<State&>(SharedState());
  std::lock_guard lock(state.mutex);
  return std::exchange(state.answers, {});
}

platform::PresentPath SdlPresenter::Path() const {
  return {"software", Pacing().Hz(), m_onRefresh};
}

}  // namespace varnel::sdl
