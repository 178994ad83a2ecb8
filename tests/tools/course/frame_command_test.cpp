// The frame command run as a user runs it, its PNG files read back with
// libpng rather than with anything of ours.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/bitmap.h"
#include "renderer/bmp_texture.h"
#include "tests/support/png_read.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/course/tool_runner.h"

namespace varnel::tests {
namespace {

// Puts the command's name in front, so the tests give only its options.
ToolRun RunFrame(const std::string& args, const TempDir& dir) {
  return tests::RunTool("frame " + args, dir);
}

// Compared whole with the alpha byte, so a pixel of the right colour that is not opaque fails too.
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kRed = 0xFFFF0000;          // colour 0
constexpr std::uint32_t kSpringGreen = 0xFF00FF80;  // colour 640
constexpr std::uint32_t kMagenta = 0xFFFF00FF;      // colour 1279
constexpr std::uint32_t kGrey = 0xFF808080;
constexpr std::uint32_t kKeyGreen = 0xFF00FF00;

// Pixels lie row by row. The index is not checked, so the picture's size must be known before a
// probe is read.
std::uint32_t At(const base::Bitmap& p, int x, int y) {
  return p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                  static_cast<std::size_t>(x)];
}

// A set, because a folder is listed in no fixed order. Comparing it whole also finds files that a
// command left behind.
std::set<std::string> Listing(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// A 500x400 code image: key green with a grey block over its top-left
// 450x350, so the block reaches under the centre of the screen.
void WriteCodeImage(const std::filesystem::path& path) {
  base::Bitmap image;
  image.width = 500;
  image.height = 400;
  // The green itself must not show: where the image has it, as at 450,100, the cases below expect
  // the same black as beyond the image at 600,10.
  image.pixels.assign(500 * 400, kKeyGreen);
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 450; ++x) image.pixels[static_cast<std::size_t>(y * 500 + x)] = kGrey;
  }
  // A fatal assertion, which is allowed here because the function returns nothing; it ends this
  // function and not the test that called it.
  ASSERT_TRUE(renderer::SaveBmp32(path, image));
}

// A pixel of the 800x600 frame and the colour it must have.
struct Probe {
  int x;
  int y;
  std::uint32_t colour;
};

TEST(FrameCommand, DrawsTheFrameTheDisplayWouldPresent) {
  struct Case {
    const char* what;
    const char* args;
    bool codeImage;
    std::vector<Probe> probes;
    std::vector<int> blackRows;  // rows with nothing drawn across them
  };
  // The probes sit close on either side of an edge. A disc of size 300 has that radius about
  // 400,300, so 105,300, which is 295 away, is red and 95,300, which is 305 away, is black; at
  // size 150 the same goes for 140 and 160 away. Size 0 leaves even the row through the centre
  // black, yet figure 4 fills the screen at that size. The rings turn on and off along one row:
  // drawn at 60, bare at 69, drawn at 240, bare at 260, drawn at 280.
  const std::vector<Case> cases = {
      {"disc, full size",
       "--figure 1 --size 300 --colour 0",
       false,
       {{400, 300, kRed},
        {0, 0, kBlack},
        {105, 300, kRed},
        {95, 300, kBlack},
        {400, 5, kRed},
        {799, 599, kBlack}},
       {}},
      {"disc, half size",
       "--figure 1 --size 150 --colour 1279",
       false,
       {{400, 300, kMagenta},
        {540, 300, kMagenta},
        {560, 300, kBlack},
        {400, 160, kMagenta},
        {400, 140, kBlack}},
       {0, 599}},
      {"disc, size 0", "--figure 1 --size 0 --colour 0", false, {{400, 300, kBlack}}, {300}},
      {"halves: second part drawn too",
       "--figure 2 --size 300 --colour 0",
       false,
       {{300, 300, kRed}, {500, 300, kRed}},
       {}},
      {"screen but its edges",
       "--figure 4 --size 0 --colour 640",
       false,
       {{1, 1, kSpringGreen},
        {798, 598, kSpringGreen},
        {400, 300, kSpringGreen},
        {0, 300, kBlack},
        {799, 300, kBlack}},
       {0, 599}},
      {"rings",
       "--figure 7 --size 300 --colour 640",
       false,
       {{400, 300, kSpringGreen},
        {400 + 240, 300, kSpringGreen},
        {400 + 260, 300, kBlack},
        {400 + 280, 300, kSpringGreen},
        {400 + 69, 300, kBlack},
        {400 + 60, 300, kSpringGreen}},
       {}},
      {"second part alone draws nothing",
       "--figure 11 --size 300 --colour 0",
       false,
       {},
       {0, 150, 300, 450, 599}},
      {"code image under the figure",
       "--figure 1 --size 150 --colour 0",
       true,
       {{400, 300, kRed},
        {0, 0, kGrey},
        {449, 100, kGrey},
        {450, 100, kBlack},
        {499, 10, kBlack},
        {600, 10, kBlack},
        {10, 380, kBlack}},
       {}},
      {"code image, nothing over it",
       "--figure 11 --size 300 --colour 0",
       true,
       {{400, 300, kGrey}, {0, 349, kGrey}, {0, 350, kBlack}},
       {599}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string args = c.args;
    if (c.codeImage) {
      WriteCodeImage(dir / "code.bmp");
      args += " --code-image " + Quote(dir / "code.bmp");
    }
    const auto out = dir / "frame.png";
    const ToolRun r = RunFrame(args + " --out " + Quote(out), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // A successful run says nothing on stderr, not even a warning.
    EXPECT_EQ(r.err, "");
    const std::optional<base::Bitmap> frame = ReadPng(out);
    ASSERT_TRUE(frame.has_value());
    // The size is asserted first, since the probes and the rows index the pixels without a check
    // of their own.
    ASSERT_EQ(frame->width, 800);
    ASSERT_EQ(frame->height, 600);
    for (const Probe& p : c.probes) {
      EXPECT_EQ(At(*frame, p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
    }
    for (int y : c.blackRows) {
      for (int x = 0; x < 800; ++x) {
        if (At(*frame, x, y) != kBlack) {
          ADD_FAILURE() << "row " << y << " drawn at " << x;
          // One failure for a row is enough; the remaining rows are still checked.
          break;
        }
      }
    }
    // Nothing but the frame (and the fixture) is left beside it.
    std::set<std::string> expected{"frame.png"};
    if (c.codeImage) expected.insert("code.bmp");
    EXPECT_EQ(Listing(dir), expected);
  }
}

TEST(FrameCommand, ReplacesAnExistingFile) {
  TempDir dir;
  const auto out = dir / "frame.png";
  // The old content is no PNG, so a frame that can be read back shows that the file was replaced
  // and not kept or added to.
  WriteFile(out, "previous");
  ASSERT_EQ(RunFrame("--figure 1 --size 300 --colour 0 --out " + Quote(out), dir).status, 0);
  const std::optional<base::Bitmap> frame = ReadPng(out);
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(At(*frame, 400, 300), kRed);
  // No temporary or backup copy stays beside the new file.
  EXPECT_EQ(Listing(dir), std::set<std::string>{"frame.png"});
}

TEST(FrameCommand, RefusesBadArgumentsWithAMessageAndWritesNothing) {
  struct Case {
    const char* args;  // "@" stands for the folder of the test
    int status;
    const char* message;
  };
  // Status 2 is for a command line that is wrong in itself, 1 for one in order whose files cannot
  // be read or written. The numbers are tried just past both ends of their ranges: 0 and 15 for
  // the figure, -1 and 1280 for the colour. The -1 has to be taken as the value of --colour and
  // not as an option.
  const Case cases[] = {
      {"--figure 0 --size 300 --colour 0 --out @/o.png", 2, "--figure 0 is outside 1..14"},
      {"--figure 15 --size 300 --colour 0 --out @/o.png", 2, "--figure 15 is outside 1..14"},
      {"--figure 1 --size 300 --colour 1280 --out @/o.png", 2, "outside 0..1279"},
      {"--figure 1 --size 300 --colour -1 --out @/o.png", 2, "outside 0..1279"},
      {"--figure 1 --size 3x --colour 0 --out @/o.png", 2, "whole number"},
      {"--figure 1 --size 99999999999 --colour 0 --out @/o.png", 2, "whole number"},
      {"--figure 1 --size 300 --colour 0", 2, "--out is missing"},
      {"--size 300 --colour 0 --out @/o.png", 2, "--figure is missing"},
      {"--figure 1 --colour 0 --out @/o.png --size", 2, "--size needs a value"},
      {"--figure 1 --figure 2 --size 300 --colour 0 --out @/o.png", 2, "given twice"},
      {"--figure 1 --size 300 --colour 0 --zoom 2 --out @/o.png", 2, "unknown option"},
      {"frame.png --figure 1 --size 300 --colour 0", 2, "unexpected argument"},
      {"--figure 1 --size 300 --colour 0 --code-image @/none.bmp --out @/o.png", 1,
       "none.bmp does not exist"},
      {"--figure 1 --size 300 --colour 0 --code-image @/not.bmp --out @/o.png", 1,
       "cannot be read"},
      {"--figure 1 --size 300 --colour 0 --out @/no/such/folder/o.png", 1, "nothing written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    TempDir dir;
    // Begins with a bitmap's two letters but has no header after them, so it is found and still
    // cannot be read.
    WriteFile(dir / "not.bmp", "BM but not a bitmap");
    std::string args = c.args;
    // The search starts from the front again after each replacement, so the folder's path must
    // hold no "@" itself, or the loop would not end. Some cases have two to replace.
    for (std::size_t at; (at = args.find('@')) != std::string::npos;) {
      args.replace(at, 1, dir.path().string());
    }
    const ToolRun r = RunFrame(args, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Only the file written above may be there: no o.png, whole or in part.
    EXPECT_EQ(Listing(dir), std::set<std::string>{"not.bmp"});
  }
}

}  // namespace
}  // namespace varnel::tests
