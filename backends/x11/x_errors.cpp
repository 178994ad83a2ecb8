#include "backends/x11/x_errors.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace varnel::x11 {

namespace {

int ReportXError(Display*, XErrorEvent* error) {
  std::fprintf(stderr, "varnel: X error %d (request %d, resource 0x%lx) ignored\n",
               error->error_code, error->request_code, error->resourceid);
  return 0;
}

// The trap set now; Xlib calls the handler on the thread whose request
// failed, which for the trapped connection is the trap's own.
Display* g_trapped = nullptr;
int g_trappedErrors = 0;
XErrorHandler g_previous = nullptr;

int CountTrappedError(Display* display, XErrorEvent* error) {
  if (display == g_trapped) {
    ++g_trappedErrors;
    return 0;
  }
  return g_previous ? g_previous(display, error) : 0;
}

}  // namespace

void ReportXErrorsInsteadOfEnding() { XSetErrorHandler(ReportXError); }

XErrorTrap::XErrorTrap(_XDisplay* display) : m_display(display) {
  g_trapped = m_display;
  g_trappedErrors = 0;
  g_previous = XSetErrorHandler(CountTrappedError);
}

XErrorTrap::~XErrorTrap() {
  // Requests the server has not answered yet could still fail.
  if (XNextRequest(m_display) - 1 > XLastKnownRequestProcessed(m_display)) XSync(m_display, False);
  XSetErrorHandler(g_previous);
  g_trapped = nullptr;
  g_previous = nullptr;
}

bool XErrorTrap::Failed() {
  XSync(m_display, False);
  return g_trappedErrors > 0;
}

}  // namespace varnel::x11
