/*
 * Builds the JSON line for a session, with the names and unit conversions it rests on. The two
 * Make functions turn microsecond timing into the seconds and milliseconds of the records;
 * SessionRecordToJson then appends field after field to one string and calls the phase and phase
 * change writers for the two arrays. A value that is not known is written as null rather than left
 * out, so every line has the same keys.
 */
#include "display/session_record.h"

#include <cstddef>
#include <optional>
#include <string>

#include "display/json_writer.h"

namespace varnel::display {

namespace {

using json::AppendInteger;
using json::AppendNumber;
using json::AppendString;
using json::Field;

constexpr int kRateDecimals = 3;
constexpr int kSecondsDecimals = 6;
constexpr int kMillisecondsDecimals = 3;

struct OutcomeNameEntry {
  SessionOutcome outcome;
  std::string_view name;
};
// Serves both directions, so a name written is a name that can be read back. A new outcome needs a
// row here: without one OutcomeName writes it as "not_played" and the log can no longer tell the
// two apart.
constexpr OutcomeNameEntry kOutcomeNames[] = {
    {SessionOutcome::Completed, "completed"},  {SessionOutcome::Aborted, "aborted"},
    {SessionOutcome::Failed, "failed"},        {SessionOutcome::Interrupted, "interrupted"},
    {SessionOutcome::NotPlayed, "not_played"},
};

// Only a missing text becomes null; one that is present but empty is still written as a string.
void AppendOptionalString(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    AppendString(out, *text);
  } else {
    out += "null";
  }
}

std::string PhaseToJson(const PhaseRecord& phase) {
  std::string out = "{";
  Field(out, "rate_hz");
  AppendNumber(out, phase.rateHz, kRateDecimals);
  Field(out, "duration_s");
  AppendInteger(out, phase.durationS);
  Field(out, "measured_s");
  AppendNumber(out, phase.measuredS, kSecondsDecimals);
  Field(out, "cycles");
  AppendInteger(out, phase.cycles);
  Field(out, "half_period_mean_ms");
  AppendNumber(out, phase.halfPeriodMeanMs, kMillisecondsDecimals);
  Field(out, "half_period_sd_ms");
  AppendNumber(out, phase.halfPeriodStdDevMs, kMillisecondsDecimals);
  Field(out, "missed_refreshes");
  // Null and 0 differ for a reader: 0 says the refresh period was known and no refresh was missed.
  if (phase.missedRefreshes) {
    AppendInteger(out, *phase.missedRefreshes);
  } else {
    out += "null";
  }
  Field(out, "clock_steps");
  AppendInteger(out, phase.clockSteps);
  return out + "}";
}

std::string PhaseChangeToJson(const PhaseChangeRecord& change) {
  std::string out = "{";
  Field(out, "from");
  AppendInteger(out, change.from);
  Field(out, "to");
  AppendInteger(out, change.to);
  Field(out, "frame");
  AppendString(out, FrameName(change.frame));
  Field(out, "due_ms");
  AppendNumber(out, change.dueMs, kMillisecondsDecimals);
  Field(out, "shown_ms");
  AppendNumber(out, change.shownMs, kMillisecondsDecimals);
  return out + "}";
}

}  // namespace

std::string_view FrameName(FrameKind kind) { return kind == FrameKind::Dark ? "dark" : "figure"; }

std::optional<FrameKind> FrameFromName(std::string_view name) {
  if (name == "dark") return FrameKind::Dark;
  if (name == "figure") return FrameKind::Figure;
  return std::nullopt;
}

std::string_view OutcomeName(SessionOutcome outcome) {
  for (const OutcomeNameEntry& entry : kOutcomeNames) {
    if (entry.outcome == outcome) return entry.name;
  }
  return "not_played";
}

// An unknown name gives nothing instead of NotPlayed, so a reader can tell a line it does not
// understand from a session that never played.
std::optional<SessionOutcome> OutcomeFromName(std::string_view name) {
  for (const OutcomeNameEntry& entry : kOutcomeNames) {
    if (entry.name == name) return entry.outcome;
  }
  return std::nullopt;
}

// The rate and duration are passed through as given, while the measured values change unit:
// 60,000,500 us becomes 60.0005 s, and a mean of 50,250 us becomes 50.25 ms. A phase that was not
// shown keeps its nominal values beside zeros.
PhaseRecord MakePhaseRecord(double rateHz, std::uint32_t durationS, const PhaseTiming& timing) {
  PhaseRecord phase;
  phase.rateHz = rateHz;
  phase.durationS = durationS;
  phase.measuredS = static_cast<double>(timing.measuredDurationUs) / 1e6;
  phase.cycles = timing.cycles;
  phase.halfPeriodMeanMs = timing.halfPeriodMeanUs / 1e3;
  phase.halfPeriodStdDevMs = timing.halfPeriodStdDevUs / 1e3;
  phase.missedRefreshes = timing.missedRefreshes;
  phase.clockSteps = timing.clockSteps;
  return phase;
}

PhaseChangeRecord MakePhaseChangeRecord(const PhaseChange& change) {
  // Filled by position, so this order must follow the members of PhaseChangeRecord; swapping the
  // two times there would still compile and exchange them in the log.
  return {change.from, change.to, change.kind, static_cast<double>(change.dueUs) / 1e3,
          static_cast<double>(change.shownUs) / 1e3};
}

std::string SessionRecordToJson(const SessionRecord& record) {
  std::string out = "{";
  Field(out, "time");
  AppendString(out, record.time);
  Field(out, "course_file");
  AppendString(out, record.courseFile);
  Field(out, "entry");
  AppendString(out, record.entry);
  Field(out, "outcome");
  AppendString(out, OutcomeName(record.outcome));
  Field(out, "saved");
  // Emptiness is tested first, since the value may be read only when there is one.
  out += !record.saved ? "null" : *record.saved ? "true" : "false";
  Field(out, "save_failure");
  AppendOptionalString(out, record.saveFailure);
  Field(out, "presentation");
  AppendString(out, record.presentation);
  Field(out, "refresh_hz");
  if (record.refreshHz) {
    AppendNumber(out, *record.refreshHz, kRateDecimals);
  } else {
    out += "null";
  }
  Field(out, "scheduling");
  out += '{';
  Field(out, "timer");
  AppendOptionalString(out, record.scheduling.timer);
  Field(out, "presenter");
  AppendOptionalString(out, record.scheduling.presenter);
  out += '}';
  Field(out, "stamps");
  AppendString(out, record.screenStamps ? "screen" : "handover");
  Field(out, "phases");
  out += '[';
  // All three phases are written, shown or not, so a phase's place in the array is its number less
  // one.
  for (std::size_t i = 0; i < record.phases.size(); ++i) {
    if (i > 0) out += ',';
    out += PhaseToJson(record.phases[i]);
  }
  out += ']';
  Field(out, "phase_changes");
  out += '[';
  for (std::size_t i = 0; i < record.phaseChanges.size(); ++i) {
    if (i > 0) out += ',';
    out += PhaseChangeToJson(record.phaseChanges[i]);
  }
  return out + "]}";
}

}  // namespace varnel::display
