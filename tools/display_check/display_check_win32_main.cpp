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

#include <cstdio>
#include <exception>
#include <memory>
#include <variant>

#include "backends/win32/periodic_timers.h"
#include "backends/win32/win32_graphics.h"
#include "backends/win32/win32_window_system.h"
#include "platform/process.h"
#include "tools/display_check/check_command.h"

int main(int argc, char** argv) {
  const std::variant<varnel::tools::CheckArguments, int> parsed =
      varnel::tools::ParseCheckArguments(varnel::platform::ProgramArguments(argc, argv));
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const varnel::tools::CheckArguments& arguments = std::get<varnel::tools::CheckArguments>(parsed);

  std::unique_ptr<varnel::win32::Win32WindowSystem> system;
  try {
    system = std::make_unique<varnel::win32::Win32WindowSystem>();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "varnel-display-check: cannot make windows: %s\n", failure.what());
    return 2;
  }
  varnel::toolkit::Application app(*system);
  varnel::win32::Win32GraphicsServices graphics(*system, app.Poster());
  return varnel::tools::RunDisplayCheck(
      app,
      {[&graphics] { return graphics.CreateGraphics(); },
       [&graphics] { graphics.CancelPresents(); }, varnel::win32::PerformanceMicroseconds},
      arguments);
}
