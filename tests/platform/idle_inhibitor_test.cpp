/*
 * Checks how objects that keep the system from going idle are combined. A group passes requests to
 * its members in order, a fallback pair tries its second member when the first got nothing, and a
 * scoped holder ties a request to a block. Recording inhibitors append their calls to a shared
 * log, and the tests compare that log with the expected sequence.
 */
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
  // Declared outside the block because the group's destructor still makes its members write to the
  // log.
  std::vector<std::string> log;
  {
    std::vector<std::unique_ptr<platform::IdleInhibitor>> members;
    for (const char* name : {"a", "b", "c"}) {
      members.push_back(std::make_unique<RecordingIdleInhibitor>(name, log));
    }
    platform::IdleInhibitorGroup group(std::move(members));
    EXPECT_FALSE(group.Held());
    group.Inhibit("why");
    EXPECT_TRUE(group.Held());
    group.Release();
    // Left held, so that the closing brace has to release; this accounts for the last three log
    // entries.
    group.Inhibit("again");
  }
  EXPECT_EQ(log, (std::vector<std::string>{
                     "a inhibit: why", "b inhibit: why", "c inhibit: why", "c release", "b release",
                     "a release", "a inhibit: again", "b inhibit: again", "c inhibit: again",
                     "c release", "b release", "a release"}));
}

// The fallback only when the first way got nothing; Held while either holds.
TEST(FallbackIdleInhibitor, AsksTheFallbackOnlyWhenTheFirstGotNothing) {
  for (const bool firstGrants : {true, false}) {
    SCOPED_TRACE(firstGrants);
    std::vector<std::string> log;
    auto first = std::make_unique<RecordingIdleInhibitor>("first", log);
    // Has to be set before the pointer is moved into the pair, which leaves it empty.
    first->grants = firstGrants;
    platform::FallbackIdleInhibitor both(std::move(first),
                                         std::make_unique<RecordingIdleInhibitor>("fallback", log));
    EXPECT_FALSE(both.Held());
    both.Inhibit("why");
    EXPECT_TRUE(both.Held());
    both.Inhibit("again");  // held: nobody asked twice
    // The release goes to both members, the fallback first, even to one that was not asked or got
    // nothing.
    both.Release();
    EXPECT_FALSE(both.Held());
    std::vector<std::string> expected = {"first inhibit: why"};
    if (!firstGrants) expected.push_back("fallback inhibit: why");
    expected.insert(expected.end(), {"fallback release", "first release"});
    EXPECT_EQ(log, expected);
  }
}

TEST(ScopedIdleInhibition, ReleasesOnEveryWayOut) {
  std::vector<std::string> log;
  RecordingIdleInhibitor inhibitor("x", log);
  { const platform::ScopedIdleInhibition held(inhibitor, "why"); }
  // The holder is destroyed while the exception unwinds the inner block, so the release is logged
  // before the exception is caught.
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
