#include "app/present_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {

using app::PresentPathChoice;
namespace {

constexpr const char* kLlvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";

// The choice as the program makes it: the ini file beside the executable and
// the variable, on a display whose OpenGL is llvmpipe.
struct Outcome {
  bool gpu;
  int probes;
  std::string stderrText;
};

Outcome Choose(const std::optional<std::string>& environment, const std::string& iniText) {
  TempDir dir;
  const std::filesystem::path ini = dir / "varnel.ini";
  WriteFile(ini, iniText);
  ScopedEnv variable("VARNEL_PRESENT", environment);
  int probes = 0;
  PresentPathChoice choice(ini, [&probes] {
    ++probes;
    return platform::GpuProbe{true, kLlvmpipe, ""};
  });
  ::testing::internal::CaptureStderr();
  const bool gpu = choice.Gpu();
  // Asked again at the next session: kept, not probed or reported again.
  EXPECT_EQ(choice.Gpu(), gpu);
  return {gpu, probes, ::testing::internal::GetCapturedStderr()};
}

TEST(PresentPathChoiceTest, ReadsTheIniAndTheVariableOnceAndProbesOnlyForAuto) {
  const struct {
    const char* name;
    std::optional<std::string> environment;
    std::string ini;
    bool gpu;
    int probes;
    const char* complaint;  // in stderr; null: nothing there
  } cases[] = {
      {"nothing set: auto, llvmpipe refused", std::nullopt, "[Langs]\nActiveLang=1\n", false, 1,
       nullptr},
      {"ini gpu", std::nullopt, "[Display]\nPresent=gpu\n", true, 0, nullptr},
      {"ini software", std::nullopt, "[display]\npresent=software\n", false, 0, nullptr},
      {"variable beats ini", "gpu", "[Display]\nPresent=software\n", true, 0, nullptr},
      {"variable software beats ini gpu", "software", "[Display]\nPresent=gpu\n", false, 0,
       nullptr},
      {"bad ini value", std::nullopt, "[Display]\nPresent=vulkan\n", false, 1,
       "[Display] Present=vulkan"},
      {"bad variable", "yes", "[Display]\nPresent=gpu\n", false, 1, "VARNEL_PRESENT=yes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Choose(c.environment, c.ini);
    EXPECT_EQ(outcome.gpu, c.gpu);
    EXPECT_EQ(outcome.probes, c.probes);
    if (c.complaint) {
      EXPECT_NE(outcome.stderrText.find(c.complaint), std::string::npos) << outcome.stderrText;
      // Once, however often the choice is asked for.
      EXPECT_EQ(outcome.stderrText.find('\n'), outcome.stderrText.size() - 1);
    } else {
      EXPECT_EQ(outcome.stderrText, "");
    }
  }
}

TEST(PresentPathChoiceTest, WithoutAnIniFileTheVariableAloneDecides) {
  ScopedEnv variable("VARNEL_PRESENT", "gpu");
  PresentPathChoice choice({}, [] { return platform::GpuProbe{}; });
  EXPECT_TRUE(choice.Gpu());
}

}  // namespace
}  // namespace varnel::tests
