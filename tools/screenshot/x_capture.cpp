#include "tools/screenshot/x_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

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

bool WritePng(const std::filesystem::path& path, const platform::Bitmap& picture) {
  if (picture.Empty()) return false;
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Made before libpng may jump back, so that nothing is left half-built.
  std::vector<png_byte> row(std::size_t(picture.width) * 3);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t p = picture.pixels[std::size_t(y) * picture.width + x];
      row[std::size_t(x) * 3] = static_cast<png_byte>(p >> 16);
      row[std::size_t(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[std::size_t(x) * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fflush(file.get()) == 0;
}

}  // namespace varnel::screenshot
