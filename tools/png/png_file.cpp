#include "tools/png/png_file.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include <png.h>
#include <unistd.h>

namespace varnel::tools {

namespace {

void OnPngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Everything that needs freeing is made before libpng may jump back here,
// so the jump skips no destructor.
bool EncodePng(FILE* file, const platform::Bitmap& picture, std::vector<png_byte>& row,
               std::string& error) {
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
  png_init_io(png, file);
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

bool WritePngFile(const std::filesystem::path& path, const platform::Bitmap& picture,
                  std::string& error) {
  if (picture.Empty() ||
      picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height)) {
    error = "empty picture";
    return false;
  }
  const std::filesystem::path temporary =
      path.parent_path() /
      ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()));
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(temporary.c_str(), "wb"), std::fclose);
  if (!file) {
    error = "cannot create " + temporary.string();
    return false;
  }
  std::vector<png_byte> row(std::size_t(picture.width) * 3);
  bool ok = EncodePng(file.get(), picture, row, error);
  // Closing is where a full disc shows up, so its result counts.
  if (std::fclose(file.release()) != 0 && ok) {
    error = "cannot write " + temporary.string();
    ok = false;
  }
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
      error = "cannot rename " + temporary.string() + " to " + path.string() + ": " + ec.message();
      ok = false;
    }
  }
  if (!ok) std::filesystem::remove(temporary, ec);
  return ok;
}

}  // namespace varnel::tools
