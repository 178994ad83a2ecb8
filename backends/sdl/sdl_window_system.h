#pragma once
// The window system on SDL2 over X11 or Wayland. Windows show their
// pictures through SDL's window surface, never through a renderer, so no GL
// stack is loaded on X: a window starts in a few tens of milliseconds and
// stays small. Only a window that presents a session's frames may be made
// for OpenGL (see Parts::openGlForFrameWindows). Natively on Wayland on an
// output of a scale above 1 the program's windows are SDL's windows of high
// density and show their pictures through a renderer (SDL shows a window
// surface through one there anyway, at one pixel a point).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/window_system.h"

struct SDL_Window;
union SDL_Event;

namespace varnel::sdl {

class SdlWindowSystem final : public platform::WindowSystem {
 public:
  // What SDL does not give: fonts by name and the bell of the display.
  struct Parts {
    std::unique_ptr<platform::FontProvider> fonts;
    // Rings the display's bell; empty: Beep is silent.
    std::function<void()> ringBell;
    // Where the X server has an X window now; empty or none: where the
    // window manager's last move event put it.
    std::function<std::optional<base::Point>(unsigned long xWindow)> placeOfXWindow;
    // Whether windows that present frames are made for OpenGL, asked as
    // each is made (on X a window gets its GL visual only then); empty: no.
    std::function<bool()> openGlForFrameWindows;
  };

  // Starts SDL's video (StartVideo); throws std::runtime_error with the
  // reason when it cannot. One instance at a time: SDL's state is
  // process-wide.
  explicit SdlWindowSystem(Parts parts);
  ~SdlWindowSystem() override;
  SdlWindowSystem(const SdlWindowSystem&) = delete;
  SdlWindowSystem& operator=(const SdlWindowSystem&) = delete;

  std::unique_ptr<platform::NativeWindow> CreateWindow(
      const platform::WindowOptions& options) override;
  base::Size ScreenSize() const override;

  bool WaitEvent(platform::Event& event, int timeoutMs) override;
  void Wake() override;
  // Makes a WaitEvent in progress (or the next one) return a Quit event, as
  // when the desktop asks the program to end. Callable from any thread.
  void RequestQuit();
  std::uint64_t Milliseconds() const override;

  platform::FontProvider& Fonts() override;

  // How many of the screen's pixels a point of SDL's window coordinates
  // covers: natively on Wayland the output's scale, elsewhere 1. Windows,
  // the screen and the pointer's positions are told in pixels all the same.
  int PixelsPerPoint() const { return m_pixelsPerPoint; }

  void Beep() override;
  void SetPointerVisible(bool visible) override;
  base::Point PointerPosition() const override;
  void MovePointer(base::Point screen) override;

 private:
  // False for SDL events the program has no use for.
  bool Translate(const SDL_Event& from, platform::Event& to);
  static int ProbePixelsPerPoint();

  std::uint32_t m_wakeEventType = 0;
  std::atomic<bool> m_wakePending{false};
  int m_pixelsPerPoint = 1;
  Parts m_parts;

 public:
  // Keeps the screen awake (true) or lets it blank again (false) when SDL
  // runs on Wayland: SDL asks the desktop's D-Bus screen saver, and without
  // one the compositor's idle inhibition. On any other driver it does
  // nothing: there the program asks the desktop itself, and SDL's request
  // would be a second one.
  void KeepScreenAwakeOnWayland(bool awake);
};

// Whether SDL's windows are on an X server (natively or through Xwayland);
// false on native Wayland and without video. What only X has (the
// screen-saver timeout, synthesised clicks, the bell) is used only then.
bool SdlWindowsOnX11();

// Whether the window was made for the GPU path because it was chosen (SDL
// makes Wayland's windows for OpenGL whatever was chosen).
bool MadeForGpu(SDL_Window* window);

// The SDL window behind a window of SdlWindowSystem; null for any other.
SDL_Window* SdlWindowOf(platform::NativeWindow* window);

// The virtual-key code of an SDL key (0: none the program knows).
int VirtualKeyFromSdl(std::int32_t keycode, int scancode);

}  // namespace varnel::sdl
