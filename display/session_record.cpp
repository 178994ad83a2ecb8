#include "display/session_record.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "display/json_text.h"

namespace varnel {

namespace {

constexpr int kRateDecimals = 3;
constexpr int kSecondsDecimals = 6;
constexpr int kMillisecondsDecimals = 3;

struct OutcomeNameEntry {
  SessionOutcome outcome;
  std::string_view name;
};
constexpr OutcomeNameEntry kOutcomeNames[] = {
    {SessionOutcome::Completed, "completed"},  {SessionOutcome::Aborted, "aborted"},
    {SessionOutcome::Failed, "failed"},        {SessionOutcome::Interrupted, "interrupted"},
    {SessionOutcome::NotPlayed, "not_played"},
};

void Field(std::string& out, std::string_view name) {
  if (out.back() != '{') out += ',';
  json::AppendString(out, name);
  out += ':';
}

std::string PhaseToJson(const PhaseRecord& phase) {
  std::string out = "{";
  Field(out, "rate_hz");
  json::AppendNumber(out, phase.rateHz, kRateDecimals);
  Field(out, "duration_s");
  json::AppendInteger(out, phase.durationS);
  Field(out, "measured_s");
  json::AppendNumber(out, phase.measuredS, kSecondsDecimals);
  Field(out, "cycles");
  json::AppendInteger(out, phase.cycles);
  Field(out, "half_period_mean_ms");
  json::AppendNumber(out, phase.halfPeriodMeanMs, kMillisecondsDecimals);
  Field(out, "half_period_sd_ms");
  json::AppendNumber(out, phase.halfPeriodStdDevMs, kMillisecondsDecimals);
  Field(out, "missed_refreshes");
  if (phase.missedRefreshes) {
    json::AppendInteger(out, *phase.missedRefreshes);
  } else {
    out += "null";
  }
  Field(out, "clock_steps");
  json::AppendInteger(out, phase.clockSteps);
  return out + "}";
}

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw SessionRecordError("field \"" + path + "\": " + what);
}

constexpr std::int64_t kMostCount = std::numeric_limits<std::int64_t>::max();

// The members of one object, each named in errors by its path from the root.
class Members {
 public:
  Members(const json::Value& object, std::string prefix)
      : m_object(object), m_prefix(std::move(prefix)) {}

  std::string String(std::string_view name) const {
    const json::Value& value = Get(name);
    if (value.type != json::Value::Type::String) Fail(Path(name), "expected a string");
    return value.text;
  }

  // Null reads as not-a-number: what the writer makes of one.
  double Number(std::string_view name) const {
    const json::Value& value = Get(name);
    if (value.type == json::Value::Type::Null) return std::numeric_limits<double>::quiet_NaN();
    if (value.type != json::Value::Type::Number) Fail(Path(name), "expected a number");
    double number = 0;
    const char* end = value.text.data() + value.text.size();
    const auto [at, error] = std::from_chars(value.text.data(), end, number);
    if (error != std::errc() || at != end) Fail(Path(name), "number out of range");
    return number;
  }

  std::int64_t Count(std::string_view name, std::int64_t most = kMostCount) const {
    const json::Value& value = Get(name);
    const std::string what = "expected a whole number from 0 to " + std::to_string(most);
    if (value.type != json::Value::Type::Number) Fail(Path(name), what);
    std::int64_t count = 0;
    const char* end = value.text.data() + value.text.size();
    const auto [at, error] = std::from_chars(value.text.data(), end, count);
    if (error != std::errc() || at != end || count < 0 || count > most) Fail(Path(name), what);
    return count;
  }

  bool IsNull(std::string_view name) const { return Get(name).type == json::Value::Type::Null; }

  const json::Value& Get(std::string_view name) const {
    const json::Value* member = m_object.Find(name);
    if (member == nullptr) Fail(Path(name), "missing");
    return *member;
  }

  std::string Path(std::string_view name) const {
    return m_prefix.empty() ? std::string(name) : m_prefix + "." + std::string(name);
  }

 private:
  const json::Value& m_object;
  std::string m_prefix;
};

PhaseRecord PhaseFromJson(const json::Value& value, const std::string& path) {
  if (value.type != json::Value::Type::Object) Fail(path, "expected an object");
  const Members members(value, path);
  PhaseRecord phase;
  phase.rateHz = members.Number("rate_hz");
  phase.durationS = static_cast<std::uint32_t>(
      members.Count("duration_s", std::numeric_limits<std::uint32_t>::max()));
  phase.measuredS = members.Number("measured_s");
  phase.cycles = members.Count("cycles");
  phase.halfPeriodMeanMs = members.Number("half_period_mean_ms");
  phase.halfPeriodStdDevMs = members.Number("half_period_sd_ms");
  if (!members.IsNull("missed_refreshes"))
    phase.missedRefreshes = members.Count("missed_refreshes");
  phase.clockSteps = members.Count("clock_steps");
  return phase;
}

}  // namespace

std::string_view OutcomeName(SessionOutcome outcome) {
  for (const OutcomeNameEntry& entry : kOutcomeNames) {
    if (entry.outcome == outcome) return entry.name;
  }
  return "not_played";
}

std::optional<SessionOutcome> OutcomeFromName(std::string_view name) {
  for (const OutcomeNameEntry& entry : kOutcomeNames) {
    if (entry.name == name) return entry.outcome;
  }
  return std::nullopt;
}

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

std::string SessionRecordToJson(const SessionRecord& record) {
  std::string out = "{";
  Field(out, "time");
  json::AppendString(out, record.time);
  Field(out, "course_file");
  json::AppendString(out, record.courseFile);
  Field(out, "entry");
  json::AppendString(out, record.entry);
  Field(out, "outcome");
  json::AppendString(out, OutcomeName(record.outcome));
  Field(out, "presentation");
  json::AppendString(out, record.presentation);
  Field(out, "refresh_hz");
  if (record.refreshHz) {
    json::AppendNumber(out, *record.refreshHz, kRateDecimals);
  } else {
    out += "null";
  }
  Field(out, "phases");
  out += '[';
  for (std::size_t i = 0; i < record.phases.size(); ++i) {
    if (i > 0) out += ',';
    out += PhaseToJson(record.phases[i]);
  }
  return out + "]}";
}

SessionRecord SessionRecordFromJson(std::string_view line) {
  json::Value root;
  try {
    root = json::Parse(line);
  } catch (const json::JsonError& error) {
    throw SessionRecordError(std::string("not JSON: ") + error.what());
  }
  if (root.type != json::Value::Type::Object) {
    throw SessionRecordError("not a session record: expected an object");
  }
  const Members members(root, "");
  SessionRecord record;
  record.time = members.String("time");
  record.courseFile = members.String("course_file");
  record.entry = members.String("entry");
  const std::string outcome = members.String("outcome");
  const std::optional<SessionOutcome> known = OutcomeFromName(outcome);
  if (!known) Fail("outcome", "unknown outcome \"" + outcome + "\"");
  record.outcome = *known;
  record.presentation = members.String("presentation");
  if (!members.IsNull("refresh_hz")) record.refreshHz = members.Number("refresh_hz");
  const json::Value& phases = members.Get("phases");
  if (phases.type != json::Value::Type::Array || phases.items.size() != record.phases.size()) {
    Fail("phases", "expected an array of 3 phases");
  }
  for (std::size_t i = 0; i < record.phases.size(); ++i) {
    record.phases[i] = PhaseFromJson(phases.items[i], "phases[" + std::to_string(i) + "]");
  }
  return record;
}

}  // namespace varnel
