#include "windows/session_display_window.h"

#include <utility>

#include "platform/message_box.h"
#include "platform/window_system.h"

namespace varnel::windows {

namespace {

constexpr int kEscapeKey = 0x1B;

}  // namespace

SessionDisplayWindow::SessionDisplayWindow(toolkit::Application& app,
                                           SessionDisplayServices services)
    : toolkit::Form(app),
      clickTimer(app),
      m_repaintMainWindow(std::move(services.repaintMainWindow)),
      m_cover(
          *this, [this] { m_engine.Start(Native()); },
          [this] { m_engine.FailBeforeStart(kCannotCoverScreen); }),
      m_engine(std::move(services.engine), Hooks()) {
  SetCaption("Monitor1");
  SetColour(base::kBlack);
  SetKeyPreview(true);
  // The toolkit makes the window topmost when it first shows it, without
  // moving or sizing it.
  SetTopmost(true);
  SetFullScreen(true);
  // Only the device's frames show here (painting is suspended in OnCreate).
  SetPresentsFrames(true);
  clickTimer.SetInterval(display::kClickIntervalMs);
  clickTimer.SetEnabled(false);
  clickTimer.OnTimer = [this] { OnClickTimer(); };
  OnCreate();
}

// The engine stops its ticks as it goes.
SessionDisplayWindow::~SessionDisplayWindow() = default;

display::PhaseEngineWindow SessionDisplayWindow::Hooks() {
  return {[&app = App()](std::function<void()> task) { app.Post(std::move(task)); },
          [this](bool hidden) { HidePointer(hidden); },
          [this](bool running) { clickTimer.SetEnabled(running); }, [this] { Close(); },
          [this](const std::string& text) { ShowFailure(text); }};
}

void SessionDisplayWindow::OnCreate() {
  SetModalResult(0);
  SavedCursor = App().System().PointerPosition();
  const base::Size screen = App().System().ScreenSize();
  SetBounds({0, 0, screen.width, screen.height});
  // The device shows the frames in this window; the form must not paint
  // over them.
  SetPaintingSuspended(true);
}

void SessionDisplayWindow::Shown() {
  // Full-screen windows get the focus from most window managers by
  // themselves; the others are asked.
  Native()->Raise();
  m_cover.Start();
}

void SessionDisplayWindow::OnActivate() {
  // Activation comes again whenever the window regains the focus; a session
  // that plays goes on.
  m_cover.Check();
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
  // Refused while the session plays (Alt+F4, the window manager's close):
  // Escape is the way to stop it, with the question whether it counts. Every
  // end of the session clears SessionRunning before it closes the window.
  return !m_engine.SessionRunning.load();
}

void SessionDisplayWindow::OnClickTimer() { m_engine.Click(); }

void SessionDisplayWindow::HidePointer(bool hidden) {
  platform::WindowSystem& system = App().System();
  system.SetPointerVisible(!hidden);
  if (hidden) {
    const base::Size screen = system.ScreenSize();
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
  request.failure = true;
  App().ShowMessage(std::move(request));
}

}  // namespace varnel::windows
