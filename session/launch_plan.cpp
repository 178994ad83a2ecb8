/*
 * Turns a course into a plan of its next session, and that plan into the display's inputs.
 * PlanLaunch walks the entries up to the first due one, adding up done counts; that sum decides
 * whether the session is special, which must be known before the phases are picked. Each rate then
 * follows from its duration.
 */
#include "session/launch_plan.h"

#include "course/accounting.h"
#include "session/year_words.h"

namespace varnel::session {

std::uint16_t TwoThirdsDuration(std::int32_t value) {
  // In 64 bits: value - value / 3 cannot overflow there for any 32-bit value.
  const std::int64_t v = value;
  // 100 gives 100 - 33 = 67; -10 gives -7, which wraps to 65529.
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(v - v / 3) & 0xFFFFu);
}

float RateForDuration(std::uint16_t duration) {
  // 600 is halved eight times, to 2.34375; a duration below 4, zero included, comes back
  // unchanged.
  float rate = static_cast<float>(duration);
  while (rate >= 4.0f) rate /= 2.0f;
  return rate;
}

bool IsSpecialSession(std::int64_t doneSum) {
  // A sum of 14 makes the coming session the 15th: (14 + 1) % 15 is 0.
  return doneSum == 0 || (doneSum + 1) % kSpecialSessionEvery == 0;
}

LaunchPlan PlanLaunch(const course::Course& course) {
  LaunchPlan plan;
  plan.isArc4 = course::IsArc4Path(course.SourcePath);
  if (plan.isArc4) {
    plan.splashIndex = SplashIndex(course.YearShift);
    plan.splashText = SplashText(plan.splashIndex);
  }

  const std::uint16_t count = course.EntryCount();
  unsigned i = 0;
  while (i < count) {
    if (const course::CourseEntry* entry = course.Entry(i)) {
      // Added before the due check, so the due entry's own count is in the sum.
      plan.doneSum += course::DoneCount(*entry);
      if (course::IsDue(*entry)) break;
    }
    ++i;
  }
  plan.chosenIndex = static_cast<std::uint16_t>(i);
  // With no entries count - 1u wraps round, so the next line tests count before using it.
  const unsigned played = i < count ? i : count - 1u;
  const course::CourseEntry* entry = count > 0 ? course.Entry(played) : nullptr;
  plan.special = IsSpecialSession(plan.doneSum);
  plan.showCodeImage = plan.special;
  if (entry == nullptr) return plan;
  plan.playedIndex = static_cast<int>(played);

  // A missing extra block reads as zeros, as a file cut short does.
  static const std::array<course::PhaseSpec, 3> kZeroPhases{};
  const bool fromExtra = plan.isArc4 && plan.special;
  const std::array<course::PhaseSpec, 3>& phases = !fromExtra          ? entry->Phases
                                                   : course.ExtraBlock ? course.ExtraBlock->Phases
                                                                       : kZeroPhases;
  plan.sessionTotal = kSessionSlackSeconds;
  for (std::size_t k = 0; k < 3; ++k) {
    const std::int32_t value = phases[k].Value;
    plan.durations[k] = fromExtra ? static_cast<std::uint16_t>(static_cast<std::uint32_t>(value))
                                  : TwoThirdsDuration(value);
    plan.colours[k] = phases[k].Colour;
    plan.rates[k] = RateForDuration(plan.durations[k]);
    plan.sessionTotal += plan.durations[k];
  }
  return plan;
}

DisplayInputs InputsFor(const LaunchPlan& plan) {
  // The path and both names stay empty here.
  DisplayInputs inputs;
  inputs.durations = plan.durations;
  inputs.colours = plan.colours;
  inputs.rates = plan.rates;
  inputs.figures = {kSessionFigure, kSessionFigure, kSessionFigure};
  inputs.fadeFigures = false;
  inputs.showCodeImage = plan.showCodeImage;
  return inputs;
}

}  // namespace varnel::session
