/*
 * Reads a sessions log, one JSON record per line, and prints it as tables or as one JSON array.
 * SessionsCommand reads the whole file, splits it into lines and hands each to
 * SessionRecordFromLine, which parses and checks it through Members and the FromJson functions. A
 * faulty field throws a LineError that SessionRecordFromLine turns into a message, so a bad line
 * is reported and skipped without ending the run. Good records go to SessionRecordToText or back
 * to JSON.
 */
#include "tools/course/sessions_command.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "display/session_outcome.h"
#include "platform/desktop_folders.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "tools/cli/command_line.h"

namespace varnel::tools {

using display::PhaseChangeRecord;
using display::PhaseRecord;
using display::SessionRecord;

namespace {

// One line of about a kilobyte per session: hundreds of thousands of
// sessions fit, and a larger file is none the program wrote.
constexpr std::uint64_t kMaxLogBytes = std::uint64_t{256} << 20;

using json = nlohmann::json;

// What is wrong with a line, thrown where it is found.
class LineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Since this never returns, callers can use the checked value straight after the test that calls
// it.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw LineError("field \"" + path + "\": " + what);
}

// Counts are read as unsigned 64-bit numbers but kept as signed ones; this limit makes the
// conversion lossless.
constexpr std::uint64_t kMostCount = std::numeric_limits<std::int64_t>::max();

// The members of one object, each named in errors by its path from the root.
class Members {
 public:
  // The prefix is the object's own path: with "phases[1]", a fault in rate_hz is reported as field
  // "phases[1].rate_hz". The root has an empty prefix, and its members go by their bare names.
  Members(const json& object, std::string prefix) : m_object(object), m_prefix(std::move(prefix)) {}

  // Absence is an error here, while a member that is present and null is returned for the caller
  // to judge.
  const json& Get(const char* name) const {
    const auto member = m_object.find(name);
    if (member == m_object.end()) Fail(Path(name), "missing");
    return *member;
  }

  std::string String(const char* name) const {
    const json& value = Get(name);
    if (!value.is_string()) Fail(Path(name), "expected a string");
    return value.get<std::string>();
  }

  // Null stands for a number that was not finite.
  double Number(const char* name) const {
    const json& value = Get(name);
    if (value.is_null()) return std::numeric_limits<double>::quiet_NaN();
    if (!value.is_number()) Fail(Path(name), "expected a number or null");
    return value.get<double>();
  }

  // Counts are written as whole numbers; 3.0 or 1e3 is not one.
  std::int64_t Count(const char* name, std::uint64_t most = kMostCount) const {
    const json& value = Get(name);
    // The parser stores a negative number as signed and one with a fraction or exponent as
    // floating point, so both fail the first test, and only an unsigned value reaches the
    // comparison.
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > most) {
      Fail(Path(name), "expected a whole number from 0 to " + std::to_string(most));
    }
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }

  // This goes through Get, so an absent member throws instead of counting as null. Ask Has first
  // where a member may be absent.
  bool IsNull(const char* name) const { return Get(name).is_null(); }
  // Members that older logs do not have: absent reads as null.
  bool Has(const char* name) const { return m_object.contains(name); }

  bool Boolean(const char* name) const {
    const json& value = Get(name);
    // Null is refused here although the message allows it: the caller checks for null before
    // asking.
    if (!value.is_boolean()) Fail(Path(name), "expected true, false or null");
    return value.get<bool>();
  }

  std::string Path(const char* name) const {
    return m_prefix.empty() ? std::string(name) : m_prefix + "." + name;
  }

 private:
  // Borrowed, not copied: the parsed object must outlive this reader.
  const json& m_object;
  std::string m_prefix;
};

PhaseRecord PhaseFromJson(const json& value, const std::string& path) {
  if (!value.is_object()) Fail(path, "expected an object");
  const Members members(value, path);
  PhaseRecord phase;
  phase.rateHz = members.Number("rate_hz");
  // The limit passed to Count keeps the narrowing to 32 bits from losing anything.
  phase.durationS = static_cast<std::uint32_t>(
      members.Count("duration_s", std::numeric_limits<std::uint32_t>::max()));
  phase.measuredS = members.Number("measured_s");
  phase.cycles = members.Count("cycles");
  phase.halfPeriodMeanMs = members.Number("half_period_mean_ms");
  phase.halfPeriodStdDevMs = members.Number("half_period_sd_ms");
  // Null leaves the field unset, which the table shows as "-", distinct from a measured 0. The
  // member itself must be present.
  if (!members.IsNull("missed_refreshes")) {
    phase.missedRefreshes = members.Count("missed_refreshes");
  }
  phase.clockSteps = members.Count("clock_steps");
  return phase;
}

// A thread's name for its scheduling, or null where it never asked.
std::optional<std::string> OptionalString(const Members& members, const char* name) {
  if (!members.Has(name) || members.IsNull(name)) return std::nullopt;
  return members.String(name);
}

display::SchedulingRecord SchedulingFromJson(const json& value) {
  if (!value.is_object()) Fail("scheduling", "expected an object or null");
  const Members members(value, "scheduling");
  return {OptionalString(members, "timer"), OptionalString(members, "presenter")};
}

PhaseChangeRecord PhaseChangeFromJson(const json& value, const std::string& path) {
  if (!value.is_object()) Fail(path, "expected an object");
  const Members members(value, path);
  PhaseChangeRecord change;
  // Numbers 0 to 3 are accepted, 0 being the warm-up; how `from` and `to` relate is not checked.
  change.from = static_cast<int>(members.Count("from", 3));
  change.to = static_cast<int>(members.Count("to", 3));
  const std::string frame = members.String("frame");
  const std::optional<display::FrameKind> kind = display::FrameFromName(frame);
  if (!kind) Fail(members.Path("frame"), "unknown frame \"" + frame + "\"");
  change.frame = *kind;
  change.dueMs = members.Number("due_ms");
  change.shownMs = members.Number("shown_ms");
  return change;
}

// Members read without asking Has first are required, and the first fault ends the reading. Where
// saved, save_failure, scheduling, stamps or phase_changes is absent, the record keeps its
// default.
SessionRecord RecordFromJson(const json& root) {
  const Members members(root, "");
  SessionRecord record;
  record.time = members.String("time");
  record.courseFile = members.String("course_file");
  record.entry = members.String("entry");
  const std::string outcome = members.String("outcome");
  const std::optional<display::SessionOutcome> known = display::OutcomeFromName(outcome);
  if (!known) Fail("outcome", "unknown outcome \"" + outcome + "\"");
  record.outcome = *known;
  if (members.Has("saved") && !members.IsNull("saved")) record.saved = members.Boolean("saved");
  record.saveFailure = OptionalString(members, "save_failure");
  record.presentation = members.String("presentation");
  // Unlike the members asked for with Has, refresh_hz must be present; null says that the rate is
  // not known.
  if (!members.IsNull("refresh_hz")) record.refreshHz = members.Number("refresh_hz");
  if (members.Has("scheduling") && !members.IsNull("scheduling")) {
    record.scheduling = SchedulingFromJson(members.Get("scheduling"));
  }
  if (members.Has("stamps")) {
    // Absent is accepted but null is not: String refuses it.
    const std::string stamps = members.String("stamps");
    if (stamps != "screen" && stamps != "handover") {
      Fail("stamps", "expected \"screen\" or \"handover\", not \"" + stamps + "\"");
    }
    record.screenStamps = stamps == "screen";
  }
  const json& phases = members.Get("phases");
  // The size is checked before the loop below, which indexes the JSON array by the record's own
  // fixed number of phases.
  if (!phases.is_array() || phases.size() != record.phases.size()) {
    Fail("phases", "expected an array of 3 phases");
  }
  for (std::size_t i = 0; i < record.phases.size(); ++i) {
    record.phases[i] = PhaseFromJson(phases[i], "phases[" + std::to_string(i) + "]");
  }
  if (members.Has("phase_changes")) {
    const json& changes = members.Get("phase_changes");
    if (!changes.is_array()) Fail("phase_changes", "expected an array");
    // Any number of changes is accepted, none included.
    for (std::size_t i = 0; i < changes.size(); ++i) {
      record.phaseChanges.push_back(
          PhaseChangeFromJson(changes[i], "phase_changes[" + std::to_string(i) + "]"));
    }
  }
  return record;
}

// The library's message without its "[json.exception...] " tag, and without
// a line number: it read one line, whose number the caller gives.
std::string Plain(const char* what) {
  std::string text = what;
  if (!text.empty() && text.front() == '[') {
    const std::size_t end = text.find("] ");
    if (end != std::string::npos) text.erase(0, end + 2);
  }
  const std::size_t line = text.find("at line 1, column");
  if (line != std::string::npos) text.erase(line + 3, 8);
  return text;
}

// `value` with `decimals` decimals, or "-" when it is not finite. The
// locale's decimal separator is not taken: the log's numbers use points.
std::string Fixed(double value, int decimals) {
  if (!std::isfinite(value)) return "-";
  // The largest double has 309 digits before the point, so 400 characters hold it with its sign,
  // point and the few decimals asked for here.
  std::array<char, 400> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, decimals);
  if (error != std::errc()) return "-";
  return std::string(buffer.data(), end);
}

// As Fixed, with trailing zeros dropped: nominal rates read as given.
std::string Trimmed(double value, int decimals) {
  std::string text = Fixed(value, decimals);
  // Only zeros after a point may go: "60.000" becomes "60" and "8.500" becomes "8.5", but a "100"
  // without a point must stay whole.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // A tiny negative such as -0.0001 at three decimals is "-0.000", which trims to "-0".
  return text == "-0" ? "0" : text;
}

// A name on one line of the table: control characters as \xNN.
std::string Shown(std::string_view name) {
  // A tab becomes \x09, and a line break in a name cannot split the table. Bytes from 0x80 up pass
  // unchanged, which keeps UTF-8 text readable.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : name) {
    // Where char is signed, a UTF-8 byte would be negative and so count as a control character
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// Columns: titles and widths, in characters.
constexpr std::array<const char*, 8> kTitles = {"phase",      "rate Hz",    "nominal s",
                                                "measured s", "cycles",     "half-period ms",
                                                "missed",     "clock steps"};
// Each width belongs to the title at the same index and is at least as long as it. The 17 leaves
// room for a cell like "100.000 ± 100.000".
constexpr std::array<std::size_t, 8> kWidths = {5, 7, 9, 10, 6, 17, 6, 11};

// Counts the bytes that do not continue a UTF-8 character. "8.333 ± 0.012" is 14 bytes but 13
// characters, so its column of 17 needs 4 spaces; padding by bytes would shift the row.
std::size_t Characters(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Cells are aligned to the right. One wider than its column is printed whole and pushes the rest
// of the row along.
std::string Row(const std::array<std::string, 8>& cells) {
  std::string out = "  ";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += "  ";
    const std::size_t width = Characters(cells[i]);
    if (width < kWidths[i]) out.append(kWidths[i] - width, ' ');
    out += cells[i];
  }
  return out + "\n";
}

std::string HalfPeriod(const PhaseRecord& phase) {
  // A single "-" stands for both values missing; if only the deviation is missing, the cell reads
  // like "8.333 ± -".
  if (!std::isfinite(phase.halfPeriodMeanMs) && !std::isfinite(phase.halfPeriodStdDevMs)) {
    return "-";
  }
  return Fixed(phase.halfPeriodMeanMs, 3) + " ± " + Fixed(phase.halfPeriodStdDevMs, 3);
}

// What the timing threads had, where the log says it.
std::string Scheduling(const display::SchedulingRecord& scheduling) {
  // Nothing is printed when neither thread has an entry; with only one known, the other shows as
  // "-".
  if (!scheduling.timer && !scheduling.presenter) return {};
  return "  timer thread " + Shown(scheduling.timer.value_or("-")) + ", presenting thread " +
         Shown(scheduling.presenter.value_or("-"));
}

// "  change 1 -> 2: dark 200.104 ms, due 200.000 (+0.104)"; the warm-up is
// phase 0.
std::string ChangeLine(const PhaseChangeRecord& change) {
  // If either time is not finite, so is the difference: no plus sign is added and the brackets
  // hold "-". A negative difference brings its own sign.
  const double off = change.shownMs - change.dueMs;
  return "  change " + (change.from == 0 ? std::string("warm-up") : std::to_string(change.from)) +
         " -> " + std::to_string(change.to) + ": " + std::string(display::FrameName(change.frame)) +
         " " + Fixed(change.shownMs, 3) + " ms, due " + Fixed(change.dueMs, 3) + " (" +
         (std::isfinite(off) && off >= 0 ? "+" : "") + Fixed(off, 3) + ")\n";
}

// An empty line is blank too. The \r matters for logs with Windows line ends, where getline leaves
// it on the line.
bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

// Parsing and checking fail in separate steps: text that is not JSON gets the library's message,
// while valid JSON with a wrong member gets the field's path. Both come back as the string
// alternative, without file or line number, which the caller adds.
std::variant<SessionRecord, std::string> SessionRecordFromLine(std::string_view line) {
  json root;
  try {
    root = json::parse(line.begin(), line.end());
  } catch (const json::exception& error) {
    return "not JSON: " + Plain(error.what());
  }
  if (!root.is_object()) return std::string("not a session record: expected an object");
  try {
    return RecordFromJson(root);
  } catch (const LineError& error) {
    return std::string(error.what());
  }
}

// The result is a summary line, the title row, a row per phase and a line per phase change, each
// ending in a newline. Text taken from the log goes through Shown, so it cannot break the layout.
std::string SessionRecordToText(const SessionRecord& record) {
  std::string out =
      Shown(record.time) + "  course \"" + Shown(record.courseFile) + "\"  entry \"" +
      Shown(record.entry) + "\"  " + std::string(display::OutcomeName(record.outcome)) +
      "  presentation " + Shown(record.presentation) + "  refresh " +
      (record.refreshHz && std::isfinite(*record.refreshHz) ? Trimmed(*record.refreshHz, 3) + " Hz"
                                                            : std::string("unknown")) +
      (record.saved == false ? "  not saved: " + Shown(record.saveFailure.value_or("")) : "") +
      Scheduling(record.scheduling) + "\n";
  std::array<std::string, 8> titles;
  for (std::size_t i = 0; i < titles.size(); ++i) titles[i] = kTitles[i];
  out += Row(titles);
  for (std::size_t i = 0; i < record.phases.size(); ++i) {
    const PhaseRecord& phase = record.phases[i];
    // Phases are numbered from 1 in the table, though the array and the paths in error messages
    // count from 0.
    out += Row({std::to_string(i + 1), Trimmed(phase.rateHz, 3), std::to_string(phase.durationS),
                Fixed(phase.measuredS, 3), std::to_string(phase.cycles), HalfPeriod(phase),
                phase.missedRefreshes ? std::to_string(*phase.missedRefreshes) : "-",
                std::to_string(phase.clockSteps)});
  }
  for (const PhaseChangeRecord& change : record.phaseChanges) out += ChangeLine(change);
  return out;
}

// Returns 0 when the log was read and each line was a record or blank, otherwise 1. Too many files
// throw an ArgumentError before anything is read.
int SessionsCommand(const std::vector<std::string>& args, const std::filesystem::path& ownLog,
                    std::ostream& out, std::ostream& err) {
  bool asJson = false;
  const std::vector<std::string> files = Operands(args, "--json", &asJson);
  if (files.size() > 1) throw ArgumentError("unexpected argument \"" + files[1] + "\"");
  if (files.empty() && ownLog.empty()) {
    err << "varnel-course: sessions: no FILE given, and the program beside this tool keeps no "
           "log: it is an installed copy and there is no home folder for its data ("
        << platform::UserDataHomeMissing() << ")\n";
    return 1;
  }
  // Both sources become UTF-8 text, so the path that is opened and the one named in messages come
  // from the same string.
  const std::string file = files.empty() ? platform::Utf8Of(ownLog) : files[0];
  const platform::WholeFile log =
      platform::ReadWholeFile(platform::PathFromUtf8(file), kMaxLogBytes);
  if (!log) {
    // A missing file gets fixed wording; other failures bring their own.
    const bool missing = log.outcome == platform::WholeFile::Outcome::Missing;
    err << file << ": " << (missing ? "cannot be read" : log.failure) << "\n";
    return 1;
  }
  std::istringstream in(log.bytes);
  int status = 0;
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  bool first = true;
  std::string line;
  // The count goes up for blank and skipped lines as well, so FILE:LINE matches the line numbers
  // of the file.
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    if (IsBlank(line)) continue;
    auto read = SessionRecordFromLine(line);
    if (const std::string* reason = std::get_if<std::string>(&read)) {
      err << file << ":" << number << ": " << *reason << "\n";
      status = 1;
      continue;
    }
    const SessionRecord& record = std::get<SessionRecord>(read);
    if (asJson) {
      // As the program writes it: the known members only, in its order.
      all.push_back(nlohmann::ordered_json::parse(display::SessionRecordToJson(record)));
    } else {
      // The empty line goes between sessions. `first` changes only after a good record, so a
      // skipped line at the top leaves no gap before the first table.
      if (!first) out << "\n";
      out << SessionRecordToText(record);
    }
    first = false;
  }
  // Reaching the end of the log does not set this state; only a stream error does.
  if (in.bad()) {
    err << file << ": cannot be read\n";
    status = 1;
  }
  // The array is written once, after the loop, even if some lines were skipped; a log without
  // records gives "[]".
  if (asJson) out << all.dump(2) << "\n";
  return status;
}

}  // namespace varnel::tools
