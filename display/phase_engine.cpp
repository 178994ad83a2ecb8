#include "display/phase_engine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <span>
#include <utility>

#include "display/figure_frame.h"
#include "display/figures.h"

namespace varnel::display {

namespace {

constexpr std::uint32_t kMillisecondsPerSecond = 1000;

std::size_t Index(int phase) { return static_cast<std::size_t>(phase - 1); }

}  // namespace

std::uint16_t PeriodForRate(float rate) {
  if (!(rate > 0.0f)) return kFallbackPeriodMs;
  const double quotient = std::trunc(kHalfCycleMs / static_cast<double>(rate));
  // fmod keeps the low 16 bits of any quotient without an overflowing cast.
  const auto period = static_cast<std::uint16_t>(std::fmod(quotient, 65536.0));
  return period == 0 ? kShortestPeriodMs : period;
}

PhaseEngine::PhaseEngine(PhaseEngineServices services, PhaseEngineWindow window)
    : m_services(std::move(services)),
      m_window(std::move(window)),
      m_device(m_services.graphicsFactory),
      m_threads(m_services.scheduling),
      m_self(std::make_shared<PhaseEngine*>(this)) {}

PhaseEngine::~PhaseEngine() {
  // The ticks hold a plain pointer to this engine: none may be running or
  // start once the destructor returns.
  if (SessionRunning.load()) {
    HaltTicks();
  } else {
    StopTimers();
  }
  m_device.ReleaseDisplayDevice();
}

void PhaseEngine::Start(platform::NativeWindow* window) {
  FillPalette(m_palette);
  SessionRunning.store(true);
  if (m_window.hidePointer) m_window.hidePointer(true);
  if (m_window.runClickTimer) m_window.runClickTimer(true);

  const PhaseInputs& in = Inputs;
  std::int64_t originUs = 0;
  try {
    m_device.CreateDisplayDevice(window);
    {
      std::lock_guard lock(m_timingMutex);
      m_path = m_device.Path();
      m_timing = PresentTiming(m_path.refreshHz > 0 ? 1'000'000 / m_path.refreshHz : 0);
      m_stamps = StampSummary{};
      m_warmUpLatenessUs.reset();
    }
    m_device.LoadCodeImage(in.codeImagePath);
    // Black frames while the display settles into its mode; the code image
    // is not shown before the first phase.
    for (int frame = 0; frame < kWarmUpFrames; ++frame) {
      const std::int64_t dueUs = m_services.timers.NowUs();
      m_device.DrawDarkFrame(false);
      RecordPresent(0, FrameKind::Dark, dueUs);
      if (m_services.sleep) m_services.sleep(kWarmUpPauseMs);
    }
    UseWarmUpStamps();
    // The session starts here; what is made ready from now on delays no
    // tick.
    originUs = m_services.timers.NowUs();
    Figure.store(in.figures[0]);
    // A vertex buffer that cannot be made at the start ends the session
    // like a failed set-up: a black screen with a hidden pointer waiting for
    // Escape would only look like a hang.
    m_device.CreateFigureBuffer(Figure.load());
  } catch (const DisplayError& failure) {
    Fail(failure.what());
    return;
  }

  m_threads.RaisePresenter();
  PhaseNumber.store(1);
  if (in.fadeFigures) {
    SelectColour(1);
    if (!Fade(0, kFullFigureSize, originUs)) return;
  }
  SelectColour(1);
  for (int phase = 1; phase <= 3; ++phase) {
    PhasePeriod[Index(phase)] = PeriodForRate(in.rates[Index(phase)]);
  }
  // A new figure costs its first present more than the ones after it.
  ReadyFigure();
  Toggle.store(0);
  StartPhaseTimer(1, originUs);
}

void PhaseEngine::StartPhaseTimer(int phase, std::int64_t originUs) {
  m_phaseOriginUs = originUs;
  // The same moment on the millisecond clock, which the phase's end is
  // measured on.
  const std::int64_t agoMs = (m_services.timers.NowUs() - originUs) / 1000;
  PhaseStart.store(m_services.timers.NowMs() - static_cast<std::uint32_t>(agoMs));
  // After each tick the timer thread asks for its scheduling; only the
  // session's first tick asks the system.
  TimerId.store(
      m_services.timers.StartPeriodicFrom(originUs, PhasePeriod[Index(phase)], [this, phase] {
        Tick(phase);
        m_threads.RaiseTimer();
      }));
}

std::int64_t PhaseEngine::TickDeadline(int phase, std::int64_t nowUs) const {
  const std::int64_t periodUs = std::int64_t{PhasePeriod[Index(phase)]} * 1000;
  // A quarter of a period either way of a deadline is still that deadline.
  const std::int64_t ticks = (nowUs - m_phaseOriginUs + periodUs / 4) / periodUs;
  return m_phaseOriginUs + std::max<std::int64_t>(ticks, 1) * periodUs;
}

void PhaseEngine::Tick(int phase) {
  const std::int64_t dueUs = TickDeadline(phase, m_services.timers.NowUs());
  if (Toggle.load() == 1) {
    if (!SessionRunning.load()) return;
    RenderFigure(kFullFigureSize);
    RecordPresent(phase, FrameKind::Figure, dueUs);
    Toggle.store(0);
    return;
  }
  if (!SessionRunning.load()) return;
  const PhaseInputs& in = Inputs;
  m_device.DrawDarkFrame(in.showCodeImage);
  RecordPresent(phase, FrameKind::Dark, dueUs);

  // Unsigned 32-bit difference: right across the clock's wrap.
  const std::uint32_t elapsed = m_services.timers.NowMs() - PhaseStart.load();
  if (elapsed <= std::uint32_t{in.durations[Index(phase)]} * kMillisecondsPerSecond) {
    Toggle.store(1);
    return;
  }

  // The phase has ended; one periodic timer at a time.
  m_services.timers.Stop(TimerId.load());
  // The next phase's schedule follows on the frame shown last before it.
  std::int64_t lastDueUs = dueUs;
  try {
    if (in.fadeFigures && !Fade(kFullFigureSize, 0, lastDueUs)) return;
    if (phase == 3) {
      HoldLastFrame();
      PostToWindow([](PhaseEngine& engine) {
        engine.EndSession(SessionOutcome::Completed);
        if (engine.m_window.close) engine.m_window.close();
      });
      return;
    }
    if (in.fadeFigures) {
      SelectColour(phase + 1);
      Figure.store(in.figures[Index(phase + 1)]);
      m_device.CreateFigureBuffer(Figure.load());
      if (!Fade(0, kFullFigureSize, lastDueUs)) return;
    }
    EnterPhase(phase + 1, lastDueUs);
  } catch (const std::exception& failure) {
    // Nothing may escape onto the timer thread; the window's thread ends
    // the session and reports it.
    PostToWindow(
        [message = std::string(failure.what())](PhaseEngine& engine) { engine.Fail(message); });
  }
}

void PhaseEngine::EnterPhase(int phase, std::int64_t originUs) {
  if (!SessionRunning.load()) return;
  const PhaseInputs& in = Inputs;
  PhaseNumber.store(static_cast<std::uint8_t>(phase));
  Figure.store(in.figures[Index(phase)]);
  // With fading the buffer was made for this figure before the fade-in.
  if (!in.fadeFigures) m_device.CreateFigureBuffer(Figure.load());
  SelectColour(phase);
  ReadyFigure();
  // Phase 2 opens with a figure frame, phase 3 with a second dark frame. Set
  // before the timer starts, so that its first tick cannot come first.
  Toggle.store(phase == 2 ? 1 : 0);
  StartPhaseTimer(phase, originUs);
}

void PhaseEngine::RecordPresent(int phase, FrameKind kind, std::int64_t dueUs) {
  const std::optional<platform::PresentStamp>& stamp = m_device.LastPresent();
  if (!stamp) return;
  std::vector<platform::ScreenAnswer> answers = m_device.TakeScreenAnswers();
  std::lock_guard lock(m_timingMutex);
  RecordAll(m_late.Presented({phase, kind, dueUs}, *stamp, answers));
}

void PhaseEngine::RecordAll(const std::vector<LateStamps<PresentInfo>::Shown>& shown) {
  for (const auto& [info, stamp] : shown) RecordShown(info, stamp);
}

void PhaseEngine::RecordShown(const PresentInfo& info, const platform::PresentStamp& stamp) {
  m_stamps.Record(stamp);
  if (info.phase == 0 && stamp.kind == platform::StampKind::Screen) {
    const std::int64_t latenessUs = stamp.shownUs - info.dueUs;
    m_warmUpLatenessUs = std::min(m_warmUpLatenessUs.value_or(latenessUs), latenessUs);
  }
  m_timing.Record(info.phase, info.kind, info.dueUs, stamp.shownUs);
  m_changes.Record(info.phase, info.kind, info.dueUs, stamp.shownUs);
}

void PhaseEngine::UseWarmUpStamps() {
  std::lock_guard lock(m_timingMutex);
  if (m_stamps.Kind() != platform::StampKind::Screen) return;
  const std::int64_t periodUs = m_stamps.RefreshPeriodUs();
  m_timing.SetRefresh(periodUs > 0           ? periodUs
                      : m_path.refreshHz > 0 ? 1'000'000 / m_path.refreshHz
                                             : 0,
                      m_warmUpLatenessUs.value_or(0));
}

void PhaseEngine::HoldLastFrame() {
  if (!m_services.sleep) return;
  std::int64_t periodUs = 0;
  {
    std::lock_guard lock(m_timingMutex);
    periodUs = m_stamps.RefreshPeriodUs();
    if (periodUs <= 0 && m_path.refreshHz > 0) periodUs = 1'000'000 / m_path.refreshHz;
  }
  const std::int64_t holdUs =
      LastFrameHoldUs(m_device.LastPresent(), periodUs, m_services.timers.NowUs());
  if (holdUs > 0) m_services.sleep(static_cast<int>((holdUs + 999) / 1000));
  std::vector<platform::ScreenAnswer> answers = m_device.TakeScreenAnswers();
  std::lock_guard lock(m_timingMutex);
  RecordAll(m_late.Finish(answers));
}

SessionTiming PhaseEngine::Timing() {
  std::lock_guard lock(m_timingMutex);
  // A session ended early leaves its last presents waiting.
  RecordAll(m_late.Finish({}));
  SessionTiming timing{
      m_path, {}, m_changes.Changes(), m_threads.Record(), m_stamps.Kind(), m_stamps.RefreshHz()};
  if (timing.refreshHz <= 0) timing.refreshHz = m_path.refreshHz;
  for (int phase = 1; phase <= 3; ++phase) timing.phases[Index(phase)] = m_timing.Phase(phase);
  return timing;
}

void PhaseEngine::FailBeforeStart(const std::string& message) {
  if (!Started()) Fail(message);
}

void PhaseEngine::Stop() {
  HaltTicks();
  EndSession(SessionOutcome::Aborted);
  if (m_window.close) m_window.close();
}

bool PhaseEngine::Interrupt() {
  if (!SessionRunning.load()) return false;
  HaltTicks();
  EndSession(SessionOutcome::Interrupted);
  return true;
}

void PhaseEngine::Click() {
  if (m_services.leftClick) m_services.leftClick();
}

void PhaseEngine::FocusChanged(bool focused) {
  m_focused = focused;
  UpdateDisplayLost();
}

void PhaseEngine::Minimised(bool minimised) {
  m_minimised = minimised;
  UpdateDisplayLost();
}

void PhaseEngine::UpdateDisplayLost() {
  if (m_services.displayLost) m_services.displayLost(!m_focused || m_minimised);
}

void PhaseEngine::EndSession(SessionOutcome outcome) {
  SessionRunning.store(false);
  m_threads.Restore();
  m_outcome = outcome;
  if (outcome != SessionOutcome::Failed) m_failureText.clear();
  if (m_window.hidePointer) m_window.hidePointer(false);
  if (m_window.runClickTimer) m_window.runClickTimer(false);
  m_device.ReleaseDisplayDevice();
}

void PhaseEngine::Fail(const std::string& message) {
  m_failureText = message;
  EndSession(SessionOutcome::Failed);
  if (m_window.close) m_window.close();
  if (m_window.showFailure) m_window.showFailure(message);
}

void PhaseEngine::SelectColour(int which) {
  m_colour.SelectColour(which, SessionRunning.load(),
                        std::span<const std::uint16_t, 3>(Inputs.colours), m_palette);
}

void PhaseEngine::RenderFigure(int size) {
  const FrameColours colours{m_colour, m_palette, std::span<const std::uint16_t, 3>(Inputs.colours),
                             PhaseNumber.load(), [this] { return SessionRunning.load(); }};
  m_device.RenderFigureFrame(size, Figure.load(), colours, Inputs.showCodeImage);
}

void PhaseEngine::ReadyFigure() {
  ColourState colour = m_colour;
  const FrameColours colours{colour, m_palette, std::span<const std::uint16_t, 3>(Inputs.colours),
                             PhaseNumber.load(), [this] { return SessionRunning.load(); }};
  m_device.ReadyFigureFrame(kFullFigureSize, Figure.load(), colours, Inputs.showCodeImage);
}

bool PhaseEngine::Fade(int from, int to, std::int64_t& lastDueUs) {
  const int step = from < to ? kFadeStep : -kFadeStep;
  for (int size = from;; size += step) {
    if (!SessionRunning.load()) return false;
    const std::int64_t dueUs = m_services.timers.NowUs();
    RenderFigure(size);
    RecordPresent(0, FrameKind::Figure, dueUs);
    lastDueUs = dueUs;
    if (size == to) return true;
  }
}

void PhaseEngine::HaltTicks() {
  SessionRunning.store(false);
  if (m_services.cancelPresents) m_services.cancelPresents();
  StopTimers();
}

void PhaseEngine::StopTimers() {
  // Stop waits for a tick in progress; such a tick may just have entered the
  // next phase and started its timer, so stop until none is new.
  for (;;) {
    const platform::PeriodicTimers::TimerId id = TimerId.load();
    if (id == 0) break;
    m_services.timers.Stop(id);
    if (TimerId.load() == id) break;
  }
}

void PhaseEngine::PostToWindow(std::function<void(PhaseEngine&)> task) {
  if (!m_window.post) return;
  std::weak_ptr<PhaseEngine*> self = m_self;
  m_window.post([self = std::move(self), task = std::move(task)] {
    const std::shared_ptr<PhaseEngine*> alive = self.lock();
    // A stop that came first (Escape) has already ended the session.
    if (alive && (*alive)->SessionRunning.load()) task(**alive);
  });
}

}  // namespace varnel::display
