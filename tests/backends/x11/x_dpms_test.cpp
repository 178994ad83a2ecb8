#include "backends/x11/x_dpms.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/x_test_support.h"

namespace varnel::tests {
namespace {

using x11::DpmsInhibitor;
using x11::DpmsSwitch;

// A switch that logs each change and reads back what was last set.
class FakeSwitch final : public DpmsSwitch {
 public:
  FakeSwitch(std::optional<bool> state, std::vector<std::string>& log)
      : m_state(state), m_log(log) {}
  std::optional<bool> Enabled() override { return m_state; }
  void SetEnabled(bool enabled) override {
    m_log.push_back(enabled ? "on" : "off");
    m_state = enabled;
  }

 private:
  std::optional<bool> m_state;
  std::vector<std::string>& m_log;
};

TEST(DpmsInhibitor, SwitchesOffOnlyWhatWasOnAndOnlyThatBackOn) {
  const struct {
    std::optional<bool> before;
    std::vector<std::string> changes;
  } cases[] = {
      {true, {"off", "on"}},
      {false, {}},         // off stays off
      {std::nullopt, {}},  // nothing to switch
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before ? (*c.before ? "on" : "off") : "none");
    std::vector<std::string> log;
    {
      DpmsInhibitor inhibitor(std::make_unique<FakeSwitch>(c.before, log));
      inhibitor.Inhibit("reason");
      inhibitor.Inhibit("reason");  // held already
      inhibitor.Release();
      inhibitor.Release();
    }
    EXPECT_EQ(log, c.changes);
  }
  // Released by its end too.
  std::vector<std::string> log;
  DpmsInhibitor(std::make_unique<FakeSwitch>(true, log)).Inhibit("reason");
  EXPECT_EQ(log, (std::vector<std::string>{"off", "on"}));
}

// On the real server of $DISPLAY, read and set with xset, independently of
// the code under test. Xvfb of some versions has no DPMS: then the switch
// must report none and ask nothing that would end the process.
class XDpmsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no X display; run under scripts/with-xvfb.sh";
    m_lock.emplace();
    m_original = Read();
    ASSERT_NE(m_original, State::Unknown) << "xset q failed (package x11-xserver-utils)";
  }
  void TearDown() override {
    if (m_original != State::None) Set(m_original == State::On);
  }

  enum class State { On, Off, None, Unknown };
  static State Read() {
    std::string out;
    if (RunProgram({"xset", "q"}, &out) != 0) return State::Unknown;
    if (out.find("DPMS is Enabled") != std::string::npos) return State::On;
    if (out.find("DPMS is Disabled") != std::string::npos) return State::Off;
    if (out.find("does not have the DPMS Extension") != std::string::npos) return State::None;
    return State::Unknown;
  }
  static void Set(bool on) { RunProgram({"xset", on ? "+dpms" : "-dpms"}); }

  std::optional<DisplayLock> m_lock;
  State m_original = State::Unknown;
};

TEST_F(XDpmsTest, TheServersSwitch) {
  if (m_original == State::None) {
    EXPECT_EQ(x11::MakeXDpmsSwitch()->Enabled(), std::nullopt);
    DpmsInhibitor inhibitor;
    inhibitor.Inhibit("reason");
    inhibitor.Release();
    EXPECT_EQ(Read(), State::None);
    GTEST_SKIP() << "the X server has no DPMS extension: only its absence was tried";
  }
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before);
    Set(before);
    DpmsInhibitor inhibitor;
    inhibitor.Inhibit("reason");
    EXPECT_EQ(Read(), State::Off);
    inhibitor.Release();
    EXPECT_EQ(Read(), before ? State::On : State::Off);
  }
}

TEST(XDpmsWithoutDisplay, HasNoSwitch) {
  const ScopedEnv noDisplay("DISPLAY", std::nullopt);
  EXPECT_EQ(x11::MakeXDpmsSwitch()->Enabled(), std::nullopt);
}

}  // namespace
}  // namespace varnel::tests
