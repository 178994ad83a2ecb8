#include "tools/screenshot/x_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdio>
#include <memory>
#include <vector>

namespace varnel::screenshot {

namespace {

// Xlib's default handler ends the process on any error; a window that went
// away or is not shown must only make the capture fail.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

class ErrorsIgnored {
 public:
  explicit ErrorsIgnored(Display* display) : m_display(display) {
    XSync(m_display, False);
    m_previous = XSetErrorHandler(IgnoreError);
  }
  ~ErrorsIgnored() {
    XSync(m_display, False);
    XSetErrorHandler(m_previous);
  }
  ErrorsIgnored(const ErrorsIgnored&) = delete;
  ErrorsIgnored& operator=(const ErrorsIgnored&) = delete;

 private:
  Display* m_display;
  int (*m_previous)(Display*, XErrorEvent*) = nullptr;
};

// One colour channel of an X pixel scaled to 8 bits, whatever the visual.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long max = mask >> shift;
  return static_cast<std::uint32_t>((((pixel & mask) >> shift) * 255 + max / 2) / max);
}

}  // namespace

std::optional<platform::Bitmap> CaptureWindow(Display* display, unsigned long window) {
  if (!display) return std::nullopt;
  if (window == 0) window = DefaultRootWindow(display);
  const ErrorsIgnored guard(display);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
  if (attributes.map_state != IsViewable) return std::nullopt;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  platform::Bitmap picture;
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.pixels.resize(std::size_t(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.pixels[std::size_t(y) * picture.width + x] =
          0xFF000000u | Channel(pixel, image->red_mask) << 16 |
          Channel(pixel, image->green_mask) << 8 | Channel(pixel, image->blue_mask);
    }
  }
  XDestroyImage(image);
  return picture;
}

}  // namespace varnel::screenshot
