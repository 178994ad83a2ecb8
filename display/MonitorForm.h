#pragma once
// The full-screen session display: a window that plays three timed phases,
// each alternating a figure frame and a dark frame at the phase's rate, and
// the periodic ticks that drive it.
//
// Threads: the window's events, the start (warm-up and the first fade-in) and
// every stop run on the window's thread; the ticks, with the fades and phase
// changes they do, run on the timer thread. The two share the flags below,
// the engine state (atomic where both touch it) and the graphics device,
// which serialises its calls. A stop clears SessionRunning before anything
// else, and every tick and fade step tests it before drawing. The timer
// thread never touches window objects: it posts the end of a session, and a
// failure, to the window's thread.
//
// Use (the session launch):
//   TMonitor1 monitor(app, services);     // FormCreate
//   SessionAborted = false;  monitor.PhaseDuration = ...;  ...
//   monitor.ShowModal();                  // returns once the window closed
//   monitor.Interrupt();                  // a quit ended the modal run early
//   monitor.Outcome() ...                 // counted only when Completed, or
//                                         // Aborted and the user says so

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "display/display_device.h"
#include "display/figures.h"
#include "display/session_outcome.h"
#include "display/palette.h"
#include "platform/multimedia_timer.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/geometry.h"

namespace varnel {

class TMonitor1;

// The display that was created last; the ticks reach it only through this.
extern std::atomic<TMonitor1*> Monitor1;
// Set while a session plays; every stop clears it first.
extern std::atomic<bool> SessionRunning;
// Set by the display when a session did not complete (Escape, a failure);
// cleared when phase 3 ran out. The launch clears it before showing.
extern std::atomic<bool> SessionAborted;

// What the display takes from outside the window toolkit.
struct MonitorServices {
  platform::PeriodicTimers& timers;
  GraphicsFactory graphicsFactory;
  // Pauses the window's thread between the warm-up frames.
  std::function<void(int ms)> sleep;
  // A synthesised left click (press and release) that leaves the pointer
  // where it is; it keeps the system counting the user as present.
  std::function<void()> leftClick;
  // Makes a present waiting on the window's thread, and every later one,
  // return at once; called at a stop before the timer is killed, since a
  // tick may be waiting on a present while the stop waits for the tick.
  std::function<void()> cancelPresents;
  // Asks the main window to repaint once the display has gone.
  std::function<void()> repaintMainWindow;
  // Told whenever the display window loses the focus or is minimised (true)
  // and when it is back (false): the device is lost meanwhile.
  std::function<void(bool lost)> displayLost;
};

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
inline constexpr char kErrorCaption[] = "Ошибка!";

// The tick period in ms for a flicker rate in Hz: half a cycle, truncated,
// kept in 16 bits. See the two constants above for the rates that give none.
std::uint16_t PeriodForRate(float rate);

class TMonitor1 : public platform::Form {
 public:
  TMonitor1(platform::Application& app, MonitorServices services);
  ~TMonitor1() override;

  // Inputs, one element per phase, filled before the window is shown.
  std::array<std::uint16_t, 3> PhaseDuration{};  // seconds
  std::array<std::uint16_t, 3> PhaseColour{};    // palette indices
  std::array<float, 3> PhaseRate{};              // Hz
  std::array<std::uint8_t, 3> PhaseFigure{};     // figure numbers 1..14
  bool FadeFigures = false;
  bool ShowCodeImage = false;
  // The code image file drawn on the frames when ShowCodeImage is set; empty
  // when there is none.
  std::filesystem::path CodeImagePath;

  // Engine state.
  std::atomic<std::uint8_t> PhaseNumber{0};
  std::atomic<std::uint8_t> Figure{0};
  // 0: the next tick draws a dark frame and tests for the phase end;
  // 1: the next tick draws a figure frame.
  std::atomic<std::uint8_t> Toggle{0};
  std::atomic<std::uint32_t> PhaseStart{0};
  // Written before the first timer starts, read-only afterwards.
  std::array<std::uint16_t, 3> PhasePeriod{};
  std::atomic<platform::PeriodicTimers::TimerId> TimerId{0};
  platform::Point SavedCursor;

  platform::Timer Timer1;

  // The engine's operations.
  void StartSession();
  void PhaseTick(int phase);
  void EnterPhase(int phase);
  void StopSession(bool completed);
  // Ends a session still playing as interrupted: the program is told to end
  // (its modal run ended early), or the display's window is being closed.
  void Interrupt();
  SessionOutcome Outcome() const { return m_outcome; }

  // The window's events.
  void FormCreate();
  void FormActivate();
  void FormKeyDown(int key);
  bool FormCloseQuery();
  void Timer1Timer();

  const DisplayDevice& Device() const { return m_device; }

 protected:
  bool CloseQuery() override { return FormCloseQuery(); }
  void Activated() override { FormActivate(); }
  void KeyDown(int key) override { FormKeyDown(key); }
  void FocusChanged(bool focused) override;
  void Minimised(bool minimised) override;

 private:
  void SelectColour(int which);
  void RenderFigure(int size);
  // One fade: figure frames from `from` to `to` in steps of kFadeStep; false
  // when a stop cut it short.
  bool Fade(int from, int to);
  // The session's end as a set-up failure ends it, with the error box.
  void FailSession(const std::string& message);
  // What every way of ending a session does, closing aside.
  void EndSession(SessionOutcome outcome);
  // Stops the ticks for good: clears SessionRunning, cancels presents and
  // kills the timer, again if a tick in progress started another one.
  void HaltTicks();
  // From the timer thread: the rest runs on the window's thread, and only
  // while this window exists and its session has not stopped meanwhile.
  void PostToWindow(std::function<void(TMonitor1&)> task);

  // Whether the window is out of sight; reported through displayLost.
  void UpdateDisplayLost();

  MonitorServices m_services;
  // Until told otherwise the window has the focus: a screen without a window
  // manager may never report it.
  bool m_focused = true;
  bool m_minimised = false;
  SessionOutcome m_outcome = SessionOutcome::NotPlayed;
  DisplayDevice m_device;
  Palette m_palette{};
  ColourState m_colour;
  // Lets posted tasks find out whether this window still exists.
  std::shared_ptr<TMonitor1*> m_self;
};

}  // namespace varnel
