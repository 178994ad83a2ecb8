// The switch that leaves the timing threads' scheduling alone: only "off"
// turns the request off; a value it does not know asks, and says so.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/session_launch.h"

namespace varnel::tests {
namespace {

TEST(RealtimeRequest, OnlyOffSwitchesItOff) {
  const struct {
    const char* value;
    bool requested;
    bool told;
  } cases[] = {
      {nullptr, true, false}, {"", true, false},   {"on", true, false},
      {"off", false, false},  {"OFF", true, true}, {"no", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(app::RealtimeRequested(c.value), c.requested);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(!told.empty(), c.told) << told;
    if (c.told) {
      EXPECT_EQ(told, "varnel: VARNEL_REALTIME=" + std::string(c.value) +
                          " is neither on nor off; taken as on\n");
    }
  }
}

}  // namespace
}  // namespace varnel::tests
