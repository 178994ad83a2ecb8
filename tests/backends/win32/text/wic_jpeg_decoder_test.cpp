// The Windows decoder of JPEG pictures: the skin pictures the build draws,
// pictures of each kind the interface promises (written by PIL's libjpeg),
// and damaged ones; the cases of the libjpeg backend's tests.

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/jpeg_decoder.h"

namespace varnel::tests {

using namespace varnel::platform;
using namespace varnel::base;
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes SkinPicture(const std::string& name) {
  const Bytes bytes = ReadAll(std::filesystem::path(VARNEL_SKIN_PICTURES) / (name + ".jpg"));
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

Bytes TestPicture(const std::string& name) {
  const Bytes bytes = ReadAll(std::filesystem::path(VARNEL_TEST_JPEGS) / name);
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

bool Near(std::uint32_t pixel, std::uint32_t want) {
  for (int shift : {0, 8, 16, 24}) {
    const int a = static_cast<int>(pixel >> shift & 0xFF);
    const int b = static_cast<int>(want >> shift & 0xFF);
    if (std::abs(a - b) > 6) return false;
  }
  return true;
}

std::vector<std::string> SkinPictureNames() {
  std::vector<std::string> names{"background"};
  for (const char* button : {"start", "add", "delete", "exit"}) {
    for (const char* state : {"normal", "over", "down"}) {
      names.push_back(std::string(button) + "_" + state);
    }
  }
  return names;
}

TEST(WicDecodeJpeg, SkinPicturesHaveTheirSizesAndAreOpaque) {
  for (const std::string& name : SkinPictureNames()) {
    SCOPED_TRACE(name);
    const Bitmap b = DecodeJpeg(SkinPicture(name));
    EXPECT_EQ(b.width, name == "background" ? 640 : 130);
    EXPECT_EQ(b.height, name == "background" ? 480 : 24);
    ASSERT_EQ(b.pixels.size(), static_cast<std::size_t>(b.width) * b.height);
    for (std::uint32_t p : b.pixels) ASSERT_EQ(p >> 24, 0xFFu);
  }
}

// The lists and the status label draw black text straight on the background.
TEST(WicDecodeJpeg, BackgroundIsLightWhereTheListsAndTheStatusAre) {
  const Bitmap b = DecodeJpeg(SkinPicture("background"));
  struct Area {
    const char* name;
    int left, top, width, height;
  };
  const Area areas[] = {{"course list", 34, 31, 178, 327},
                        {"organ list", 233, 27, 384, 347},
                        {"status label", 234, 376, 287, 37}};
  for (const Area& a : areas) {
    for (int y = a.top; y < a.top + a.height; y += 3) {
      for (int x = a.left; x < a.left + a.width; x += 3) {
        const std::uint32_t p = b.pixels[static_cast<std::size_t>(y) * b.width + x];
        const int luma =
            (299 * static_cast<int>(p >> 16 & 0xFF) + 587 * static_cast<int>(p >> 8 & 0xFF) +
             114 * static_cast<int>(p & 0xFF)) /
            1000;
        ASSERT_GE(luma, 180) << a.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(WicDecodeJpeg, ColourGreyCmykAndProgressivePicturesComeOutAsOpaqueRgb) {
  struct Case {
    const char* file;
    std::uint32_t want;
  };
  const Case cases[] = {
      {"rgb.jpg", 0xFFC8285A},
      {"grey.jpg", 0xFF808080},
      {"cmyk_red.jpg", 0xFFFF0000},
      {"cmyk_dark_blue.jpg", 0xFF404080},
      {"progressive_rgb.jpg", 0xFFC8285A},
      {"progressive_grey.jpg", 0xFF808080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bitmap b = DecodeJpeg(TestPicture(c.file));
    ASSERT_EQ(b.width, 16);
    ASSERT_EQ(b.height, 8);
    ASSERT_EQ(b.pixels.size(), 16u * 8u);
    for (std::uint32_t p : b.pixels) ASSERT_TRUE(Near(p, c.want)) << std::hex << p;
  }
}

// The frame header's height and width, wherever the first one is.
void SetFrameSize(Bytes& picture, int height, int width) {
  for (std::size_t i = 0; i + 8 < picture.size(); ++i) {
    if (picture[i] == 0xFF && picture[i + 1] == 0xC0) {  // start of frame: height, width at +5
      picture[i + 5] = static_cast<std::uint8_t>(height >> 8);
      picture[i + 6] = static_cast<std::uint8_t>(height);
      picture[i + 7] = static_cast<std::uint8_t>(width >> 8);
      picture[i + 8] = static_cast<std::uint8_t>(width);
      return;
    }
  }
  ADD_FAILURE() << "no baseline frame header";
}

TEST(WicDecodeJpeg, DamagedOrForeignBytesGiveJpegError) {
  const Bytes picture = SkinPicture("start_normal");
  ASSERT_GT(picture.size(), 200u);
  const auto prefix = [&](std::size_t n) {
    return Bytes(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(n));
  };
  // Headers that claim a picture far larger than we accept: each side too
  // long, and sides within the limit whose product is not.
  Bytes huge = picture;
  SetFrameSize(huge, 0x7FFF, 0x7FFF);
  Bytes tooWide = picture;
  SetFrameSize(tooWide, 24, kMaxJpegSide + 1);
  Bytes tooMany = picture;
  SetFrameSize(tooMany, kMaxJpegSide, kMaxJpegSide);
  Bytes zeroHeight = picture;
  SetFrameSize(zeroHeight, 0, 130);
  Bytes zeroWidth = picture;
  SetFrameSize(zeroWidth, 24, 0);
  // A segment whose length runs past the end of the file.
  Bytes longSegment = prefix(picture.size());
  longSegment[4] = 0xFF;
  longSegment[5] = 0xFF;
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"garbage", Bytes(300, 0x5A)},
      {"a module file", Bytes{'M', 'Z', 0x90, 0, 3, 0, 0, 0}},
      {"a PNG file", png},
      {"start marker only", prefix(2)},
      {"start and end markers only", Bytes{0xFF, 0xD8, 0xFF, 0xD9}},
      {"cut in the headers", prefix(100)},
      {"cut in the data", prefix(picture.size() / 2)},
      {"no end marker", prefix(picture.size() - 2)},
      {"a segment past the end", longSegment},
      {"too large", huge},
      {"too wide", tooWide},
      {"too many pixels", tooMany},
      {"no height", zeroHeight},
      {"no width", zeroWidth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodeJpeg(c.bytes);
      ADD_FAILURE() << "decoded";
    } catch (const JpegError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Cannot decode the JPEG picture: ", 0), 0u) << e.what();
    }
  }
}

// Stray bytes after the end marker are not the picture's, and do not harm it.
TEST(WicDecodeJpeg, BytesAfterTheEndMarkerAreIgnored) {
  Bytes picture = SkinPicture("exit_down");
  picture.insert(picture.end(), 50, 0x00);
  const Bitmap b = DecodeJpeg(picture);
  EXPECT_EQ(b.width, 130);
  EXPECT_EQ(b.height, 24);
}

// HRESULTs of CoInitializeEx that tell a thread's apartment: S_OK where none
// was, S_FALSE where one of that mode is, RPC_E_CHANGED_MODE where one of
// the other is.
HRESULT ProbeApartment(DWORD mode) {
  const HRESULT result = CoInitializeEx(nullptr, mode);
  if (SUCCEEDED(result)) CoUninitialize();
  return result;
}

// Any thread may decode, whatever COM it is in, and is left as it was.
TEST(WicDecodeJpeg, DecodesOnAnyThreadAndLeavesItsComAsItWas) {
  const Bytes picture = SkinPicture("add_over");
  struct Case {
    const char* name;
    bool initialise;
    DWORD mode;
  };
  const Case cases[] = {
      {"a thread without COM", false, 0},
      {"a single-threaded apartment", true, COINIT_APARTMENTTHREADED},
      {"the multithreaded apartment", true, COINIT_MULTITHREADED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int width = 0;
    bool threw = false;
    HRESULT before = S_OK;
    HRESULT afterwards = E_FAIL;
    // No assertion on the thread: GoogleTest is built without threads here.
    std::thread thread([&] {
      if (c.initialise) before = CoInitializeEx(nullptr, c.mode);
      try {
        for (int i = 0; i < 3; ++i) width = DecodeJpeg(picture).width;
      } catch (const JpegError&) {
        threw = true;
      }
      afterwards = ProbeApartment(c.initialise ? c.mode : DWORD{COINIT_APARTMENTTHREADED});
      if (c.initialise) CoUninitialize();
    });
    thread.join();
    EXPECT_EQ(before, S_OK);
    EXPECT_FALSE(threw);
    EXPECT_EQ(width, 130);
    EXPECT_EQ(afterwards, c.initialise ? HRESULT{S_FALSE} : HRESULT{S_OK})
        << std::hex << afterwards;
  }
}

}  // namespace
}  // namespace varnel::tests
