#include "windows/session_display_window.h"

#include <utility>

#include "platform/message_box.h"
#include "platform/window_system.h"

namespace varnel {

namespace {

constexpr int kEscapeKey = 0x1B;

}  // namespace

SessionDisplayWindow::SessionDisplayWindow(platform::Application& app,
                                           SessionDisplayServices services)
    : platform::Form(app),
      clickTimer(app),
      m_repaintMainWindow(std::move(services.repaintMainWindow)),
      m_coverTimer(app),
      m_engine(std::move(services.engine), Hooks()) {
  SetCaption("Monitor1");
  SetColour(platform::kBlack);
  SetKeyPreview(true);
  // The toolkit makes the window topmost when it first shows it, without
  // moving or sizing it.
  SetTopmost(true);
  SetFullScreen(true);
  // Only the device's frames show here (painting is suspended in OnCreate).
  SetPresentsFrames(true);
  clickTimer.SetInterval(kClickIntervalMs);
  clickTimer.SetEnabled(false);
  clickTimer.OnTimer = [this] { OnClickTimer(); };
  m_coverTimer.SetInterval(kCoverPollMs);
  m_coverTimer.OnTimer = [this] { StartWhenCovering(); };
  OnCreate();
}

// The engine stops its ticks as it goes.
SessionDisplayWindow::~SessionDisplayWindow() = default;

PhaseEngineWindow SessionDisplayWindow::Hooks() {
  return {[&app = App()](std::function<void()> task) { app.Post(std::move(task)); },
          [this](bool hidden) { HidePointer(hidden); },
          [this](bool running) { clickTimer.SetEnabled(running); }, [this] { Close(); },
          [this](const std::string& text) { ShowFailure(text); }};
}

void SessionDisplayWindow::OnCreate() {
  SetModalResult(0);
  SavedCursor = App().System().PointerPosition();
  const platform::Size screen = App().System().ScreenSize();
  SetBounds({0, 0, screen.width, screen.height});
  // The device shows the frames in this window; the form must not paint
  // over them.
  SetPaintingSuspended(true);
}

void SessionDisplayWindow::Shown() {
  m_shownAtMs = App().System().Milliseconds();
  // Full-screen windows get the focus from most window managers by
  // themselves; the others are asked.
  Native()->Raise();
  m_coverTimer.SetEnabled(true);
}

void SessionDisplayWindow::OnActivate() {
  // Activation comes again whenever the window regains the focus; a session
  // that plays goes on.
  StartWhenCovering();
}

void SessionDisplayWindow::StartWhenCovering() {
  // A late call for a window already closed, or for a session that has
  // begun, starts nothing.
  if (!Visible() || m_engine.Started()) {
    m_coverTimer.SetEnabled(false);
    return;
  }
  if (CoversScreen()) {
    m_coverTimer.SetEnabled(false);
    m_engine.Start(Native());
    return;
  }
  const std::uint64_t waited = App().System().Milliseconds() - m_shownAtMs;
  if (waited >= std::uint64_t{kCoverAskAgainMs} && !m_askedAgain) {
    m_askedAgain = true;
    Native()->AskFullScreenAgain();
  }
  // A session shown in a corner of the screen, beside panels, would not
  // be the session the course prescribes: it is not played at all.
  if (waited >= std::uint64_t{kCoverTimeoutMs}) {
    m_coverTimer.SetEnabled(false);
    m_engine.FailBeforeStart(kCannotCoverScreen);
  }
}

bool SessionDisplayWindow::CoversScreen() const {
  const platform::NativeWindow* native = Native();
  if (!native || !native->OnScreen()) return false;
  const platform::Rect b = native->Bounds();
  const platform::Size screen = App().System().ScreenSize();
  return b.left <= 0 && b.top <= 0 && b.left + b.width >= screen.width &&
         b.top + b.height >= screen.height;
}

void SessionDisplayWindow::Interrupt() {
  if (m_engine.Interrupt() && m_repaintMainWindow) m_repaintMainWindow();
}

void SessionDisplayWindow::OnKeyDown(int key) {
  if (key != kEscapeKey) return;
  m_engine.Stop();
  if (m_repaintMainWindow) m_repaintMainWindow();
}

bool SessionDisplayWindow::OnCloseQuery() {
  // The window manager closing the display (at logout, say) ends the session
  // unfinished; a refusal would leave the program behind.
  Interrupt();
  return true;
}

void SessionDisplayWindow::OnClickTimer() { m_engine.Click(); }

void SessionDisplayWindow::HidePointer(bool hidden) {
  platform::WindowSystem& system = App().System();
  system.SetPointerVisible(!hidden);
  if (hidden) {
    const platform::Size screen = system.ScreenSize();
    system.MovePointer({screen.width - 1, screen.height - 1});
  } else {
    system.MovePointer(SavedCursor);
  }
}

void SessionDisplayWindow::ShowFailure(const std::string& text) {
  platform::MessageBoxRequest request;
  request.text = text;
  request.caption = kErrorCaption;
  request.icon = platform::MessageIcon::Error;
  request.buttons = platform::MessageButtons::Ok;
  request.systemModal = true;
  App().ShowMessage(std::move(request));
}

}  // namespace varnel
