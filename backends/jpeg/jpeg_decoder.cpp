// JPEG decoding with libjpeg. The library reports a fatal error by calling a
// function that must not return; ours jumps back to the one frame that called
// into the library, which holds no object with a destructor, and the failure
// becomes a C++ exception only after that, on our side of the library.

#include "platform/jpeg_decoder.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <string>

#include <jerror.h>
#include <jpeglib.h>

namespace varnel::platform {

namespace {

// libjpeg's working memory; a larger need means a picture nobody drew for us.
constexpr long kMaxLibraryMemory = 512L << 20;

struct ErrorManager {
  jpeg_error_mgr base;  // first, so that libjpeg's pointer to it leads here
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void FailFatally(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Nothing is printed. A warning that the data is damaged or ends early is
// fatal: libjpeg would go on and fill the rest of the picture with grey.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace output
  switch (cinfo->err->msg_code) {
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_BOGUS_ICC:
    case JWRN_EXTRANEOUS_DATA:  // stray bytes between markers: the picture is whole
      ++cinfo->err->num_warnings;
      return;
    default: FailFatally(cinfo);
  }
}

void OnOutput(j_common_ptr) {}

struct Decoder {
  Decoder() {
    jpeg_std_error(&err.base);
    err.base.error_exit = FailFatally;
    err.base.emit_message = OnMessage;
    err.base.output_message = OnOutput;
    err.message[0] = '\0';
    cinfo.err = &err.base;
  }
  ~Decoder() { jpeg_destroy_decompress(&cinfo); }  // safe on a zeroed object too
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
};

void SetMessage(Decoder& d, const char* text) {
  std::snprintf(d.err.message, sizeof d.err.message, "%s", text);
}

std::uint32_t Opaque(unsigned r, unsigned g, unsigned b) {
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// All calls into libjpeg happen here. False with the reason in d.err.message
// when the picture cannot be decoded. This frame may be left by longjmp, so it
// declares no object with a destructor.
bool Run(Decoder& d, const std::uint8_t* data, std::size_t size, base::Bitmap& out) {
  if (setjmp(d.err.jump) != 0) return false;
  jpeg_decompress_struct& cinfo = d.cinfo;
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);

  const std::int64_t width = cinfo.image_width;
  const std::int64_t height = cinfo.image_height;
  if (width > kMaxJpegSide || height > kMaxJpegSide || width * height > kMaxJpegPixels) {
    SetMessage(d, "the picture is too large");
    return false;
  }
  bool cmyk = false;
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_RGB:
    case JCS_YCbCr: cinfo.out_color_space = JCS_RGB; break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo.out_color_space = JCS_CMYK;
      cmyk = true;
      break;
    default: SetMessage(d, "unsupported colour space"); return false;
  }
  jpeg_start_decompress(&cinfo);

  const JDIMENSION components = static_cast<JDIMENSION>(cinfo.output_components);
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              cinfo.output_width * components, 1);
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  out.pixels.assign(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height, 0);
  // Adobe's CMYK files store the inks inverted, which is what nearly all are.
  const bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    const std::size_t y = cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, row, 1);
    std::uint32_t* target = out.pixels.data() + y * cinfo.output_width;
    const JSAMPLE* s = row[0];
    for (JDIMENSION x = 0; x < cinfo.output_width; ++x, s += components) {
      if (!cmyk) {
        target[x] = Opaque(s[0], s[1], s[2]);
        continue;
      }
      const unsigned c = inverted ? s[0] : 255u - s[0];
      const unsigned m = inverted ? s[1] : 255u - s[1];
      const unsigned yellow = inverted ? s[2] : 255u - s[2];
      const unsigned k = inverted ? s[3] : 255u - s[3];
      target[x] = Opaque(c * k / 255, m * k / 255, yellow * k / 255);
    }
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace

base::Bitmap DecodeJpeg(std::span<const std::uint8_t> bytes) {
  Decoder decoder;
  base::Bitmap bitmap;
  if (!Run(decoder, bytes.data(), bytes.size(), bitmap))
    throw JpegError(std::string("Cannot decode the JPEG picture: ") + decoder.err.message);
  return bitmap;
}

}  // namespace varnel::platform
