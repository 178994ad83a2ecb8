#pragma once
// The window system on Win32: CreateWindowExW windows that show the
// toolkit's finished pictures (SetDIBitsToDevice), one message loop on the
// thread that made the window system, every WM_* the program needs turned
// into its events, and the end of the user's session turned into a quit
// request.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/window_system.h"

namespace varnel::win32 {

class Win32WindowSystem final : public platform::WindowSystem {
 public:
  // `fonts` null: GdiFontProvider. Registers the window class with the
  // program's icon (resource 1 of the executable, when it has one).
  explicit Win32WindowSystem(std::unique_ptr<platform::FontProvider> fonts = nullptr);
  ~Win32WindowSystem() override;
  Win32WindowSystem(const Win32WindowSystem&) = delete;
  Win32WindowSystem& operator=(const Win32WindowSystem&) = delete;

  std::unique_ptr<platform::NativeWindow> CreateWindow(
      const platform::WindowOptions& options) override;
  platform::Size ScreenSize() const override;

  bool WaitEvent(platform::Event& event, int timeoutMs) override;
  void Wake() override;
  // Makes a WaitEvent in progress (or the next one) return a Quit event, as
  // when the desktop asks the program to end. Callable from any thread.
  void RequestQuit();
  std::uint64_t Milliseconds() const override;

  platform::FontProvider& Fonts() override;

  void Beep() override;
  void SetPointerVisible(bool visible) override;
  platform::Point PointerPosition() const override;
  void MovePointer(platform::Point screen) override;

  struct State;

 private:
  std::unique_ptr<State> m_state;
};

// A native window with a Win32 window behind it (as a pointer: HWND is one).
class HandleWindow : public platform::NativeWindow {
 public:
  virtual void* Handle() const = 0;
};

// The HWND behind a window of Win32WindowSystem; null for any other window.
inline void* WindowHandleOf(platform::NativeWindow* window) {
  auto* handled = dynamic_cast<HandleWindow*>(window);
  return handled != nullptr ? handled->Handle() : nullptr;
}

}  // namespace varnel::win32
