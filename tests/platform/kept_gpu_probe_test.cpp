/*
 * Plays whole sessions of the choice between GPU and software presentation on a fake system,
 * counting what each one touched. A forced setting decides alone; otherwise the render nodes come
 * first, then the answer kept earlier, and the helper is run only when that answer is absent or no
 * longer fits the display, nodes and library stamps. FakeSystem supplies these as callbacks over
 * its own fields, so a case changes a field and then starts a session. Since a kept answer is
 * stored back in the same object, a second session can show that it is really usable.
 */
#include "platform/kept_gpu_probe.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnel::tests {
namespace {

using platform::FileStamp;
using platform::GpuProbeReport;
using platform::GpuProbeServices;
using platform::PresentSetting;

constexpr const char* kNode = "renderD128 0x8086 0x5917 i915";
constexpr const char* kLibrary = "/usr/lib/x86_64-linux-gnu/libGLX_mesa.so.0";
constexpr const char* kDriver = "/usr/lib/x86_64-linux-gnu/dri/iris_dri.so";
constexpr FileStamp kStamp{455416, 1672753705000000000};

// Leaves the display and render nodes empty, as nothing in the helper's answer has to name them.
GpuProbeReport Answer(const char* renderer) {
  GpuProbeReport report;
  report.probe = {true, renderer, ""};
  report.libraries = {{kLibrary, kStamp}, {kDriver, kStamp}};
  return report;
}

const std::string kHardware = platform::FormatProbeReport(Answer("Mesa Intel(R) UHD Graphics 620"));
const std::string kLlvmpipe = platform::FormatProbeReport(Answer("llvmpipe (LLVM 15.0.6)"));

// A system of doubles: its devices, files, kept text and helper, and what
// the probe did with them.
struct FakeSystem {
  // The defaults describe an unchanged system: the files carry the very stamps that Answer
  // reports, so a kept answer holds until a case alters something.
  std::vector<std::string> nodes{kNode};
  std::string display = "x11 :0";
  std::map<std::string, FileStamp> files{{kLibrary, kStamp}, {kDriver, kStamp}};
  std::optional<std::string> kept;
  std::optional<std::string> helperOutput;  // nullopt: crashed, hung, failed
  int nodeReads = 0;
  int helperRuns = 0;
  int keeps = 0;

  // The callbacks capture this object, so it must outlive them and stay in place. They read its
  // fields when called, but the display is copied here, which is why each session asks for new
  // services.
  GpuProbeServices Services() {
    GpuProbeServices services;
    services.renderNodes = [this] {
      ++nodeReads;
      return nodes;
    };
    services.display = display;
    services.stampOf = [this](const std::string& path) -> std::optional<FileStamp> {
      const auto found = files.find(path);
      if (found == files.end()) return std::nullopt;
      return found->second;
    };
    services.readKept = [this] { return kept; };
    services.keep = [this](const std::string& text) {
      ++keeps;
      kept = text;
    };
    // As the real helper, it stamps the libraries as they are now.
    services.runHelper = [this]() -> std::optional<std::string> {
      ++helperRuns;
      // Output that is no report, or no output at all, is passed on untouched for the probe to
      // deal with.
      auto report = helperOutput ? platform::ParseProbeReport(*helperOutput) : std::nullopt;
      if (!report) return helperOutput;
      // Must come before the stamping below: indexing the map with a missing path would add it,
      // and the lost library would seem to exist again.
      std::erase_if(report->libraries, [this](const platform::GlLibrary& library) {
        return !files.contains(library.path);
      });
      // With the stamps left as they were in the constant, an answer found after a library changed
      // would already be out of date, and the next session would run the helper again.
      for (platform::GlLibrary& library : report->libraries) library.stamp = files[library.path];
      return platform::FormatProbeReport(*report);
    };
    return services;
  }

  // The choice a session makes with these services.
  bool Gpu(PresentSetting setting = PresentSetting::Auto) {
    const GpuProbeServices services = Services();
    // The probe is passed as a callback, so a forced setting can decide without running it.
    return platform::DecidePresentPath(setting, [&] { return platform::ProbeGpuAside(services); })
        .gpu;
  }
};

// The kept text of an earlier session on the fake system's display and
// nodes as they are now.
std::string KeptFrom(const std::string& helperOutput) {
  // A separate system with default fields, so what a case does to its own system does not reach
  // the kept text. The text comes from a real session, not from a hand-written report.
  FakeSystem earlier;
  earlier.helperOutput = helperOutput;
  earlier.Gpu();
  return earlier.kept.value_or("");
}

TEST(KeptGpuProbeTest, DecidesWithoutADriverWhereItCanAndAsksTheHelperOnlyWhenItMust) {
  const struct {
    const char* name;
    // A plain function pointer, which only lambdas without captures convert to. The texts they use
    // are therefore constants outside the test.
    void (*arrange)(FakeSystem&);
    PresentSetting setting;
    bool gpu;
    int helperRuns;
    bool kept;  // a (new) answer was kept
  } cases[] = {
      {"no render node: software, nothing run or kept",
       [](FakeSystem& s) {
         // A hardware answer is kept as well, to show that it counts for nothing once there is no
         // render node.
         s.nodes.clear();
         s.kept = KeptFrom(kHardware);
       },
       PresentSetting::Auto, false, 0, false},
      {"render node, nothing kept: the helper's hardware answer, kept",
       [](FakeSystem& s) { s.helperOutput = kHardware; }, PresentSetting::Auto, true, 1, true},
      {"render node, nothing kept: the helper's llvmpipe, kept",
       [](FakeSystem& s) { s.helperOutput = kLlvmpipe; }, PresentSetting::Auto, false, 1, true},
      {"kept answer still holds: no helper", [](FakeSystem& s) { s.kept = KeptFrom(kHardware); },
       PresentSetting::Auto, true, 0, false},
      {"kept llvmpipe still holds: no helper", [](FakeSystem& s) { s.kept = KeptFrom(kLlvmpipe); },
       PresentSetting::Auto, false, 0, false},
      {"a library changed: asked again",
       [](FakeSystem& s) {
         s.kept = KeptFrom(kLlvmpipe);
         // One nanosecond is enough to make the stamp differ.
         s.files[kDriver].modifiedNs += 1;
         s.helperOutput = kHardware;
       },
       PresentSetting::Auto, true, 1, true},
      {"a library gone: asked again",
       [](FakeSystem& s) {
         s.kept = KeptFrom(kHardware);
         s.files.erase(kLibrary);
         s.helperOutput = kLlvmpipe;
       },
       PresentSetting::Auto, false, 1, true},
      {"another GPU: asked again",
       [](FakeSystem& s) {
         s.kept = KeptFrom(kLlvmpipe);
         // The first node is still there; an added one alone makes the kept answer stale.
         s.nodes.push_back("renderD129 0x10de 0x1c03 nvidia");
         s.helperOutput = kHardware;
       },
       PresentSetting::Auto, true, 1, true},
      {"another display: asked again",
       [](FakeSystem& s) {
         s.kept = KeptFrom(kHardware);
         s.display = "wayland wayland-0";
         s.helperOutput = kLlvmpipe;
       },
       PresentSetting::Auto, false, 1, true},
      {"a broken kept file: asked again and replaced",
       [](FakeSystem& s) {
         // A report cut short does not parse, so it counts as no answer and is overwritten.
         s.kept = KeptFrom(kHardware).substr(0, 40);
         s.helperOutput = kHardware;
       },
       PresentSetting::Auto, true, 1, true},
      {"the helper crashed, hung or failed: software, nothing kept",
       [](FakeSystem& s) { s.helperOutput = std::nullopt; }, PresentSetting::Auto, false, 1, false},
      {"the helper printed nonsense: software, nothing kept",
       [](FakeSystem& s) { s.helperOutput = "libGL error: failed to load driver\n"; },
       PresentSetting::Auto, false, 1, false},
      {"the helper made no context: software, not kept",
       [](FakeSystem& s) {
         // A readable report, but of a failure. It is not kept, so a later session tries again.
         s.helperOutput = "varnel-gl-probe 1\ncontext none\nfailure no GLX\nend\n";
       },
       PresentSetting::Auto, false, 1, false},
      {"a context on no library that can be watched: not kept",
       [](FakeSystem& s) {
         // The answer is used for this session. It names no library whose change could later show
         // it to be out of date, so it is not kept.
         s.helperOutput = "varnel-gl-probe 1\ncontext made\nrenderer AMD Radeon\nend\n";
       },
       PresentSetting::Auto, true, 1, false},
      {"forced gpu: nothing looked at",
       [](FakeSystem& s) {
         // No node and a software renderer would both lead to software, so the expected GPU can
         // come only from the setting.
         s.nodes.clear();
         s.helperOutput = kLlvmpipe;
       },
       PresentSetting::Gpu, true, 0, false},
      {"forced software: nothing looked at",
       [](FakeSystem& s) {
         // The reverse: everything here speaks for the GPU except the setting.
         s.kept = KeptFrom(kHardware);
         s.helperOutput = kHardware;
       },
       PresentSetting::Software, false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem system;
    c.arrange(system);
    // Taken after the case is arranged, since that step may itself put a kept text in place.
    const std::optional<std::string> before = system.kept;
    EXPECT_EQ(system.Gpu(c.setting), c.gpu);
    EXPECT_EQ(system.helperRuns, c.helperRuns);
    EXPECT_EQ(system.keeps, c.kept ? 1 : 0);
    if (!c.kept) {
      EXPECT_EQ(system.kept, before);
    }
    if (c.setting != PresentSetting::Auto) {
      // The count of helper runs would not prove this: a session with a valid kept answer runs no
      // helper either, but it does read the nodes.
      EXPECT_EQ(system.nodeReads, 0);
    }
    // Whatever it kept, the next session decides the same without the helper.
    if (c.kept) {
      // The count goes on from the first session, so it is compared with its value here and not
      // with zero.
      const int runs = system.helperRuns;
      EXPECT_EQ(system.Gpu(c.setting), c.gpu);
      EXPECT_EQ(system.helperRuns, runs);
    }
  }
}

TEST(KeptGpuProbeTest, TheKeptAnswerNamesWhereItWasFound) {
  const auto kept = platform::ParseProbeReport(KeptFrom(kHardware));
  ASSERT_TRUE(kept);
  // The helper's text named no display or nodes, so these were filled in before the answer was
  // kept.
  EXPECT_EQ(kept->display, "x11 :0");
  EXPECT_EQ(kept->renderNodes, std::vector<std::string>{kNode});
  EXPECT_EQ(kept->probe.renderer, "Mesa Intel(R) UHD Graphics 620");
  EXPECT_EQ(kept->libraries.size(), 2u);
}

}  // namespace
}  // namespace varnel::tests
