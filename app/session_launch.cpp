/*
 * Connects the main window to the playing of a session. The constructor fills the form's Launch
 * with callbacks that capture this object, and the destructor empties it so that none is left with
 * a dangling pointer. A session runs from playSession through PlaySession, which makes a new
 * display window and gives it the inputs, to PlayKeptAwake, which shows it. The window stays in
 * m_display afterwards because sessionTiming reads its engine.
 */
#include "app/session_launch.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "display/session_record.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "session/code_image.h"

namespace varnel::app {

// Exactly `off` gives false. Null, empty and `on` give true silently; `OFF` or `0` also give true,
// with a line on stderr.
bool RealtimeRequested(const char* value) {
  const std::string_view text = value ? value : "";
  if (text == "off") return false;
  if (!text.empty() && text != "on") {
    std::fprintf(stderr, "varnel: %s=%s is neither on nor off; taken as on\n", kRealtimeVariable,
                 value);
  }
  return true;
}

display::SessionOutcome PlayKeptAwake(windows::SessionDisplayWindow& display,
                                      platform::IdleInhibitor& idle) {
  // The guard's scope spans the modal run, so it is destroyed on a normal return and also when
  // ShowModal throws.
  const platform::ScopedIdleInhibition awake(idle, kSessionIdleReason);
  display.ShowModal();
  // A request to end the program ends the modal run at once, maybe while the
  // session still plays.
  display.Interrupt();
  return display.Outcome();
}

SessionLaunch::SessionLaunch(toolkit::Application& app, windows::MainWindow& mainForm,
                             std::filesystem::path dataFolder, LaunchSystem system)
    : m_app(app),
      m_mainForm(mainForm),
      m_dataFolder(std::move(dataFolder)),
      m_system(std::move(system)),
      m_splash(std::make_unique<windows::TimeShiftSplash>(app)) {
  windows::LaunchServices& launch = mainForm.Launch;
  launch.showTimeShiftSplash = [this](std::int32_t index) { m_splash->ShowTimeShiftSplash(index); };
  launch.makeCodeImage = [this](std::span<const std::uint8_t> block, const std::string& name) {
    std::filesystem::path written;
    session::MakeCodeImage(block, name, m_dataFolder, m_app.System().Fonts(), written);
    return written;
  };
  launch.playSession = [this](const session::DisplayInputs& inputs) { return PlaySession(inputs); };
  // Without a hook the timeout reads as 0, and setting one below does nothing.
  launch.screenSaverTimeout = [this] {
    return m_system.screenSaverTimeout ? m_system.screenSaverTimeout() : 0;
  };
  launch.setScreenSaverTimeout = [this](std::int32_t seconds) {
    if (m_system.setScreenSaverTimeout) m_system.setScreenSaverTimeout(seconds);
  };
  launch.now = [] { return platform::NowDateTime(); };
  // Before the first session there is no display window, and a default timing is returned.
  launch.sessionTiming = [this] {
    return m_display ? m_display->Engine().Timing() : display::SessionTiming{};
  };
  launch.appendSessionLog = [this](const std::string& line) {
    const std::filesystem::path log = m_dataFolder / display::kSessionLogName;
    if (!platform::AppendToFile(log, line)) {
      std::fprintf(stderr, "varnel: cannot add the session to %s\n", platform::Utf8Of(log).c_str());
    }
  };
}

SessionLaunch::~SessionLaunch() {
  m_mainForm.Launch = {};
  m_display.reset();
}

display::SessionOutcome SessionLaunch::PlaySession(const session::DisplayInputs& inputs) {
  // The timing asked for afterwards is never an earlier session's.
  m_display.reset();
  // If making the window throws, m_display stays null and sessionTiming falls back to the default
  // timing.
  m_display = std::make_unique<windows::SessionDisplayWindow>(
      m_app, m_system.displayServices([&form = m_mainForm] { form.Invalidate(); }));
  windows::SessionDisplayWindow& monitor = *m_display;
  // The values are matched by position, so their order here must follow that of Inputs.
  monitor.Engine().Inputs = {inputs.durations,    inputs.colours,     inputs.rates,
                             inputs.figures,      inputs.fadeFigures, inputs.showCodeImage,
                             inputs.codeImagePath};
  // Dereferenced without a test, unlike the optional screen saver hooks: idle must be set before a
  // session plays.
  return PlayKeptAwake(monitor, *m_system.idle);
}

}  // namespace varnel::app
