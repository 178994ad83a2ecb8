// The real probe helper on the display, run as the program runs it: it
// answers in its own process and exits, and its answer, kept, decides the
// next session without it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/gpu_probe_services.h"
#include "platform/gpu_probe_report.h"
#include "platform/kept_gpu_probe.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {
namespace {

bool HaveX() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

TEST(GlProbeHelperTest, AnswersOnTheDisplayAndExits) {
  if (!HaveX()) GTEST_SKIP() << "no X display; run under scripts/with-xvfb.sh";
  TempDir dir;
  const platform::GpuProbeServices services =
      app::SystemGpuProbeServices(VARNEL_GL_PROBE_HELPER, dir / "gl-probe.txt");
  // Only an answer of a helper that exited with 0 comes back at all.
  const std::optional<std::string> output = services.runHelper();
  ASSERT_TRUE(output) << "the helper did not end by itself with status 0";
  const auto report = platform::ParseProbeReport(*output);
  ASSERT_TRUE(report) << *output;
  if (!report->probe.contextMade) {
    // A display without OpenGL still gets an answer, with the reason.
    EXPECT_FALSE(report->probe.failure.empty()) << *output;
    return;
  }
  EXPECT_FALSE(report->probe.renderer.empty());
  ASSERT_FALSE(report->libraries.empty()) << *output;
  for (const platform::GlLibrary& library : report->libraries) {
    EXPECT_EQ(platform::StampOfFile(library.path), library.stamp) << library.path;
  }
}

TEST(GlProbeHelperTest, ItsKeptAnswerDecidesTheNextSessionAlone) {
  if (!HaveX()) GTEST_SKIP() << "no X display; run under scripts/with-xvfb.sh";
  TempDir dir;
  const auto kept = dir / "cache" / "varnel" / "gl-probe.txt";
  platform::GpuProbeServices services = app::SystemGpuProbeServices(VARNEL_GL_PROBE_HELPER, kept);
  // As on a machine with a GPU, whatever this one has.
  services.renderNodes = [] { return std::vector<std::string>{"renderD128 0x1af4 0x1050 virtio"}; };
  int runs = 0;
  const auto helper = services.runHelper;
  services.runHelper = [&] {
    ++runs;
    return helper();
  };
  const platform::GpuProbe first = platform::ProbeGpuAside(services);
  ASSERT_EQ(runs, 1);
  if (!first.contextMade) GTEST_SKIP() << "no OpenGL on this display: " << first.failure;
  EXPECT_TRUE(std::filesystem::exists(kept));
  const platform::GpuProbe second = platform::ProbeGpuAside(services);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(second.renderer, first.renderer);
}

}  // namespace
}  // namespace varnel::tests
