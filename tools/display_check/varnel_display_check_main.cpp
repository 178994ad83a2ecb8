// varnel-display-check [--seconds N] [--json] | --help | --version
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
#include <exception>
#include <filesystem>
#include <memory>
#include <variant>

#include "app/desktop_window_system.h"
#include "backends/sdl/sdl_graphics.h"
#include "backends/sdl/video_start.h"
#include "messages/message_table.h"
#include "platform/process.h"
#include "platform/program_folders.h"
#include "tools/display_check/check_command.h"

namespace {

std::int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread exists, as in the program.
  varnel::sdl::PrepareVideoEnvironment();
  const std::variant<varnel::tools::CheckArguments, int> parsed =
      varnel::tools::ParseCheckArguments(varnel::platform::ProgramArguments(argc, argv));
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const varnel::tools::CheckArguments& arguments = std::get<varnel::tools::CheckArguments>(parsed);

  std::unique_ptr<varnel::sdl::SdlWindowSystem> system;
  try {
    // The program's own setting of the present path, from the ini it uses
    // (beside it, or the user's copy of an installed program's).
    const std::filesystem::path folder = varnel::platform::ExecutablePath().parent_path();
    system = varnel::app::MakeDesktopWindowSystem(varnel::messages::IniPathIn(
        varnel::platform::ProgramFoldersFor(folder).data, folder / "varnel"));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "varnel-display-check: cannot open a display: %s\n", failure.what());
    return 2;
  }
  varnel::toolkit::Application app(*system);
  varnel::sdl::SdlGraphicsServices graphics(*system, app.Poster(), {},
                                            varnel::app::DesktopServerPictures,
                                            varnel::app::DesktopScreenFeedback);
  return varnel::tools::RunDisplayCheck(
      app,
      {[&graphics] { return graphics.CreateGraphics(); },
       [&graphics] { graphics.CancelPresents(); }, SteadyMicroseconds},
      arguments);
}
