// The sessions command: the log's lines read back into the records the
// program wrote, lines that hold none turned away with a reason, and the
// command run as a user runs it.

#include "tools/course/sessions_command.h"

#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include "display/session_outcome.h"
#include "display/session_record.h"
#include "tests/support/session_record_sample.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/course/tool_runner.h"

namespace varnel::tests {

using display::SessionOutcome;
using display::SessionRecord;
using display::SessionRecordToJson;
namespace {

using tools::SessionRecordFromLine;

// A fresh copy on each call, so a test may change its record freely. The text edits and expected
// tables below rest on the sample's values, such as the cycles 210 and 112, and have to change
// along with them.
SessionRecord Sample() { return SampleSessionRecord(); }

// The second sample: another outcome, an odd name, nothing known of the
// refresh rate and a phase whose timing could not be measured.
SessionRecord Unmeasured() {
  SessionRecord record = Sample();
  record.time = "2026-12-15T08:00:00+01:00";
  // The tab shows how the table escapes: kUnmeasuredTable expects the four characters \x09 in its
  // place, while the quotes in the entry stay as they are.
  record.courseFile = "a\tb.tk6";
  record.entry = "say \"hi\"";
  record.outcome = SessionOutcome::Aborted;
  // Counted on the user's word, and the course file could not take it.
  record.saved = false;
  record.saveFailure = "No space left on device";
  record.presentation = "software";
  record.refreshHz = std::nullopt;
  // The timer thread's first tick never came.
  record.scheduling.timer = std::nullopt;
  // Not-a-number equals nothing, not even itself, so a record holding it cannot be compared whole
  // with the one read back. The round-trip test looks at these fields one by one instead.
  record.phases[0].measuredS = std::nan("");
  record.phases[0].halfPeriodMeanMs = std::nan("");
  record.phases[0].halfPeriodStdDevMs = std::nan("");
  record.phases[0].missedRefreshes = std::nullopt;
  // Stopped before the first figure of phase 1 was shown.
  record.phaseChanges.clear();
  return record;
}

// Changes the first match only, so `from` must be long enough to pick its place: "cycles":210
// finds phase 0 and "cycles":112 phase 1. A `from` that is not there fails the test and hands the
// text back unchanged, so an edit that no longer fits the writer's output cannot pass unnoticed.
// EXPECT is used because ASSERT cannot stand in a function that returns a value.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

using json = nlohmann::ordered_json;

// `line` changed as `edit` changes its JSON.
std::string Edited(const std::string& line, const std::function<void(json&)>& edit) {
  // ordered_json keeps the members in the order of the line, and dump() without an indent gives a
  // single line again. parse() throws on text that is not JSON, so `line` has to be valid to begin
  // with.
  json value = json::parse(line);
  edit(value);
  return value.dump();
}

// For lines that must be accepted. A rejection is reported with its reason, then an empty record
// is returned so that the caller can go on; its own comparisons may then fail as well.
SessionRecord Read(const std::string& line) {
  auto read = SessionRecordFromLine(line);
  if (const std::string* reason = std::get_if<std::string>(&read)) {
    ADD_FAILURE() << *reason << "\n" << line;
    return {};
  }
  return std::get<SessionRecord>(read);
}

TEST(SessionsCommand, ReadsBackWhatTheProgramWrites) {
  std::vector<SessionRecord> records;
  // Each name goes through several text fields of one record. The nul is added as a char because a
  // std::string made from a literal stops at the first nul, which would drop it and the text
  // behind it.
  const std::vector<std::string> names = {
      "",
      "with \"quotes\" and \\backslashes\\",
      std::string("controls: \t\n\r\b\f\x01\x1f and a nul ") + '\0' + " end",
      "Курс №1 — «Утро» (ёЁ)",
      "emoji \xF0\x9F\x98\x80 and \x7F / slash",
  };
  // Indexed by the same i as `names`, so this list must be at least as long; a sixth name alone
  // would read past its end.
  const SessionOutcome outcomes[] = {SessionOutcome::Completed, SessionOutcome::Aborted,
                                     SessionOutcome::Failed, SessionOutcome::Interrupted,
                                     SessionOutcome::NotPlayed};
  // The remainders spread the optional values over i = 0 to 4: no refresh rate at 1 and 3, no
  // presenter at 0, 2 and 4, nothing about saving at 1 and 4, a failed save at 2. Records 0 and 3
  // keep the sample's `saved`.
  for (std::size_t i = 0; i < names.size(); ++i) {
    SessionRecord record = Sample();
    record.time = names[i];
    record.courseFile = names[i] + ".dat4";
    record.entry = names[i] + names[i];
    record.presentation = names[i];
    record.outcome = outcomes[i];
    if (i % 2 == 1) record.refreshHz = std::nullopt;
    record.scheduling.timer = names[i];
    if (i % 2 == 0) record.scheduling.presenter = std::nullopt;
    // Saved, not saved and why, nothing stamped.
    if (i % 3 == 1) record.saved = std::nullopt;
    if (i % 3 == 2) {
      record.saved = false;
      record.saveFailure = names[i];
    }
    records.push_back(record);
  }
  SessionRecord extremes = Sample();
  // The largest values the reader takes: 2^32 - 1 for a duration and 2^63 - 1 for a count. One
  // more of either is rejected in the test of bad lines. A double cannot hold 2^63 - 1 exactly, so
  // a count that went through one on its way would come back changed.
  extremes.phases[0].durationS = 4294967295u;
  extremes.phases[0].cycles = 9223372036854775807;
  extremes.phases[1].missedRefreshes = 9223372036854775807;
  records.push_back(extremes);
  for (const SessionRecord& record : records) {
    const std::string line = SessionRecordToJson(record);
    SCOPED_TRACE(line);
    EXPECT_EQ(Read(line), record);
  }

  // Numbers that were not finite come back as not-a-number.
  const SessionRecord unmeasured = Read(SessionRecordToJson(Unmeasured()));
  EXPECT_TRUE(std::isnan(unmeasured.phases[0].measuredS));
  EXPECT_TRUE(std::isnan(unmeasured.phases[0].halfPeriodMeanMs));
  EXPECT_TRUE(std::isnan(unmeasured.phases[0].halfPeriodStdDevMs));
  EXPECT_FALSE(unmeasured.phases[0].missedRefreshes.has_value());
  EXPECT_FALSE(unmeasured.refreshHz.has_value());
  // What is unknown in phase 0 must not spill over into its neighbour.
  EXPECT_EQ(unmeasured.phases[1], Sample().phases[1]);
}

// Two kinds of leniency are held here: members the reader does not know are skipped, at the top
// level and inside a phase, and members added to the format over time may be absent. Others, such
// as "entry", stay required, as the next test shows.
TEST(SessionsCommand, ReadsWhatOtherWritersMayWrite) {
  // Spaces, escapes a writer may choose, members in another order and members
  // a later version may add.
  const std::string line =
      Replaced(Replaced(Replaced(SessionRecordToJson(Sample()), R"("entry":"Утро",)",
                                 " \"entry\" :\t\"\\u0423\\u0442\\u0440\\u043E "
                                 "\\ud83d\\ude00\\/\" ,"),
                        R"({"time")", R"({"later":{"a":[1,true,false,null,-2.5e-3]},"time")"),
               R"("clock_steps":1})", R"("clock_steps":1,"later":"x"})") +
      " \r";
  SessionRecord expected = Sample();
  expected.entry = "Утро \xF0\x9F\x98\x80/";
  EXPECT_EQ(Read(line), expected);
  // A line of a log written before sessions recorded whether they were
  // saved.
  SessionRecord older = Sample();
  // Absent means unknown, not false: a false here would claim that saving had failed.
  older.saved = std::nullopt;
  EXPECT_EQ(
      Read(Replaced(SessionRecordToJson(Sample()), R"("saved":true,"save_failure":null,)", "")),
      older);
  // ... and before they recorded the phase changes.
  older = Sample();
  older.phaseChanges.clear();
  EXPECT_EQ(Read(Edited(SessionRecordToJson(Sample()), [](json& j) { j.erase("phase_changes"); })),
            older);
  // And of one written before sessions recorded their threads' scheduling.
  SessionRecord unscheduled = Sample();
  // The sample names both threads' scheduling, so the expected record has to be emptied to match a
  // line without that member.
  unscheduled.scheduling = {};
  EXPECT_EQ(
      Read(Replaced(SessionRecordToJson(Sample()),
                    R"("scheduling":{"timer":"realtime-kit rr 10","presenter":"nice -10"},)", "")),
      unscheduled);
  // ... and before they said where their stamps came from: hand-over times.
  older = Sample();
  // The sample's line says "screen". Without the member the reader must fall back to false rather
  // than assume the better stamps.
  older.screenStamps = false;
  EXPECT_EQ(Read(Edited(SessionRecordToJson(Sample()), [](json& j) { j.erase("stamps"); })), older);
  // A fraction where any number may stand.
  EXPECT_DOUBLE_EQ(Read(Replaced(line, R"("rate_hz":2,)", R"("rate_hz":2.0e0,)")).phases[2].rateHz,
                   2.0);
}

// Apart from the first few, the cases spoil one good line in a single place, so the reason can be
// tied to that place by its field path. The edit for a scheduling that is no object turns the old
// one into an unknown member "x", which keeps the line valid JSON and leaves the wrong type as the
// only trouble.
TEST(SessionsCommand, LinesThatHoldNoRecordAreRejectedWithAReason) {
  const std::string good = SessionRecordToJson(Sample());
  // Some cases lie close to accepted input. 210.0 and 1e3 are refused for cycles though whole in
  // value, while a rate may be written 2.0e0. 1e999 follows JSON's grammar but is too large for a
  // double, and counts as not JSON. With {} or 1 put before the first phase the array has four
  // elements, and the reason names the length, not the odd element.
  const struct {
    std::string line;
    std::string reason;  // a part of the reason given
  } cases[] = {
      {"", "not JSON"},
      {"[]", "expected an object"},
      {"42", "expected an object"},
      {good.substr(0, good.size() - 1), "not JSON"},
      {good.substr(0, good.size() / 2), "not JSON"},
      {good + "x", "not JSON"},
      {good + good, "not JSON"},
      {Replaced(good, "Утро", "\xC0\x80"), "not JSON"},
      {Replaced(good, "Утро", "tab\there"), "not JSON"},
      {Replaced(good, R"("rate_hz":3.5)", R"("rate_hz":NaN)"), "not JSON"},
      {Replaced(good, R"("rate_hz":3.5)", R"("rate_hz":1e999)"), "not JSON"},
      {Replaced(good, R"("entry":"Утро",)", ""), "field \"entry\": missing"},
      {Replaced(good, R"("time":"2026-12-14T23:05:00+01:00",)", ""), "field \"time\": missing"},
      {Replaced(good, R"("time":"2026-12-14T23:05:00+01:00")", R"("time":5)"),
       "field \"time\": expected a string"},
      {Replaced(good, R"("presentation":"gpu")", R"("presentation":null)"),
       "field \"presentation\": expected a string"},
      {Replaced(good, R"("course_file":"Курс.dat4")", R"("course_file":["Курс.dat4"])"),
       "field \"course_file\""},
      {Replaced(good, "completed", "finished"), "unknown outcome \"finished\""},
      {Replaced(good, R"("outcome":"completed")", R"("outcome":null)"), "field \"outcome\""},
      {Replaced(good, R"("refresh_hz":60)", R"("refresh_hz":{})"), "field \"refresh_hz\""},
      {Replaced(good, R"("refresh_hz":60)", R"("refresh_hz":"60")"), "field \"refresh_hz\""},
      {Replaced(good, R"("refresh_hz":60,)", ""), "field \"refresh_hz\": missing"},
      {Replaced(good, R"("stamps":"screen")", R"("stamps":"shown")"), "field \"stamps\""},
      {Replaced(good, R"("stamps":"screen")", R"("stamps":true)"), "field \"stamps\""},
      {Replaced(good, "\"phases\":[", "\"phases\":[{},"), "array of 3 phases"},
      {Replaced(good, "\"phases\":[", "\"phases\":[1,"), "array of 3 phases"},
      {Edited(good, [](json& j) { j["phases"].erase(2); }), "array of 3 phases"},
      {Edited(good, [](json& j) { j["phases"] = j["phases"][0]; }), "array of 3 phases"},
      {Edited(good, [](json& j) { j["phases"][0] = 1; }),
       "field \"phases[0]\": expected an object"},
      {Replaced(good, R"("cycles":210)", R"("cycles":"210")"), "field \"phases[0].cycles\""},
      {Replaced(good, R"("cycles":210)", R"("cycles":-1)"), "phases[0].cycles"},
      {Replaced(good, R"("cycles":210)", R"("cycles":2.5)"), "phases[0].cycles"},
      {Replaced(good, R"("cycles":210)", R"("cycles":210.0)"), "phases[0].cycles"},
      {Replaced(good, R"("cycles":210)", R"("cycles":1e3)"), "phases[0].cycles"},
      {Replaced(good, R"("cycles":210)", R"("cycles":null)"), "phases[0].cycles"},
      {Replaced(good, R"("cycles":112)", R"("cycles":9223372036854775808)"), "phases[1].cycles"},
      {Replaced(good, R"("cycles":112)", R"("cycles":99999999999999999999)"), "phases[1].cycles"},
      {Replaced(good, R"("duration_s":30)", R"("duration_s":4294967296)"),
       "phases[2].duration_s\": expected a whole number from 0 to 4294967295"},
      {Replaced(good, R"("rate_hz":3.5)", R"("rate_hz":"3.5")"), "phases[0].rate_hz"},
      {Replaced(good, R"("rate_hz":3.5,)", ""), "field \"phases[0].rate_hz\": missing"},
      {Replaced(good, R"("half_period_sd_ms":3.25)", R"("half_period_sd_ms":true)"),
       "phases[2].half_period_sd_ms"},
      {Replaced(good, R"("missed_refreshes":2)", R"("missed_refreshes":true)"),
       "phases[1].missed_refreshes"},
      {Replaced(good, R"("missed_refreshes":2)", R"("missed_refreshes":-2)"),
       "phases[1].missed_refreshes"},
      {Replaced(good, R"(,"clock_steps":1)", ""), "field \"phases[1].clock_steps\": missing"},
      {Replaced(good, R"("saved":true)", R"("saved":"yes")"),
       "field \"saved\": expected true, false or null"},
      {Replaced(good, R"("save_failure":null)", R"("save_failure":5)"),
       "field \"save_failure\": expected a string"},
      {Edited(good, [](json& j) { j["phase_changes"] = j["phase_changes"][0]; }),
       "field \"phase_changes\": expected an array"},
      {Edited(good, [](json& j) { j["phase_changes"][1] = "1 -> 2"; }),
       "field \"phase_changes[1]\": expected an object"},
      {Replaced(good, R"("from":1,)", R"("from":-1,)"), "field \"phase_changes[1].from\""},
      {Replaced(good, R"("to":3,)", R"("to":4,)"),
       "field \"phase_changes[2].to\": expected a whole number from 0 to 3"},
      {Replaced(good, R"("from":0,"to":1,"frame":"dark")", R"("from":0,"to":1,"frame":"black")"),
       "field \"phase_changes[0].frame\": unknown frame \"black\""},
      {Replaced(good, R"("due_ms":200,)", R"("due_ms":"200",)"),
       "field \"phase_changes[1].due_ms\": expected a number or null"},
      {Replaced(good, R"(,"shown_ms":499.998)", ""),
       "field \"phase_changes[2].shown_ms\": missing"},
      {Replaced(good, R"("scheduling":{)", R"("scheduling":5,"x":{)"),
       "field \"scheduling\": expected an object or null"},
      {Replaced(good, R"("timer":"realtime-kit rr 10")", R"("timer":10)"),
       "field \"scheduling.timer\": expected a string"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.line);
    auto read = SessionRecordFromLine(bad.line);
    const std::string* reason = std::get_if<std::string>(&read);
    // Ends the test at the first line accepted by mistake, since the next check reads through the
    // pointer.
    ASSERT_NE(reason, nullptr) << "accepted";
    EXPECT_NE(reason->find(bad.reason), std::string::npos) << *reason;
  }
}

constexpr char kSampleTable[] =
    "2026-12-14T23:05:00+01:00  course \"Курс.dat4\"  entry \"Утро\"  completed  "
    "presentation gpu  refresh 60 Hz  timer thread realtime-kit rr 10, presenting thread nice "
    "-10\n"
    "  phase  rate Hz  nominal s  measured s  cycles     half-period ms  missed  clock steps\n"
    "      1      3.5         60      60.012     210    142.857 ± 1.024       0            0\n"
    "      2      2.5         45      45.000     112    200.000 ± 0.500       2            1\n"
    "      3        2         30      29.990      60    250.001 ± 3.250       -            0\n"
    "  change warm-up -> 1: dark 641.750 ms, due 641.500 (+0.250)\n"
    "  change 1 -> 2: dark 200.104 ms, due 200.000 (+0.104)\n"
    "  change 2 -> 3: dark 499.998 ms, due 500.000 (-0.002)\n";

// The same layout with values missing: one "-" stands for both mean and deviation, the failed save
// is added to the heading with its reason, and no change lines follow because the list is empty.
constexpr char kUnmeasuredTable[] =
    "2026-12-15T08:00:00+01:00  course \"a\\x09b.tk6\"  entry \"say \"hi\"\"  aborted  "
    "presentation software  refresh unknown  not saved: No space left on device  timer thread -, "
    "presenting thread nice -10\n"
    "  phase  rate Hz  nominal s  measured s  cycles     half-period ms  missed  clock steps\n"
    "      1      3.5         60           -     210                  -       -            0\n"
    "      2      2.5         45      45.000     112    200.000 ± 0.500       2            1\n"
    "      3        2         30      29.990      60    250.001 ± 3.250       -            0\n";

// Good records are printed even when other lines are bad; the bad ones go to stderr and turn the
// status to 1. An empty log is no error and gives [] with --json, whereas a missing one prints
// nothing on stdout in either form.
TEST(SessionsCommand, RunAsAUserRunsIt) {
  TempDir dir;
  const std::string sample = SessionRecordToJson(Sample());
  const std::string unmeasured = SessionRecordToJson(Unmeasured());
  const auto log = dir / "sessions.jsonl";
  // Built from the writer's own lines, with their member order kept, so the expected text follows
  // the format without being spelled out again.
  const std::string array =
      json::array({json::parse(sample), json::parse(unmeasured)}).dump(2) + "\n";
  // Pretty, two spaces a level.
  ASSERT_TRUE(array.starts_with("[\n  {\n    \"time\": \"2026-12-14T23:05:00+01:00\",\n")) << array;
  // Reported line numbers count blank lines too. In "bad lines among good ones" the fourth line is
  // blank and the second record is the fifth, so the bad cycles are at LOG:6. The blank line
  // between two tables comes from the "\n" joined between them here.
  const struct {
    const char* name;
    std::optional<std::string> file;  // none: the file does not exist
    std::string args;                 // after "sessions LOG"
    int status;
    std::string out;
    // The start of each line on stderr, LOG standing for the file's path.
    std::vector<std::string> errLines;
  } cases[] = {
      {"table",
       sample + "\n\n" + unmeasured + "\n",
       "",
       0,
       std::string(kSampleTable) + "\n" + kUnmeasuredTable,
       {}},
      {"no line break at the end, CRLF, blank lines",
       " \r\n" + sample + "\r\n\t\n" + unmeasured,
       "",
       0,
       std::string(kSampleTable) + "\n" + kUnmeasuredTable,
       {}},
      {"json", sample + "\n" + unmeasured + "\n", "--json", 0, array, {}},
      {"bad lines among good ones",
       "{\"time\":1}\n" + sample + "\nnot json\n\n" + unmeasured + "\n" +
           Replaced(sample, "\"cycles\":210", "\"cycles\":-1") + "\n",
       "",
       1,
       std::string(kSampleTable) + "\n" + kUnmeasuredTable,
       {"LOG:1: field \"time\": expected a string", "LOG:3: not JSON: parse error at column 2: ",
        "LOG:6: field \"phases[0].cycles\": expected a whole number from 0 to "
        "9223372036854775807"}},
      {"bad lines among good ones, json",
       "[]\n" + sample + "\n" + unmeasured + "\n",
       "--json",
       1,
       array,
       {"LOG:1: not a session record: expected an object"}},
      {"empty file", "", "", 0, "", {}},
      {"empty file, json", "\n", "--json", 0, "[]\n", {}},
      {"missing file", std::nullopt, "", 1, "", {"LOG: cannot be read"}},
      {"missing file, json", std::nullopt, "--json", 1, "", {"LOG: cannot be read"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one path, so the file of the case before must go, or "missing file" would
    // find it.
    std::filesystem::remove(log);
    if (c.file) WriteFile(log, *c.file);
    const ToolRun r = RunTool("sessions " + Quote(log) + " " + c.args, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    std::vector<std::string> errLines;
    // Cuts stderr at its line breaks and insists that the last line ends with one too: "a\nb\n"
    // gives two entries and leaves `at` at the size, which ends the loop.
    for (std::size_t at = 0; at < r.err.size();) {
      const std::size_t end = r.err.find('\n', at);
      ASSERT_NE(end, std::string::npos) << r.err;
      errLines.push_back(r.err.substr(at, end - at));
      at = end + 1;
    }
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(errLines.size(), c.errLines.size()) << r.err;
    for (std::size_t i = 0; i < errLines.size(); ++i) {
      // Only the start is compared, since the JSON parser's own wording follows "column 2: ".
      EXPECT_TRUE(errLines[i].starts_with(Replaced(c.errLines[i], "LOG", log.string())))
          << errLines[i];
    }
  }
}

TEST(SessionsCommand, RefusesWhatItCannotRead) {
  TempDir dir;
  WriteFile(dir / "log.jsonl", SessionRecordToJson(Sample()) + "\n");
  // Status 2 is for a command line that makes no sense, 1 for a file that cannot be read. The log
  // itself is good, so the first two cases can fail through their arguments alone.
  const struct {
    std::string args;
    int status;
  } cases[] = {
      {Quote(dir / "log.jsonl") + " " + Quote(dir / "log.jsonl"), 2},
      {Quote(dir / "log.jsonl") + " --jsn", 2},
      {Quote(dir.path()), 1},  // a folder: opened, but not read
      // Neither waited on nor read without end.
      {Quote(dir / "fifo"), 1},
      {Quote(dir / "random"), 1},
  };
  // Opening a pipe that has no writer normally blocks the reader, so a tool that simply opened it
  // would hang this test. The table above holds only paths, so the pipe and the link may be made
  // after it.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/urandom", dir / "random");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = RunTool("sessions " + c.args, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
  }
}

// Without a FILE the tool reads the log of the program it is installed
// beside, found as the program finds its data folder: the user's for an
// installed copy (the installer's marker beside it), the tool's own folder
// for a portable one; and its usage says where that is.
TEST(SessionsCommand, WithoutAFileReadsTheLogOfTheProgramBesideIt) {
  TempDir dir;
  // The second case removes XDG_DATA_HOME, which the user running the tests may have set, so that
  // HOME decides. The portable case sets it on purpose, to show that it is ignored there.
  const struct {
    const char* name;
    bool installed;
    std::string environment;  // before the tool's command line
    std::string log;          // where the log is, in the test's folder
  } cases[] = {
      {"installed", true, "XDG_DATA_HOME=" + Quote(dir / "data"), "data/varnel/sessions.jsonl"},
      {"installed, data home from HOME", true, "env -u XDG_DATA_HOME HOME=" + Quote(dir / "home"),
       "home/.local/share/varnel/sessions.jsonl"},
      {"portable", false, "XDG_DATA_HOME=" + Quote(dir / "data"), "copy/sessions.jsonl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case without the installer's marker; one left by an installed case would make
    // the portable copy look installed.
    std::filesystem::remove_all(dir / "copy");
    std::filesystem::create_directories(dir / "copy");
    std::filesystem::copy_file(VARNEL_COURSE_TOOL, dir / "copy" / "varnel-course");
    if (c.installed) WriteFile(dir / "copy" / "installed.txt", "");
    const std::string tool = c.environment + " " + Quote(dir / "copy" / "varnel-course");
    const std::filesystem::path log = dir / c.log;
    // Asked before the log is written, so the usage has to name the place whether or not a file is
    // there.
    const ToolRun help = RunShell(tool + " sessions --help", dir);
    EXPECT_NE(help.out.find("Here that is " + log.string() + ".\n"), std::string::npos) << help.out;

    std::filesystem::create_directories(log.parent_path());
    WriteFile(log, SessionRecordToJson(Sample()) + "\n");
    const ToolRun read = RunShell(tool + " sessions", dir);
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, kSampleTable);
    // Not there (no session played yet): said as for a FILE that is missing.
    std::filesystem::remove(log);
    const ToolRun missing = RunShell(tool + " sessions --json", dir);
    EXPECT_EQ(missing.status, 1);
    // Compared whole: with --json, too, a missing log is told by this one line.
    EXPECT_EQ(missing.err, log.string() + ": cannot be read\n");
  }
}

}  // namespace
}  // namespace varnel::tests
