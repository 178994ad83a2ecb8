/*
 * Checks DecodeJpeg on pictures from the skin library and on small ones that libjpeg encodes in
 * memory here. Decoded pixels are read as 0xAARRGGBB, row by row from the top. Damaged input is
 * made by cutting or patching a skin picture that decodes well when whole, so each failure comes
 * from the damage.
 */
#include "platform/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/resource_module.h"

namespace varnel::tests {

using base::Bitmap;
using platform::DecodeJpeg;
using platform::JpegError;
using platform::ResourceModule;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::unique_ptr<ResourceModule> SkinLibrary() { return ResourceModule::Open(VARNEL_SKIN_LIBRARY); }

// A 16x8 picture of one colour, as an encoder writes it (CMYK the Adobe way,
// with the inks stored inverted).
Bytes EncodeSolid(J_COLOR_SPACE space, std::vector<JSAMPLE> colour) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  // The error manager has to be in place before jpeg_create_compress, which may already report
  // through it.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates one itself and sets `out` and `size` for good only in
  // jpeg_finish_compress. The bytes are therefore copied after that call, and the buffer is
  // released with free.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = 16;
  cinfo.image_height = 8;
  cinfo.input_components = static_cast<int>(colour.size());
  cinfo.in_color_space = space;
  // The defaults depend on in_color_space, so that is set first; the quality follows because the
  // defaults would overwrite it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row;
  // One row of 16 pixels, 48 samples for RGB, serves for all 8 lines.
  for (int x = 0; x < 16; ++x) row.insert(row.end(), colour.begin(), colour.end());
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes bytes(out, out + size);
  std::free(out);
  return bytes;
}

// JPEG is lossy, so each channel, alpha included, may be off by up to 6: a wanted 200 accepts 194
// to 206.
bool Near(std::uint32_t pixel, std::uint32_t want) {
  for (int shift : {0, 8, 16, 24}) {
    const int a = static_cast<int>(pixel >> shift & 0xFF);
    const int b = static_cast<int>(want >> shift & 0xFF);
    if (std::abs(a - b) > 6) return false;
  }
  return true;
}

TEST(DecodeJpeg, SkinPicturesHaveTheirSizesAndAreOpaque) {
  const auto library = SkinLibrary();
  for (int id = 1; id <= 13; ++id) {
    const Bitmap b = DecodeJpeg(*library->RcData(id));
    EXPECT_EQ(b.width, id == 1 ? 640 : 130) << id;
    EXPECT_EQ(b.height, id == 1 ? 480 : 24) << id;
    ASSERT_EQ(b.pixels.size(), static_cast<std::size_t>(b.width) * b.height) << id;
    for (std::uint32_t p : b.pixels) ASSERT_EQ(p >> 24, 0xFFu) << id;
  }
}

// The lists and the status label draw black text straight on the background.
TEST(DecodeJpeg, BackgroundIsLightWhereTheListsAndTheStatusAre) {
  // The temporary library lives until the end of this statement, so its bytes are still there
  // while they are decoded.
  const Bitmap b = DecodeJpeg(*SkinLibrary()->RcData(1));
  struct Area {
    const char* name;
    int left, top, width, height;
  };
  const Area areas[] = {{"course list", 34, 31, 178, 327},
                        {"organ list", 233, 27, 384, 347},
                        {"status label", 234, 376, 287, 37}};
  for (const Area& a : areas) {
    // Every third pixel both ways is enough: 60 by 109 samples for the course list instead of 178
    // by 327.
    for (int y = a.top; y < a.top + a.height; y += 3) {
      for (int x = a.left; x < a.left + a.width; x += 3) {
        const std::uint32_t p = b.pixels[static_cast<std::size_t>(y) * b.width + x];
        // The weights add up to 1000, so the result stays within 0 to 255 and a grey of 180 gives
        // exactly 180, just enough to pass.
        const int luma =
            (299 * static_cast<int>(p >> 16 & 0xFF) + 587 * static_cast<int>(p >> 8 & 0xFF) +
             114 * static_cast<int>(p & 0xFF)) /
            1000;
        ASSERT_GE(luma, 180) << a.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(DecodeJpeg, ColourGreyAndCmykPicturesComeOutAsOpaqueRgb) {
  struct Case {
    const char* name;
    J_COLOR_SPACE space;
    std::vector<JSAMPLE> colour;
    std::uint32_t want;
  };
  // In the CMYK rows 255 means no ink, and each colour is its ink times black over 255. For the
  // dark blue, 128 * 128 / 255 gives 64 (0x40) and 255 * 128 / 255 gives 128 (0x80).
  const Case cases[] = {
      {"RGB", JCS_RGB, {200, 40, 90}, 0xFFC8285A},
      {"grey", JCS_GRAYSCALE, {128}, 0xFF808080},
      {"CMYK red", JCS_CMYK, {255, 0, 0, 255}, 0xFFFF0000},
      {"CMYK dark blue", JCS_CMYK, {128, 128, 255, 128}, 0xFF404080},
  };
  for (const Case& c : cases) {
    const Bitmap b = DecodeJpeg(EncodeSolid(c.space, c.colour));
    ASSERT_EQ(b.width, 16) << c.name;
    ASSERT_EQ(b.height, 8) << c.name;
    for (std::uint32_t p : b.pixels) ASSERT_TRUE(Near(p, c.want)) << c.name << std::hex << " " << p;
  }
}

TEST(DecodeJpeg, DamagedOrForeignBytesGiveJpegError) {
  const Bytes picture = *SkinLibrary()->RcData(2);
  const auto prefix = [&](std::size_t n) {
    return Bytes(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(n));
  };
  // A header that claims a picture far larger than we accept.
  Bytes huge = picture;
  // After the two marker bytes come two of length and one of precision, hence height at +5 and
  // width at +7, high byte first. Both become 0x7FFF, 32767. Were the marker not found, the
  // picture would stay whole and the case would fail, not pass by accident.
  for (std::size_t i = 0; i + 8 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {  // start of frame: height, width at +5
      huge[i + 5] = huge[i + 7] = 0x7F;
      huge[i + 6] = huge[i + 8] = 0xFF;
      break;
    }
  }
  Bytes zeroHeight = picture;
  for (std::size_t i = 0; i + 8 < zeroHeight.size(); ++i) {
    if (zeroHeight[i] == 0xFF && zeroHeight[i + 1] == 0xC0) {
      zeroHeight[i + 5] = zeroHeight[i + 6] = 0;
      break;
    }
  }
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // libjpeg by itself only warns when the data ends early and fills in the rest, so the cut
  // pictures check that the decoder turns this into an error too.
  const Case cases[] = {
      {"empty", {}},
      {"garbage", Bytes(300, 0x5A)},
      {"a module file", Bytes{'M', 'Z', 0x90, 0, 3, 0, 0, 0}},
      {"start marker only", prefix(2)},
      {"cut in the headers", prefix(100)},
      {"cut in the data", prefix(picture.size() / 2)},
      {"no end marker", prefix(picture.size() - 2)},
      {"too large", huge},
      {"no height", zeroHeight},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(DecodeJpeg(c.bytes), JpegError) << c.name;
  }
}

}  // namespace
}  // namespace varnel::tests
