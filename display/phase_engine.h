#pragma once
// The timed phase engine of a session: a warm-up, then three phases, each
// alternating a figure frame and a dark frame at the phase's rate on a
// periodic timer, with fades between them when asked; the clicks that keep
// the user counted as present; and how the session ended. It knows no window
// toolkit: the window that shows the session supplies its native window, runs
// the engine's posted tasks and its click timer, and closes when told.
//
// Threads: Start, the stops and the window's notifications run on the
// window's thread; the ticks, with the fades and phase changes they do, run
// on the timer thread. The two share SessionRunning, the engine state (atomic
// where both touch it) and the graphics device, which serialises its calls.
// A stop clears SessionRunning before anything else, and every tick and fade
// step tests it before drawing. The timer thread never calls the window: it
// posts the end of a session, and a failure, to the window's thread. While
// the phases play both threads have real-time scheduling where the system
// grants it (TimingThreads).
//
// The ticks reach the engine by a plain pointer: every stop, and the
// destructor, stop the timer (which waits for a tick in progress) until no
// tick has started a newer one, so no tick outlives the engine. Posted tasks
// hold a weak reference and do nothing once the engine is gone or the
// session has stopped.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "display/display_device.h"
#include "display/late_stamps.h"
#include "display/palette.h"
#include "display/phase_change_timing.h"
#include "display/present_timing.h"
#include "display/session_outcome.h"
#include "display/session_record.h"
#include "display/stamp_summary.h"
#include "display/timing_threads.h"
#include "platform/graphics_device.h"
#include "platform/periodic_timers.h"
#include "platform/thread_scheduling.h"

namespace varnel::display {

inline constexpr int kFadeStep = 2;
inline constexpr int kWarmUpFrames = 10;
inline constexpr int kWarmUpPauseMs = 69;
inline constexpr int kClickIntervalMs = 30000;
inline constexpr double kHalfCycleMs = 500.0;
// Used instead of a rate of zero or below (or not a number): one flicker a
// second, so that a bad course still shows a steady, harmless display.
inline constexpr std::uint16_t kFallbackPeriodMs = 500;
// Used when the rate is so high that the period truncates to 0 ms, which
// would start no timer at all: the fastest period the timer takes.
inline constexpr std::uint16_t kShortestPeriodMs = 1;

// The tick period in ms for a flicker rate in Hz: half a cycle, truncated,
// kept in 16 bits. See the two constants above for the rates that give none.
std::uint16_t PeriodForRate(float rate);

// What one session plays, one element per phase.
struct PhaseInputs {
  std::array<std::uint16_t, 3> durations{};  // seconds
  std::array<std::uint16_t, 3> colours{};    // palette indices
  std::array<float, 3> rates{};              // Hz
  std::array<std::uint8_t, 3> figures{};     // figure numbers 1..14
  bool fadeFigures = false;
  bool showCodeImage = false;
  // The code image file drawn on the frames when showCodeImage is set;
  // empty when there is none.
  std::filesystem::path codeImagePath;
};

// What the engine takes from the system it runs on.
struct PhaseEngineServices {
  platform::PeriodicTimers& timers;
  GraphicsFactory graphicsFactory;
  // Pauses the window's thread between the warm-up frames.
  std::function<void(int ms)> sleep;
  // A synthesised left click (press and release) that leaves the pointer
  // where it is; it keeps the system counting the user as present.
  std::function<void()> leftClick;
  // Makes a present waiting on the window's thread, and every later one,
  // return at once; called at a stop before the timer is stopped, since a
  // tick may be waiting on a present while the stop waits for the tick.
  std::function<void()> cancelPresents;
  // Told whenever the display window loses the focus or is minimised (true)
  // and when it is back (false): the device is lost meanwhile.
  std::function<void(bool lost)> displayLost;
  // Real-time scheduling for the timer thread and the window's thread while
  // a session plays; null: the request is switched off.
  platform::ThreadScheduling* scheduling = nullptr;
};

// What the engine asks of the window that shows it. Every hook but post is
// called on the window's thread.
struct PhaseEngineWindow {
  // Runs the task on the window's thread later; called from the timer thread.
  std::function<void(std::function<void()> task)> post;
  // True when the session takes the screen: the pointer is hidden in the
  // screen's far corner. False when it gives the screen back: the pointer
  // shows again where it was before.
  std::function<void(bool hidden)> hidePointer;
  // Runs or stops the window's click timer, every kClickIntervalMs on the
  // window's thread, whose ticks call Click.
  std::function<void(bool running)> runClickTimer;
  // The session has ended by itself, by Stop or by a failure: the window
  // closes.
  std::function<void()> close;
  // A failure's text for the user, after close.
  std::function<void(const std::string& text)> showFailure;
};

// How a session's presents reached the screen: the path they took, per
// phase their timing, and each change of phase.
struct SessionTiming {
  platform::PresentPath path;
  std::array<PhaseTiming, 3> phases{};
  std::vector<PhaseChange> changes;
  // What the timing threads had while the session played.
  SchedulingRecord scheduling;
  // Whether every present's stamp was a screen time.
  platform::StampKind stamps = platform::StampKind::Handover;
  // The refresh rate the screen stamps showed, else the path's; 0 when
  // unknown.
  double refreshHz = 0;
};

class PhaseEngine {
 public:
  PhaseEngine(PhaseEngineServices services, PhaseEngineWindow window);
  // Stops the ticks for good (a session still playing is left unaccounted)
  // and releases the device.
  ~PhaseEngine();
  PhaseEngine(const PhaseEngine&) = delete;
  PhaseEngine& operator=(const PhaseEngine&) = delete;

  // Filled before Start; read-only while the session plays.
  PhaseInputs Inputs;

  // Engine state, written by the engine; readable from either thread.
  // Set while a session plays; every stop clears it first.
  std::atomic<bool> SessionRunning{false};
  std::atomic<std::uint8_t> PhaseNumber{0};
  std::atomic<std::uint8_t> Figure{0};
  // 0: the next tick draws a dark frame and tests for the phase end;
  // 1: the next tick draws a figure frame.
  std::atomic<std::uint8_t> Toggle{0};
  // On the millisecond clock: where the current phase's schedule began.
  std::atomic<std::uint32_t> PhaseStart{0};
  // Written before the first timer starts, read-only afterwards.
  std::array<std::uint16_t, 3> PhasePeriod{};
  std::atomic<platform::PeriodicTimers::TimerId> TimerId{0};

  // On the window's thread once it shows: the warm-up, the first fade-in and
  // the first phase's timer, the device made for `window`. A set-up failure
  // ends the session at once as Failed.
  void Start(platform::NativeWindow* window);
  // Whether Start has run (or the session failed before it could).
  bool Started() const { return SessionRunning.load() || m_outcome != SessionOutcome::NotPlayed; }
  // The session cannot start at all (its window never came to cover the
  // screen): it ends as Failed with this text, the window closes and shows
  // it. Does nothing once started.
  void FailBeforeStart(const std::string& message);
  // The timer's callback in a phase, on the timer thread.
  void Tick(int phase);
  // Makes `phase` the current one and starts its timer, whose first tick is
  // due one period after `originUs` (the microsecond clock), when the frame
  // shown last before the phase was due: the tick that ended the phase
  // before, or the last frame of a fade. From the tick that ended the phase
  // before; what it costs delays no tick.
  void EnterPhase(int phase, std::int64_t originUs);
  // The user ends the session (Escape): Aborted, and the window closes.
  void Stop();
  // Ends a session still playing as Interrupted, without closing the window:
  // the program is told to end (its modal run ended early), or the window is
  // being closed. False when no session was playing.
  bool Interrupt();
  // A tick of the window's click timer.
  void Click();
  // Whether the window has the focus, and is minimised; the display counts
  // as lost while it is out of sight.
  void FocusChanged(bool focused);
  void Minimised(bool minimised);

  SessionOutcome Outcome() const { return m_outcome; }
  // The text shown for a Failed session; empty otherwise.
  const std::string& FailureText() const { return m_failureText; }
  const DisplayDevice& Device() const { return m_device; }
  // The timing of the session's phase frames so far (fades and warm-up are
  // not phase frames); from any thread.
  SessionTiming Timing();

 private:
  void SelectColour(int which);
  void RenderFigure(int size);
  // Makes the current phase's full figure frame ready ahead of its first
  // present, drawn from a copy of the colour state, which it leaves as it
  // was.
  void ReadyFigure();
  // One fade: figure frames from `from` to `to` in steps of kFadeStep, each
  // paced by its present; false when a stop cut it short. `lastDueUs` is
  // when the last frame drawn was due.
  bool Fade(int from, int to, std::int64_t& lastDueUs);
  // The phase's timer on the schedule that began at `originUs`.
  void StartPhaseTimer(int phase, std::int64_t originUs);
  // The deadline of the tick of `phase` that runs at `nowUs`: its timer
  // serves each deadline at it or a little later, never by half a period.
  std::int64_t TickDeadline(int phase, std::int64_t nowUs) const;
  // The session's end as a set-up failure ends it.
  void Fail(const std::string& message);
  // What every way of ending a session does, closing aside.
  void EndSession(SessionOutcome outcome);
  // Stops the ticks for good: clears SessionRunning, cancels presents and
  // stops the timers.
  void HaltTicks();
  // Stops the current timer, again if a tick in progress started another.
  void StopTimers();
  // From the timer thread: the rest runs on the window's thread, and only
  // while this engine exists and its session has not stopped meanwhile.
  void PostToWindow(std::function<void(PhaseEngine&)> task);
  void UpdateDisplayLost();
  // Notes when the frame just drawn reached the screen; it was due at dueUs.
  // `phase` 0 for frames between phases (warm-up, fades).
  void RecordPresent(int phase, FrameKind kind, std::int64_t dueUs);
  struct PresentInfo {
    int phase = 0;
    FrameKind kind = FrameKind::Dark;
    std::int64_t dueUs = 0;
  };
  // With m_timingMutex held: a present whose stamp is final.
  void RecordShown(const PresentInfo& info, const platform::PresentStamp& stamp);
  void RecordAll(const std::vector<LateStamps<PresentInfo>::Shown>& shown);
  // After the warm-up: with screen stamps, the phases' missed refreshes are
  // counted at the refresh period those stamps showed, beyond the lateness
  // the way to the screen gives every frame.
  void UseWarmUpStamps();
  // Before the window goes at the end: a last frame only handed over (a
  // compositor shows it at its next repaint) stays a refresh after that; one
  // the screen stamped is shown already.
  void HoldLastFrame();

  PhaseEngineServices m_services;
  PhaseEngineWindow m_window;
  // Until told otherwise the window has the focus: a screen without a window
  // manager may never report it.
  bool m_focused = true;
  bool m_minimised = false;
  SessionOutcome m_outcome = SessionOutcome::NotPlayed;
  std::string m_failureText;
  DisplayDevice m_device;
  Palette m_palette{};
  ColourState m_colour;
  // Where the current phase's schedule began (microsecond clock); written
  // before its timer starts.
  std::int64_t m_phaseOriginUs = 0;
  mutable std::mutex m_timingMutex;
  platform::PresentPath m_path;
  PresentTiming m_timing{0};
  PhaseChangeTiming m_changes;
  TimingThreads m_threads;
  StampSummary m_stamps;
  // Presents waiting for the compositor's late answer; Timing gives back
  // what still waits.
  LateStamps<PresentInfo> m_late;
  // The least lateness of the warm-up frames' screen stamps: how late the
  // way to the screen makes every frame.
  std::optional<std::int64_t> m_warmUpLatenessUs;
  // Lets posted tasks find out whether this engine still exists.
  std::shared_ptr<PhaseEngine*> m_self;
};

}  // namespace varnel::display
