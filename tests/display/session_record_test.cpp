// The session record's JSON line: its exact form (other programs read it),
// and what an independent JSON reader makes of it: every field with its type
// and value, names of any kind intact, unknown values as null.

#include "display/session_record.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "display/present_timing.h"
#include "display/session_outcome.h"
#include "tests/support/session_record_sample.h"

namespace varnel::tests {

using display::FrameFromName;
using display::FrameKind;
using display::FrameName;
using display::MakePhaseChangeRecord;
using display::MakePhaseRecord;
using display::OutcomeFromName;
using display::OutcomeName;
using display::PhaseChangeRecord;
using display::PhaseRecord;
using display::PhaseTiming;
using display::SessionOutcome;
using display::SessionRecord;
using display::SessionRecordToJson;
namespace {

using json = nlohmann::ordered_json;

// Returned by value, so a test can change fields of its own copy without affecting another test or
// a later call.
SessionRecord Sample() { return SampleSessionRecord(); }

// The adjacent raw literals join into one string with no line breaks, so this is the line byte for
// byte, key order included. It has to change together with SampleSessionRecord. It also pins how
// numbers look: a whole value drops its fraction (measured_s 45, mean 200), others end at their
// last significant digit (29.99, 250.001). In the third phase missed_refreshes is null, which
// differs from the known count of 0 in the first.
constexpr char kSampleLine[] =
    R"({"time":"2026-12-14T23:05:00+01:00","course_file":"Курс.dat4","entry":"Утро",)"
    R"("outcome":"completed","saved":true,"save_failure":null,"presentation":"gpu",)"
    R"("refresh_hz":60,"scheduling":{"timer":"realtime-kit rr 10","presenter":"nice -10"},)"
    R"("stamps":"screen","phases":[)"
    R"({"rate_hz":3.5,"duration_s":60,"measured_s":60.012345,"cycles":210,)"
    R"("half_period_mean_ms":142.857,"half_period_sd_ms":1.024,"missed_refreshes":0,)"
    R"("clock_steps":0},)"
    R"({"rate_hz":2.5,"duration_s":45,"measured_s":45,"cycles":112,)"
    R"("half_period_mean_ms":200,"half_period_sd_ms":0.5,"missed_refreshes":2,"clock_steps":1},)"
    R"({"rate_hz":2,"duration_s":30,"measured_s":29.99,"cycles":60,)"
    R"("half_period_mean_ms":250.001,"half_period_sd_ms":3.25,"missed_refreshes":null,)"
    R"("clock_steps":0}],"phase_changes":[)"
    R"({"from":0,"to":1,"frame":"dark","due_ms":641.5,"shown_ms":641.75},)"
    R"({"from":1,"to":2,"frame":"dark","due_ms":200,"shown_ms":200.104},)"
    R"({"from":2,"to":3,"frame":"dark","due_ms":500,"shown_ms":499.998}]})";

// The written line as a JSON reader of others sees it; a line it refuses
// fails the test.
json Read(const std::string& line) {
  // The parser throws on malformed text and on bytes that are not UTF-8. Catching here turns that
  // into a test failure that shows the offending line, instead of an exception without it.
  try {
    return json::parse(line);
  } catch (const json::exception& error) {
    // ADD_FAILURE records the failure and carries on. FAIL and the ASSERT_ macros return without a
    // value, so they cannot be used in a function that returns one.
    ADD_FAILURE() << error.what() << "\n" << line;
    // The default value is JSON null, so a check such as is_object() on the result is false.
    return json();
  }
}

// ordered_json keeps keys in the order the parser met them, where plain nlohmann::json would sort
// them. Comparing this list therefore checks the order of the fields as well as their presence.
std::vector<std::string> Keys(const json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Guards the exact form: a renamed key, a changed order, added spaces or another number format
// fails here, even if a JSON reader would see the same data.
TEST(SessionRecordTest, WritesTheExactLine) {
  const std::string line = SessionRecordToJson(Sample());
  EXPECT_EQ(line, kSampleLine);
  // One record is one line. The writer adds no line end of its own, so whoever stores the line
  // must separate records.
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

// Where the exact-line test compares text, this one compares meaning: the parsed values are set
// against the fields of the sample record, so a mistake in the literal and the writer alike would
// still show.
TEST(SessionRecordTest, AJsonReaderFindsEveryFieldWithItsTypeAndValue) {
  const json record = Read(SessionRecordToJson(Sample()));
  // Fatal, because the lookups by name below throw on anything that is not an object.
  ASSERT_TRUE(record.is_object());
  // The whole key list is compared, so an extra field fails the test just as a missing or
  // misplaced one does.
  EXPECT_EQ(Keys(record),
            (std::vector<std::string>{"time", "course_file", "entry", "outcome", "saved",
                                      "save_failure", "presentation", "refresh_hz", "scheduling",
                                      "stamps", "phases", "phase_changes"}));
  EXPECT_EQ(record["time"], "2026-12-14T23:05:00+01:00");
  EXPECT_EQ(record["course_file"], "Курс.dat4");
  EXPECT_EQ(record["entry"], "Утро");
  EXPECT_EQ(record["outcome"], "completed");
  EXPECT_EQ(record["saved"], true);
  EXPECT_TRUE(record["save_failure"].is_null());
  EXPECT_EQ(record["presentation"], "gpu");
  // Checked before the conversion, since get<double>() throws when the value is null or a string.
  ASSERT_TRUE(record["refresh_hz"].is_number());
  EXPECT_DOUBLE_EQ(record["refresh_hz"].get<double>(), 60.0);
  EXPECT_EQ(Keys(record["scheduling"]), (std::vector<std::string>{"timer", "presenter"}));
  EXPECT_EQ(record["scheduling"]["timer"], "realtime-kit rr 10");
  EXPECT_EQ(record["scheduling"]["presenter"], "nice -10");
  EXPECT_EQ(record["stamps"], "screen");
  // The sample has screen stamps, so the other value of this field needs a changed copy:
  // screenStamps false is written as "handover".
  SessionRecord handedOver = Sample();
  handedOver.screenStamps = false;
  EXPECT_EQ(Read(SessionRecordToJson(handedOver))["stamps"], "handover");

  const json& phases = record["phases"];
  ASSERT_TRUE(phases.is_array());
  // Fatal, because the loop uses the same index for the sample's phases and must not run past
  // them.
  ASSERT_EQ(phases.size(), 3u);
  for (std::size_t i = 0; i < phases.size(); ++i) {
    SCOPED_TRACE(i);
    const json& phase = phases[i];
    // A copy, not a reference: Sample() returns a temporary that is gone at the end of this
    // statement, and a reference to one of its elements would dangle.
    const PhaseRecord expected = Sample().phases[i];
    EXPECT_EQ(Keys(phase),
              (std::vector<std::string>{"rate_hz", "duration_s", "measured_s", "cycles",
                                        "half_period_mean_ms", "half_period_sd_ms",
                                        "missed_refreshes", "clock_steps"}));
    // Only "some number" is asked of these. They are fractional by nature, but the second phase's
    // measured_s is written as 45, which the parser stores as an integer, so a check for a
    // floating-point type would fail there.
    for (const char* number :
         {"rate_hz", "measured_s", "half_period_mean_ms", "half_period_sd_ms"}) {
      EXPECT_TRUE(phase[number].is_number()) << number;
    }
    // get<double>() converts an integer too, so 45 and 60.012345 pass through the same comparison.
    // It tolerates a difference of a few units in the last place, which decimal text may bring.
    EXPECT_DOUBLE_EQ(phase["rate_hz"].get<double>(), expected.rateHz);
    EXPECT_DOUBLE_EQ(phase["measured_s"].get<double>(), expected.measuredS);
    EXPECT_DOUBLE_EQ(phase["half_period_mean_ms"].get<double>(), expected.halfPeriodMeanMs);
    EXPECT_DOUBLE_EQ(phase["half_period_sd_ms"].get<double>(), expected.halfPeriodStdDevMs);
    // Counts are whole numbers, not numbers that happen to have no fraction.
    for (const char* count : {"duration_s", "cycles", "clock_steps"}) {
      // The parser decides by spelling: 210 is unsigned, while 210.0 would be stored as floating
      // point and fail here.
      EXPECT_TRUE(phase[count].is_number_unsigned()) << count;
    }
    EXPECT_EQ(phase["duration_s"], expected.durationS);
    EXPECT_EQ(phase["cycles"], expected.cycles);
    EXPECT_EQ(phase["clock_steps"], expected.clockSteps);
    // The sample covers both branches: its first two phases have counts (0 and 2), the third has
    // none. The test is on whether a count exists, so 0 must come out as the number 0 and not as
    // null.
    if (expected.missedRefreshes) {
      EXPECT_TRUE(phase["missed_refreshes"].is_number_unsigned());
      EXPECT_EQ(phase["missed_refreshes"], *expected.missedRefreshes);
    } else {
      EXPECT_TRUE(phase["missed_refreshes"].is_null());
    }
  }

  const json& changes = record["phase_changes"];
  ASSERT_TRUE(changes.is_array());
  // Again the guard for indexing the sample with the loop's counter.
  ASSERT_EQ(changes.size(), Sample().phaseChanges.size());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    const json& change = changes[i];
    // Copied for the same reason as the phase above: the record it comes from is a temporary.
    const PhaseChangeRecord expected = Sample().phaseChanges[i];
    EXPECT_EQ(Keys(change),
              (std::vector<std::string>{"from", "to", "frame", "due_ms", "shown_ms"}));
    EXPECT_TRUE(change["from"].is_number_unsigned());
    EXPECT_TRUE(change["to"].is_number_unsigned());
    EXPECT_EQ(change["from"], expected.from);
    EXPECT_EQ(change["to"], expected.to);
    EXPECT_EQ(change["frame"], "dark");
    EXPECT_DOUBLE_EQ(change["due_ms"].get<double>(), expected.dueMs);
    EXPECT_DOUBLE_EQ(change["shown_ms"].get<double>(), expected.shownMs);
  }
}

// Three things must agree for an outcome: the text in the JSON line, OutcomeName, and
// OutcomeFromName as its inverse. A new outcome needs a row in the table, as nothing here walks
// the enum by itself.
TEST(SessionRecordTest, OutcomesHaveFixedNames) {
  const struct {
    SessionOutcome outcome;
    const char* name;
  } cases[] = {
      {SessionOutcome::Completed, "completed"},  {SessionOutcome::Aborted, "aborted"},
      {SessionOutcome::Failed, "failed"},        {SessionOutcome::Interrupted, "interrupted"},
      {SessionOutcome::NotPlayed, "not_played"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRecord record = Sample();
    record.outcome = c.outcome;
    EXPECT_EQ(Read(SessionRecordToJson(record))["outcome"], c.name);
    EXPECT_EQ(OutcomeName(c.outcome), c.name);
    EXPECT_EQ(OutcomeFromName(c.name), c.outcome);
  }
  // The lookup is exact. Another case or an empty text gives no outcome rather than a default one.
  EXPECT_EQ(OutcomeFromName("Completed"), std::nullopt);
  EXPECT_EQ(OutcomeFromName(""), std::nullopt);
}

// Writes awkward text into the free-text fields, parses the line and expects the same bytes back,
// so escaping must lose nothing.
TEST(SessionRecordTest, NamesOfAnyKindReachAJsonReaderIntact) {
  // The nul is added as a separate char because a string built from a plain literal ends at its
  // first nul, and the " end" after it would be lost. It shows that the writer goes by the
  // string's length.
  const std::vector<std::string> names = {
      "",
      "plain.dat4",
      "with \"quotes\" and \\backslashes\\",
      std::string("controls: \t\n\r\b\f\x01\x1f and a nul ") + '\0' + " end",
      "Курс №1 — «Утро» (ёЁ)",
      "emoji \xF0\x9F\x98\x80 and \x7F",
      "a / slash",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    SessionRecord record = Sample();
    record.courseFile = name;
    // Doubling makes the entry differ from the course file for every name but the empty one, so a
    // mix-up of the two fields would be noticed.
    record.entry = name + name;
    record.time = name;
    record.presentation = name;
    // The loop below casts to unsigned char because char may be signed: the UTF-8 bytes of
    // Cyrillic would then be negative and fall below 0x20. The byte 0x7F passes the check, as JSON
    // does not require it to be escaped.
    const std::string line = SessionRecordToJson(record);
    // Escaped, not raw: one line, readable by line-based tools.
    for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
    const json read = Read(line);
    EXPECT_EQ(read["course_file"], name);
    EXPECT_EQ(read["entry"], name + name);
    EXPECT_EQ(read["time"], name);
    EXPECT_EQ(read["presentation"], name);
  }
}

// One replacement character stands for one bad byte, not for one bad sequence. In the first case
// C0 80 gives two, FF gives one, and the cut-off E2 82 gives two. Encoded surrogates (three bytes)
// and values beyond the Unicode range (four bytes) are treated alike, while the valid pair D0 A3
// stays. Without the replacement the parser would refuse the whole line.
TEST(SessionRecordTest, BytesThatAreNotUtf8AreReplaced) {
  const struct {
    std::string written;
    std::string read;
  } cases[] = {
      {"bad \xC0\x80 and \xFF end \xE2\x82", "bad \uFFFD\uFFFD and \uFFFD end \uFFFD\uFFFD"},
      {"surrogate \xED\xA0\x80", "surrogate \uFFFD\uFFFD\uFFFD"},
      {"beyond \xF4\x90\x80\x80", "beyond \uFFFD\uFFFD\uFFFD\uFFFD"},
      {"lone \x80 continuation", "lone \uFFFD continuation"},
      {"cut at the end \xD0", "cut at the end \uFFFD"},
      {"good \xD0\xA3 kept", "good \xD0\xA3 kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    SessionRecord record = Sample();
    record.entry = c.written;
    record.courseFile = c.written;
    const json read = Read(SessionRecordToJson(record));
    EXPECT_EQ(read["entry"], c.read);
    EXPECT_EQ(read["course_file"], c.read);
  }
}

// Two kinds of unknown end up as null: an empty optional, and a double that is NaN or infinite,
// for which JSON has no number.
TEST(SessionRecordTest, UnknownValuesAreNull) {
  SessionRecord record = Sample();
  record.refreshHz = std::nullopt;
  // Clears both parts of the scheduling. The object and its two keys are still written, each with
  // null, so a reader can rely on the same shape in each record.
  record.scheduling = {};
  record.phases[0].missedRefreshes = std::nullopt;
  record.phases[1].measuredS = std::nan("");
  record.phases[1].halfPeriodMeanMs = INFINITY;
  record.phases[2].halfPeriodStdDevMs = -INFINITY;
  record.phases[2].rateHz = std::nan("");
  const std::string line = SessionRecordToJson(record);
  // Looks at the raw text first: the keys stay in their places, and null stands bare, without
  // quotes.
  EXPECT_NE(line.find(R"("refresh_hz":null,"scheduling":{"timer":null,"presenter":null},)"),
            std::string::npos)
      << line;
  EXPECT_NE(line.find(R"("measured_s":null,"cycles":112,"half_period_mean_ms":null,)"),
            std::string::npos)
      << line;
  const json read = Read(line);
  EXPECT_TRUE(read["refresh_hz"].is_null());
  EXPECT_TRUE(read["phases"][0]["missed_refreshes"].is_null());
  EXPECT_TRUE(read["phases"][1]["measured_s"].is_null());
  EXPECT_TRUE(read["phases"][1]["half_period_mean_ms"].is_null());
  EXPECT_TRUE(read["phases"][2]["half_period_sd_ms"].is_null());
  EXPECT_TRUE(read["phases"][2]["rate_hz"].is_null());
  // The rest stays as it was.
  EXPECT_EQ(read["phases"][1]["missed_refreshes"], 2);
  // An unknown value affects its own field only: the third phase lost its rate and deviation but
  // keeps its measured time.
  EXPECT_DOUBLE_EQ(read["phases"][2]["measured_s"].get<double>(), 29.99);
}

// Seconds keep six decimals and milliseconds three, which is a microsecond in both. Rounding is to
// the nearest: 60.0123456789 becomes 60.012346, and 142.857142857 becomes 142.857. The refresh
// rate also gets three decimals, 59.95123 becoming 59.951.
TEST(SessionRecordTest, NumbersAreWrittenToTheMicrosecond) {
  SessionRecord record = Sample();
  record.refreshHz = 59.95123;
  record.phases[0].measuredS = 60.0123456789;
  record.phases[0].halfPeriodMeanMs = 142.857142857;
  // Rounds to zero from below. It must be written as 0, without the minus sign that a negative
  // zero would print.
  record.phases[0].halfPeriodStdDevMs = -0.0000001;
  record.phases[1].rateHz = 1e15;
  const std::string line = SessionRecordToJson(record);
  EXPECT_NE(line.find(R"("refresh_hz":59.951,)"), std::string::npos) << line;
  EXPECT_NE(line.find(R"("measured_s":60.012346,)"), std::string::npos) << line;
  EXPECT_NE(line.find(R"("half_period_mean_ms":142.857,"half_period_sd_ms":0,)"), std::string::npos)
      << line;
  // Large numbers in full, never in exponent form.
  EXPECT_NE(line.find(R"("rate_hz":1000000000000000,)"), std::string::npos) << line;
  const json read = Read(line);
  // The reader gets the rounded value, so the digits beyond the microsecond are gone for good.
  EXPECT_DOUBLE_EQ(read["phases"][0]["half_period_mean_ms"].get<double>(), 142.857);
  EXPECT_DOUBLE_EQ(read["phases"][0]["measured_s"].get<double>(), 60.012346);
}

// Times come in as whole microseconds and are kept as milliseconds: 500'000 becomes 500.0 and
// 501'234 becomes 501.234. The phase indexes and the frame kind pass through unchanged.
TEST(SessionRecordTest, PhaseChangesFromTheTiming) {
  // To the microsecond, as the stamps are; the frame kind by name.
  const PhaseChangeRecord change =
      MakePhaseChangeRecord({2, 3, FrameKind::Figure, 500'000, 501'234});
  EXPECT_EQ(change, (PhaseChangeRecord{2, 3, FrameKind::Figure, 500.0, 501.234}));
  SessionRecord record = Sample();
  record.phaseChanges = {change};
  EXPECT_EQ(Read(SessionRecordToJson(record))["phase_changes"][0]["frame"], "figure");
  // A session that ended before any change was shown has none.
  record.phaseChanges.clear();
  // The key stays, with an empty array, so a reader can loop over it without first asking whether
  // it is there.
  EXPECT_EQ(Read(SessionRecordToJson(record))["phase_changes"], json::array());
  // Name and kind must convert both ways, or a record that is written could not be read back to
  // the same kind.
  for (const FrameKind kind : {FrameKind::Dark, FrameKind::Figure}) {
    EXPECT_EQ(FrameFromName(FrameName(kind)), kind);
  }
  // Frame names are matched with regard to case, as outcome names are.
  EXPECT_EQ(FrameFromName("Dark"), std::nullopt);
}

// Converts one phase's timing from microseconds: the measured time to seconds (60'012'345 to
// 60.012345), the half-period figures to milliseconds (1'024.0 to 1.024). Rate and planned
// duration come from the caller, the counts are taken over as they are.
TEST(SessionRecordTest, PhaseRecordFromTiming) {
  PhaseTiming timing;
  timing.measuredDurationUs = 60'012'345;
  timing.cycles = 210;
  timing.halfPeriodMeanUs = 142'857.5;
  timing.halfPeriodStdDevUs = 1'024.0;
  timing.missedRefreshes = 3;
  timing.clockSteps = 1;
  const PhaseRecord phase = MakePhaseRecord(3.5, 60, timing);
  // The mean stays 142.8575, with four decimals: the record holds the full value, and rounding to
  // three happens when the JSON is written.
  EXPECT_EQ(phase, (PhaseRecord{3.5, 60, 60.012345, 210, 142.8575, 1.024, 3, 1}));
  timing.missedRefreshes.reset();
  // A missing count stays missing instead of turning into 0, which is what lets the JSON say null.
  EXPECT_FALSE(MakePhaseRecord(3.5, 60, timing).missedRefreshes.has_value());
}

}  // namespace
}  // namespace varnel::tests
