// The session record's JSON line: its exact form (other programs read it),
// names of any kind surviving a write and a read, and lines that are not a
// record turned away with a reason instead of read half-way.

#include "display/session_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "display/present_timing.h"
#include "display/session_outcome.h"

namespace varnel::tests {
namespace {

SessionRecord Sample() {
  SessionRecord record;
  record.time = "2026-12-14T23:05:00+01:00";
  record.courseFile = "Курс.dat4";
  record.entry = "Утро";
  record.outcome = SessionOutcome::Completed;
  record.presentation = "gpu";
  record.refreshHz = 60.0;
  record.phases[0] = {3.5, 60, 60.012345, 210, 142.857, 1.024, 0, 0};
  record.phases[1] = {2.5, 45, 45.0, 112, 200.0, 0.5, 2, 1};
  record.phases[2] = {2.0, 30, 29.99, 60, 250.001, 3.25, std::nullopt, 0};
  return record;
}

constexpr char kSampleLine[] =
    R"({"time":"2026-12-14T23:05:00+01:00","course_file":"Курс.dat4","entry":"Утро",)"
    R"("outcome":"completed","presentation":"gpu","refresh_hz":60,"phases":[)"
    R"({"rate_hz":3.5,"duration_s":60,"measured_s":60.012345,"cycles":210,)"
    R"("half_period_mean_ms":142.857,"half_period_sd_ms":1.024,"missed_refreshes":0,)"
    R"("clock_steps":0},)"
    R"({"rate_hz":2.5,"duration_s":45,"measured_s":45,"cycles":112,)"
    R"("half_period_mean_ms":200,"half_period_sd_ms":0.5,"missed_refreshes":2,"clock_steps":1},)"
    R"({"rate_hz":2,"duration_s":30,"measured_s":29.99,"cycles":60,)"
    R"("half_period_mean_ms":250.001,"half_period_sd_ms":3.25,"missed_refreshes":null,)"
    R"("clock_steps":0}]})";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(SessionRecordTest, WritesTheExactLineAndReadsItBack) {
  EXPECT_EQ(SessionRecordToJson(Sample()), kSampleLine);
  EXPECT_EQ(SessionRecordFromJson(kSampleLine), Sample());
}

TEST(SessionRecordTest, NamesOfAnyKindRoundTrip) {
  const std::vector<std::string> names = {
      "",
      "plain.dat4",
      "with \"quotes\" and \\backslashes\\",
      std::string("controls: \t\n\r\b\f\x01\x1f and a nul ") + '\0' + " end",
      "Курс №1 — «Утро» (ёЁ)",
      "emoji \xF0\x9F\x98\x80 and \x7F",
      "a / slash",
  };
  const SessionOutcome outcomes[] = {SessionOutcome::Completed, SessionOutcome::Aborted,
                                     SessionOutcome::Failed, SessionOutcome::Interrupted,
                                     SessionOutcome::NotPlayed};
  std::size_t turn = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    SessionRecord record = Sample();
    record.courseFile = name;
    record.entry = name + name;
    record.time = name;
    record.presentation = name;
    record.outcome = outcomes[turn++ % std::size(outcomes)];
    record.refreshHz = std::nullopt;
    const std::string line = SessionRecordToJson(record);
    for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
    EXPECT_EQ(SessionRecordFromJson(line), record) << line;
  }
}

TEST(SessionRecordTest, NumbersAreWrittenToTheMicrosecond) {
  SessionRecord record = Sample();
  record.refreshHz = 59.95123;
  record.phases[0].measuredS = 60.0123456789;
  record.phases[0].halfPeriodMeanMs = 142.857142857;
  record.phases[0].halfPeriodStdDevMs = -0.0000001;
  record.phases[1].measuredS = std::nan("");
  record.phases[1].halfPeriodMeanMs = INFINITY;
  const std::string line = SessionRecordToJson(record);
  EXPECT_NE(line.find(R"("refresh_hz":59.951,)"), std::string::npos) << line;
  EXPECT_NE(line.find(R"("measured_s":60.012346,)"), std::string::npos) << line;
  EXPECT_NE(line.find(R"("half_period_mean_ms":142.857,"half_period_sd_ms":0,)"), std::string::npos)
      << line;
  EXPECT_NE(line.find(R"("measured_s":null,"cycles":112,"half_period_mean_ms":null,)"),
            std::string::npos)
      << line;
  const SessionRecord read = SessionRecordFromJson(line);
  EXPECT_TRUE(std::isnan(read.phases[1].measuredS));
  EXPECT_TRUE(std::isnan(read.phases[1].halfPeriodMeanMs));
  EXPECT_DOUBLE_EQ(read.phases[0].halfPeriodMeanMs, 142.857);
}

TEST(SessionRecordTest, BytesThatAreNotUtf8AreReplaced) {
  SessionRecord record = Sample();
  record.entry = "bad \xC0\x80 and \xFF end \xE2\x82";
  const SessionRecord read = SessionRecordFromJson(SessionRecordToJson(record));
  EXPECT_EQ(read.entry, "bad \uFFFD\uFFFD and \uFFFD end \uFFFD\uFFFD");
}

TEST(SessionRecordTest, ReadsWhatOtherWritersMayWrite) {
  // Spaces, escapes a writer may choose, members in another order and members
  // a later version may add.
  const std::string line =
      Replaced(
          Replaced(Replaced(kSampleLine, R"("entry":"Утро",)",
                            " \"entry\" :\t\"\\u0423\\u0442\\u0440\\u043E \\ud83d\\ude00\\/\" ,"),
                   R"({"time")", R"({"later":{"a":[1,true,false,null,-2.5e-3]},"time")"),
          R"("clock_steps":1})", R"("clock_steps":1,"later":"x"})") +
      " \r";
  const SessionRecord read = SessionRecordFromJson(line);
  EXPECT_EQ(read.entry, "Утро \xF0\x9F\x98\x80/");
  EXPECT_EQ(read.phases[1].clockSteps, 1);
}

struct BadLine {
  std::string line;
  std::string reason;  // a part of the error's text
};

TEST(SessionRecordTest, MalformedLinesAreRejectedWithAReason) {
  const std::string good = kSampleLine;
  const std::vector<BadLine> cases = {
      {"", "expected a value"},
      {"   ", "expected a value"},
      {"[]", "expected an object"},
      {good.substr(0, good.size() - 1), "expected ',' or '}'"},
      {good.substr(0, good.size() / 2), "not JSON"},
      {good + "x", "text after the value"},
      {good + good, "text after the value"},
      {good + "\n" + good, "text after the value"},
      {Replaced(good, R"("entry":"Утро",)", ""), "field \"entry\": missing"},
      {Replaced(good, R"("cycles":210)", R"("cycles":"210")"), "phases[0].cycles"},
      {Replaced(good, R"("cycles":210)", R"("cycles":-1)"), "phases[0].cycles"},
      {Replaced(good, R"("cycles":210)", R"("cycles":2.5)"), "phases[0].cycles"},
      {Replaced(good, R"("cycles":210)", R"("cycles":1e3)"), "phases[0].cycles"},
      {Replaced(good, R"("cycles":112)", R"("cycles":99999999999999999999)"), "phases[1].cycles"},
      {Replaced(good, R"("duration_s":30)", R"("duration_s":4294967296)"), "phases[2].duration_s"},
      {Replaced(good, R"("rate_hz":3.5)", R"("rate_hz":1e999)"), "out of range"},
      {Replaced(good, R"("rate_hz":3.5)", R"("rate_hz":"3.5")"), "phases[0].rate_hz"},
      {Replaced(good, R"("missed_refreshes":2)", R"("missed_refreshes":true)"),
       "phases[1].missed_refreshes"},
      {Replaced(good, R"("time":)", R"("time":"x","time":)"), "given twice"},
      {Replaced(good, "completed", "finished"), "unknown outcome"},
      {Replaced(good, R"("outcome":"completed")", R"("outcome":null)"), "field \"outcome\""},
      {Replaced(good, R"("refresh_hz":60)", R"("refresh_hz":{})"), "refresh_hz"},
      {Replaced(good, R"(,{"rate_hz":2,)", R"(]}, {"x":[{"rate_hz":2,)"), "not JSON"},
      {Replaced(good, "\"phases\":[", "\"phases\":[{},"), "array of 3 phases"},
      {Replaced(good, "\"phases\":[", "\"phases\":[1,"), "array of 3 phases"},
      {Replaced(good, "Утро", "a\\xb"), "unknown escape"},
      {Replaced(good, "Утро", "\\ud800"), "surrogate"},
      {Replaced(good, "Утро", "\\udc00\\ud800"), "surrogate"},
      {Replaced(good, "Утро", "\\u12"), "hex digits"},
      {Replaced(good, "Утро", "tab\there"), "control character"},
      {Replaced(good, "Утро", "\xC0\x80"), "not UTF-8"},
      {Replaced(good, "Утро", "\xED\xA0\x80"), "not UTF-8"},
      {Replaced(good, "Утро", "\xF4\x90\x80\x80"), "not UTF-8"},
      {Replaced(good, "Утро", "\xD0"), "not UTF-8"},
      {Replaced(good, R"("rate_hz":3.5)", R"("rate_hz":03.5)"), "expected ',' or '}'"},
      {Replaced(good, R"("rate_hz":3.5)", R"("rate_hz":+3.5)"), "expected a value"},
      {Replaced(good, R"("rate_hz":3.5)", R"("rate_hz":.5)"), "expected a value"},
      {Replaced(good, R"("rate_hz":3.5)", R"("rate_hz":3.)"), "decimal point"},
      {Replaced(good, R"("rate_hz":3.5)", R"("rate_hz":3e)"), "exponent"},
      {Replaced(good, R"("rate_hz":3.5)", R"("rate_hz":NaN)"), "expected a value"},
      {Replaced(good, R"("rate_hz":3.5)", R"("rate_hz":nul)"), "expected a value"},
      {Replaced(good, R"("clock_steps":0}])", R"("clock_steps":0,}])"), "member name"},
      {Replaced(good, R"({"time")", R"(/*c*/{"time")"), "expected a value"},
      {Replaced(good, R"({"time")",
                R"({"deep":)" + std::string(40, '[') + "1" + std::string(40, ']') + R"(,"time")"),
       "nested too deep"},
  };
  for (const BadLine& bad : cases) {
    SCOPED_TRACE(bad.line);
    try {
      SessionRecordFromJson(bad.line);
      ADD_FAILURE() << "accepted";
    } catch (const SessionRecordError& error) {
      EXPECT_NE(std::string(error.what()).find(bad.reason), std::string::npos) << error.what();
    }
  }
}

TEST(SessionRecordTest, PhaseRecordFromTiming) {
  PhaseTiming timing;
  timing.measuredDurationUs = 60'012'345;
  timing.cycles = 210;
  timing.halfPeriodMeanUs = 142'857.5;
  timing.halfPeriodStdDevUs = 1'024.0;
  timing.missedRefreshes = 3;
  timing.clockSteps = 1;
  const PhaseRecord phase = MakePhaseRecord(3.5, 60, timing);
  EXPECT_EQ(phase, (PhaseRecord{3.5, 60, 60.012345, 210, 142.8575, 1.024, 3, 1}));
  timing.missedRefreshes.reset();
  EXPECT_FALSE(MakePhaseRecord(3.5, 60, timing).missedRefreshes.has_value());
}

}  // namespace
}  // namespace varnel::tests
