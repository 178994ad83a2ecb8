#pragma once
// The X server's resource database (what xrdb loaded), as the desktop's
// settings daemon or the user's ~/.Xresources set it.

#include <string>

namespace varnel::x11 {

// The value of Xft.dpi (the fonts' dots per inch, which desktops raise on a
// screen of high density); empty without an X display or without the
// resource.
std::string XftDpi();

}  // namespace varnel::x11
