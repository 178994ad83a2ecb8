#include "backends/x11/x_errors.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace varnel::platform {

namespace {

int ReportXError(Display*, XErrorEvent* error) {
  std::fprintf(stderr, "varnel: X error %d (request %d, resource 0x%lx) ignored\n",
               error->error_code, error->request_code, error->resourceid);
  return 0;
}

}  // namespace

void ReportXErrorsInsteadOfEnding() { XSetErrorHandler(ReportXError); }

}  // namespace varnel::platform
