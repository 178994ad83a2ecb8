#pragma once
// The window system on Win32: CreateWindowExW windows that show the
// toolkit's finished pictures (SetDIBitsToDevice), one message loop on the
// thread that made the window system, every WM_* the program needs turned
// into its events, and the end of the user's session turned into a quit
// request.
//
// Windows are borderless popups (WS_POPUP) with a system menu and a minimise
// box, so that the taskbar's menu can minimise, restore and close them; a
// full-screen window is such a popup over the whole monitor it is on. Every
// call but Wake and RequestQuit belongs to the thread that made the system,
// which is the thread whose messages WaitEvent pumps.
//
// The end of the session. WM_QUERYENDSESSION is answered TRUE and, like
// WM_ENDSESSION, becomes a Quit event, once. Windows may end the process as
// soon as every window of it has returned from WM_ENDSESSION, and the
// program winds up on this thread only after WaitEvent has handed out that
// Quit, which it cannot do while a window procedure below it waits. So the
// windows of this thread return at once, and a hidden top-level window of a
// thread of its own (class kSessionEndWindowClass) holds the process: its
// WM_ENDSESSION(TRUE) pumps its own messages until the program has wound
// up, or for kSessionEndHoldMs at most. Wound up means: the program has
// destroyed this window system, which it does last, after its loop has
// taken the Quit and its forms have closed (a session in progress among
// them).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/window_system.h"

namespace varnel::win32 {

// The class of the hidden window that holds the end of the session.
inline constexpr wchar_t kSessionEndWindowClass[] = L"VarnelSessionEnd";
// The longest the program holds the end of the session while it winds up:
// about what Windows waits for a program before it offers to end it.
inline constexpr unsigned kSessionEndHoldMs = 5000;

class Win32WindowSystem final : public platform::WindowSystem {
 public:
  // `fonts` null: GdiFontProvider. Registers the window class with the
  // program's icon (resource 1 of the executable, when it has one). Throws
  // std::runtime_error when the class or the session's watch cannot be made.
  explicit Win32WindowSystem(std::unique_ptr<platform::FontProvider> fonts = nullptr);
  ~Win32WindowSystem() override;
  Win32WindowSystem(const Win32WindowSystem&) = delete;
  Win32WindowSystem& operator=(const Win32WindowSystem&) = delete;

  std::unique_ptr<platform::NativeWindow> CreateWindow(
      const platform::WindowOptions& options) override;
  // The primary monitor's.
  base::Size ScreenSize() const override;

  // Pumps this thread's messages (MsgWaitForMultipleObjectsEx, then
  // PeekMessageW, TranslateMessage, DispatchMessageW) until an event comes.
  // A WM_QUIT that reaches the loop becomes a Quit event too.
  bool WaitEvent(platform::Event& event, int timeoutMs) override;
  // Through an event object, so that a wake made while a modal loop of the
  // system runs (a menu, the open-file dialog) is kept for the next wait.
  void Wake() override;
  // Makes a WaitEvent in progress (or the next one) return a Quit event, as
  // when the desktop asks the program to end. Callable from any thread.
  void RequestQuit();
  // Whether a quit request waits for WaitEvent to hand it over: for a modal
  // loop of the system's own (the open dialog's) that must end for it.
  // Callable from any thread.
  bool QuitPending() const;
  std::uint64_t Milliseconds() const override;  // GetTickCount64

  platform::FontProvider& Fonts() override;

  void Beep() override;
  // Hidden over the program's windows only.
  void SetPointerVisible(bool visible) override;
  base::Point PointerPosition() const override;
  // Kept within the screens, as the pointer itself is.
  void MovePointer(base::Point screen) override;

  struct State;

 private:
  std::unique_ptr<State> m_state;
};

// A native window with a Win32 window behind it (as a pointer: HWND is one).
class HandleWindow : public platform::NativeWindow {
 public:
  virtual void* Handle() const = 0;
  // How many times the system has asked the window to paint itself
  // (WM_PAINT), which it may do where part of it lost its picture; nothing
  // when the window does not count them. On the window's thread.
  virtual std::optional<std::uint64_t> PaintRequests() const { return std::nullopt; }
};

// The HWND behind a window of Win32WindowSystem; null for any other window.
inline void* WindowHandleOf(platform::NativeWindow* window) {
  auto* handled = dynamic_cast<HandleWindow*>(window);
  return handled != nullptr ? handled->Handle() : nullptr;
}

}  // namespace varnel::win32
