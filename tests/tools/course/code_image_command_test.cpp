/*
 * Runs the course tool's code-image command on sample courses built from their JSON sources, then
 * takes the bitmap it writes apart byte by byte. The size, depth and place of the pixels are read
 * from the header first, and the pixel checks rely on them. A course of the other layout must be
 * refused with no file left behind.
 */
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/little_endian.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/course/tool_runner.h"

namespace varnel::tests {
namespace {

// The sample course made from its JSON source, as the build makes it.
std::filesystem::path MakeSample(const std::string& name, const TempDir& dir) {
  // The name keeps its own extension, so timeline.arc4 is made from timeline.arc4.json.
  const auto source = std::filesystem::path(VARNEL_ASSETS_DIR) / "courses" / (name + ".json");
  const auto course = dir / name;
  EXPECT_EQ(RunTool("make " + Quote(source) + " " + Quote(course), dir).status, 0);
  return course;
}

TEST(CodeImageCommand, WritesTheSampleCoursesImageAsA32BitBitmap) {
  TempDir dir;
  const auto course = MakeSample("timeline.arc4", dir);
  const auto out = dir / "image.bmp";
  const ToolRun r = RunTool("code-image " + Quote(course) + " " + Quote(out), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "timeline.bmp"));  // only where asked

  const std::vector<std::uint8_t> b = ReadBytes(out);
  // The two headers take 14 and 40 bytes; the fields read below lie within them.
  ASSERT_GE(b.size(), 54u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 2), "BM");
  // Signed, because a negative height marks rows stored from the top down; both orders are
  // accepted.
  const std::int32_t height = base::little_endian::GetI32(b, 22);
  EXPECT_EQ(base::little_endian::GetU32(b, 18), 800u);
  EXPECT_EQ(std::abs(height), 600);
  EXPECT_EQ(base::little_endian::GetU16(b, 28), 32);
  const std::uint32_t data = base::little_endian::GetU32(b, 10);
  // Rows of 32-bit pixels need no padding, so the size is exact.
  ASSERT_EQ(b.size(), std::size_t{data} + 800u * 600u * 4u);

  // Grey digits on black: every pixel a shade of grey no brighter than the
  // text's, and the first line (from y 31) holds some of them.
  bool firstLineDrawn = false;
  for (int y = 0; y < 600; ++y) {
    const std::size_t row = static_cast<std::size_t>(height > 0 ? 599 - y : y);
    for (std::size_t x = 0; x < 800; ++x) {
      const std::size_t p = data + (row * 800 + x) * 4;
      // The fourth byte of the pixel is left unchecked.
      ASSERT_TRUE(b[p] == b[p + 1] && b[p] == b[p + 2] && b[p] <= 128) << x << "," << y;
      if (b[p] != 0 && y >= 31 && y < 62) firstLineDrawn = true;
    }
  }
  EXPECT_TRUE(firstLineDrawn);
}

TEST(CodeImageCommand, RefusesACourseWithoutTheArc4Layout) {
  TempDir dir;
  const auto course = MakeSample("basic.dat4", dir);
  const ToolRun r = RunTool("code-image " + Quote(course) + " " + Quote(dir / "image.bmp"), dir);
  // The command line itself is in order, so the status is 1 and not the 2 of a usage mistake.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not an .arc4 course"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "image.bmp"));
}

}  // namespace
}  // namespace varnel::tests
