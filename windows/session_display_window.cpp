#include "windows/session_display_window.h"

#include <utility>

#include "platform/message_box.h"
#include "platform/window_system.h"

namespace varnel {

namespace {

constexpr int kEscapeKey = 0x1B;

}  // namespace

TMonitor1::TMonitor1(platform::Application& app, MonitorServices services)
    : platform::Form(app),
      Timer1(app),
      m_repaintMainWindow(std::move(services.repaintMainWindow)),
      m_engine(std::move(services.engine), Hooks()) {
  SetCaption("Monitor1");
  SetColour(platform::kBlack);
  SetKeyPreview(true);
  // The toolkit makes the window topmost when it first shows it, without
  // moving or sizing it.
  SetTopmost(true);
  SetFullScreen(true);
  Timer1.SetInterval(kClickIntervalMs);
  Timer1.SetEnabled(false);
  Timer1.OnTimer = [this] { Timer1Timer(); };
  FormCreate();
}

// The engine stops its ticks as it goes.
TMonitor1::~TMonitor1() = default;

PhaseEngineWindow TMonitor1::Hooks() {
  return {[&app = App()](std::function<void()> task) { app.Post(std::move(task)); },
          [this](bool hidden) { HidePointer(hidden); },
          [this](bool running) { Timer1.SetEnabled(running); },
          [this] { Close(); },
          [this](const std::string& text) { ShowFailure(text); }};
}

void TMonitor1::FormCreate() {
  SetModalResult(0);
  SavedCursor = App().System().PointerPosition();
  const platform::Size screen = App().System().ScreenSize();
  SetBounds({0, 0, screen.width, screen.height});
  // The device shows the frames in this window; the form must not paint
  // over them.
  SetPaintingSuspended(true);
}

void TMonitor1::FormActivate() {
  // Activation comes again whenever the window regains the focus; a session
  // that plays goes on. A late activation of a window already closed starts
  // nothing.
  if (Visible() && !m_engine.SessionRunning.load()) m_engine.Start(Native());
}

void TMonitor1::Interrupt() {
  if (m_engine.Interrupt() && m_repaintMainWindow) m_repaintMainWindow();
}

void TMonitor1::FormKeyDown(int key) {
  if (key != kEscapeKey) return;
  m_engine.Stop();
  if (m_repaintMainWindow) m_repaintMainWindow();
}

bool TMonitor1::FormCloseQuery() {
  // The window manager closing the display (at logout, say) ends the session
  // unfinished; a refusal would leave the program behind.
  Interrupt();
  return true;
}

void TMonitor1::Timer1Timer() { m_engine.Click(); }

void TMonitor1::HidePointer(bool hidden) {
  platform::WindowSystem& system = App().System();
  system.SetPointerVisible(!hidden);
  if (hidden) {
    const platform::Size screen = system.ScreenSize();
    system.MovePointer({screen.width - 1, screen.height - 1});
  } else {
    system.MovePointer(SavedCursor);
  }
}

void TMonitor1::ShowFailure(const std::string& text) {
  platform::MessageBoxRequest request;
  request.text = text;
  request.caption = kErrorCaption;
  request.icon = platform::MessageIcon::Error;
  request.buttons = platform::MessageButtons::Ok;
  request.systemModal = true;
  App().ShowMessage(std::move(request));
}

}  // namespace varnel
