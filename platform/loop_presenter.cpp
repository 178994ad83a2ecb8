#include "platform/loop_presenter.h"

#include <algorithm>

namespace varnel::platform {

using base::Bitmap;
using Clock = std::chrono::steady_clock;

void CoverScreenAgain(NativeWindow& window, WindowSystem& system) {
  const base::Size screen = system.ScreenSize();
  if (screen.width > 0 && screen.height > 0) window.SetBounds({0, 0, screen.width, screen.height});
  window.Show();
  window.Raise();
}

RefreshPacing::RefreshPacing(std::uint32_t rateHz)
    : m_epoch(Clock::now()),
      m_period(std::chrono::duration_cast<Clock::duration>(
          std::chrono::nanoseconds(1'000'000'000 / (rateHz == 0 ? 60 : rateHz)))) {}

std::uint32_t RefreshPacing::Hz() const {
  const auto perSecond = Clock::duration(std::chrono::seconds(1));
  return static_cast<std::uint32_t>((perSecond + m_period / 2) / m_period);
}

Clock::time_point RefreshPacing::NextAfter(Clock::time_point from) const {
  return m_epoch + ((from - m_epoch) / m_period + 1) * m_period;
}

LoopPresenter::LoopPresenter(std::shared_ptr<Shared> shared, WindowSystem& system, PostToUi post,
                             std::uint32_t refreshHz, PaceFrom paceFrom, Clock::duration showSpin)
    : m_shared(std::move(shared)),
      m_system(system),
      m_post(std::move(post)),
      m_pacing(refreshHz),
      m_latency(std::min<Clock::duration>(
          kFrameLatency, m_pacing.Period() * (paceFrom == PaceFrom::ShowRefresh ? 2 : 3) / 5)),
      m_paceFrom(paceFrom),
      m_showSpin(std::clamp<Clock::duration>(showSpin, Clock::duration::zero(), m_latency)) {}

LoopPresenter::~LoopPresenter() { Cancel(); }

void LoopPresenter::Cancel() {
  {
    std::lock_guard lock(m_shared->mutex);
    m_shared->cancelled = true;
  }
  m_shared->changed.notify_all();
}

bool LoopPresenter::WaitUntil(Clock::time_point when) {
  std::unique_lock lock(m_shared->mutex);
  return !m_shared->changed.wait_until(lock, when, [this] { return m_shared->cancelled; });
}

bool LoopPresenter::WaitToShow(Clock::time_point when) {
  if (!WaitUntil(when - m_showSpin)) return false;
  // Short, and a cancel meanwhile is seen by the show itself.
  while (Clock::now() < when) {
  }
  return true;
}

std::optional<PresentStamp> LoopPresenter::Present(const Bitmap& frame) {
  return PresentDrawnSince(frame, Clock::now());
}

std::optional<PresentStamp> LoopPresenter::PresentDrawnSince(const Bitmap& frame,
                                                             Clock::time_point began) {
  if (m_lost) return std::nullopt;
  // Every frame shows this long after its drawing began, however long the
  // drawing and making it ready took: a phase's first frame, scaled now, and
  // a figure, drawn longer than a dark frame, are then no later than the
  // others.
  const auto showAt = std::min(began, Clock::now()) + m_latency;
  Shared& shared = *m_shared;
  std::optional<PresentStamp> stamp;
  Clock::time_point asked;
  if (OnUiThread()) {
    {
      std::lock_guard lock(shared.mutex);
      if (!shared.Ready(frame)) return std::nullopt;
    }
    if (!WaitToShow(showAt)) return std::nullopt;
    asked = Clock::now();
    std::lock_guard lock(shared.mutex);
    stamp = shared.ShowReady();
  } else {
    // Two steps on the loop, ready and then show, each waited for: all
    // drawing to the window is done by its own thread.
    const std::optional<std::uint64_t> ticket = ReadyOnLoop(frame);
    if (!ticket) return std::nullopt;
    if (!WaitToShow(showAt)) return std::nullopt;
    asked = Clock::now();
    stamp = ShowOnLoop(*ticket);
  }
  if (!stamp) return std::nullopt;
  if (m_paceFrom == PaceFrom::ShowRefresh) return stamp;
  const Clock::time_point from = m_paceFrom == PaceFrom::ShowAsked ? asked : Clock::now();
  if (!WaitUntil(m_pacing.NextAfter(from))) return std::nullopt;
  return stamp;
}

void LoopPresenter::Prepare(const Bitmap& frame) {
  if (m_lost) return;
  if (OnUiThread()) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->Ready(frame);
    return;
  }
  ReadyOnLoop(frame);
}

std::optional<std::uint64_t> LoopPresenter::ReadyOnLoop(const Bitmap& frame) {
  Shared& shared = *m_shared;
  std::unique_lock lock(shared.mutex);
  if (shared.cancelled) return std::nullopt;
  shared.pending.width = frame.width;
  shared.pending.height = frame.height;
  shared.pending.pixels.assign(frame.pixels.begin(), frame.pixels.end());
  const std::uint64_t ticket = ++shared.requested;
  lock.unlock();
  m_post([held = m_shared, ticket] {
    {
      std::lock_guard taskLock(held->mutex);
      // A later frame replaces one not yet shown; its own task shows it.
      if (held->cancelled || ticket != held->requested) return;
      held->readyOk = held->Ready(held->pending);
      held->readied = ticket;
    }
    held->changed.notify_all();
  });
  lock.lock();
  // After Cancel nothing more is expected of the loop, which may itself be
  // waiting for this thread.
  shared.changed.wait(lock, [&] { return shared.cancelled || shared.readied >= ticket; });
  if (shared.cancelled || !shared.readyOk) return std::nullopt;
  return ticket;
}

std::optional<PresentStamp> LoopPresenter::ShowOnLoop(std::uint64_t ticket) {
  m_post([held = m_shared, ticket] {
    {
      std::lock_guard taskLock(held->mutex);
      if (held->cancelled || ticket != held->requested) return;
      held->shownStamp = held->ShowReady();
      held->shown = ticket;
    }
    held->changed.notify_all();
  });
  Shared& shared = *m_shared;
  std::unique_lock lock(shared.mutex);
  shared.changed.wait(lock, [&] { return shared.cancelled || shared.shown >= ticket; });
  if (shared.cancelled) return std::nullopt;
  return shared.shownStamp;
}

void LoopPresenter::Restore() { RestoreCover(m_shared, m_system, OnUiThread(), m_post); }

}  // namespace varnel::platform
