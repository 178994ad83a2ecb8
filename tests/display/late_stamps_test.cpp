#include "display/late_stamps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::display {
namespace {

using platform::PresentStamp;
using platform::ScreenAnswer;
using platform::StampKind;
using Late = LateStamps<int>;

// A present's hand-over stamp, numbered where its screen time is to come.
PresentStamp Handed(std::int64_t us, std::uint64_t frame) {
  PresentStamp stamp{us, std::nullopt};
  stamp.frame = frame;
  return stamp;
}

ScreenAnswer Shown(std::uint64_t frame, std::int64_t us) {
  return {frame, PresentStamp{us, 100 + frame, StampKind::Screen, 16'667}};
}

ScreenAnswer Discarded(std::uint64_t frame) { return {frame, std::nullopt}; }

// What came back, as "info@time" with the kind's first letter.
std::vector<std::string> Text(const std::vector<Late::Shown>& shown) {
  std::vector<std::string> text;
  for (const auto& [info, stamp] : shown) {
    text.push_back(std::to_string(info) + "@" + std::to_string(stamp.shownUs) +
                   (stamp.kind == StampKind::Screen ? "s" : "h"));
  }
  return text;
}

using Texts = std::vector<std::string>;

TEST(LateStampsTest, AnswersAFrameOrTwoLateReplaceTheHandOverStampsInPresentOrder) {
  Late late;
  EXPECT_TRUE(late.Presented(1, Handed(10, 1), {}).empty());
  EXPECT_TRUE(late.Presented(2, Handed(20, 2), {}).empty());
  // Frame 2's answer may come in the same batch as frame 1's, or before the
  // caller looks again: order is the presents', whatever the batches.
  EXPECT_EQ(Text(late.Presented(3, Handed(30, 3), {Shown(1, 15)})), (Texts{"1@15s"}));
  EXPECT_EQ(Text(late.Presented(4, Handed(40, 4), {Shown(3, 35), Shown(2, 25)})),
            (Texts{"2@25s", "3@35s"}));
  EXPECT_EQ(late.WaitingCount(), 1u);
  // The last frame's answer never comes (no frame follows it): left out,
  // rather than turning the run into hand-over times.
  EXPECT_TRUE(late.Finish({}).empty());
  EXPECT_EQ(late.WaitingCount(), 0u);
}

TEST(LateStampsTest, DiscardedFramesAreLeftOutAndLostAnswersKeepTheirHandOverStamps) {
  Late late;
  late.Presented(1, Handed(10, 1), {});
  late.Presented(2, Handed(20, 2), {});
  late.Presented(3, Handed(30, 3), {});
  // Frame 1 never reached the screen; frame 2's answer is lost, which
  // frame 3's answer shows (a compositor answers in commit order).
  EXPECT_EQ(Text(late.Answered({Discarded(1), Shown(3, 35)})), (Texts{"2@20h", "3@35s"}));
  // An answer for a frame not waiting (or answered twice) changes nothing.
  EXPECT_TRUE(late.Answered({Shown(3, 99), Shown(77, 1)}).empty());
}

TEST(LateStampsTest, FinalStampsPassAtOnceAfterThoseStillWaiting) {
  Late late;
  EXPECT_EQ(Text(late.Presented(1, PresentStamp{10, std::nullopt}, {})), (Texts{"1@10h"}));
  late.Presented(2, Handed(20, 2), {});
  EXPECT_EQ(Text(late.Presented(3, PresentStamp{30, 3, StampKind::Screen}, {})),
            (Texts{"2@20h", "3@30s"}));
}

TEST(LateStampsTest, ACompositorThatNeverAnswersLeavesHandOverStamps) {
  Late late;
  std::vector<Late::Shown> all;
  for (int frame = 1; frame <= 40; ++frame) {
    for (Late::Shown& shown : late.Presented(frame, Handed(frame * 10, frame), {})) {
      all.push_back(shown);
    }
  }
  EXPECT_EQ(late.WaitingCount(), Late::kMaxWaiting);
  for (Late::Shown& shown : late.Finish({})) all.push_back(shown);
  ASSERT_EQ(all.size(), 40u);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(all[i].info, i + 1);
    EXPECT_EQ(all[i].stamp.kind, StampKind::Handover);
    EXPECT_EQ(all[i].stamp.frame, 0u);
  }
}

}  // namespace
}  // namespace varnel::display
