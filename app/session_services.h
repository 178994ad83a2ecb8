#pragma once
// What the session display takes from the system the program runs on: the
// periodic timers, the graphics services on SDL, pauses of the window's
// thread, synthesised clicks through X, and real-time scheduling for the
// timing threads (RealtimeKit first) unless VARNEL_REALTIME=off. One per
// run of the program.

#include <cstdlib>
#include <functional>

#include "app/desktop_window_system.h"
#include "app/session_launch.h"
#include "backends/dbus/realtime_kit.h"
#include "backends/posix/periodic_timers.h"
#include "backends/posix/thread_scheduling.h"
#include "backends/sdl/sdl_graphics.h"
#include "backends/x11/x_test_clicker.h"
#include "toolkit/application.h"
#include "windows/session_display_window.h"

namespace varnel::app {

class SystemSessionServices {
 public:
  explicit SystemSessionServices(toolkit::Application& app)
      : m_realtime(RealtimeRequested(std::getenv(kRealtimeVariable))),
        m_graphics(app.System(), app.Poster(), {}, DesktopServerPictures, DesktopScreenFeedback) {}

  // The services of one display window; they stay valid while this object
  // lives.
  windows::SessionDisplayServices ForDisplay(std::function<void()> repaintMainWindow);

 private:
  posix::PosixPeriodicTimers m_timers;
  dbus::RealtimeKit m_realtimeKit;
  posix::PosixThreadScheduling m_scheduling{&m_realtimeKit};
  const bool m_realtime;
  sdl::SdlGraphicsServices m_graphics;
  x11::XTestClicker m_clicker;
};

}  // namespace varnel::app
