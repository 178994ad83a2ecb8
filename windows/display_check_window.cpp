/*
 * Presents two greys in turn from a worker thread and records when each present was asked for and
 * shown. Shown starts the cover watch; once the screen is covered, Begin creates the device and
 * the check and starts the worker. From then on the worker draws, and m_checkMutex guards m_check,
 * which Report may read meanwhile. A close and the destructor both go through StopPresents, which
 * sets m_stop and joins the worker.
 */
#include "windows/display_check_window.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "display/stamp_summary.h"

namespace varnel::windows {

namespace {

constexpr int kEscapeKey = 0x1B;

}  // namespace

DisplayCheckWindow::DisplayCheckWindow(toolkit::Application& app, DisplayCheckServices services,
                                       int seconds)
    : toolkit::Form(app),
      m_services(std::move(services)),
      m_seconds(seconds),
      m_cover(
          *this, [this] { Begin(); },
          [this] {
            m_failure = kCannotCoverScreen;
            Close();
          }),
      m_device(m_services.graphicsFactory) {
  SetCaption("Display check");
  SetColour(base::kBlack);
  SetKeyPreview(true);
  SetTopmost(true);
  SetFullScreen(true);
  // Shown through the same path as a session's frames, GPU included.
  SetPresentsFrames(true);
  const base::Size screen = App().System().ScreenSize();
  SetBounds({0, 0, screen.width, screen.height});
  // The device shows the frames in this window; the form must not paint
  // over them.
  SetPaintingSuspended(true);
}

// The worker draws through m_device, so it is joined before the device is released.
DisplayCheckWindow::~DisplayCheckWindow() {
  StopPresents();
  m_device.ReleaseDisplayDevice();
}

std::optional<display::DisplayCheckReport> DisplayCheckWindow::Report() const {
  std::lock_guard lock(m_checkMutex);
  if (!m_check) return std::nullopt;
  return m_check->Report();
}

void DisplayCheckWindow::Shown() {
  Native()->Raise();
  m_cover.Start();
}

void DisplayCheckWindow::KeyDown(int key) {
  if (key == kEscapeKey) Close();
}

bool DisplayCheckWindow::CloseQuery() {
  StopPresents();
  return true;
}

void DisplayCheckWindow::Begin() {
  try {
    m_device.CreateDisplayDevice(Native());
  } catch (const display::DisplayError& failure) {
    // m_check is still empty here, so Report stays empty and the failure text tells why.
    m_failure = failure.what();
    m_device.ReleaseDisplayDevice();
    Close();
    return;
  }
  {
    std::lock_guard lock(m_checkMutex);
    // Filled before the thread starts, so the worker can use m_check without testing it.
    m_check.emplace(m_device.Path(), App().System().ScreenSize());
  }
  m_worker = std::thread([this] { Present(); });
}

void DisplayCheckWindow::Present() {
  for (int frame = 0; frame < kCheckWarmUpPresents && !m_stop.load(); ++frame) {
    m_device.DrawPlainFrame(frame % 2 == 0 ? kCheckGreyA : kCheckGreyB);
  }
  // The time asked starts after the warm-up. Widened before multiplying: from 2148 seconds on, the
  // microseconds would overflow a 32-bit int.
  const std::int64_t endUs = m_services.nowUs() + std::int64_t{m_seconds} * 1'000'000;
  for (int frame = 0; !m_stop.load() && m_services.nowUs() < endUs; ++frame) {
    const std::int64_t requestedUs = m_services.nowUs();
    m_device.DrawPlainFrame(frame % 2 == 0 ? kCheckGreyA : kCheckGreyB);
    const std::optional<platform::PresentStamp>& stamp = m_device.LastPresent();
    std::vector<platform::ScreenAnswer> answers = m_device.TakeScreenAnswers();
    std::lock_guard lock(m_checkMutex);
    // A stop that came during the present leaves its stamp unrecorded; the loop condition then
    // ends the loop.
    if (m_stop.load()) continue;
    if (!stamp) {
      m_check->Record(requestedUs, std::nullopt);
      continue;
    }
    // May hand back earlier presents whose screen times came only now, so each is recorded with
    // its own asking time.
    for (const auto& [asked, shown] : m_late.Presented(requestedUs, *stamp, answers)) {
      m_check->Record(asked, shown);
    }
  }
  // The last frame stays until it is seen, as a session's does.
  std::int64_t holdUs = 0;
  {
    std::lock_guard lock(m_checkMutex);
    // A rate of 60 Hz gives a period of 16667 microseconds; no measured rate gives 0.
    const double hz = m_check->Report().measuredRefreshHz;
    holdUs = display::LastFrameHoldUs(m_device.LastPresent(), hz > 0 ? std::llround(1e6 / hz) : 0,
                                      m_services.nowUs());
  }
  if (holdUs > 0 && !m_stop.load()) std::this_thread::sleep_for(std::chrono::microseconds(holdUs));
  {
    std::vector<platform::ScreenAnswer> answers = m_device.TakeScreenAnswers();
    std::lock_guard lock(m_checkMutex);
    for (const auto& [asked, shown] : m_late.Finish(answers)) m_check->Record(asked, shown);
  }
  // The window may be gone by the time the task runs (Escape closed it
  // meanwhile).
  App().Post([self = std::weak_ptr<DisplayCheckWindow*>(m_self)] {
    // With m_stop set, StopPresents has already run and no second Close is needed.
    if (const auto alive = self.lock(); alive && !(*alive)->m_stop.load()) (*alive)->Close();
  });
}

void DisplayCheckWindow::StopPresents() {
  // Set before the cancel, so a worker released from a waiting present finds it. The joinable test
  // allows repeated calls, and calls when Begin never started a worker.
  m_stop.store(true);
  if (m_services.cancelPresents) m_services.cancelPresents();
  if (m_worker.joinable()) m_worker.join();
}

}  // namespace varnel::windows
