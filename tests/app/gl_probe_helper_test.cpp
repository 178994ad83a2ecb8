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

// Helpers that fail in each way the program meets them: the answer is no
// context, nothing is kept, and nothing of theirs reaches the user. (One
// that answers well, against them.)
TEST(GlProbeHelperTest, AHelperThatFailsMeansNoContextAndNothingKept) {
  const std::string whole =
      "varnel-gl-probe 1\ncontext made\nrenderer AMD\nlibrary 1 1 /bin/sh\nend\n";
  const struct {
    const char* what;
    std::string script;  // empty: no helper at all
    bool made = false;
  } cases[] = {
      {"answered", "printf '" + whole + "'", true},
      {"missing", ""},
      {"crashed after answering", "printf '" + whole + "'; kill -SEGV $$"},
      {"failed after answering", "printf '" + whole + "'; exit 1"},
      {"cut short", "printf 'varnel-gl-probe 1\\ncontext made\\nrenderer AMD\\n'"},
      {"nonsense", "echo 'libGL error: MESA-LOADER: failed to open iris' >&2; echo yes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto helper = dir / "varnel-gl-probe";
    if (!c.script.empty()) {
      WriteFile(helper, "#!/bin/sh\n" + c.script + "\n");
      std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    }
    platform::GpuProbeServices services = app::SystemGpuProbeServices(helper, dir / "kept.txt");
    services.renderNodes = [] {
      return std::vector<std::string>{"renderD128 0x1002 0x73bf amdgpu"};
    };
    ::testing::internal::CaptureStderr();
    const platform::GpuProbe probe = platform::ProbeGpuAside(services);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(probe.contextMade, c.made);
    EXPECT_EQ(std::filesystem::exists(dir / "kept.txt"), c.made);
  }
}

}  // namespace
}  // namespace varnel::tests
