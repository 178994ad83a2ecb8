#pragma once
// The native window services under the program's own controls: borderless
// windows that show a finished picture of their client area, the input that
// reaches them, the screen, the pointer and the bell. Everything else (drawing
// controls, dispatching events, modal loops) is the toolkit's, in toolkit/.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/bitmap.h"
#include "base/geometry.h"
#include "platform/font.h"

namespace varnel::platform {

using WindowId = std::uint32_t;

class NativeWindow;

struct WindowOptions {
  std::string title;     // UTF-8
  base::Rect bounds;     // screen coordinates of the client area
  bool topmost = false;  // stays above other windows
  // Asks the window system for the desktop's full-screen state: the window
  // covers the whole screen, above panels and docks, once the window manager
  // or compositor has placed it (see CoversScreen).
  bool fullScreen = false;
  // A window that belongs to another (a box to its owner): the window manager
  // keeps it above that one. Must outlive this window's creation only.
  NativeWindow* owner = nullptr;
  // Shows only the frames of a graphics device, never a painted picture:
  // the window system may prepare it for presenting through the GPU.
  bool presentsFrames = false;
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual WindowId Id() const = 0;
  virtual void SetBounds(const base::Rect& screenBounds) = 0;
  virtual base::Rect Bounds() const = 0;
  virtual void SetTitle(const std::string& utf8) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Raise() = 0;  // to the front, with the input focus
  // Whether the window is on the screen now: shown, and neither hidden nor
  // minimised by the window manager.
  virtual bool OnScreen() const = 0;
  // A full-screen window asks for the state once more, as a request to the
  // mapped window: some window managers (weston's for Xwayland) pass over
  // the state a window carries when it is first mapped.
  virtual void AskFullScreenAgain() {}
  // Shows `picture` as the client area (its top-left at the window's top-left).
  virtual void Present(const base::Bitmap& picture) = 0;
};

enum class MouseButton { Left = 1, Middle = 2, Right = 3 };

struct Event {
  enum class Type {
    None,
    Expose,  // the window's picture must be shown again
    MouseMove,
    MouseDown,
    MouseUp,
    MouseWheel,  // wheel > 0: away from the user (scroll up)
    MouseLeave,  // the pointer left the window
    KeyDown,
    CloseRequest,  // the user asked to close the window (Alt+F4, ...)
    FocusGained,
    FocusLost,
    Minimised,
    Restored,
    Wake,  // Wake() was called
    Quit,  // the session asks the program to end
  };
  Type type = Type::None;
  WindowId window = 0;
  base::Point position;  // client coordinates, for mouse events
  MouseButton button = MouseButton::Left;
  int clicks = 1;  // 2 for the second press of a double click
  int wheel = 0;
  int key = 0;          // the original platform's virtual-key code (0x1B Escape)
  bool shift = false;   // Shift was held with the key (Shift+Tab goes backwards)
  bool repeat = false;  // the key's own repetition while it is held down
};

// Virtual-key codes: those the program handles, and the others the window
// system delivers. Letters and digits are their upper-case ASCII codes.
namespace keys {
inline constexpr int kBackspace = 0x08;
inline constexpr int kTab = 0x09;
inline constexpr int kReturn = 0x0D;
inline constexpr int kShift = 0x10;
inline constexpr int kControl = 0x11;
inline constexpr int kAlt = 0x12;
inline constexpr int kEscape = 0x1B;
inline constexpr int kSpace = 0x20;
inline constexpr int kPageUp = 0x21;
inline constexpr int kPageDown = 0x22;
inline constexpr int kEnd = 0x23;
inline constexpr int kHome = 0x24;
inline constexpr int kLeft = 0x25;
inline constexpr int kUp = 0x26;
inline constexpr int kRight = 0x27;
inline constexpr int kDown = 0x28;
inline constexpr int kInsert = 0x2D;
inline constexpr int kDelete = 0x2E;
inline constexpr int kNumpad0 = 0x60;  // the keypad's digits follow in order
inline constexpr int kF1 = 0x70;       // F2 to F12 follow in order
inline constexpr int kF4 = 0x73;
}  // namespace keys

// Runs a task on the thread of the windows' message loop; callable from any
// thread.
using PostToUi = std::function<void(std::function<void()>)>;

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  virtual std::unique_ptr<NativeWindow> CreateWindow(const WindowOptions& options) = 0;
  virtual base::Size ScreenSize() const = 0;

  // Waits up to `timeoutMs` (-1: without limit) for the next event; false when
  // none came in time.
  virtual bool WaitEvent(Event& event, int timeoutMs) = 0;
  // Makes a WaitEvent in progress (or the next one) return a Wake event. The
  // only call that may come from any thread.
  virtual void Wake() = 0;
  // Milliseconds on a monotonic clock.
  virtual std::uint64_t Milliseconds() const = 0;

  virtual FontProvider& Fonts() = 0;

  virtual void Beep() = 0;
  virtual void SetPointerVisible(bool visible) = 0;
  virtual base::Point PointerPosition() const = 0;  // screen coordinates
  virtual void MovePointer(base::Point screen) = 0;
};

}  // namespace varnel::platform
