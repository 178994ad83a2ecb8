#include "app/program.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "messages/message_table.h"
#include "platform/case_path.h"
#include "platform/date_format.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/program_folders.h"
#include "platform/temp_files.h"
#include "toolkit/application.h"
#include "windows/main_window.h"

namespace varnel::app {

using messages::MessageText;

namespace {

std::unique_ptr<platform::ResourceModule> g_resourceLibrary;

void ShowError(toolkit::Application& app, std::string text, std::string caption) {
  platform::MessageBoxRequest request;
  request.text = std::move(text);
  request.caption = std::move(caption);
  request.icon = platform::MessageIcon::Error;
  request.failure = true;
  app.ShowMessage(std::move(request));
}

int DesktopFactor(const ProgramServices& services) {
  return services.desktopScale ? services.desktopScale->Factor() : 1;
}

// The desktop's factor unless the ini file fixes one; a value it does not
// take is said on stderr.
int ProgramScale(const ProgramServices& services, const std::filesystem::path& ini) {
  const platform::ScaleSettingRead read =
      platform::ReadScaleSetting(platform::IniFile(ini).ReadString("Display", "Scale", ""));
  if (!read.complaint.empty()) {
    std::fprintf(stderr, "%s: %s\n", kCommandName, read.complaint.c_str());
  }
  return platform::ChooseScale(read, DesktopFactor(services));
}

// Before the application exists a box runs on an application of its own,
// with no other form.
void ShowError(const ProgramServices& services, int scale, std::string text, std::string caption) {
  toolkit::Application boxes(services.system, services.boxes);
  boxes.SetScale(scale);
  boxes.SetStderrName(kCommandName);
  // The buttons speak the message table's language, as the system's own
  // boxes speak the user's.
  boxes.SetInterfaceLanguage(messages::TheInterfaceLanguage());
  ShowError(boxes, std::move(text), std::move(caption));
}

// Ends the message table last, whatever way the program ends.
struct LangScope {
  ~LangScope() { messages::DestroyMessageTable(); }
};
struct LibraryScope {
  ~LibraryScope() { g_resourceLibrary.reset(); }
};

}  // namespace

const platform::ResourceModule* ResourceLibrary() { return g_resourceLibrary.get(); }

ProgramPlace FindProgramPlace() {
  const std::filesystem::path executable = platform::ExecutablePath();
  return {executable, platform::ProgramFoldersFor(executable.parent_path())};
}

ProgramServices EntryServices(
    platform::WindowSystem& system, const ProgramPlace& place, platform::SingleInstanceGuard& guard,
    std::function<std::unique_ptr<LaunchHost>(toolkit::Application&, windows::MainWindow&)>
        prepareLaunch,
    platform::DesktopScale* desktopScale) {
  return {system,
          place.executable,
          place.folders,
          [&guard] { return platform::SingleInstanceGuard::Claim(kInstanceName, guard); },
          std::getenv("VARNEL_EXIT_AFTER_FIRST_PAINT") != nullptr,
          std::move(prepareLaunch),
          nullptr,
          desktopScale};
}

int RunProgram(ProgramServices& services) {
  platform::WindowSystem& system = services.system;

  // 0. The user's data folder of an installed copy, with the shipped ini file
  // in it at the first start: the message table reads and writes that one.
  // The copy speaks the user's language; the shipped file and a portable
  // copy's stay as their owner left them.
  const platform::ProgramFolders& folders = services.folders;
  const std::filesystem::path ini = messages::IniPathIn(folders.data, services.executablePath);
  const auto inUsersLanguage = [&services](const std::filesystem::path& copy) {
    messages::StoreLanguage(copy, messages::LanguageForLocale(services.userLocale()));
  };
  if (std::string failure = platform::PrepareDataFolder(folders, ini.filename(), inUsersLanguage);
      !failure.empty()) {
    ShowError(services, DesktopFactor(services), std::move(failure), "Error");
    return 1;
  }
  const int scale = ProgramScale(services, ini);

  // 1. The message table first: the start-up boxes below take their texts from it.
  LangScope lang;
  try {
    messages::CreateMessageTable(ini);
  } catch (const std::exception& failure) {
    ShowError(services, scale, failure.what(), "Error");
    return 1;
  }

  // 2. Dates show day, month and four-digit year with the system's separator.
  std::setlocale(LC_TIME, "");
  platform::SetDateSeparator(platform::SystemDateSeparator());

  // 3. One copy at a time.
  switch (services.claimInstance()) {
    case platform::InstanceClaim::Claimed: break;
    case platform::InstanceClaim::Failed:
      ShowError(services, scale, "Error create file mapping!", "Error");
      return 0;
    case platform::InstanceClaim::AlreadyRunning:
      ShowError(services, scale, "Application already Run!", "Error");
      return 0;
  }

  // 4. The resource library (always the program's own), then the course folder.
  LibraryScope library;
  const std::filesystem::path libraryPath =
      platform::ResolveCaseInsensitive(platform::ResourceLibraryPath(folders.program));
  if (!platform::FileExists(libraryPath)) {
    ShowError(services, scale, MessageText(21) + platform::Utf8Of(libraryPath), MessageText(22));
    return 0;
  }
  try {
    g_resourceLibrary = platform::ResourceModule::Open(libraryPath);
  } catch (const platform::ResourceError&) {
    ShowError(services, scale, MessageText(23) + platform::Utf8Of(libraryPath), MessageText(22));
    return 0;
  }
  platform::MakeCourseFolder(folders);
  platform::OutFolder(folders.data);  // fixes the start day
  // A copy killed between writing a file and renaming it over its target
  // left the temporary file behind; under the guard no other copy of ours
  // writes one now.
  platform::RemoveLeftoverTempFiles(folders.data);
  platform::RemoveLeftoverTempFiles(
      platform::ResolveCaseInsensitive(platform::InFolder(folders.data)));

  // 5. to 7. The application and its windows.
  toolkit::Application app(system, services.boxes);
  app.SetScale(scale);
  app.SetTitle(kApplicationTitle);
  app.SetStderrName(kCommandName);
  app.SetInterfaceLanguage(messages::TheInterfaceLanguage());
  std::unique_ptr<windows::MainWindow> mainWindow;
  try {
    mainWindow = std::make_unique<windows::MainWindow>(app, g_resourceLibrary.get(), folders.data);
  } catch (const std::exception& failure) {
    ShowError(app, failure.what(), kApplicationTitle);
    return 1;
  }
  for (auto* control : std::initializer_list<toolkit::Control*>{
           &mainWindow->instructionsLabel, &mainWindow->statusLabel, &mainWindow->courseList,
           &mainWindow->entryList}) {
    platform::FontSpec font = control->Font();
    font.name = "System";
    control->SetFont(font);
  }
  platform::FontSpec windowFont = mainWindow->Font();
  windowFont.name = "System";
  mainWindow->SetFont(windowFont);
  std::unique_ptr<LaunchHost> launch;
  if (services.prepareLaunch) {
    try {
      launch = services.prepareLaunch(app, *mainWindow);
    } catch (const std::exception& failure) {
      ShowError(app, failure.what(), kApplicationTitle);
      return 1;
    }
  }

  // 8. The message loop, until the main window closes.
  if (services.exitAfterFirstPaint) {
    app.Post([&] {
      mainWindow->PaintIfNeeded();
      app.Terminate();
    });
  }
  app.Run();
  return 0;
}

}  // namespace varnel::app
