// PNG pictures encoded by the Windows Imaging Component, and the tools' PNG
// files written whole or not at all on top of it: what is written is read
// back with WIC's decoder, which knows nothing of our encoder.

#include <gtest/gtest.h>
#include <objbase.h>
#include <wincodec.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backends/win32/wic_png_encoder.h"
#include "backends/win32/wic_support.h"
#include "base/bitmap.h"
#include "platform/files.h"
#include "tools/png/png_file.h"

namespace varnel::tests {
namespace {

using Bytes = std::vector<std::uint8_t>;
using win32::ComPtr;

constexpr const char* kOldContent = "an older file of the same name";

// The PNG file decoded to 0xAARRGGBB by WIC, or none when it refuses it.
std::optional<base::Bitmap> DecodePng(const Bytes& bytes) {
  win32::ComScope com;
  if (!com) return std::nullopt;
  std::string error;
  const ComPtr<IWICImagingFactory> factory = win32::MakeWicFactory(error);
  if (!factory) return std::nullopt;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICBitmapSource> converted;
  UINT width = 0;
  UINT height = 0;
  if (FAILED(factory->CreateStream(stream.Out())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                          static_cast<DWORD>(bytes.size()))) ||
      FAILED(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.Out())) ||
      FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)) ||
      FAILED(decoder->GetFrame(0, frame.Out())) || FAILED(frame->GetSize(&width, &height)) ||
      FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.Get(), converted.Out()))) {
    return std::nullopt;
  }
  base::Bitmap picture{static_cast<int>(width), static_cast<int>(height), {}};
  picture.pixels.resize(std::size_t{width} * height);
  if (FAILED(converted->CopyPixels(nullptr, width * 4, width * height * 4,
                                   reinterpret_cast<BYTE*>(picture.pixels.data())))) {
    return std::nullopt;
  }
  return picture;
}

Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::filesystem::path& path) {
  const Bytes bytes = ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A fresh folder for one test, removed with everything in it afterwards.
class Folder {
 public:
  Folder() {
    static int counter = 0;
    m_path = std::filesystem::temp_directory_path() /
             ("varnel-png-test-" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(counter++));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_path)) {
      names.insert(e.path().filename().string());
    }
    return names;
  }

 private:
  std::filesystem::path m_path;
};

// Every pixel differs from its neighbours in each channel, so that a swapped
// channel or a shifted row shows.
base::Bitmap Picture(std::uint32_t width = 7, std::uint32_t height = 5) {
  base::Bitmap picture{static_cast<int>(width), static_cast<int>(height), {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      picture.pixels.push_back(0xFF000000u | ((x * 37 + y) & 0xFF) << 16 |
                               ((y * 51 + x) & 0xFF) << 8 | ((x * 11 + y * 3) & 0xFF));
    }
  }
  return picture;
}

std::uint32_t BigEndian(const Bytes& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

TEST(WicPng, EncodesEightBitRgbThatDecodesToTheSamePixels) {
  // Small, and taller than one band of rows handed to the encoder.
  for (const auto& [width, height] : {std::pair{7u, 5u}, {1u, 1u}, {300u, 203u}}) {
    SCOPED_TRACE(::testing::Message() << width << "x" << height);
    const base::Bitmap picture = Picture(width, height);
    std::string error;
    const Bytes png = win32::EncodePng(picture, error);
    ASSERT_FALSE(png.empty()) << error;
    // The signature, then IHDR: the size, 8 bits per channel, colour type 2.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8),
              (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(BigEndian(png, 16), width);
    EXPECT_EQ(BigEndian(png, 20), height);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 2);
    // The stream's end is the file's: IEND and its check sum are last.
    EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");

    const std::optional<base::Bitmap> back = DecodePng(png);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, picture.width);
    EXPECT_EQ(back->height, picture.height);
    EXPECT_EQ(back->pixels, picture.pixels);
  }
}

// The file is RGB: what a pixel's alpha said is dropped, its colour kept.
TEST(WicPng, AlphaIsDroppedAndTheColourKept) {
  base::Bitmap picture = Picture();
  for (std::uint32_t& p : picture.pixels) p &= 0x40FFFFFFu;
  std::string error;
  const std::optional<base::Bitmap> back = DecodePng(win32::EncodePng(picture, error));
  ASSERT_TRUE(back.has_value()) << error;
  for (std::uint32_t& p : picture.pixels) p |= 0xFF000000u;
  EXPECT_EQ(back->pixels, picture.pixels);
}

TEST(WicPng, AnEmptyPictureIsNotEncoded) {
  for (const base::Bitmap& picture :
       {base::Bitmap{}, base::Bitmap{7, 5, {}}, base::Bitmap{0, 5, {}}}) {
    std::string error;
    EXPECT_TRUE(win32::EncodePng(picture, error).empty());
    EXPECT_EQ(error, "empty picture");
  }
}

// Writes the first `bytes` of the file, then fails as a full disk would;
// a negative count writes normally.
platform::ContentWriter FailAfter(std::int64_t bytes) {
  if (bytes < 0) return {};
  return [bytes](std::span<const std::uint8_t> data, const platform::FileWrite& write) {
    write(data.first(std::min<std::size_t>(static_cast<std::size_t>(bytes), data.size())));
    return false;
  };
}

TEST(WicPngFile, ReplacesTheFileWithTheWholePicture) {
  Folder dir;
  const std::filesystem::path path = dir / "shot.png";
  WriteText(path, kOldContent);
  const base::Bitmap picture = Picture();
  std::string error;
  ASSERT_TRUE(tools::WritePngFile(path, picture, error)) << error;

  const std::optional<base::Bitmap> back = DecodePng(ReadAll(path));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, picture.width);
  EXPECT_EQ(back->height, picture.height);
  EXPECT_EQ(back->pixels, picture.pixels);
  EXPECT_EQ(dir.Listing(), std::set<std::string>{"shot.png"});  // no temporary file left
}

TEST(WicPngFile, AFailedWriteLeavesTheOldFileAndNothingElse) {
  const struct {
    const char* name;
    const char* target;
    std::int64_t failAfter;  // bytes; -1: the writes do not fail
    base::Bitmap picture;
    const char* message;
  } cases[] = {
      {"the write fails part-way", "shot.png", 40, Picture(), "cannot write"},
      {"the write fails at once", "shot.png", 0, Picture(), "cannot write"},
      {"the folder is missing", "missing/shot.png", -1, Picture(), "cannot write"},
      {"an empty picture", "shot.png", -1, {}, "empty picture"},
      {"pixels missing", "shot.png", -1, {7, 5, {}}, "empty picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder dir;
    WriteText(dir / "shot.png", kOldContent);
    const std::filesystem::path target = dir / c.target;
    std::string error;
    EXPECT_FALSE(tools::WritePngFile(target, c.picture, error, FailAfter(c.failAfter)));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    if (std::string(c.message) == "cannot write") {
      EXPECT_NE(error.find(target.string()), std::string::npos) << error;
    }
    EXPECT_EQ(ReadText(dir / "shot.png"), kOldContent);
    EXPECT_EQ(dir.Listing(), std::set<std::string>{"shot.png"});
  }
}

}  // namespace
}  // namespace varnel::tests
