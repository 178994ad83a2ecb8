#include "display/MonitorForm.h"

#include <cmath>
#include <cstddef>
#include <exception>
#include <span>
#include <utility>

#include "platform/message_box.h"
#include "platform/window_system.h"

namespace varnel {

std::atomic<TMonitor1*> Monitor1{nullptr};
std::atomic<bool> SessionRunning{false};
std::atomic<bool> SessionAborted{false};

namespace {

constexpr std::uint32_t kMillisecondsPerSecond = 1000;
constexpr int kEscapeKey = 0x1B;

std::size_t Index(int phase) { return static_cast<std::size_t>(phase - 1); }

// The timer callback of a phase: the window is looked up at every tick.
std::function<void()> TickOf(int phase) {
  return [phase] {
    if (TMonitor1* monitor = Monitor1.load()) monitor->PhaseTick(phase);
  };
}

}  // namespace

std::uint16_t PeriodForRate(float rate) {
  if (!(rate > 0.0f)) return kFallbackPeriodMs;
  const double quotient = std::trunc(kHalfCycleMs / static_cast<double>(rate));
  // fmod keeps the low 16 bits of any quotient without an overflowing cast.
  const auto period = static_cast<std::uint16_t>(std::fmod(quotient, 65536.0));
  return period == 0 ? kShortestPeriodMs : period;
}

TMonitor1::TMonitor1(platform::Application& app, MonitorServices services)
    : platform::Form(app),
      Timer1(app),
      m_services(std::move(services)),
      m_device(m_services.graphicsFactory),
      m_self(std::make_shared<TMonitor1*>(this)) {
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
  Monitor1.store(this);
}

TMonitor1::~TMonitor1() {
  // Later ticks find no window; a tick in progress is waited for below, so
  // a window destroyed while its session plays leaves nothing running. The
  // flags are left alone unless this window is the current display.
  TMonitor1* self = this;
  const bool current = Monitor1.compare_exchange_strong(self, nullptr);
  if (current && SessionRunning.load()) {
    HaltTicks();
  } else if (const auto id = TimerId.load(); id != 0) {
    m_services.timers.Stop(id);
  }
  m_device.ReleaseDisplayDevice();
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
  if (Visible() && !SessionRunning.load()) StartSession();
}

void TMonitor1::StartSession() {
  FillPalette(m_palette);
  SessionRunning.store(true);
  platform::WindowSystem& system = App().System();
  system.SetPointerVisible(false);
  const platform::Size screen = system.ScreenSize();
  system.MovePointer({screen.width - 1, screen.height - 1});
  Timer1.SetEnabled(true);

  try {
    m_device.CreateDisplayDevice(Native());
    m_device.LoadCodeImage(CodeImagePath);
    // Black frames while the display settles into its mode; the code image
    // is not shown before the first phase.
    for (int frame = 0; frame < kWarmUpFrames; ++frame) {
      m_device.DrawDarkFrame(false);
      if (m_services.sleep) m_services.sleep(kWarmUpPauseMs);
    }
    Figure.store(PhaseFigure[0]);
    // A vertex buffer that cannot be made at the start ends the session
    // like a failed set-up: a black screen with a hidden pointer waiting for
    // Escape would only look like a hang.
    m_device.CreateFigureBuffer(Figure.load());
  } catch (const DisplayError& failure) {
    FailSession(failure.what());
    return;
  }

  PhaseNumber.store(1);
  if (FadeFigures) {
    SelectColour(1);
    if (!Fade(0, kFullFigureSize)) return;
  }
  SelectColour(1);
  for (int phase = 1; phase <= 3; ++phase) {
    PhasePeriod[Index(phase)] = PeriodForRate(PhaseRate[Index(phase)]);
  }
  PhaseStart.store(m_services.timers.NowMs());
  Toggle.store(0);
  TimerId.store(m_services.timers.StartPeriodic(PhasePeriod[0], TickOf(1)));
}

void TMonitor1::PhaseTick(int phase) {
  if (Toggle.load() == 1) {
    if (!SessionRunning.load()) return;
    RenderFigure(kFullFigureSize);
    Toggle.store(0);
    return;
  }
  if (!SessionRunning.load()) return;
  m_device.DrawDarkFrame(ShowCodeImage);

  // Unsigned 32-bit difference: right across the clock's wrap.
  const std::uint32_t elapsed = m_services.timers.NowMs() - PhaseStart.load();
  if (elapsed <= std::uint32_t{PhaseDuration[Index(phase)]} * kMillisecondsPerSecond) {
    Toggle.store(1);
    return;
  }

  // The phase has ended; one periodic timer at a time.
  m_services.timers.Stop(TimerId.load());
  try {
    if (FadeFigures && !Fade(kFullFigureSize, 0)) return;
    if (phase == 3) {
      PostToWindow([](TMonitor1& monitor) { monitor.StopSession(true); });
      return;
    }
    if (FadeFigures) {
      SelectColour(phase + 1);
      Figure.store(PhaseFigure[Index(phase + 1)]);
      m_device.CreateFigureBuffer(Figure.load());
      if (!Fade(0, kFullFigureSize)) return;
    }
    EnterPhase(phase + 1);
  } catch (const std::exception& failure) {
    // Nothing may escape onto the timer thread; the window's thread ends
    // the session and reports it.
    PostToWindow([message = std::string(failure.what())](TMonitor1& monitor) {
      monitor.FailSession(message);
    });
  }
}

void TMonitor1::EnterPhase(int phase) {
  if (!SessionRunning.load()) return;
  PhaseNumber.store(static_cast<std::uint8_t>(phase));
  Figure.store(PhaseFigure[Index(phase)]);
  // With fading the buffer was made for this figure before the fade-in.
  if (!FadeFigures) m_device.CreateFigureBuffer(Figure.load());
  SelectColour(phase);
  // Phase 2 opens with a figure frame, phase 3 with a second dark frame. Set
  // before the timer starts, so that its first tick cannot come first.
  Toggle.store(phase == 2 ? 1 : 0);
  PhaseStart.store(m_services.timers.NowMs());
  TimerId.store(m_services.timers.StartPeriodic(PhasePeriod[Index(phase)], TickOf(phase)));
}

void TMonitor1::StopSession(bool completed) {
  EndSession(completed ? SessionOutcome::Completed : SessionOutcome::Aborted);
  Close();
}

void TMonitor1::Interrupt() {
  if (!SessionRunning.load()) return;
  HaltTicks();
  EndSession(SessionOutcome::Interrupted);
  if (m_services.repaintMainWindow) m_services.repaintMainWindow();
}

void TMonitor1::EndSession(SessionOutcome outcome) {
  SessionRunning.store(false);
  m_outcome = outcome;
  platform::WindowSystem& system = App().System();
  system.SetPointerVisible(true);
  SessionAborted.store(outcome != SessionOutcome::Completed);
  Timer1.SetEnabled(false);
  system.MovePointer(SavedCursor);
  m_device.ReleaseDisplayDevice();
}

void TMonitor1::FormKeyDown(int key) {
  if (key != kEscapeKey) return;
  HaltTicks();
  StopSession(false);
  if (m_services.repaintMainWindow) m_services.repaintMainWindow();
}

bool TMonitor1::FormCloseQuery() {
  // The window manager closing the display (at logout, say) ends the session
  // unfinished; a refusal would leave the program behind.
  Interrupt();
  return true;
}

void TMonitor1::Timer1Timer() {
  if (m_services.leftClick) m_services.leftClick();
}

void TMonitor1::FocusChanged(bool focused) {
  m_focused = focused;
  UpdateDisplayLost();
}

void TMonitor1::Minimised(bool minimised) {
  m_minimised = minimised;
  UpdateDisplayLost();
}

void TMonitor1::UpdateDisplayLost() {
  if (m_services.displayLost) m_services.displayLost(!m_focused || m_minimised);
}

void TMonitor1::SelectColour(int which) {
  m_colour.SelectColour(which, SessionRunning.load(),
                        std::span<const std::uint16_t, 3>(PhaseColour), m_palette);
}

void TMonitor1::RenderFigure(int size) {
  const FrameColours colours{m_colour, m_palette, std::span<const std::uint16_t, 3>(PhaseColour),
                             PhaseNumber.load(), [] { return SessionRunning.load(); }};
  m_device.RenderFigureFrame(size, Figure.load(), colours, ShowCodeImage);
}

bool TMonitor1::Fade(int from, int to) {
  const int step = from < to ? kFadeStep : -kFadeStep;
  for (int size = from;; size += step) {
    if (!SessionRunning.load()) return false;
    RenderFigure(size);
    if (size == to) return true;
  }
}

void TMonitor1::FailSession(const std::string& message) {
  EndSession(SessionOutcome::Failed);
  Close();
  platform::MessageBoxRequest request;
  request.text = message;
  request.caption = kErrorCaption;
  request.icon = platform::MessageIcon::Error;
  request.buttons = platform::MessageButtons::Ok;
  request.systemModal = true;
  App().ShowMessage(std::move(request));
}

void TMonitor1::HaltTicks() {
  SessionRunning.store(false);
  if (m_services.cancelPresents) m_services.cancelPresents();
  // Stop waits for a tick in progress; such a tick may just have
  // entered the next phase and started its timer, so kill until none is new.
  for (;;) {
    const platform::PeriodicTimers::TimerId id = TimerId.load();
    if (id == 0) break;
    m_services.timers.Stop(id);
    if (TimerId.load() == id) break;
  }
}

void TMonitor1::PostToWindow(std::function<void(TMonitor1&)> task) {
  std::weak_ptr<TMonitor1*> self = m_self;
  App().Post([self = std::move(self), task = std::move(task)] {
    const std::shared_ptr<TMonitor1*> alive = self.lock();
    // A stop that came first (Escape) has already ended the session.
    if (alive && SessionRunning.load()) task(**alive);
  });
}

}  // namespace varnel
