#include "app/session_services.h"

#include <chrono>
#include <thread>
#include <utility>

#include "backends/sdl/sdl_window_system.h"

namespace varnel::app {

windows::SessionDisplayServices SystemSessionServices::ForDisplay(
    std::function<void()> repaintMainWindow) {
  return {{m_timers, [this] { return m_graphics.CreateGraphics(); },
           [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); },
           [this] {
             // Clicks through X reach only X clients: natively on Wayland
             // they would go to Xwayland, where nobody counts them.
             if (sdl::SdlWindowsOnX11()) m_clicker.LeftClick();
           },
           [this] { m_graphics.CancelPresents(); },
           [this](bool lost) { m_graphics.SetDisplayLost(lost); },
           m_realtime ? &m_scheduling : nullptr},
          std::move(repaintMainWindow)};
}

}  // namespace varnel::app
