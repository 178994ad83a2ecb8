#include "app/session_services.h"

#include <chrono>
#include <thread>
#include <utility>

namespace varnel {

SessionDisplayServices SystemSessionServices::ForDisplay(std::function<void()> repaintMainWindow) {
  return {{m_timers, [this] { return m_graphics.CreateGraphics(); },
           [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); },
           [this] { m_clicker.LeftClick(); }, [this] { m_graphics.CancelPresents(); },
           [this](bool lost) { m_graphics.SetDisplayLost(lost); }},
          std::move(repaintMainWindow)};
}

}  // namespace varnel
