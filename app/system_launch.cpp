#include "app/system_launch.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/idle_inhibition.h"
#include "backends/sdl/sdl_window_system.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "session/code_image.h"

namespace varnel {

SystemLaunchHost::SystemLaunchHost(platform::Application& app, MainWindow& mainForm,
                                   std::filesystem::path dataFolder,
                                   std::unique_ptr<platform::IdleInhibitor> idle)
    : m_app(app),
      m_mainForm(mainForm),
      m_dataFolder(std::move(dataFolder)),
      m_idle(std::move(idle)),
      m_session(app),
      m_splash(std::make_unique<TimeShiftSplash>(app)),
      m_files(app, mainForm) {
  LaunchServices& launch = mainForm.Launch;
  launch.showTimeShiftSplash = [this](std::int32_t index) { m_splash->ShowTimeShiftSplash(index); };
  launch.makeCodeImage = [this](std::span<const std::uint8_t> block, const std::string& name) {
    std::filesystem::path written;
    MakeCodeImage(block, name, m_dataFolder, m_app.System().Fonts(), written);
    return written;
  };
  launch.playSession = [this](const DisplayInputs& inputs) { return PlaySession(inputs); };
  // The X timeout governs only an X desktop; natively on Wayland it reads as
  // off, so the launch neither sets nor restores it.
  launch.screenSaverTimeout = [this] {
    return platform::SdlWindowsOnX11() ? m_screenSaver.Timeout() : 0;
  };
  launch.setScreenSaverTimeout = [this](std::int32_t seconds) {
    m_screenSaver.SetTimeout(seconds);
  };
  launch.now = [] { return platform::NowDateTime(); };
  launch.sessionTiming = [this] {
    return m_display ? m_display->Engine().Timing() : SessionTiming{};
  };
  launch.appendSessionLog = [this](const std::string& line) {
    const std::filesystem::path log = m_dataFolder / kSessionLogName;
    if (!platform::AppendToFile(log, line)) {
      std::fprintf(stderr, "varnel: cannot add the session to %s\n", platform::Utf8Of(log).c_str());
    }
  };
}

SystemLaunchHost::~SystemLaunchHost() {
  m_mainForm.Launch = {};
  m_display.reset();
}

SessionOutcome SystemLaunchHost::PlaySession(const DisplayInputs& inputs) {
  // The timing asked for afterwards is never an earlier session's.
  m_display.reset();
  m_display = std::make_unique<SessionDisplayWindow>(
      m_app, m_session.ForDisplay([&form = m_mainForm] { form.Invalidate(); }));
  SessionDisplayWindow& monitor = *m_display;
  monitor.Engine().Inputs = {inputs.durations,    inputs.colours,     inputs.rates,
                             inputs.figures,      inputs.fadeFigures, inputs.showCodeImage,
                             inputs.codeImagePath};
  return PlayKeptAwake(monitor, *m_idle);
}

}  // namespace varnel
