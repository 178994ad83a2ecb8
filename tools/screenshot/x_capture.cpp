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

// One colour channel of an X pixel scaled to 8 bits, whatever the visual.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  // An absent channel reads as 0; going on would shift by the full word width and divide by zero.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long max = mask >> shift;
  // Adding half of max rounds to nearest: mask 0xF800 gives shift 11 and max 31, so a field of 16
  // becomes (4080 + 15) / 31 = 132.
  return static_cast<std::uint32_t>((((pixel & mask) >> shift) * 255 + max / 2) / max);
}

std::uint32_t Argb(const XImage& image, int x, int y) {
  const unsigned long pixel = XGetPixel(const_cast<XImage*>(&image), x, y);
  return 0xFF000000u | Channel(pixel, image.red_mask) << 16 |
         Channel(pixel, image.green_mask) << 8 | Channel(pixel, image.blue_mask);
}

std::optional<WindowSize> ShownSize(Display* display, unsigned long window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
  if (attributes.map_state != IsViewable) return std::nullopt;
  return WindowSize{attributes.width, attributes.height};
}

}  // namespace

class ErrorsIgnored {
 public:
  explicit ErrorsIgnored(Display* display) : m_display(display) {
    // Errors of requests made earlier must still reach the previous handler.
    XSync(m_display, False);
    m_previous = XSetErrorHandler(IgnoreError);
  }
  ~ErrorsIgnored() {
    // Errors arrive asynchronously; waiting here lets those of the guarded requests reach
    // IgnoreError before the old handler is back.
    XSync(m_display, False);
    XSetErrorHandler(m_previous);
  }
  ErrorsIgnored(const ErrorsIgnored&) = delete;
  ErrorsIgnored& operator=(const ErrorsIgnored&) = delete;

 private:
  Display* m_display;
  int (*m_previous)(Display*, XErrorEvent*) = nullptr;
};

std::optional<base::Bitmap> CaptureWindow(Display* display, unsigned long window) {
  if (!display) return std::nullopt;
  if (window == 0) window = DefaultRootWindow(display);
  const ErrorsIgnored guard(display);
  const auto size = ShownSize(display, window);
  if (!size) return std::nullopt;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(size->width),
                            static_cast<unsigned>(size->height), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  base::Bitmap picture;
  picture.width = size->width;
  picture.height = size->height;
  picture.pixels.resize(std::size_t(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      picture.pixels[std::size_t(y) * picture.width + x] = Argb(*image, x, y);
    }
  }
  XDestroyImage(image);
  return picture;
}

// The display must outlive the reader, whose guard syncs on it at destruction. With a null display
// there is no guard and reads come back empty.
PixelReader::PixelReader(Display* display, unsigned long window)
    : m_display(display),
      m_window(window != 0 || !display ? window : DefaultRootWindow(display)),
      m_errorsIgnored(display ? std::make_unique<ErrorsIgnored>(display) : nullptr) {}

// Defined here because unique_ptr needs the whole ErrorsIgnored to delete it, and the header only
// declares its name.
PixelReader::~PixelReader() = default;

std::optional<WindowSize> PixelReader::Size() const {
  if (!m_display) return std::nullopt;
  return ShownSize(m_display, m_window);
}

std::optional<std::uint32_t> PixelReader::Read(int x, int y) const {
  if (!m_display || x < 0 || y < 0) return std::nullopt;
  // XGetImage fails by itself on a window that is gone, unmapped, or does
  // not hold the point: no extra round trip to ask first.
  XImage* image = XGetImage(m_display, m_window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  const std::uint32_t pixel = Argb(*image, 0, 0);
  XDestroyImage(image);
  return pixel;
}

}  // namespace varnel::screenshot
