#include "platform/idle_inhibitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/recording_idle_inhibitor.h"

namespace varnel::tests {
namespace {

// Released in reverse, so that what was asked last (and may rely on what
// came before) goes first; and the group's end releases too.
TEST(IdleInhibitorGroup, InhibitsInOrderAndReleasesInReverse) {
  std::vector<std::string> log;
  {
    std::vector<std::unique_ptr<platform::IdleInhibitor>> members;
    for (const char* name : {"a", "b", "c"}) {
      members.push_back(std::make_unique<RecordingIdleInhibitor>(name, log));
    }
    platform::IdleInhibitorGroup group(std::move(members));
    group.Inhibit("why");
    group.Release();
    group.Inhibit("again");
  }
  EXPECT_EQ(log, (std::vector<std::string>{
                     "a inhibit: why", "b inhibit: why", "c inhibit: why", "c release", "b release",
                     "a release", "a inhibit: again", "b inhibit: again", "c inhibit: again",
                     "c release", "b release", "a release"}));
}

TEST(ScopedIdleInhibition, ReleasesOnEveryWayOut) {
  std::vector<std::string> log;
  RecordingIdleInhibitor inhibitor("x", log);
  { const platform::ScopedIdleInhibition held(inhibitor, "why"); }
  EXPECT_THROW(
      {
        const platform::ScopedIdleInhibition held(inhibitor, "thrown");
        throw std::runtime_error("out");
      },
      std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"x inhibit: why", "x release", "x inhibit: thrown",
                                           "x release"}));
}

}  // namespace
}  // namespace varnel::tests
