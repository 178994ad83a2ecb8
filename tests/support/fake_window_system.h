#pragma once
// A window system for tests of forms and controls: no screen, no real time.
//
//   tests::FakeWindowSystem system;
//   platform::Application app(system, &system.boxes);
//   MyForm form(app);
//   form.Show();                                   // a FakeWindow is created
//   system.PushClick(form.Native()->Id(), {40, 50});
//   app.ProcessMessages();                         // handles it, repaints
//   system.Of(form.Native()).Pixel(40, 50);        // the last presented picture
//
// The system must outlive the application and the forms (declare it first).
//
// Events: the test pushes them (Push..., also from another thread); WaitEvent
// hands them out in order. With an empty queue, WaitEvent(t >= 0) moves the
// fake clock on by t and reports no event, so timers fire at exact fake times
// and nothing sleeps. WaitEvent(-1) with an empty queue first calls onIdle
// (which may push events) and reports no event; after kMaxIdleWaits such
// empty waits in a row it throws, so that a loop that waits for input the test
// never gives fails instead of hanging. A test that expects an event from
// another thread sets SetIdleWait(): WaitEvent(-1) then blocks up to that much
// real time for it and throws when none comes.
//
// Focus: like a real window system, showing or raising a window gives it the
// input focus (FocusLost to the window that had it, FocusGained to it, both
// queued), and hiding the focused window gives the focus to the last shown
// window still visible. Set focusOnShow = false to push focus events by hand.
//
// Message boxes, for an application given system.boxes: each Show is logged in
// boxes.Shown(); answers come from the queue filled with boxes.Answer(...);
// with no answer queued the box is closed without a button (OK for an OK box,
// No for a Yes/No box). An answer that the box has no button for throws. An
// application given no boxes shows the toolkit's own as windows of this
// system.
//
// Fonts: every font is monospaced, 6 px per UTF-8 code point; its line height
// is pixelHeight + 2; each non-blank character is drawn as a filled box of the
// text colour, 5 px wide and pixelHeight high, at the top of its 6-px cell, so
// that tests can find text by its pixels.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/bitmap.h"
#include "base/geometry.h"
#include "platform/font.h"
#include "platform/message_box.h"
#include "platform/window_system.h"

namespace varnel::tests {

namespace fake_detail {
inline int CodePoints(std::string_view utf8) {
  return static_cast<int>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}
}  // namespace fake_detail

// A monospaced font that draws boxes (see the top of the file).
class FakeFont : public platform::Font {
 public:
  static constexpr int kAdvance = 6;
  static constexpr int kGlyphWidth = 5;

  explicit FakeFont(int pixelHeight) : m_pixelHeight(pixelHeight) {}

  int LineHeight() const override { return m_pixelHeight + 2; }
  int TextWidth(std::string_view utf8) const override {
    return kAdvance * fake_detail::CodePoints(utf8);
  }
  void DrawText(base::Bitmap& target, base::Point origin, std::string_view utf8,
                base::Colour colour, const base::Rect& clip) const override {
    const base::Rect area = clip.Intersect({0, 0, target.width, target.height});
    int x = origin.x;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const auto byte = static_cast<unsigned char>(utf8[i]);
      if ((byte & 0xC0) == 0x80) continue;  // continuation of the code point before
      if (byte != ' ') {
        const base::Rect glyph =
            base::Rect{x, origin.y, kGlyphWidth, m_pixelHeight}.Intersect(area);
        for (int y = glyph.top; y < glyph.Bottom(); ++y) {
          for (int gx = glyph.left; gx < glyph.Right(); ++gx) {
            target.pixels[static_cast<std::size_t>(y) * target.width + gx] = colour;
          }
        }
      }
      x += kAdvance;
    }
  }

 private:
  int m_pixelHeight;
};

class FakeFontProvider : public platform::FontProvider {
 public:
  std::shared_ptr<const platform::Font> Get(const platform::FontSpec& font) override {
    m_requests.push_back(font);
    return std::make_shared<FakeFont>(font.pixelHeight);
  }
  // Every font asked for, in order.
  const std::vector<platform::FontSpec>& Requests() const { return m_requests; }

 private:
  std::vector<platform::FontSpec> m_requests;
};

class FakeMessageBoxes : public platform::MessageBoxes {
 public:
  struct ShownBox {
    platform::MessageBoxRequest request;  // its owner pointer may dangle later
    platform::WindowId owner = 0;         // the owner's id, 0 without owner
    platform::MessageResult result = platform::MessageResult::Ok;
  };

  // Queues the answer of the next box.
  void Answer(platform::MessageResult result) { m_answers.push_back(result); }
  const std::vector<ShownBox>& Shown() const { return m_shown; }
  void ClearLog() { m_shown.clear(); }
  // Called while a box is "open", before it is answered.
  std::function<void(const platform::MessageBoxRequest&)> onShow;

  platform::MessageResult Show(const platform::MessageBoxRequest& request) override {
    using platform::MessageButtons;
    using platform::MessageResult;
    const bool yesNo = request.buttons == MessageButtons::YesNo;
    MessageResult result = platform::EscapeAnswer(request.buttons);
    if (!m_answers.empty()) {
      result = m_answers.front();
      m_answers.pop_front();
      if (yesNo == (result == MessageResult::Ok)) {
        throw std::logic_error("FakeMessageBoxes: the queued answer fits no button of \"" +
                               request.text + "\"");
      }
    }
    m_shown.push_back({request, request.owner ? request.owner->Id() : 0, result});
    if (onShow) onShow(request);
    return result;
  }

 private:
  std::deque<platform::MessageResult> m_answers;
  std::vector<ShownBox> m_shown;
};

class FakeWindowSystem;

// A window that keeps what the program asked of it.
class FakeWindow : public platform::NativeWindow {
 public:
  FakeWindow(FakeWindowSystem& system, platform::WindowId id,
             const platform::WindowOptions& options, base::Rect bounds)
      : m_system(&system), m_id(id), m_options(options), m_bounds(bounds) {}
  ~FakeWindow() override;

  platform::WindowId Id() const override { return m_id; }
  void SetBounds(const base::Rect& screenBounds) override { m_bounds = screenBounds; }
  base::Rect Bounds() const override { return m_bounds; }
  void SetTitle(const std::string& utf8) override { m_options.title = utf8; }
  void Show() override;
  void Hide() override;
  void Raise() override;
  void Present(const base::Bitmap& picture) override {
    m_picture = picture;
    ++m_presents;
  }

  const std::string& Title() const { return m_options.title; }
  bool Topmost() const { return m_options.topmost; }
  bool FullScreen() const { return m_options.fullScreen; }
  bool PresentsFrames() const { return m_options.presentsFrames; }
  bool Shown() const { return m_shown; }
  bool OnScreen() const override { return m_shown; }
  void AskFullScreenAgain() override { ++m_fullScreenAsks; }
  int FullScreenAsks() const { return m_fullScreenAsks; }
  int Raises() const { return m_raises; }
  // The last picture presented and how many were.
  const base::Bitmap& Picture() const { return m_picture; }
  int Presents() const { return m_presents; }
  base::Colour Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_picture.width || y >= m_picture.height) {
      throw std::out_of_range("FakeWindow::Pixel outside the presented picture");
    }
    return m_picture.pixels[static_cast<std::size_t>(y) * m_picture.width + x];
  }

 private:
  FakeWindowSystem* m_system;
  platform::WindowId m_id;
  platform::WindowOptions m_options;
  base::Rect m_bounds;
  bool m_shown = false;
  int m_raises = 0;
  int m_fullScreenAsks = 0;
  int m_presents = 0;
  base::Bitmap m_picture;
};

class FakeWindowSystem : public platform::WindowSystem {
 public:
  static constexpr int kMaxIdleWaits = 1000;

  FakeMessageBoxes boxes;
  FakeFontProvider fonts;
  bool focusOnShow = true;
  // Where a full-screen window lands; unset: over the whole screen. (A
  // window manager may place it elsewhere, or not honour the request.)
  std::optional<base::Rect> fullScreenPlacement;
  // Called when a wait finds the queue empty; may push events.
  std::function<void()> onIdle;

  // --- the window system ---------------------------------------------------

  std::unique_ptr<platform::NativeWindow> CreateWindow(
      const platform::WindowOptions& options) override {
    const base::Rect bounds =
        options.fullScreen
            ? fullScreenPlacement.value_or(base::Rect{0, 0, m_screen.width, m_screen.height})
            : options.bounds;
    auto window = std::make_unique<FakeWindow>(*this, m_nextId++, options, bounds);
    m_windows[window->Id()] = window.get();
    ++m_created;
    return window;
  }
  base::Size ScreenSize() const override { return m_screen; }

  bool WaitEvent(platform::Event& event, int timeoutMs) override {
    std::unique_lock lock(m_mutex);
    if (m_queue.empty() && timeoutMs != 0 && onIdle) {
      lock.unlock();
      onIdle();
      lock.lock();
    }
    if (m_queue.empty() && timeoutMs < 0 && m_idleWait.count() > 0 &&
        !m_arrived.wait_for(lock, m_idleWait, [this] { return !m_queue.empty(); })) {
      throw std::runtime_error("FakeWindowSystem: no event came from another thread in time");
    }
    if (!m_queue.empty()) {
      event = m_queue.front();
      m_queue.pop_front();
      m_idleWaits = 0;
      return true;
    }
    if (timeoutMs > 0) {
      m_now += static_cast<std::uint64_t>(timeoutMs);
      m_idleWaits = 0;
    } else if (timeoutMs < 0 && ++m_idleWaits >= kMaxIdleWaits) {
      m_idleWaits = 0;
      throw std::runtime_error(
          "FakeWindowSystem: the loop waits without limit for an event the test never gives");
    }
    return false;
  }

  void Wake() override {
    ++m_wakes;
    Push(MakeEvent(platform::Event::Type::Wake, 0));
  }
  std::uint64_t Milliseconds() const override { return m_now; }
  platform::FontProvider& Fonts() override { return fonts; }
  void Beep() override { ++m_beeps; }
  void SetPointerVisible(bool visible) override { m_pointerVisible = visible; }
  base::Point PointerPosition() const override { return m_pointer; }
  void MovePointer(base::Point screen) override {
    m_pointer = screen;
    m_pointerMoves.push_back(screen);
  }

  // --- what the test drives -------------------------------------------------

  static platform::Event MakeEvent(platform::Event::Type type, platform::WindowId window) {
    platform::Event event;
    event.type = type;
    event.window = window;
    return event;
  }

  // Queues an event; may be called from any thread.
  void Push(const platform::Event& event) {
    {
      const std::lock_guard lock(m_mutex);
      m_queue.push_back(event);
    }
    m_arrived.notify_all();
  }
  void PushMouseMove(platform::WindowId window, base::Point at) {
    Pointer(window, at);
    platform::Event event = MakeEvent(platform::Event::Type::MouseMove, window);
    event.position = at;
    Push(event);
  }
  void PushMouseDown(platform::WindowId window, base::Point at, int clicks = 1,
                     platform::MouseButton button = platform::MouseButton::Left) {
    Pointer(window, at);
    platform::Event event = MakeEvent(platform::Event::Type::MouseDown, window);
    event.position = at;
    event.button = button;
    event.clicks = clicks;
    Push(event);
  }
  void PushMouseUp(platform::WindowId window, base::Point at,
                   platform::MouseButton button = platform::MouseButton::Left) {
    Pointer(window, at);
    platform::Event event = MakeEvent(platform::Event::Type::MouseUp, window);
    event.position = at;
    event.button = button;
    Push(event);
  }
  // Move there, press and release.
  void PushClick(platform::WindowId window, base::Point at) {
    PushMouseMove(window, at);
    PushMouseDown(window, at);
    PushMouseUp(window, at);
  }
  // A click and then the second press of a double click (clicks = 2).
  void PushDoubleClick(platform::WindowId window, base::Point at) {
    PushClick(window, at);
    PushMouseDown(window, at, 2);
    PushMouseUp(window, at);
  }
  // notches > 0: away from the user.
  void PushWheel(platform::WindowId window, base::Point at, int notches) {
    platform::Event event = MakeEvent(platform::Event::Type::MouseWheel, window);
    event.position = at;
    event.wheel = notches;
    Push(event);
  }
  // repeat: the key's repetition while it is held down.
  void PushKey(platform::WindowId window, int key, bool shift = false, bool repeat = false) {
    platform::Event event = MakeEvent(platform::Event::Type::KeyDown, window);
    event.key = key;
    event.shift = shift;
    event.repeat = repeat;
    Push(event);
  }
  void PushSimple(platform::WindowId window, platform::Event::Type type) {
    Push(MakeEvent(type, window));
  }
  void PushClose(platform::WindowId window) {
    PushSimple(window, platform::Event::Type::CloseRequest);
  }
  void PushQuit() { Push(MakeEvent(platform::Event::Type::Quit, 0)); }

  std::size_t Pending() const {
    const std::lock_guard lock(m_mutex);
    return m_queue.size();
  }
  void ClearEvents() {
    const std::lock_guard lock(m_mutex);
    m_queue.clear();
  }

  // How long WaitEvent(-1) may block for an event from another thread.
  void SetIdleWait(std::chrono::milliseconds wait) { m_idleWait = wait; }

  void Advance(std::uint64_t ms) { m_now += ms; }
  void SetMilliseconds(std::uint64_t ms) { m_now = ms; }
  void SetScreenSize(base::Size size) { m_screen = size; }

  // The fake behind a window of this system; throws for any other.
  FakeWindow& Of(const platform::NativeWindow* window) const {
    if (!window || m_windows.find(window->Id()) == m_windows.end()) {
      throw std::logic_error("FakeWindowSystem::Of: not a live window of this system");
    }
    return *m_windows.at(window->Id());
  }
  // Null once the window is gone.
  FakeWindow* Window(platform::WindowId id) const {
    const auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : it->second;
  }
  int WindowsCreated() const { return m_created; }
  platform::WindowId FocusedWindow() const { return m_focused; }

  int Beeps() const { return m_beeps; }
  int Wakes() const { return m_wakes; }
  bool PointerVisible() const { return m_pointerVisible; }
  const std::vector<base::Point>& PointerMoves() const { return m_pointerMoves; }

 private:
  friend class FakeWindow;

  // The pointer follows the mouse events the test pushes.
  void Pointer(platform::WindowId window, base::Point at) {
    if (const FakeWindow* w = Window(window)) {
      m_pointer = {w->Bounds().left + at.x, w->Bounds().top + at.y};
    }
  }

  void Focus(platform::WindowId id) {
    if (!focusOnShow || id == m_focused) return;
    if (m_focused != 0) PushSimple(m_focused, platform::Event::Type::FocusLost);
    m_focused = id;
    PushSimple(id, platform::Event::Type::FocusGained);
  }
  void Shown(platform::WindowId id) {
    std::erase(m_order, id);
    m_order.push_back(id);
    Focus(id);
  }
  void Hidden(platform::WindowId id) {
    std::erase(m_order, id);
    if (id != m_focused) return;
    PushSimple(id, platform::Event::Type::FocusLost);
    m_focused = 0;
    if (!m_order.empty()) Focus(m_order.back());
  }
  void Gone(platform::WindowId id) {
    std::erase(m_order, id);
    m_windows.erase(id);
    if (m_focused == id) m_focused = 0;
  }

  mutable std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::deque<platform::Event> m_queue;
  std::chrono::milliseconds m_idleWait{0};
  int m_idleWaits = 0;
  std::atomic<std::uint64_t> m_now{0};
  std::atomic<int> m_wakes{0};

  base::Size m_screen{1024, 768};
  std::map<platform::WindowId, FakeWindow*> m_windows;
  std::vector<platform::WindowId> m_order;  // shown windows, the front one last
  platform::WindowId m_nextId = 1;
  platform::WindowId m_focused = 0;
  int m_created = 0;
  int m_beeps = 0;
  bool m_pointerVisible = true;
  base::Point m_pointer;
  std::vector<base::Point> m_pointerMoves;
};

inline FakeWindow::~FakeWindow() { m_system->Gone(m_id); }

inline void FakeWindow::Show() {
  if (m_shown) return;
  m_shown = true;
  m_system->Shown(m_id);
}

inline void FakeWindow::Hide() {
  if (!m_shown) return;
  m_shown = false;
  m_system->Hidden(m_id);
}

inline void FakeWindow::Raise() {
  ++m_raises;
  if (m_shown) m_system->Shown(m_id);
}

}  // namespace varnel::tests