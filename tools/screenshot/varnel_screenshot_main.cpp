// varnel-screenshot OUT.png [WINDOW_ID]: writes what the X display shows (the
// whole screen, or one window given by its id in decimal or 0x hex) to a PNG
// file. Exit status 0 on success, 1 on failure, 2 on wrong arguments.

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/png/png_file.h"
#include "tools/screenshot/x_capture.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: varnel-screenshot OUT.png [WINDOW_ID]\n");
    return 2;
  }
  unsigned long window = 0;
  if (argc == 3) {
    char* end = nullptr;
    window = std::strtoul(argv[2], &end, 0);
    if (end == argv[2] || *end != '\0') {
      std::fprintf(stderr, "varnel-screenshot: not a window id: %s\n", argv[2]);
      return 2;
    }
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "varnel-screenshot: cannot open the X display\n");
    return 1;
  }
  const auto picture = varnel::screenshot::CaptureWindow(display, window);
  XCloseDisplay(display);
  if (!picture) {
    std::fprintf(stderr, "varnel-screenshot: cannot read window %s\n",
                 argc == 3 ? argv[2] : "root");
    return 1;
  }
  std::string error;
  if (!varnel::tools::WritePngFile(argv[1], *picture, error)) {
    std::fprintf(stderr, "varnel-screenshot: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
