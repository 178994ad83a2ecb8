#include "backends/wayland/wayland_presentation.h"

#include <errno.h>
#include <poll.h>
#include <presentation-time-client.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "backends/wayland/clock_transfer.h"

namespace varnel::wayland {

namespace {

class WaylandPresentation final : public platform::ScreenFeedback {
 public:
  WaylandPresentation(wl_display* display, wl_surface* surface)
      : m_display(display), m_surface(surface) {
    m_queue = wl_display_create_queue(m_display);
    m_wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(m_display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(m_wrapper), m_queue);
    m_surfaceWrapper = static_cast<wl_surface*>(wl_proxy_create_wrapper(m_surface));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(m_surfaceWrapper), m_queue);
    m_registry = wl_display_get_registry(m_wrapper);
    wl_registry_add_listener(m_registry, &kRegistryListener, this);
    // The globals, then the clock the bound presentation announces.
    wl_display_roundtrip_queue(m_display, m_queue);
    if (m_presentation) wl_display_roundtrip_queue(m_display, m_queue);
  }

  ~WaylandPresentation() override {
    if (m_reader.joinable()) {
      const char stop = 0;
      [[maybe_unused]] const ssize_t written = write(m_stop[1], &stop, 1);
      m_reader.join();
    }
    for (int end : m_stop) {
      if (end >= 0) close(end);
    }
    for (const Asked& asked : m_asked) wp_presentation_feedback_destroy(asked.feedback);
    if (m_rendering) wl_callback_destroy(m_rendering);
    if (m_presentation) wp_presentation_destroy(m_presentation);
    if (m_registry) wl_registry_destroy(m_registry);
    if (m_surfaceWrapper) wl_proxy_wrapper_destroy(m_surfaceWrapper);
    if (m_wrapper) wl_proxy_wrapper_destroy(m_wrapper);
    if (m_queue) wl_event_queue_destroy(m_queue);
  }

  WaylandPresentation(const WaylandPresentation&) = delete;
  WaylandPresentation& operator=(const WaylandPresentation&) = delete;

  // Any clock the compositor names will do: its times are brought onto the
  // program's steady one (CLOCK_MONOTONIC) as they come. weston's is
  // CLOCK_MONOTONIC_RAW.
  bool Usable() const { return m_presentation && ClockReadable(m_clock); }

  // The answers are read as they come, on a thread of this object's own, so
  // that none waits for the window's next frame.
  bool StartReading() {
    if (pipe(m_stop) != 0) return false;
    m_reader = std::thread([this] { Read(); });
    return true;
  }

  void OnRendered(std::function<void(std::uint64_t)> rendered) override {
    std::lock_guard lock(m_mutex);
    m_rendered = std::move(rendered);
  }

  void Ask(std::uint64_t frame) override {
    std::lock_guard lock(m_mutex);
    m_lastAsked = frame;
    // A compositor that stopped answering would otherwise pile these up; the
    // frames it leaves unasked keep their hand-over stamps.
    if (m_asked.size() >= kMaxAsked) return;
    struct wp_presentation_feedback* feedback = wp_presentation_feedback(m_presentation, m_surface);
    wp_presentation_feedback_add_listener(feedback, &kFeedbackListener, this);
    m_asked.push_back({feedback, frame});
    if (!m_rendering) {
      m_rendering = wl_surface_frame(m_surfaceWrapper);
      wl_callback_add_listener(m_rendering, &kFrameListener, this);
      m_renderingFrame = frame;
    }
  }

  void CommitAgain(std::uint64_t frame) override {
    std::lock_guard lock(m_mutex);
    // A later frame's commit does the same.
    if (frame != m_lastAsked) return;
    wl_surface_damage(m_surface, 0, 0, 1, 1);
    wl_surface_commit(m_surface);
    wl_display_flush(m_display);
  }

  std::vector<platform::ScreenAnswer> Collect() override {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_answers, {});
  }

 private:
  struct Asked {
    struct wp_presentation_feedback* feedback;
    std::uint64_t frame;
  };
  static constexpr std::size_t kMaxAsked = 32;

  // The reading thread: this object's queue only; what comes for SDL's is
  // left there for SDL, which reads the same connection the same way.
  void Read() {
    pollfd watched[2] = {{wl_display_get_fd(m_display), POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    for (;;) {
      while (wl_display_prepare_read_queue(m_display, m_queue) != 0) {
        wl_display_dispatch_queue_pending(m_display, m_queue);
      }
      watched[0].revents = watched[1].revents = 0;
      const int ready = poll(watched, 2, -1);
      if ((ready < 0 && errno != EINTR) || watched[1].revents != 0) {
        wl_display_cancel_read(m_display);
        return;
      }
      if ((watched[0].revents & POLLIN) != 0) {
        if (wl_display_read_events(m_display) != 0) return;
      } else {
        wl_display_cancel_read(m_display);
        if ((watched[0].revents & (POLLERR | POLLHUP)) != 0) return;
      }
      wl_display_dispatch_queue_pending(m_display, m_queue);
    }
  }

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t /*version*/) {
    auto* self = static_cast<WaylandPresentation*>(data);
    if (std::strcmp(interface, wp_presentation_interface.name) != 0 || self->m_presentation) return;
    self->m_presentation = static_cast<wp_presentation*>(
        wl_registry_bind(registry, name, &wp_presentation_interface, 1));
    wp_presentation_add_listener(self->m_presentation, &kPresentationListener, self);
  }
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
  static void Clock(void* data, wp_presentation*, std::uint32_t clock) {
    static_cast<WaylandPresentation*>(data)->m_clock = static_cast<int>(clock);
  }
  static void SyncOutput(void*, struct wp_presentation_feedback*, wl_output*) {}
  static void Presented(void* data, struct wp_presentation_feedback* feedback,
                        std::uint32_t secondsHigh, std::uint32_t secondsLow,
                        std::uint32_t nanoseconds, std::uint32_t refreshNs,
                        std::uint32_t sequenceHigh, std::uint32_t sequenceLow,
                        std::uint32_t /*flags*/) {
    auto* self = static_cast<WaylandPresentation*>(data);
    const std::uint64_t seconds = (std::uint64_t{secondsHigh} << 32) | secondsLow;
    platform::PresentStamp stamp;
    stamp.shownUs =
        OnMonotonicClock(self->m_clock, static_cast<std::int64_t>(seconds * 1'000'000) +
                                            static_cast<std::int64_t>(nanoseconds / 1000));
    stamp.kind = platform::StampKind::Screen;
    stamp.refreshPeriodUs = refreshNs / 1000;
    const std::uint64_t sequence = (std::uint64_t{sequenceHigh} << 32) | sequenceLow;
    // A compositor without a counter of its own says 0.
    if (sequence != 0) stamp.refresh = sequence;
    self->Answered(feedback, stamp);
  }

  static void Discarded(void* data, struct wp_presentation_feedback* feedback) {
    static_cast<WaylandPresentation*>(data)->Answered(feedback, std::nullopt);
  }

  void Answered(struct wp_presentation_feedback* feedback,
                const std::optional<platform::PresentStamp>& shown) {
    std::lock_guard lock(m_mutex);
    for (auto asked = m_asked.begin(); asked != m_asked.end(); ++asked) {
      if (asked->feedback != feedback) continue;
      m_answers.push_back({asked->frame, shown});
      m_asked.erase(asked);
      break;
    }
    wp_presentation_feedback_destroy(feedback);
  }

  // The compositor has drawn the frame: under sway nested in an X server,
  // it tells when a drawn frame was shown only once it draws again, so
  // another commit of the same picture has it draw again now rather than at
  // the next frame, which may be a phase away.
  static void FrameDone(void* data, wl_callback* callback, std::uint32_t /*time*/) {
    auto* self = static_cast<WaylandPresentation*>(data);
    std::function<void(std::uint64_t)> rendered;
    std::uint64_t frame = 0;
    {
      std::lock_guard lock(self->m_mutex);
      wl_callback_destroy(callback);
      if (self->m_rendering != callback) return;
      self->m_rendering = nullptr;
      frame = self->m_renderingFrame;
      rendered = self->m_rendered;
    }
    if (rendered) rendered(frame);
  }

  static constexpr wl_registry_listener kRegistryListener{Global, GlobalRemove};
  static constexpr wp_presentation_listener kPresentationListener{Clock};
  static constexpr wp_presentation_feedback_listener kFeedbackListener{SyncOutput, Presented,
                                                                       Discarded};
  static constexpr wl_callback_listener kFrameListener{FrameDone};

  wl_display* m_display;
  wl_surface* m_surface;
  wl_event_queue* m_queue = nullptr;
  wl_display* m_wrapper = nullptr;
  wl_surface* m_surfaceWrapper = nullptr;
  wl_registry* m_registry = nullptr;
  wp_presentation* m_presentation = nullptr;
  int m_clock = -1;
  int m_stop[2] = {-1, -1};
  std::thread m_reader;
  // Guards what follows: the window's thread asks, the reading thread
  // answers.
  std::mutex m_mutex;
  std::vector<Asked> m_asked;
  std::vector<platform::ScreenAnswer> m_answers;
  std::uint64_t m_lastAsked = 0;
  wl_callback* m_rendering = nullptr;
  std::uint64_t m_renderingFrame = 0;
  std::function<void(std::uint64_t)> m_rendered;
};

}  // namespace

std::unique_ptr<platform::ScreenFeedback> OpenWaylandPresentation(void* display, void* surface) {
  if (!display || !surface) return nullptr;
  auto feedback = std::make_unique<WaylandPresentation>(static_cast<wl_display*>(display),
                                                        static_cast<wl_surface*>(surface));
  if (!feedback->Usable() || !feedback->StartReading()) return nullptr;
  return feedback;
}

}  // namespace varnel::wayland
