#pragma once
// What the software presenters of every system share: frames drawn on any
// thread and shown by the thread that owns the window, each present handed
// to it and waited for, and the presents paced on the clock to the display's
// refresh, since neither the SDL window surface nor GDI waits for the
// vertical retrace. A backend says only how a frame is made ready for its
// window and how it is shown.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/bitmap.h"
#include "platform/frame_presenter.h"
#include "platform/present_stamp.h"
#include "platform/window_system.h"

namespace varnel::platform {

// How long after its drawing began (or it was asked for) a frame is shown:
// time enough to draw it, scale a new frame for a 3840x2160 screen and hand
// it to the system. (GDI under
// Wine takes about 4 ms at 1920x1080 and 13 ms at 3840x2160, where a phase's
// first frame shows that much later than the frames kept.)
inline constexpr std::chrono::steady_clock::duration kFrameLatency = std::chrono::milliseconds(10);

// A full-screen window back over the whole screen, shown and raised: what a
// presenter's Restore does once the window is back.
void CoverScreenAgain(NativeWindow& window, WindowSystem& system);

// A presenter's Restore over the state it shares with the loop (its mutex,
// `cancelled` and `window`): the window is covered again on the
// user-interface thread, at once there and posted from any other thread.
template <class SharedState>
void RestoreCover(const std::shared_ptr<SharedState>& shared, WindowSystem& system, bool onUiThread,
                  const PostToUi& post) {
  auto restore = [shared, &system] {
    std::lock_guard lock(shared->mutex);
    if (shared->cancelled || !shared->window) return;
    CoverScreenAgain(*shared->window, system);
  };
  if (onUiThread) {
    restore();
  } else {
    // Not waited for: the frames that follow are skipped until the window
    // has the focus again, which its form reports.
    post(std::move(restore));
  }
}

// The display's refreshes on the steady clock, counted from when the pacing
// was made: the clock has no retrace to go by, only its period.
class RefreshPacing {
 public:
  // rateHz 0: 60 Hz, the rate of a display that does not tell its own.
  explicit RefreshPacing(std::uint32_t rateHz);

  std::chrono::steady_clock::duration Period() const { return m_period; }
  // The rate in whole refreshes a second, as the timing record takes it.
  std::uint32_t Hz() const;
  // The first refresh boundary after `from`.
  std::chrono::steady_clock::time_point NextAfter(std::chrono::steady_clock::time_point from) const;

 private:
  std::chrono::steady_clock::time_point m_epoch;
  std::chrono::steady_clock::duration m_period;
};

class LoopPresenter : public FramePresenter {
 public:
  // What the presenting thread and the window's thread share. Tasks posted
  // to the loop hold it, so one that runs after the presenter is gone finds
  // it cancelled and does nothing.
  struct Shared {
    virtual ~Shared() = default;
    // On the window's thread, with the mutex held: makes the frame ready to
    // show (scaled for the window) unless that was done before; false when
    // the window cannot show it.
    virtual bool Ready(const base::Bitmap& frame) = 0;
    // On the window's thread, with the mutex held: shows the frame made
    // ready last, and when it reached the screen.
    virtual std::optional<PresentStamp> ShowReady() = 0;

    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    NativeWindow* window = nullptr;
    base::Bitmap pending;         // the frame handed to the loop
    std::uint64_t requested = 0;  // the last frame handed over
    std::uint64_t readied = 0;    // the last frame the loop made ready
    std::uint64_t shown = 0;      // the last frame the loop dealt with
    bool readyOk = false;
    std::optional<PresentStamp> shownStamp;
  };

  // Cancels, so tasks still queued on the loop leave the window alone.
  ~LoopPresenter() override;
  LoopPresenter(const LoopPresenter&) = delete;
  LoopPresenter& operator=(const LoopPresenter&) = delete;

  // The frame shows kFrameLatency after it was asked for, or after its
  // drawing began.
  std::optional<PresentStamp> Present(const base::Bitmap& frame) override;
  std::optional<PresentStamp> PresentDrawnSince(
      const base::Bitmap& frame, std::chrono::steady_clock::time_point began) override;
  void Prepare(const base::Bitmap& frame) override;
  bool Lost() const override { return m_lost; }
  void Restore() override;
  void Cancel() override;

  // Told by the display's form when its window loses or regains the focus,
  // or is minimised or restored.
  void SetLost(bool lost) { m_lost = lost; }

  std::chrono::steady_clock::duration Period() const { return m_pacing.Period(); }

 protected:
  // Where the wait for the refresh after a show counts from: the end of the
  // show, or the moment it was asked for, when the show itself may wait for
  // a refresh (a compositor's) and has then waited long enough. ShowRefresh:
  // every show waits for the refresh that shows it and is stamped with it,
  // so nothing is waited for after it, and a frame is shown at the first
  // refresh after less than half a refresh from its drawing (one asked for
  // at a refresh is then shown at the next).
  enum class PaceFrom { ShowEnd, ShowAsked, ShowRefresh };

  // Made on the window's thread; the window (shared.window) must outlive
  // the presenter. `showSpin`: how much of the wait for a show's time is
  // spent reading the clock rather than asleep, for a system whose timed
  // waits end a millisecond or two late (Windows', and Wine's), where every
  // frame would otherwise show as much later than its time; zero where they
  // end on time.
  LoopPresenter(std::shared_ptr<Shared> shared, WindowSystem& system, PostToUi post,
                std::uint32_t refreshHz, PaceFrom paceFrom,
                std::chrono::steady_clock::duration showSpin = {});

  // Whether the caller runs on the thread that owns the window.
  virtual bool OnUiThread() const = 0;

  Shared& SharedState() const { return *m_shared; }
  const RefreshPacing& Pacing() const { return m_pacing; }

 private:
  // Until `when`; false when cancelled meanwhile.
  bool WaitUntil(std::chrono::steady_clock::time_point when);
  // Until `when`, the last showSpin of it reading the clock; false when
  // cancelled before that.
  bool WaitToShow(std::chrono::steady_clock::time_point when);
  // From another thread: hands the frame to the loop to be made ready and
  // waits for it; the frame's ticket, or nothing when it cannot be shown.
  std::optional<std::uint64_t> ReadyOnLoop(const base::Bitmap& frame);
  // From another thread: has the loop show the frame of the ticket, and
  // waits for it.
  std::optional<PresentStamp> ShowOnLoop(std::uint64_t ticket);

  std::shared_ptr<Shared> m_shared;
  WindowSystem& m_system;
  PostToUi m_post;
  std::atomic<bool> m_lost{false};
  RefreshPacing m_pacing;
  // From the frame's drawing to showing it: kFrameLatency, or less than a
  // refresh on a fast display, so that no frame counts as a refresh late.
  std::chrono::steady_clock::duration m_latency;
  PaceFrom m_paceFrom;
  std::chrono::steady_clock::duration m_showSpin;
};

}  // namespace varnel::platform
