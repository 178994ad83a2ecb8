// The GL probe helper, which the program runs beside itself when a session
// starts and what OpenGL renders on is not yet known: it makes a trial
// context on the display, prints what it found and ends, so that the driver
// it loaded ends with it. It shows no window and touches no file.
//
//   varnel-gl-probe [SDL_VIDEO_DRIVER]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "backends/sdl/gl_probe.h"
#include "platform/gpu_probe_report.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = varnel::platform::ProgramArguments(argc, argv);
  const char* usage =
      "usage: varnel-gl-probe [SDL_VIDEO_DRIVER]\n"
      "Run by varnel: reports what OpenGL renders on, on the display SDL opens.\n";
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(usage, stdout);
    return 0;
  }
  if (args.size() > 1 || (args.size() == 1 && args[0].starts_with('-'))) {
    std::fputs(usage, stderr);
    return 2;
  }
  const std::string text = varnel::platform::FormatProbeReport(
      varnel::sdl::ProbeGpuOnDisplay(args.empty() ? "" : args[0]));
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  // Without the GL driver's and SDL's clean-up at exit, which some drivers
  // crash in and which nothing here needs.
  std::_Exit(written ? 0 : 1);
}
