#pragma once
// The full-screen session display: a black, topmost window in which a
// PhaseEngine plays the session. The window hands the engine its native
// window, its events (activation, Escape, focus, minimising), its thread for
// posted tasks and a click timer, refuses to close while the session plays,
// and closes and shows the failure text when the engine says so.
//
// Use (the session launch):
//   SessionDisplayWindow monitor(app, services);     // OnCreate
//   monitor.Engine().Inputs = ...;
//   monitor.ShowModal();                  // returns once the window closed
//   monitor.Interrupt();                  // a quit ended the modal run early
//   monitor.Outcome() ...                 // counted only when Completed, or
//                                         // Aborted and the user says so

#include <cstdint>
#include <functional>
#include <string>

#include "base/geometry.h"
#include "display/phase_engine.h"
#include "display/session_outcome.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "windows/full_screen.h"

namespace varnel::windows {

// What the display takes from outside the window toolkit.
struct SessionDisplayServices {
  display::PhaseEngineServices engine;
  // Asks the main window to repaint once the display has gone.
  std::function<void()> repaintMainWindow;
};

inline constexpr char kErrorCaption[] = "Ошибка!";

class SessionDisplayWindow : public toolkit::Form {
 public:
  SessionDisplayWindow(toolkit::Application& app, SessionDisplayServices services);
  ~SessionDisplayWindow() override;

  display::PhaseEngine& Engine() { return m_engine; }
  const display::PhaseEngine& Engine() const { return m_engine; }
  display::SessionOutcome Outcome() const { return m_engine.Outcome(); }

  // Ends a session still playing as interrupted: the program is told to end
  // (its modal run ended early).
  void Interrupt();

  base::Point SavedCursor;
  // The clicks every kClickIntervalMs while a session plays.
  toolkit::Timer clickTimer;

  // The window's events.
  void OnCreate();
  void OnActivate();
  void OnKeyDown(int key);
  bool OnCloseQuery();
  void OnClickTimer();

 protected:
  bool CloseQuery() override { return OnCloseQuery(); }
  void Shown() override;
  void Activated() override { OnActivate(); }
  void KeyDown(int key) override { OnKeyDown(key); }
  void FocusChanged(bool focused) override { m_engine.FocusChanged(focused); }
  void Minimised(bool minimised) override { m_engine.Minimised(minimised); }

 private:
  display::PhaseEngineWindow Hooks();
  void HidePointer(bool hidden);
  void ShowFailure(const std::string& text);

  std::function<void()> m_repaintMainWindow;
  // Starts the session once the window is on the screen and covers it, and
  // ends it as failed when that has not come to pass in kCoverTimeoutMs.
  CoverWatch m_cover;
  // Last, so that it goes first: its destructor stops the ticks while the
  // rest of the window still exists.
  display::PhaseEngine m_engine;
};

}  // namespace varnel::windows
