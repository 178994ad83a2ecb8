// PNG files are written whole or not at all, through the same atomic
// replacement as the course files, and read back with libpng.

#include "tools/png/png_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "base/bitmap.h"
#include "platform/files.h"
#include "tests/support/png_read.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {
namespace {

constexpr const char* kOldContent = "an older file of the same name";

std::set<std::string> Listing(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// Every pixel differs from its neighbours in each channel, so that a swapped
// channel or a shifted row shows.
base::Bitmap Picture() {
  base::Bitmap picture{7, 5, {}};
  for (std::uint32_t y = 0; y < 5; ++y) {
    for (std::uint32_t x = 0; x < 7; ++x) {
      picture.pixels.push_back(0xFF000000u | (x * 37 + y) << 16 | (y * 51 + x) << 8 |
                               (x * 11 + y * 3));
    }
  }
  return picture;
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

TEST(PngFile, ReplacesTheFileWithTheWholePicture) {
  TempDir dir;
  const std::filesystem::path path = dir / "shot.png";
  tests::WriteFile(path, kOldContent);
  const base::Bitmap picture = Picture();
  std::string error;
  ASSERT_TRUE(tools::WritePngFile(path, picture, error)) << error;

  const std::optional<base::Bitmap> back = tests::ReadPng(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, picture.width);
  EXPECT_EQ(back->height, picture.height);
  EXPECT_EQ(back->pixels, picture.pixels);
  EXPECT_EQ(Listing(dir), std::set<std::string>{"shot.png"});  // no temporary file left
}

TEST(PngFile, AFailedWriteLeavesTheOldFileAndNothingElse) {
  const struct {
    const char* name;
    const char* target;
    std::int64_t failAfter;  // bytes; -1: the writes do not fail
    base::Bitmap picture;
    const char* message;
  } cases[] = {
      {"the write fails part-way", "shot.png", 40, Picture(), "cannot write"},
      {"the folder is missing", "missing/shot.png", -1, Picture(), "cannot write"},
      {"an empty picture", "shot.png", -1, {}, "empty picture"},
      {"pixels missing", "shot.png", -1, {7, 5, {}}, "empty picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    tests::WriteFile(dir / "shot.png", kOldContent);
    const std::filesystem::path target = dir / c.target;
    std::string error;
    EXPECT_FALSE(tools::WritePngFile(target, c.picture, error, FailAfter(c.failAfter)));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    if (std::string(c.message) == "cannot write") {
      EXPECT_NE(error.find(target.string()), std::string::npos) << error;
    }
    EXPECT_EQ(tests::ReadFile(dir / "shot.png"), kOldContent);
    EXPECT_EQ(Listing(dir), std::set<std::string>{"shot.png"});
  }
}

}  // namespace
}  // namespace varnel::tests