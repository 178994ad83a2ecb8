#pragma once
// The record of one session's timing, one JSON line per session in the
// sessions log, and the reading of such a line back. Other programs read the
// log: the field names stay as they are.
//
// Numbers are written to the microsecond (seconds with 6 decimals,
// milliseconds with 3) and rates with 3 decimals; a value read back equals the
// one written at that precision. A number that is not finite is written as
// null and read back as not-a-number.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "display/present_timing.h"
#include "display/session_outcome.h"

namespace varnel {

class SessionRecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PhaseRecord {
  double rateHz = 0;              // "rate_hz": nominal, from the course
  std::uint32_t durationS = 0;    // "duration_s": nominal, from the course
  double measuredS = 0;           // "measured_s"
  std::int64_t cycles = 0;        // "cycles": figure and dark frame pairs shown
  double halfPeriodMeanMs = 0;    // "half_period_mean_ms"
  double halfPeriodStdDevMs = 0;  // "half_period_sd_ms"
  // "missed_refreshes": null when the refresh period was not known.
  std::optional<std::int64_t> missedRefreshes;
  std::int64_t clockSteps = 0;  // "clock_steps"

  bool operator==(const PhaseRecord&) const = default;
};

struct SessionRecord {
  std::string time;        // "time": when the session ended, as the writer formats it
  std::string courseFile;  // "course_file": the course file's name
  std::string entry;       // "entry": the entry's name
  SessionOutcome outcome = SessionOutcome::NotPlayed;  // "outcome"
  std::string presentation;                            // "presentation": the path the presents took
  std::optional<double> refreshHz;                     // "refresh_hz": null when not known
  std::array<PhaseRecord, 3> phases{};                 // "phases"

  bool operator==(const SessionRecord&) const = default;
};

// "completed", "aborted", "failed", "interrupted" or "not_played".
std::string_view OutcomeName(SessionOutcome outcome);
std::optional<SessionOutcome> OutcomeFromName(std::string_view name);

// A phase's record from its nominal values and its measured timing.
PhaseRecord MakePhaseRecord(double rateHz, std::uint32_t durationS, const PhaseTiming& timing);

// The record as one line of JSON, without a line break.
std::string SessionRecordToJson(const SessionRecord& record);

// The record of one line written by SessionRecordToJson. Members it does not
// know are skipped (a later version may add some); every known one must be
// there with the right type. Throws SessionRecordError saying what is wrong.
SessionRecord SessionRecordFromJson(std::string_view line);

}  // namespace varnel
