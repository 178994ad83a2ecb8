/*
 * Checks the course tool from outside, by its exit status and its two output streams, and the JSON
 * conversion behind it by direct calls. The command tests work in a temporary folder, where
 * courses are made from JSON, dumped, planned or refused. Status 0 means done, 1 a file or its
 * content that cannot be used, and 2 a wrong command line.
 */
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "course/course.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/course/tool_runner.h"
#include "tools/course/course_json.h"

namespace varnel::tests {

using course::Course;
using course::CourseEntry;
namespace {

using json = nlohmann::ordered_json;

TEST(CourseTool, SampleCoursesSurviveMakeDumpMake) {
  for (const char* name : {"basic.dat4", "restore.tk6", "timeline.arc4"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const auto source =
        std::filesystem::path(VARNEL_ASSETS_DIR) / "courses" / (std::string(name) + ".json");
    const auto first = dir / name;
    ASSERT_EQ(RunTool("make " + Quote(source) + " " + Quote(first), dir).status, 0);

    const ToolRun dump = RunTool("dump --json " + Quote(first), dir);
    ASSERT_EQ(dump.status, 0) << dump.err;
    const json course = json::parse(dump.out);
    EXPECT_TRUE(course["readable"].get<bool>());
    // The title is compared with the source's own, since a title lost in the first make would be
    // lost in the second as well and the bytes would still agree.
    EXPECT_EQ(course["title"], json::parse(ReadFile(source))["title"]);

    // The dump is itself a valid source: making from it gives the same bytes.
    const auto again = dir / ("again-" + std::string(name));
    WriteFile(dir / "dump.json", dump.out);
    ASSERT_EQ(RunTool("make " + Quote(dir / "dump.json") + " " + Quote(again), dir).status, 0);
    // The whole files are compared, so anything the dump left out or rounded would show here.
    EXPECT_EQ(ReadFile(first), ReadFile(again));
  }
}

// --help, -h and --version on the tool and on each command answer on stdout
// with 0; wrong arguments say what is wrong on one line and then the same
// usage on stderr, with 2. The usage is the tool's for the tool's own
// mistakes, else the command's, which starts with its synopsis.
TEST(CourseTool, CommandLinesGetTheirUsageOnTheRightStream) {
  TempDir dir;
  const std::string version = std::string("varnel-course ") + VARNEL_PROJECT_VERSION + "\n";
  // Taken from the tool once and then used as the expected text, so only its start is spelled out
  // here.
  const std::string toolUsage = RunTool("--help", dir).out;
  ASSERT_TRUE(toolUsage.starts_with("usage: varnel-course dump ")) << toolUsage;
  const struct {
    std::string args;
    int status;
    const char* usageOf;  // the command whose usage comes, "" the tool's, null the version
    std::string wrong;    // the line before the usage on stderr; empty: on stdout
  } cases[] = {
      {"--help", 0, "", ""},
      {"-h", 0, "", ""},
      {"--version", 0, nullptr, ""},
      {"dump --help", 0, "dump", ""},
      {"make in.json -h", 0, "make", ""},
      {"frame --figure 1 --help", 0, "frame", ""},
      {"code-image --version", 0, nullptr, ""},
      {"plan x.dat4 --version", 0, nullptr, ""},
      {"sessions -h", 0, "sessions", ""},
      {"", 2, "", "varnel-course: no command given"},
      {"--frobnicate", 2, "", "varnel-course: unknown option \"--frobnicate\""},
      {"frobnicate --help", 2, "", "varnel-course: unknown command \"frobnicate\""},
      {"dump --jsn a.dat4", 2, "dump", "varnel-course: dump: unknown option \"--jsn\""},
      {"dump --json", 2, "dump", "varnel-course: dump: FILE is missing"},
      {"make in.json", 2, "make", "varnel-course: make: OUT is missing"},
      {"make in.json out.dat4 more", 2, "make",
       "varnel-course: make: unexpected argument \"more\""},
      {"frame --figure 1 --size 300 --colour 0 --out", 2, "frame",
       "varnel-course: frame: --out needs a value"},
      {"frame --figure 1 --size 300 --colour 0 --zoom 2", 2, "frame",
       "varnel-course: frame: unknown option \"--zoom\""},
      {"code-image c.arc4", 2, "code-image", "varnel-course: code-image: OUT.bmp is missing"},
      {"plan", 2, "plan", "varnel-course: plan: FILE is missing"},
      {"plan -x c.dat4", 2, "plan", "varnel-course: plan: unknown option \"-x\""},
      {"sessions a.jsonl b.jsonl", 2, "sessions",
       "varnel-course: sessions: unexpected argument \"b.jsonl\""},
      {"sessions --json --jsn", 2, "sessions", "varnel-course: sessions: unknown option \"--jsn\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string usage = version;
    // Null is tested before the first character is read: null leaves the version as the expected
    // text, a name asks that command for its own help, and an empty string falls to the tool's
    // usage.
    if (c.usageOf && *c.usageOf) {
      usage = RunTool(std::string(c.usageOf) + " --help", dir).out;
      EXPECT_TRUE(usage.starts_with("usage: varnel-course " + std::string(c.usageOf) + " "))
          << usage;
    } else if (c.usageOf) {
      usage = toolUsage;
    }
    const ToolRun r = RunTool(c.args, dir);
    EXPECT_EQ(r.status, c.status);
    // Just one of the two streams may carry text, and it is compared whole, down to the last
    // newline.
    if (c.wrong.empty()) {
      EXPECT_EQ(r.out, usage);
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.wrong + "\n" + usage);
    }
  }
}

TEST(CourseTool, PlanShowsWhatStartWouldPlayNext) {
  TempDir dir;
  const auto assets = std::filesystem::path(VARNEL_ASSETS_DIR) / "courses";
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      // The first session of an .arc4 course: special, the extra block whole.
      {"timeline.arc4",
       R"({"is_arc4":true,"chosen_index":0,"played_index":0,"done_sum":0,"special":true,)"
       R"("durations":[20,30,40],"colours":[300,700,1200],"rates":[2.5,3.75,2.5],)"
       R"("session_total":690,"show_code_image":true,"splash":"Minus twelve years"})"},
      // Three sessions taken: two thirds of the entry's values, halved rates.
      {"basic.dat4",
       R"({"is_arc4":false,"chosen_index":0,"played_index":0,"done_sum":3,"special":false,)"
       R"("durations":[20,67,120],"colours":[0,256,512],"rates":[2.5,2.09375,3.75],)"
       R"("session_total":807,"show_code_image":false})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto course = dir / c.name;
    ASSERT_EQ(
        RunTool("make " + Quote(assets / (std::string(c.name) + ".json")) + " " + Quote(course),
                dir)
            .status,
        0);
    const ToolRun plan = RunTool("plan " + Quote(course), dir);
    ASSERT_EQ(plan.status, 0) << plan.err;
    // Both sides are parsed, so spacing and line breaks in the output do not matter.
    EXPECT_EQ(json::parse(plan.out), json::parse(c.expected));
  }
  WriteFile(dir / "bad.dat4", "no course");
  EXPECT_EQ(RunTool("plan " + Quote(dir / "bad.dat4"), dir).status, 1);
}

TEST(CourseTool, DumpReportsCoursesTheProgramWouldShowEmpty) {
  TempDir dir;
  WriteFile(dir / "bad.dat4", std::string(109, '\0'));  // mark 0, not 555
  // Two files give an array with one object for each; the single file dumped in the first test
  // gives the object alone.
  const ToolRun r =
      RunTool("dump --json " + Quote(dir / "bad.dat4") + " " + Quote(dir / "missing.tk6"), dir);
  // The failure does not hold back the output: both files are named on stderr and both still have
  // their object on stdout.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.dat4"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("missing.tk6"), std::string::npos) << r.err;
  const json all = json::parse(r.out);
  ASSERT_TRUE(all.is_array());
  ASSERT_EQ(all.size(), 2u);
  for (const json& c : all) {
    EXPECT_FALSE(c["readable"].get<bool>());
    EXPECT_EQ(c["entries"].size(), 0u);
    EXPECT_TRUE(c["complete"].get<bool>());  // no entries: nothing remains
  }
}

TEST(CourseTool, MakeRefusesWhatTheFormatCannotHoldAndWritesNothing) {
  struct Case {
    const char* what;
    json course;
  };
  // Each source holds only the part at fault. Fields left out count as zero, so they are not what
  // gets it refused.
  const Case cases[] = {
      {"title outside Windows-1251", {{"title", "Курс 中"}}},
      {"name outside Windows-1251", {{"entries", {{{"name", "🙂"}}}}}},
      {"texts on an ordinary entry", {{"entries", {{{"name", "Печень"}, {"texts", {"x"}}}}}}},
      {"71 session dates", {{"entries", {{{"session_dates", json(std::vector<int>(71, 1))}}}}}},
      {"colour out of range", {{"entries", {{{"phases", {{{"colour", 70000}}}}}}}}},
      {"short value block", {{"extra_block", {{"value_block", "00ff"}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "in.json", c.course.dump());
    const auto out = dir / "out.arc4";
    // The output exists beforehand, so a command that opened or emptied it before checking the
    // source would be caught by the last check.
    WriteFile(out, "previous");
    const ToolRun r = RunTool("make " + Quote(dir / "in.json") + " " + Quote(out), dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(out), "previous");
  }
}

TEST(CourseJson, DoublesKeepTheirBitsAndNonFiniteValuesBecomeStrings) {
  // Among them are a zero with a sign, a sum that needs 17 digits to come back exactly, a number
  // below the normal range and the lowest finite one.
  const double values[] = {0.0,      -0.0,     0.1 + 0.2, 46370.5, 1e-310, -1.7976931348623157e308,
                           INFINITY, -INFINITY};
  for (double v : values) {
    const json j = tools::DoubleToJson(v);
    // JSON has no number for the infinities, so they come as strings; any string but inf is read
    // as minus infinity, and the comparison of bits then fails if that is not the value.
    const double back =
        j.is_string() ? (j == "inf" ? INFINITY : -INFINITY) : json::parse(j.dump()).get<double>();
    // Compared as bits because == takes 0.0 and -0.0 for equal.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << j.dump();
  }
  // Checked apart from the others, as the string does not carry the bits of a particular NaN.
  EXPECT_EQ(tools::DoubleToJson(NAN), "nan");
}

TEST(CourseJson, MakeIgnoresComputedFieldsAndTakesAbsentOnesAsZero) {
  TempDir dir;
  // The test puts no file at this path; the checks are on the object that CourseFromJson fills.
  Course course(dir / "c.dat4");
  std::string warnings;
  tools::CourseFromJson(json::parse(R"({
      "readable": false, "entry_count": 9, "remaining_sessions": -3, "complete": true,
      "entries": [ { "name": "Печень", "done_count": 5, "due": false, "spiritual": true,
                     "session_dates": [46370.5] } ] })"),
                        course, warnings);
  // The length of the entries array decides, not the entry_count of 9. The size is asserted
  // because the next line takes the first entry.
  ASSERT_EQ(course.Items.size(), 1u);
  const CourseEntry& e = *course.Items[0];
  // The done_count of 5 is one of the computed fields, so the count stays at zero.
  EXPECT_EQ(e.SessionCount, 0);
  EXPECT_EQ(e.SessionDates[0], 46370.5);
  // One date was given; the places after it are zero.
  EXPECT_EQ(e.SessionDates[1], 0.0);
  EXPECT_EQ(course.Title, "");
  // Computed fields are passed over without a warning, which lets a dump be used as a source as it
  // stands.
  EXPECT_EQ(warnings, "");
}

}  // namespace
}  // namespace varnel::tests
