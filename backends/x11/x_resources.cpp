/*
 * Parses the server's resource string into a temporary database, looks up one entry and returns
 * its text unconverted.
 */
#include "backends/x11/x_resources.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include "backends/x11/x_display.h"

namespace varnel::x11 {

std::string XftDpi() {
  XDisplayConnection connection;
  Display* display = connection.Get();
  if (!display) return {};
  // The server's RESOURCE_MANAGER property, as read when the connection
  // was opened.
  const char* resources = XResourceManagerString(display);
  if (!resources) return {};
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (!database) return {};
  std::string dpi;
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
    // The value's text belongs to the database, so it is copied before XrmDestroyDatabase frees
    // it.
    dpi = value.addr;
  }
  XrmDestroyDatabase(database);
  return dpi;
}

}  // namespace varnel::x11
