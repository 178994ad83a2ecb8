/*
 * Checks the text form of a GPU probe report in both directions, and the file stamps that such a
 * report carries for its libraries. Most tests format a report, sometimes damage the text, and
 * parse it again. The parser must give back an equal report or nothing at all, never a partly
 * filled one.
 */
#include "platform/gpu_probe_report.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace varnel::tests {
namespace {

using platform::FormatProbeReport;
using platform::GpuProbeReport;
using platform::ParseProbeReport;

GpuProbeReport Sample() {
  GpuProbeReport report;
  report.probe = {true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", ""};
  report.vendor = "Intel";
  report.version = "4.6 (Compatibility Profile) Mesa 22.3.6";
  // The second path holds a blank and its stamp a negative time. The round trip therefore fails if
  // a path ends at its first blank or if times are read as unsigned.
  report.libraries = {{"/lib/x86_64-linux-gnu/libGLX_mesa.so.0", {455416, 1672753705000000000}},
                      {"/usr/lib/x86_64-linux-gnu/dri/iris dri.so", {25766648, -3}}};
  report.display = "x11 :0";
  report.renderNodes = {"renderD128 0x8086 0x5917 i915", "nvidia0"};
  return report;
}

TEST(GpuProbeReportTest, ReadsBackWhatItWrites) {
  GpuProbeReport none;
  none.probe = {false, "", "GLXBadContext: the server refused"};
  // A full report, one for a failed probe and an empty one, so that empty fields are shown to
  // survive as well.
  for (const GpuProbeReport& report : {Sample(), none, GpuProbeReport{}}) {
    const std::string text = FormatProbeReport(report);
    const auto read = ParseProbeReport(text);
    ASSERT_TRUE(read) << text;
    EXPECT_TRUE(*read == report) << text;
  }
}

// A driver's strings are its own: a line break inside one must not make a
// second fact, and a path that holds one cannot be watched.
TEST(GpuProbeReportTest, ControlCharactersBecomeBlanksAndSuchPathsAreLeftOut) {
  GpuProbeReport report = Sample();
  // Each control character turns into one blank, which leaves a trailing blank for the "\r". Were
  // the line break kept, "context none" would start a line of its own and contradict the context
  // that was made.
  report.probe.renderer = "llvmpipe\ncontext none\r";
  report.libraries.push_back({"/lib/evil\nlibrary 1 1 /x", {1, 1}});
  const auto read = ParseProbeReport(FormatProbeReport(report));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->probe.renderer, "llvmpipe context none ");
  EXPECT_TRUE(read->probe.contextMade);
  EXPECT_EQ(read->libraries, Sample().libraries);
}

TEST(GpuProbeReportTest, AnythingButAWholeReportIsNone) {
  // The longest prefix tried below lacks only the last character, and even that one must be
  // refused.
  const std::string whole = FormatProbeReport(Sample());
  // Output cut short anywhere, as by a helper that crashed while writing.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    EXPECT_FALSE(ParseProbeReport(whole.substr(0, size))) << whole.substr(0, size);
  }
  // A valid first line, so that a text built on it is refused for what follows.
  const std::string head = "varnel-gl-probe 1\n";
  const struct {
    const char* what;
    // A std::string because the NUL case holds a zero byte, where a C string would end.
    std::string text;
  } cases[] = {
      {"another program's output", "Segmentation fault\n"},
      {"another version", "varnel-gl-probe 2\ncontext none\nend\n"},
      {"no context line", head + "renderer llvmpipe\nend\n"},
      {"a context neither made nor none", head + "context maybe\nend\n"},
      {"made without a renderer", head + "context made\nend\n"},
      {"an unknown fact", head + "context none\ncolour red\nend\n"},
      {"a fact twice", head + "context made\nrenderer a\nrenderer b\nend\n"},
      {"a line without a value", head + "context none\nrenderer\nend\n"},
      {"an empty line", head + "context none\n\nend\n"},
      {"a size that is no number", head + "context none\nlibrary 12x 5 /lib/a.so\nend\n"},
      {"a negative size", head + "context none\nlibrary -1 5 /lib/a.so\nend\n"},
      {"a relative path", head + "context none\nlibrary 1 5 lib/a.so\nend\n"},
      {"a library without a path", head + "context none\nlibrary 1 5\nend\n"},
      {"lines after the end", head + "context none\nend\nrenderer x\n"},
      {"a carriage return", head + "context none\r\nend\n"},
      {"a NUL", head + "context none\nvendor a" + std::string(1, '\0') + "\nend\n"},
      {"a huge line", head + "context none\nvendor " + std::string(5000, 'v') + "\nend\n"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ParseProbeReport(c.text)) << c.what;
  }
}

TEST(GpuProbeReportTest, AFileStampChangesWithItsContentAndGoesWithTheFile) {
  TempDir dir;
  const auto file = dir / "libGL.so.1";
  WriteFile(file, "one");
  const auto first = platform::StampOfFile(file);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 3u);
  // An untouched file must give an equal stamp, or a comparison with an earlier stamp would always
  // report a change.
  EXPECT_EQ(platform::StampOfFile(file), first);
  // One byte longer than before, so the stamps differ in size even if both writes get the same
  // file time.
  WriteFile(file, "four");
  EXPECT_NE(platform::StampOfFile(file), first);
  std::filesystem::remove(file);
  // A missing file gives an empty result, not an exception.
  EXPECT_FALSE(platform::StampOfFile(file));
}

}  // namespace
}  // namespace varnel::tests
