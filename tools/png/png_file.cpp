#include "tools/png/png_file.h"

#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include <png.h>

#include "platform/files.h"
#include "platform/path_text.h"

namespace varnel::tools {

namespace {

void OnPngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// No exception may cross libpng's C frames: a vector that cannot grow is
// reported the way libpng reports its own errors.
void AppendToBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  bool grown = true;
  try {
    bytes->insert(bytes->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  if (!grown) png_error(png, "out of memory");
}

void NoFlush(png_structp) {}

// The PNG file's bytes, made in memory. Everything that needs freeing is made
// before libpng may jump back here, so the jump skips no destructor.
bool EncodePng(const base::Bitmap& picture, std::vector<png_byte>& row,
               std::vector<std::uint8_t>& bytes, std::string& error) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
  if (!png) {
    error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (error.empty()) error = "out of memory";
    return false;
  }
  png_set_write_fn(png, &bytes, AppendToBytes, NoFlush);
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
  return true;
}

}  // namespace

bool WritePngFile(const std::filesystem::path& path, const base::Bitmap& picture,
                  std::string& error, const platform::ContentWriter& writer) {
  if (picture.Empty() ||
      picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height)) {
    error = "empty picture";
    return false;
  }
  std::vector<png_byte> row(std::size_t(picture.width) * 3);
  std::vector<std::uint8_t> bytes;
  if (!EncodePng(picture, row, bytes, error)) return false;
  // As the course and the bitmaps are saved: a temporary file flushed to disk
  // and renamed over the target.
  errno = 0;
  if (!platform::ReplaceFileAtomically(path, bytes, writer)) {
    const int cause = errno;
    error = "cannot write " + platform::Utf8Of(path) + ": " +
            (cause != 0 ? std::strerror(cause) : "the file could not be written");
    return false;
  }
  return true;
}

}  // namespace varnel::tools
