// varnel-display-check [--seconds N] [--json]
//
// Checks, before the first session, whether this display can play sessions
// with exact timing: opens the session's full-screen window, presents for N
// seconds (default 5) two dark greys a few levels apart, which shows no
// visible flicker, and reports the refresh period, whether presents are
// locked to the retrace, the present path, the cost of a present at this
// screen size and the refreshes missed, with a plain verdict. Escape ends
// the check early.
//
// Exit status: 0 when sessions play with exact timing here, 1 when not
// (the verdict says why), 2 on wrong arguments or when the check could not
// run at all.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/desktop_window_system.h"
#include "backends/sdl/sdl_graphics.h"
#include "backends/sdl/video_start.h"
#include "display/display_check.h"
#include "messages/message_table.h"
#include "platform/process.h"
#include "platform/program_folders.h"
#include "toolkit/application.h"
#include "windows/display_check_window.h"

namespace {

constexpr int kMaxSeconds = 600;

int Usage() {
  std::fprintf(stderr, "usage: varnel-display-check [--seconds N] [--json]   (N: 1..%d)\n",
               kMaxSeconds);
  return 2;
}

std::int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread exists, as in the program.
  varnel::platform::PrepareVideoEnvironment();
  int seconds = 5;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      json = true;
    } else if (arg == "--seconds" && i + 1 < argc) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || value < 1 || value > kMaxSeconds) return Usage();
      seconds = static_cast<int>(value);
    } else {
      return Usage();
    }
  }

  std::unique_ptr<varnel::platform::SdlWindowSystem> system;
  try {
    // The program's own setting of the present path, from the ini it uses
    // (beside it, or the user's copy of an installed program's).
    const std::filesystem::path folder = varnel::platform::ExecutablePath().parent_path();
    system = varnel::MakeDesktopWindowSystem(
        varnel::IniPathIn(varnel::ProgramFoldersFor(folder).data, folder / "varnel"));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "varnel-display-check: cannot open a display: %s\n", failure.what());
    return 2;
  }
  varnel::platform::Application app(*system);
  varnel::platform::SdlGraphicsServices graphics(*system, app.Poster(), {},
                                                 varnel::DesktopServerPictures);
  std::optional<varnel::DisplayCheckReport> report;
  std::string failure;
  {
    varnel::DisplayCheckWindow window(
        app,
        {[&graphics] { return graphics.CreateGraphics(); },
         [&graphics] { graphics.CancelPresents(); }, SteadyMicroseconds},
        seconds);
    window.ShowModal();
    report = window.Report();
    failure = window.FailureText();
  }
  if (!report) {
    std::fprintf(stderr, "varnel-display-check: %s\n",
                 failure.empty() ? "the check was ended before it began" : failure.c_str());
    return 2;
  }
  if (json) {
    std::fputs(varnel::DisplayCheckJson(*report).c_str(), stdout);
  } else {
    std::fputs(varnel::DisplayCheckText(*report).c_str(), stdout);
  }
  return report->exactTiming ? 0 : 1;
}
