#pragma once
// A session record with something in every field: a completed session with
// Cyrillic names, fractions at the writer's precision, the timing threads
// raised two ways and one phase whose missed refreshes were not known; its
// three phase changes, the first from the warm-up.

#include <optional>

#include "display/session_outcome.h"
#include "display/session_record.h"

namespace varnel::tests {

inline display::SessionRecord SampleSessionRecord() {
  display::SessionRecord record;
  record.time = "2026-12-14T23:05:00+01:00";
  record.courseFile = "Курс.dat4";
  record.entry = "Утро";
  record.outcome = display::SessionOutcome::Completed;
  record.saved = true;
  record.presentation = "gpu";
  record.refreshHz = 60.0;
  record.scheduling = {"realtime-kit rr 10", "nice -10"};
  record.screenStamps = true;
  record.phases[0] = {3.5, 60, 60.012345, 210, 142.857, 1.024, 0, 0};
  record.phases[1] = {2.5, 45, 45.0, 112, 200.0, 0.5, 2, 1};
  record.phases[2] = {2.0, 30, 29.99, 60, 250.001, 3.25, std::nullopt, 0};
  record.phaseChanges = {{0, 1, display::FrameKind::Dark, 641.5, 641.75},
                         {1, 2, display::FrameKind::Dark, 200.0, 200.104},
                         {2, 3, display::FrameKind::Dark, 500.0, 499.998}};
  return record;
}

}  // namespace varnel::tests
