#pragma once
// The record of one session's timing, written as one JSON line per session to
// the sessions log. The program only writes the log; other programs read it,
// so the field names stay as they are.
//
// Numbers are written to the microsecond (seconds with 6 decimals,
// milliseconds with 3) and rates with 3 decimals. A number that is not finite
// is written as null, as JSON has no such numbers.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/phase_change_timing.h"
#include "display/present_timing.h"
#include "display/session_outcome.h"

namespace varnel::display {

// The sessions log's name in the program's data folder, beside the ini file:
// the program appends to it, varnel-course reads it.
inline constexpr char kSessionLogName[] = "sessions.jsonl";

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

// One change of phase: "from" (0: the warm-up) and "to", "frame" ("dark" or
// "figure", what the screen showed across it), "due_ms" and "shown_ms" (from
// the present stamps).
struct PhaseChangeRecord {
  int from = 0;
  int to = 0;
  FrameKind frame = FrameKind::Dark;
  double dueMs = 0;
  double shownMs = 0;

  bool operator==(const PhaseChangeRecord&) const = default;
};

// "scheduling": what the session's timing threads had while it played
// (platform::RaisedThread::Had); null for a thread that never asked (the
// request switched off, or a session that ended before).
struct SchedulingRecord {
  std::optional<std::string> timer;      // "timer"
  std::optional<std::string> presenter;  // "presenter"

  bool operator==(const SchedulingRecord&) const = default;
};

struct SessionRecord {
  std::string time;        // "time": when the session ended, as the writer formats it
  std::string courseFile;  // "course_file": the course file's name
  std::string entry;       // "entry": the entry's name
  SessionOutcome outcome = SessionOutcome::NotPlayed;  // "outcome"
  // "saved": whether the date stamped for the session reached the course
  // file; null when the session did not count (nothing was stamped).
  std::optional<bool> saved;
  std::optional<std::string> saveFailure;  // "save_failure": why it did not; else null
  std::string presentation;                // "presentation": the path the presents took
  std::optional<double> refreshHz;         // "refresh_hz": null when not known
  SchedulingRecord scheduling;             // "scheduling"
  // "stamps": "screen" when the compositor or server told when each frame
  // was shown, "handover" when the times are those the program handed the
  // frames over (lines of older logs lack it: hand-over times).
  bool screenStamps = false;
  std::array<PhaseRecord, 3> phases{};  // "phases"
  // "phase_changes": those whose new frame was shown (lines of older logs
  // lack it).
  std::vector<PhaseChangeRecord> phaseChanges;

  bool operator==(const SessionRecord&) const = default;
};

// "completed", "aborted", "failed", "interrupted" or "not_played", and back
// (for the readers of the log, so that one table holds the names).
std::string_view OutcomeName(SessionOutcome outcome);
std::optional<SessionOutcome> OutcomeFromName(std::string_view name);

// A phase's record from its nominal values and its measured timing.
PhaseRecord MakePhaseRecord(double rateHz, std::uint32_t durationS, const PhaseTiming& timing);
PhaseChangeRecord MakePhaseChangeRecord(const PhaseChange& change);

// "dark" or "figure", and back.
std::string_view FrameName(FrameKind kind);
std::optional<FrameKind> FrameFromName(std::string_view name);

// The record as one line of JSON, without a line break. Strings that are not
// UTF-8 have each stray byte replaced by U+FFFD, so the line is always JSON.
std::string SessionRecordToJson(const SessionRecord& record);

}  // namespace varnel::display
