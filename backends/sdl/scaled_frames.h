#pragma once
// The session display's frames shown lately, each with what was made from
// it for the window: a phase shows the same two frames (the figure and the
// dark one) again and again, so each is scaled, and handed to the display
// server, once. Where the server keeps pictures a repeated frame costs one
// copy request; elsewhere it costs the copy into the window's surface.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "backends/sdl/frame_scaling.h"
#include "platform/server_pictures.h"
#include "platform/window_system.h"

namespace varnel::sdl {

class ScaledFrames {
 public:
  // A phase's two frames and the next phase's first, with room to spare.
  static constexpr std::size_t kCapacity = 4;

  // server: null where the server keeps no pictures (native Wayland).
  explicit ScaledFrames(std::unique_ptr<platform::ServerPictures> server,
                        std::size_t capacity = kCapacity);
  ~ScaledFrames();
  ScaledFrames(const ScaledFrames&) = delete;
  ScaledFrames& operator=(const ScaledFrames&) = delete;

  // Shows the frame scaled to `size` in the window: the server's copy of it
  // when there is one, else through window.Present. After any failure of the
  // server the frames go through the window from then on. Throws what
  // window.Present throws.
  void Show(const base::Bitmap& frame, base::Size size, platform::NativeWindow& window) {
    Ready(frame, size);
    ShowReady(window);
  }
  // Show in two steps, so that the work a new frame costs (scaling it,
  // handing it to the server) is done before the moment it is to be shown:
  // makes the frame ready, then shows the frame made ready last.
  void Ready(const base::Bitmap& frame, base::Size size);
  // When the frame reached the screen where the server told it; else
  // nothing, and only the hand-over is known.
  std::optional<platform::PresentStamp> ShowReady(platform::NativeWindow& window);

  // Readies the server for as many frames as are remembered at this window
  // size, so that a phase's first frames are not late.
  void Prepare(base::Size size);

  // Whether frames are still shown from the server's copies.
  bool OnServer() const { return m_server != nullptr; }
  // Whether a show waits for the screen's refresh and tells when it was
  // shown (the server's pictures with the Present extension).
  bool ShowsOnRefresh() const { return m_server && m_server->ShowsOnRefresh(); }
  // How many times a frame was scaled: once per frame and window size while
  // the frame stays among those remembered.
  std::uint64_t Scalings() const { return m_scalings; }

 private:
  struct Entry {
    base::Bitmap frame;
    base::Bitmap scaled;  // made only when the server keeps no copy
    std::optional<platform::ServerPictures::PictureId> picture;
    std::uint64_t lastUse = 0;
  };

  Entry& EntryFor(const base::Bitmap& frame);
  const base::Bitmap& Scaled(Entry& entry);
  // Forgets every frame, and the server's copies of them.
  void Clear();
  // Stops using the server, whose copies are dropped.
  void LeaveServer();

  std::unique_ptr<platform::ServerPictures> m_server;
  std::size_t m_capacity;
  std::vector<Entry> m_entries;
  base::Size m_size;       // the window's
  base::Size m_frameSize;  // the frames'
  ScaleMap m_map;
  std::uint64_t m_uses = 0;
  // The entry made ready last; null when none is.
  Entry* m_ready = nullptr;
  std::uint64_t m_scalings = 0;
};

}  // namespace varnel::sdl
