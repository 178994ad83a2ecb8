#pragma once
// The display check's full-screen window: once it covers the screen, a
// worker thread presents frames for the time asked, alternating two dark
// greys a few levels apart (no visible flicker), and notes each present's
// stamp; then the window closes. Escape ends the check early.
//
// Use (the display check tool):
//   DisplayCheckWindow window(app, services, seconds);
//   window.ShowModal();
//   window.Report() ...       // empty, with FailureText(), when it never ran

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "display/display_check.h"
#include "display/display_device.h"
#include "display/late_stamps.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "windows/full_screen.h"

namespace varnel::windows {

inline constexpr std::uint32_t kCheckGreyA = 0xFF141414;
inline constexpr std::uint32_t kCheckGreyB = 0xFF171717;
// Presents not judged while the display settles, as a session's warm-up.
inline constexpr int kCheckWarmUpPresents = 10;

struct DisplayCheckServices {
  display::GraphicsFactory graphicsFactory;
  // Makes a present waiting now, and every later one, return at once.
  std::function<void()> cancelPresents;
  // Microseconds of the steady clock the presents are stamped on.
  std::function<std::int64_t()> nowUs;
};

class DisplayCheckWindow : public toolkit::Form {
 public:
  DisplayCheckWindow(toolkit::Application& app, DisplayCheckServices services, int seconds);
  // Stops the presents and waits for the worker.
  ~DisplayCheckWindow() override;

  // What the presents showed; empty when the check could not run.
  std::optional<display::DisplayCheckReport> Report() const;
  const std::string& FailureText() const { return m_failure; }

 protected:
  void Shown() override;
  // Most window managers give a full-screen window the focus by themselves.
  void Activated() override { m_cover.Check(); }
  void KeyDown(int key) override;
  bool CloseQuery() override;

 private:
  // On the window's thread once it covers the screen.
  void Begin();
  // The worker: presents until the time is up or Stop.
  void Present();
  void StopPresents();

  DisplayCheckServices m_services;
  int m_seconds;
  std::string m_failure;
  CoverWatch m_cover;
  display::DisplayDevice m_device;
  mutable std::mutex m_checkMutex;
  std::optional<display::DisplayCheck> m_check;
  // The presents waiting for their screen times, each with when it was
  // asked for; the worker's own.
  display::LateStamps<std::int64_t> m_late;
  std::atomic<bool> m_stop{false};
  std::thread m_worker;
  // Lets a task posted by the worker find out whether this window still exists.
  std::shared_ptr<DisplayCheckWindow*> m_self = std::make_shared<DisplayCheckWindow*>(this);
};

}  // namespace varnel::windows
