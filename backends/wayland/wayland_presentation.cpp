#include "backends/wayland/wayland_presentation.h"

#include <poll.h>
#include <presentation-time-client.h>
#include <time.h>
#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace varnel::wayland {

namespace {

class WaylandPresentation final : public platform::ScreenFeedback {
 public:
  WaylandPresentation(wl_display* display, wl_surface* surface)
      : m_display(display), m_surface(surface) {
    m_queue = wl_display_create_queue(m_display);
    m_wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(m_display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(m_wrapper), m_queue);
    m_registry = wl_display_get_registry(m_wrapper);
    wl_registry_add_listener(m_registry, &kRegistryListener, this);
    // The globals, then the clock the bound presentation announces.
    wl_display_roundtrip_queue(m_display, m_queue);
    if (m_presentation) wl_display_roundtrip_queue(m_display, m_queue);
  }

  ~WaylandPresentation() override {
    for (const Asked& asked : m_asked) wp_presentation_feedback_destroy(asked.feedback);
    if (m_presentation) wp_presentation_destroy(m_presentation);
    if (m_registry) wl_registry_destroy(m_registry);
    if (m_wrapper) wl_proxy_wrapper_destroy(m_wrapper);
    if (m_queue) wl_event_queue_destroy(m_queue);
  }

  WaylandPresentation(const WaylandPresentation&) = delete;
  WaylandPresentation& operator=(const WaylandPresentation&) = delete;

  // The compositor's clock must be the program's steady one.
  bool Usable() const { return m_presentation && m_clock == CLOCK_MONOTONIC; }

  void Ask(std::uint64_t frame) override {
    // A compositor that stopped answering would otherwise pile these up.
    if (m_asked.size() >= kMaxAsked) {
      wp_presentation_feedback_destroy(m_asked.front().feedback);
      m_asked.erase(m_asked.begin());
    }
    struct wp_presentation_feedback* feedback = wp_presentation_feedback(m_presentation, m_surface);
    wp_presentation_feedback_add_listener(feedback, &kFeedbackListener, this);
    m_asked.push_back({feedback, frame});
  }

  std::vector<platform::ScreenAnswer> Collect() override {
    // Reads what the connection holds without waiting; events for SDL's own
    // queue are left there for SDL.
    while (wl_display_prepare_read_queue(m_display, m_queue) != 0) {
      wl_display_dispatch_queue_pending(m_display, m_queue);
    }
    wl_display_flush(m_display);
    pollfd connection{wl_display_get_fd(m_display), POLLIN, 0};
    if (poll(&connection, 1, 0) > 0) {
      wl_display_read_events(m_display);
    } else {
      wl_display_cancel_read(m_display);
    }
    wl_display_dispatch_queue_pending(m_display, m_queue);
    return std::exchange(m_answers, {});
  }

 private:
  struct Asked {
    struct wp_presentation_feedback* feedback;
    std::uint64_t frame;
  };
  static constexpr std::size_t kMaxAsked = 32;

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
    static_cast<WaylandPresentation*>(data)->m_clock = static_cast<clockid_t>(clock);
  }
  static void SyncOutput(void*, struct wp_presentation_feedback*, wl_output*) {}
  static void Presented(void* data, struct wp_presentation_feedback* feedback,
                        std::uint32_t secondsHigh, std::uint32_t secondsLow,
                        std::uint32_t nanoseconds, std::uint32_t refreshNs,
                        std::uint32_t sequenceHigh, std::uint32_t sequenceLow,
                        std::uint32_t /*flags*/) {
    const std::uint64_t seconds = (std::uint64_t{secondsHigh} << 32) | secondsLow;
    platform::PresentStamp stamp;
    stamp.shownUs = static_cast<std::int64_t>(seconds * 1'000'000 + nanoseconds / 1000);
    stamp.kind = platform::StampKind::Screen;
    stamp.refreshPeriodUs = refreshNs / 1000;
    const std::uint64_t sequence = (std::uint64_t{sequenceHigh} << 32) | sequenceLow;
    // A compositor without a counter of its own says 0.
    if (sequence != 0) stamp.refresh = sequence;
    static_cast<WaylandPresentation*>(data)->Answered(feedback, stamp);
  }
  static void Discarded(void* data, struct wp_presentation_feedback* feedback) {
    static_cast<WaylandPresentation*>(data)->Answered(feedback, std::nullopt);
  }

  void Answered(struct wp_presentation_feedback* feedback,
                const std::optional<platform::PresentStamp>& shown) {
    for (auto asked = m_asked.begin(); asked != m_asked.end(); ++asked) {
      if (asked->feedback != feedback) continue;
      m_answers.push_back({asked->frame, shown});
      m_asked.erase(asked);
      break;
    }
    wp_presentation_feedback_destroy(feedback);
  }

  static constexpr wl_registry_listener kRegistryListener{Global, GlobalRemove};
  static constexpr wp_presentation_listener kPresentationListener{Clock};
  static constexpr wp_presentation_feedback_listener kFeedbackListener{SyncOutput, Presented,
                                                                       Discarded};

  wl_display* m_display;
  wl_surface* m_surface;
  wl_event_queue* m_queue = nullptr;
  wl_display* m_wrapper = nullptr;
  wl_registry* m_registry = nullptr;
  wp_presentation* m_presentation = nullptr;
  clockid_t m_clock = -1;
  std::vector<Asked> m_asked;
  std::vector<platform::ScreenAnswer> m_answers;
};

}  // namespace

std::unique_ptr<platform::ScreenFeedback> OpenWaylandPresentation(void* display, void* surface) {
  if (!display || !surface) return nullptr;
  auto feedback = std::make_unique<WaylandPresentation>(static_cast<wl_display*>(display),
                                                        static_cast<wl_surface*>(surface));
  if (!feedback->Usable()) return nullptr;
  return feedback;
}

}  // namespace varnel::wayland
