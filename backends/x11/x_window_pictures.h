#pragma once
// Pictures kept as pixmaps by the X server, over a connection of its own,
// and copied into one window (made by whichever toolkit) on request. They go
// up through shared memory where the server offers it (MIT-SHM), else in
// ordinary requests.

#include <memory>

#include "platform/server_pictures.h"

namespace varnel::x11 {

// Null when there is no X display, the window is unknown to the server, or
// its visual is not 24-bit true colour laid out as the program's pixels.
std::unique_ptr<platform::ServerPictures> OpenXWindowPictures(unsigned long window);

}  // namespace varnel::x11
