/*
 * Checks the choice between drawing to the screen with the GPU and in software. A setting is read
 * from an environment variable or the ini file, and the decision function turns it into a path
 * with a reason. Only the automatic setting calls the probe, which reports whether a context could
 * be made and the renderer's name. That name tells a software rasteriser from real hardware.
 */
#include "platform/present_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace varnel::tests {
namespace {

using platform::DecidePresentPath;
using platform::GpuProbe;
using platform::PresentSetting;
using platform::ReadPresentSetting;

TEST(PresentSettingTest, TheVariableWinsAndABadValueMeansAutoWithAComplaint) {
  struct Case {
    std::optional<std::string> environment;
    std::string ini;
    PresentSetting expected;
    std::string complaintNames;  // empty: no complaint
  };
  // The variable is looked at first, and a blank one counts as not set. A bad variable does not
  // fall back to the ini: "opengl" with "gpu" in the ini gives auto. Values are compared without
  // regard to case or surrounding blanks, as " Software " shows.
  const Case cases[] = {
      {std::nullopt, "", PresentSetting::Auto, ""},
      {std::nullopt, "gpu", PresentSetting::Gpu, ""},
      {std::nullopt, " Software ", PresentSetting::Software, ""},
      {std::nullopt, "AUTO", PresentSetting::Auto, ""},
      {"gpu", "software", PresentSetting::Gpu, ""},
      {"software", "gpu", PresentSetting::Software, ""},
      {"auto", "gpu", PresentSetting::Auto, ""},
      {"", "gpu", PresentSetting::Gpu, ""},  // set but blank: not set
      {"  ", "software", PresentSetting::Software, ""},
      {"opengl", "gpu", PresentSetting::Auto, "VARNEL_PRESENT=opengl"},
      {std::nullopt, "fast", PresentSetting::Auto, "[Display] Present=fast"},
      {"gpu", "fast", PresentSetting::Gpu, ""},  // the ini's value is not read then
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.environment ? "env=" + *c.environment : std::string("no env")) +
                 " ini=" + c.ini);
    // The view points into the case's own string, which outlives the call.
    const auto environment =
        c.environment ? std::optional<std::string_view>(*c.environment) : std::nullopt;
    const platform::PresentSettingRead read = ReadPresentSetting(environment, c.ini);
    EXPECT_EQ(read.setting, c.expected);
    if (c.complaintNames.empty()) {
      EXPECT_EQ(read.complaint, "");
    } else {
      EXPECT_NE(read.complaint.find(c.complaintNames), std::string::npos) << read.complaint;
      // The complaint has to name the setting used instead as well as the rejected one.
      EXPECT_NE(read.complaint.find("auto"), std::string::npos) << read.complaint;
    }
  }
}

TEST(PresentSettingTest, SoftwareRasterisersAreKnownByTheirRendererNames) {
  // Neither "Mesa" nor "LLVM" can serve as the mark of a software renderer, as both also occur in
  // the names of hardware drivers here.
  const struct {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa X11 swrast", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
      {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IsSoftwareRasteriser(c.renderer), c.software) << c.renderer;
  }
}

TEST(PresentDecisionTest, AutoProbesAndForcedSettingsDecideAlone) {
  const GpuProbe llvmpipe{true, "llvmpipe (LLVM 15.0.6, 256 bits)", ""};
  const GpuProbe hardware{true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", ""};
  const GpuProbe none{false, "", "GLX is missing"};
  // A forced setting is not checked against the probe: "gpu without a context" still decides for
  // the GPU, without having asked. Automatic takes the GPU only for a context on hardware.
  const struct {
    const char* name;
    PresentSetting setting;
    GpuProbe probe;
    bool gpu;
    bool probed;
  } cases[] = {
      {"auto on llvmpipe", PresentSetting::Auto, llvmpipe, false, true},
      {"auto on hardware", PresentSetting::Auto, hardware, true, true},
      {"auto without a context", PresentSetting::Auto, none, false, true},
      {"gpu on llvmpipe", PresentSetting::Gpu, llvmpipe, true, false},
      {"gpu without a context", PresentSetting::Gpu, none, true, false},
      {"software on hardware", PresentSetting::Software, hardware, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int probes = 0;
    // The probe is passed as a function, so the test can count its calls: one for automatic, none
    // for a forced setting.
    const platform::PresentDecision decision = DecidePresentPath(c.setting, [&] {
      ++probes;
      return c.probe;
    });
    EXPECT_EQ(decision.gpu, c.gpu);
    EXPECT_EQ(probes, c.probed ? 1 : 0);
    EXPECT_FALSE(decision.reason.empty());
  }
  // The probe's own error text has to reach the reason, so that it tells why the GPU was not used.
  EXPECT_NE(
      DecidePresentPath(PresentSetting::Auto, [&] { return none; }).reason.find("GLX is missing"),
      std::string::npos);
}

}  // namespace
}  // namespace varnel::tests
