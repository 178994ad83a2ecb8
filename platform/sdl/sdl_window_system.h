#pragma once
// The window system on SDL2 over X11. Windows show their pictures through
// SDL's window surface, never through a renderer, so no GL stack is loaded:
// a window starts in a few tens of milliseconds and stays small.

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>

#include "platform/sdl/ttf_font_provider.h"
#include "platform/window_system.h"
#include "platform/x11/x_bell.h"

struct SDL_Window;
union SDL_Event;

namespace varnel::platform {

class SdlWindowSystem final : public WindowSystem {
 public:
  // Starts SDL's video; throws std::runtime_error with SDL's reason when it
  // cannot. One instance at a time: SDL's state is process-wide.
  SdlWindowSystem();
  ~SdlWindowSystem() override;
  SdlWindowSystem(const SdlWindowSystem&) = delete;
  SdlWindowSystem& operator=(const SdlWindowSystem&) = delete;

  std::unique_ptr<NativeWindow> CreateWindow(const WindowOptions& options) override;
  Size ScreenSize() const override;

  bool WaitEvent(Event& event, int timeoutMs) override;
  void Wake() override;
  // Makes a WaitEvent in progress (or the next one) return a Quit event, as
  // when the desktop asks the program to end. Callable from any thread.
  void RequestQuit();
  std::uint64_t Milliseconds() const override;

  FontProvider& Fonts() override;

  void Beep() override;
  void SetPointerVisible(bool visible) override;
  Point PointerPosition() const override;
  void MovePointer(Point screen) override;

 private:
  // False for SDL events the program has no use for.
  bool Translate(const SDL_Event& from, Event& to);

  std::uint32_t m_wakeEventType = 0;
  std::atomic<bool> m_wakePending{false};
  std::future<FontConfiguration> m_fontConfiguration;
  std::unique_ptr<TtfFontProvider> m_fonts;  // made on first use
  X11Bell m_bell;
};

// The SDL window behind a window of SdlWindowSystem; null for any other.
SDL_Window* SdlWindowOf(NativeWindow* window);

// The virtual-key code of an SDL key (0: none the program knows).
int VirtualKeyFromSdl(std::int32_t keycode, int scancode);

}  // namespace varnel::platform
