// Start and the session launch with the splash, code image, display, screen
// saver and clock replaced by doubles.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "course/accounting.h"
#include "platform/date_format.h"
#include "tests/course/course_fixtures.h"
#include "tests/windows/main_window_fixture.h"

namespace varnel::tests {

using course::Course;
using course::CourseEntry;
using course::DoneCount;
using display::SessionOutcome;
using display::SessionTiming;
using messages::CreateMessageTable;
using messages::DestroyMessageTable;
using platform::IsoDateTime;
using session::DisplayInputs;
using windows::MainWindow;
namespace {

using platform::MessageResult;

// The clock double returns this value, so a stamp is compared with it exactly. The half has an
// exact binary form, which lets a saved and reloaded date be checked with EXPECT_EQ instead of a
// tolerance.
constexpr double kToday = 46370.5;

// Drives Start through real clicks and real course files, while the hooks in the window's Launch
// member are replaced by lambdas that record into the fields below. A test sets outcome,
// displayThrows, codeImageFails or onPlay to steer the session, then checks calls, the files in
// IN, the boxes shown and the visible view.
class LaunchTest : public tests::MainFormTest {
 protected:
  // Opens the window and puts the doubles in place.
  MainWindow& OpenWithDoubles() {
    // The hooks belong to the window, so it has to be opened first, and a test that opens another
    // window needs this method again to get the doubles back. The recording fields live in the
    // fixture and carry over from one window to the next.
    MainWindow& f = Open();
    f.Launch.showTimeShiftSplash = [this](std::int32_t index) {
      calls.push_back("splash " + std::to_string(index));
    };
    // The attempt is recorded before the throw, so a failed code image still shows in calls. On
    // success a real file is written, because the tests check on disk that the launch removes it.
    f.Launch.makeCodeImage = [this](std::span<const std::uint8_t> block, const std::string& name) {
      calls.push_back("code image " + name + " " + std::to_string(block.size()));
      if (codeImageFails) throw std::runtime_error("cannot make the code image");
      codeImagePath = dir.path() / "image.bmp";
      std::ofstream(codeImagePath) << "BM";
      return codeImagePath;
    };
    // Puts the timeout in force at this moment into the record, which is how the tests see the
    // value held during a session that has been restored by the time they look.
    f.Launch.playSession = [this](const DisplayInputs& in) {
      calls.push_back("play, saver " + std::to_string(saverTimeout));
      inputs = in;
      // Has to be sampled here, while the display would be using the file: after the launch the
      // image is gone, and a later check could not tell a file deleted too early from one deleted
      // on time.
      codeImageDuringPlay = !in.codeImagePath.empty() && std::filesystem::exists(in.codeImagePath);
      // Inputs are already recorded when this throws, but onPlay does not run and outcome is not
      // returned.
      if (displayThrows) throw std::runtime_error("display broke");
      if (onPlay) onPlay();
      return outcome;
    };
    // Getter and setter share one variable, so a launch that raises the timeout and puts it back
    // leaves saverTimeout at its starting value, and one that forgets to restore it is caught.
    f.Launch.screenSaverTimeout = [this] { return saverTimeout; };
    f.Launch.setScreenSaverTimeout = [this](std::int32_t s) { saverTimeout = s; };
    f.Launch.now = [] { return kToday; };
    return f;
  }
  void PressStart() { ClickCentre(form->startButton); }
  // Queues a click without handling it.
  void ClickCentreLater(const toolkit::Control& control) {
    // The click goes to the middle of the control and stays in the queue, as no ProcessMessages
    // follows. Something else has to pump the messages before it can have an effect.
    const base::Rect b = control.Bounds();
    system.PushClick(Window(), {b.left + b.width / 2, b.top + b.height / 2});
  }
  // A closed window is merely hidden here. The form object still exists, so tests go on reading
  // its lists and labels after the program has ended.
  bool WindowClosed() const { return !form->Visible(); }
  std::vector<std::uint8_t> Bytes(const std::string& name) const { return ReadAll(In() / name); }
  // Loads the course afresh from disk, so the count proves what was saved and not what the window
  // holds in memory. A missing entry gives -1, which cannot be mistaken for an entry with 0
  // sessions taken.
  int Done(const std::string& name, unsigned entry) {
    Course course(In() / name);
    course.Load();
    return course.Entry(entry) ? DoneCount(*course.Entry(entry)) : -1;
  }
  // True just when the whole list view is back: lists and status usable, and both the instructions
  // and the date notice hidden. A view restored halfway counts as false.
  bool ListView() const {
    return form->entryList.Visible() && form->statusLabel.Visible() && form->courseList.Enabled() &&
           !form->instructionsLabel.Visible() && !form->dateNoticeLabel.Visible();
  }

  // Hook calls in the order they came. Opening a window does not empty it, so a loop that compares
  // the whole vector clears it on each round.
  std::vector<std::string> calls;
  // Stands for the system's setting. 300 lies below the 600 s slack, so a raised timeout is easy
  // to tell from a restored one.
  std::int32_t saverTimeout = 300;
  SessionOutcome outcome = SessionOutcome::Completed;
  // The file the code image double wrote, and whether the display was given
  // it while it existed.
  std::filesystem::path codeImagePath;
  bool codeImageDuringPlay = false;
  bool displayThrows = false;
  bool codeImageFails = false;
  // Runs while the session is notionally playing, after the inputs are recorded and before the
  // outcome is returned. Tests use it to change files or queue input in mid-session.
  std::function<void()> onPlay;
  DisplayInputs inputs;
};

// Follows one window through both kinds of course. Each press moves one view on, and calls has to
// stay empty until the press that launches, since no hook may run while only the views change.
TEST_F(LaunchTest, StartTakesTwoPressesAndThreeForAnArc4Course) {
  tests::MakeCourse(In() / "a.dat4", "plain", {0});
  tests::MakeCourse(In() / "b.arc4", "dated", {0});
  OpenWithDoubles();
  ASSERT_EQ(form->courseList.Count(), 2);

  PressStart();  // plain course: the instructions
  EXPECT_TRUE(form->instructionsLabel.Visible());
  EXPECT_EQ(form->instructionsLabel.Caption(), form->InstructionsText);
  EXPECT_EQ(form->instructionsLabel.Font().pixelHeight, platform::PointsToPixels(8));
  EXPECT_FALSE(form->courseList.Enabled());
  EXPECT_FALSE(form->entryList.Visible());
  EXPECT_FALSE(form->statusLabel.Visible());
  EXPECT_TRUE(calls.empty());

  // From the instructions Exit leads back to the lists and keeps the window open, unlike Exit from
  // the date notice, which the next test covers.
  ClickCentre(form->exitButton);  // back to the lists
  EXPECT_TRUE(ListView());
  ClickRow(form->courseList, 1);
  PressStart();  // .arc4: the date notice
  EXPECT_TRUE(form->dateNoticeLabel.Visible());
  EXPECT_FALSE(form->instructionsLabel.Visible());
  PressStart();  // then the instructions
  EXPECT_TRUE(form->instructionsLabel.Visible());
  EXPECT_FALSE(form->dateNoticeLabel.Visible());
  EXPECT_TRUE(calls.empty());
  PressStart();  // then the session
  ASSERT_FALSE(calls.empty());
  // Just the first call is checked here; the order of splash, code image and display is pinned
  // down in the Arc4Launch test.
  EXPECT_EQ(calls.front(), "splash 0");
  EXPECT_TRUE(WindowClosed());
}

// The date notice is the first view after the lists, yet Exit does not step back from it: the
// window closes and nothing has been launched.
TEST_F(LaunchTest, ExitFromTheDateNoticeClosesTheWindow) {
  tests::MakeCourse(In() / "b.arc4", "dated", {0});
  OpenWithDoubles();
  PressStart();
  ASSERT_TRUE(form->dateNoticeLabel.Visible());
  ClickCentre(form->exitButton);
  EXPECT_TRUE(WindowClosed());
  EXPECT_TRUE(calls.empty());
}

TEST_F(LaunchTest, CompletedSessionIsStampedSavedAndEndsTheProgram) {
  // Entry 0 is full with 10 sessions, so the launch has to pass over it and pick entry 1, the
  // first with sessions left. Its count goes from 3 to 4.
  tests::MakeCourse(In() / "a.dat4", "plain", {10, 3, 0});
  OpenWithDoubles();
  PressStart();
  PressStart();

  // Zero phases: the timeout holds the 600 s slack during the session.
  EXPECT_EQ(calls, (std::vector<std::string>{"play, saver 600"}));
  EXPECT_EQ(saverTimeout, 300);  // restored
  EXPECT_EQ(form->SavedScreenSaverTimeout, 300);
  EXPECT_EQ(inputs.figures, (std::array<std::uint8_t, 3>{4, 4, 4}));
  EXPECT_FALSE(inputs.showCodeImage);  // 13 taken before: not special
  EXPECT_EQ(inputs.courseFileName, "a.dat4");
  EXPECT_EQ(inputs.entryName, "e1");
  EXPECT_EQ(Done("a.dat4", 1), 4);
  Course saved(In() / "a.dat4");
  saved.Load();
  // Slots count from 0: the three earlier sessions fill 0 to 2, so the new date belongs in slot 3.
  // Reading it from a freshly loaded course shows that it reached the disk.
  EXPECT_EQ(std::as_const(saved.Entry(1)->SessionDates)[3], kToday);
  EXPECT_EQ(form->entryList.ItemIndex(), 1);
  EXPECT_TRUE(ListView());
  EXPECT_TRUE(system.boxes.Shown().empty());
  EXPECT_TRUE(WindowClosed());
}

TEST_F(LaunchTest, AbortedSessionCountsOnlyWhenTheUserSaysSo) {
  for (const MessageResult answer : {MessageResult::No, MessageResult::Yes}) {
    SCOPED_TRACE(answer == MessageResult::Yes ? "Yes" : "No");
    EmptyIn();
    tests::MakeCourse(In() / "a.dat4", "plain", {2});
    // The raw bytes are kept, not just the count, so that answering No is shown to leave the
    // file's content wholly unchanged.
    const auto before = Bytes("a.dat4");
    system.boxes.ClearLog();
    outcome = SessionOutcome::Aborted;
    OpenWithDoubles();
    // Has to be queued before the presses, because the question comes up and is answered inside
    // the second PressStart.
    system.boxes.Answer(answer);
    PressStart();
    PressStart();

    ASSERT_EQ(system.boxes.Shown().size(), 1u);
    const auto& box = system.boxes.Shown()[0].request;
    EXPECT_EQ(box.text, "count it?");
    EXPECT_EQ(box.caption, "Notice");
    EXPECT_EQ(box.icon, platform::MessageIcon::Question);
    EXPECT_EQ(box.buttons, platform::MessageButtons::YesNo);
    if (answer == MessageResult::No) {
      EXPECT_EQ(Bytes("a.dat4"), before);
    } else {
      // The entry began with 2 sessions, and a Yes counts the aborted one as the third.
      EXPECT_EQ(Done("a.dat4", 0), 3);
    }
    EXPECT_EQ(saverTimeout, 300);
    EXPECT_TRUE(WindowClosed());
  }
}

TEST_F(LaunchTest, InputQueuedDuringTheSessionReachesNoCommandAfterIt) {
  tests::MakeCourse(In() / "a.dat4", "plain", {1});
  OpenWithDoubles();
  // A click on Delete waiting when the session ends: answered, it would
  // delete and rebuild while the launch still uses the course.
  onPlay = [this] { ClickCentreLater(form->deleteButton); };
  // Should the queued click reach Delete after all, this Yes would confirm the deletion. The file
  // would vanish and the checks below would fail, so the mistake cannot hide behind an unanswered
  // question.
  system.boxes.Answer(MessageResult::Yes);
  PressStart();
  PressStart();
  EXPECT_TRUE(system.boxes.Shown().empty());
  EXPECT_TRUE(std::filesystem::exists(In() / "a.dat4"));
  // One session was taken before and the played one makes 2, so dropping the waiting click did not
  // disturb the stamping.
  EXPECT_EQ(Done("a.dat4", 0), 2);
  EXPECT_TRUE(WindowClosed());
}

TEST_F(LaunchTest, TheLastSessionCompletesTheCourseAndDeletesItsFile) {
  // Entry 1 is one session short: 9 + 1 = 10 fills it, and with entry 0 already full nothing is
  // left to play, which completes the course.
  tests::MakeCourse(In() / "a.dat4", "plain", {10, 9});
  OpenWithDoubles();
  PressStart();
  PressStart();
  ASSERT_EQ(system.boxes.Shown().size(), 1u);
  EXPECT_EQ(system.boxes.Shown()[0].request.text, "course complete");
  EXPECT_EQ(system.boxes.Shown()[0].request.icon, platform::MessageIcon::Information);
  EXPECT_FALSE(std::filesystem::exists(In() / "a.dat4"));
  EXPECT_EQ(form->courseList.Count(), 0);
  EXPECT_TRUE(form->CurrentTitle.empty());
  EXPECT_TRUE(WindowClosed());
}

TEST_F(LaunchTest, NoEntryDueStillPlaysTheLastOneAndCompletes) {
  tests::MakeCourse(In() / "a.dat4", "plain", {10, 10});
  OpenWithDoubles();
  PressStart();
  PressStart();
  // The display is the single hook called, as a .dat4 course has neither splash nor code image.
  EXPECT_EQ(calls.size(), 1u);
  // Both entries full: nothing stamped, the course counts as complete.
  ASSERT_EQ(system.boxes.Shown().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(In() / "a.dat4"));
}

TEST_F(LaunchTest, Arc4LaunchShowsTheSplashMakesAndRemovesTheCodeImage) {
  {
    // Built by hand because the test needs a year shift and phase values of its own. The inner
    // block ends this Course before the window opens the file.
    Course course(In() / "t.arc4");
    course.Title = "t";
    // The fraction shows how the splash index is derived: 12.9 is cut to 12, where rounding would
    // give 13.
    course.YearShift = 12.9;
    course.Items.clear();
    auto entry = std::make_unique<CourseEntry>("e", 0, 0, 0);
    entry->SessionCount = 10;
    // The entry's 30 and the extra block's 45 differ on purpose, so the duration handed to the
    // display reveals which of the two was used.
    entry->Phases[0].Value = 30;
    course.Items.push_back(std::move(entry));
    course.ExtraBlock = std::make_unique<CourseEntry>();
    course.ExtraBlock->Phases[0].Value = 45;
    course.SetSavePath(course.SourcePath);
    ASSERT_TRUE(course.Save());
  }
  OpenWithDoubles();
  PressStart();
  PressStart();
  PressStart();
  // Pins the order as well as the values: splash, then code image, then display. The timeout is
  // the 45 s of the phase in use plus 600 s of slack, 645 in all.
  EXPECT_EQ(calls, (std::vector<std::string>{"splash 12", "code image t.arc4 320",
                                             "play, saver " + std::to_string(45 + 600)}));
  EXPECT_TRUE(inputs.showCodeImage);  // the first session is special
  // For a special session the extra block's value replaces the entry's own 30.
  EXPECT_EQ(inputs.durations[0], 45);
  EXPECT_EQ(inputs.codeImagePath, codeImagePath);
  EXPECT_TRUE(codeImageDuringPlay);
  // Together with the line above this fixes the file's lifetime: there while the display runs,
  // gone once the launch is over.
  EXPECT_FALSE(std::filesystem::exists(codeImagePath));
  EXPECT_EQ(Done("t.arc4", 0), 1);
}

TEST_F(LaunchTest, AFailureBeforeTheDisplayLeavesTheNoticeViewAndTheTimeout) {
  tests::MakeCourse(In() / "t.arc4", "t", {0});
  const auto before = Bytes("t.arc4");
  // Makes the launch fail after the splash but before the display, so the timeout has not been
  // raised and there is no session to count or log as played.
  codeImageFails = true;
  OpenWithDoubles();
  PressStart();
  PressStart();
  PressStart();  // the failure goes to the default report
  ASSERT_EQ(system.boxes.Shown().size(), 1u);
  EXPECT_EQ(system.boxes.Shown()[0].request.text, "cannot make the code image");
  EXPECT_EQ(calls.size(), 2u);  // splash and code image, no display
  EXPECT_EQ(saverTimeout, 300);
  EXPECT_TRUE(form->instructionsLabel.Visible());
  EXPECT_FALSE(form->courseList.Enabled());
  // A failure this early does not end the program. The window stays in the instructions view, and
  // the Exit press below shows that the user can still get back to the lists.
  EXPECT_FALSE(WindowClosed());
  EXPECT_EQ(Bytes("t.arc4"), before);
  ClickCentre(form->exitButton);
  EXPECT_TRUE(ListView());
}

TEST_F(LaunchTest, AFailureOfTheDisplayStillRunsTheTailThenReachesTheReport) {
  tests::MakeCourse(In() / "a.dat4", "plain", {1});
  const auto before = Bytes("a.dat4");
  displayThrows = true;
  MainWindow& f = OpenWithDoubles();
  // One press brings up the instructions. The launch itself is then called directly, because an
  // exception thrown inside a click is turned into a report box and would not reach EXPECT_THROW.
  PressStart();
  Course* course = f.SelectedCourse();
  ASSERT_NE(course, nullptr);
  EXPECT_THROW(f.LaunchSession(*course), std::runtime_error);
  EXPECT_EQ(saverTimeout, 300);
  EXPECT_EQ(Bytes("a.dat4"), before);  // it did not play: not counted
  EXPECT_TRUE(system.boxes.Shown().empty());
  // Once the display has been called the window closes even on failure, in contrast to a failure
  // before it, which leaves the window open.
  EXPECT_TRUE(WindowClosed());
}

// Only a session that played is counted: one that failed, one cut short by a
// request to end the program, and one that never started change nothing on
// disk, ask nothing, and complete no course, even on its last session.
TEST_F(LaunchTest, ASessionThatDidNotPlayIsNeverCounted) {
  struct Case {
    const char* what;
    SessionOutcome outcome;
    bool throws;
  };
  // In the throwing case the outcome Completed is never returned, since the double throws first.
  // It is there to show that the exception decides, not a leftover outcome.
  const Case cases[] = {
      {"display failed", SessionOutcome::Failed, false},
      {"failure escaped the display", SessionOutcome::Completed, true},
      {"program told to end during the session", SessionOutcome::Interrupted, false},
      {"program told to end before it started", SessionOutcome::NotPlayed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyIn();
    // Counting this session by mistake would make 9 + 1 = 10, complete the course and delete its
    // file, so even one wrong step shows up in the byte comparison below.
    tests::MakeCourse(In() / "a.dat4", "plain", {10, 9});  // its last session
    const auto before = Bytes("a.dat4");
    system.boxes.ClearLog();
    outcome = c.outcome;
    displayThrows = c.throws;
    OpenWithDoubles();
    PressStart();
    PressStart();

    EXPECT_EQ(Bytes("a.dat4"), before);
    EXPECT_EQ(saverTimeout, 300);
    EXPECT_TRUE(ListView());
    EXPECT_TRUE(WindowClosed());
    // Only the failure's own report, after the tail.
    ASSERT_EQ(system.boxes.Shown().size(), c.throws ? 1u : 0u);
    if (c.throws) {
      EXPECT_EQ(system.boxes.Shown()[0].request.text, "display broke");
    }
  }
}

// Every session that was launched leaves one line in the sessions log, how
// ever it ended; the log failing changes nothing else.
TEST_F(LaunchTest, EverySessionLeavesOneLineInTheSessionsLog) {
  struct Case {
    const char* what;
    SessionOutcome outcome;
    bool throws;
    const char* logged;
    const char* saved;  // null where nothing was stamped
  };
  const Case cases[] = {
      {"completed", SessionOutcome::Completed, false, "completed", "true"},
      {"aborted", SessionOutcome::Aborted, false, "aborted", "null"},
      {"display failed", SessionOutcome::Failed, false, "failed", "null"},
      {"failure escaped the display", SessionOutcome::Completed, true, "failed", "null"},
      {"program told to end", SessionOutcome::Interrupted, false, "interrupted", "null"},
  };
  // Figures chosen to be recognisable in the log line: 2'500'000 microseconds must appear as 2.5
  // seconds, and the empty second scheduling value as null.
  SessionTiming timing;
  timing.path = {"software", 60, false};
  timing.phases[0].presents = 20;
  timing.phases[0].cycles = 10;
  timing.phases[0].measuredDurationUs = 2'500'000;
  timing.phases[0].missedRefreshes = 1;
  timing.scheduling = {"fifo 10", std::nullopt};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyIn();
    tests::MakeCourse(In() / "a.dat4", "plain", {10, 3, 0});
    outcome = c.outcome;
    displayThrows = c.throws;
    OpenWithDoubles();
    std::vector<std::string> lines;
    // OpenWithDoubles leaves these two hooks alone, so they are set on each new window, before the
    // presses that launch.
    form->Launch.sessionTiming = [&] { return timing; };
    form->Launch.appendSessionLog = [&](const std::string& line) { lines.push_back(line); };
    // Of these outcomes only Aborted asks whether to count the session. With No nothing is
    // stamped, hence the null expected for "saved".
    if (c.outcome == SessionOutcome::Aborted) system.boxes.Answer(MessageResult::No);
    PressStart();
    PressStart();
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the line begins with this text. The entry is e1 because entry 0 is already full.
    EXPECT_EQ(
        line.rfind("{\"time\":\"" + IsoDateTime(kToday) +
                       "\",\"course_file\":\"a.dat4\","
                       "\"entry\":\"e1\",\"outcome\":\"" +
                       c.logged + "\",\"saved\":" + c.saved +
                       ",\"save_failure\":null,\"presentation\":\"software\",\"refresh_hz\":60,",
                   0),
        0u)
        << line;
    EXPECT_NE(line.find("\"measured_s\":2.5,\"cycles\":10,"), std::string::npos) << line;
    EXPECT_NE(line.find("\"missed_refreshes\":1,"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("scheduling":{"timer":"fifo 10","presenter":null},)"), std::string::npos)
        << line;
    EXPECT_EQ(line.back(), '\n');
    // With the check above, this means the one line break is the last character, so appended
    // sessions cannot run together or spread over several lines.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  }

  // A log that cannot be written: the session is counted all the same.
  EmptyIn();
  tests::MakeCourse(In() / "a.dat4", "plain", {10, 3, 0});
  // The loop ended with Interrupted and left its question and failure boxes in the log, so outcome
  // and boxes are reset before a session that has to count.
  outcome = SessionOutcome::Completed;
  displayThrows = false;
  system.boxes.ClearLog();
  OpenWithDoubles();
  form->Launch.appendSessionLog = [](const std::string&) { throw std::runtime_error("disk full"); };
  PressStart();
  PressStart();
  // The log hook threw, yet the count went from 3 to 4 and no box appeared: a log failure stays
  // silent and does not undo the stamp.
  EXPECT_EQ(Done("a.dat4", 1), 4);
  EXPECT_TRUE(system.boxes.Shown().empty());
  EXPECT_TRUE(WindowClosed());
}

// A session that counts but cannot be stamped into its file (here a folder
// took the file's name meanwhile): a warning in the interface's language names the
// course and the system's reason, the log says it was not saved, and the
// tail runs on as usual.
TEST_F(LaunchTest, ASessionThatCannotBeRecordedIsNotLostWithoutAWord) {
  const struct {
    const char* language;
    std::string text;
  } cases[] = {
      {"1",
       "The session could not be recorded in the course \"plain\" (a.dat4): "
       "Is a directory."},
      {"0", "Сеанс не удалось записать в курс «plain» (a.dat4): Is a directory."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // The table is rebuilt for each language before the window opens. Text 15 in the chosen
    // section supplies the box's caption, which is why it reads "Notice" even beside the Russian
    // message.
    DestroyMessageTable();
    WriteFile(dir / "varnel.ini", std::string("[Langs]\nActiveLang=") + c.language + "\n[" +
                                      c.language + "]\n15=Notice\n");
    CreateMessageTable(dir / "varnel.ini");
    EmptyIn();
    tests::MakeCourse(In() / "a.dat4", "plain", {10, 3, 0});
    system.boxes.ClearLog();
    OpenWithDoubles();
    std::vector<std::string> lines;
    form->Launch.appendSessionLog = [&](const std::string& line) { lines.push_back(line); };
    // The swap happens during play, when the course is already loaded. The launch therefore gets
    // as far as saving, and the save meets a folder where the file was.
    onPlay = [this] {
      std::filesystem::remove(In() / "a.dat4");
      std::filesystem::create_directory(In() / "a.dat4");
    };
    PressStart();
    PressStart();
    ASSERT_EQ(system.boxes.Shown().size(), 1u);
    const platform::MessageBoxRequest& box = system.boxes.Shown()[0].request;
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, "Notice");
    EXPECT_EQ(box.icon, platform::MessageIcon::Warning);
    EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
    EXPECT_TRUE(box.failure);
    ASSERT_EQ(lines.size(), 1u);
    // Here "saved" is false, not null: null means there was nothing to stamp, false that a stamp
    // was due and failed, with the reason given next to it.
    EXPECT_NE(lines[0].find("\"outcome\":\"completed\",\"saved\":false,"
                            "\"save_failure\":\"Is a directory\","),
              std::string::npos)
        << lines[0];
    EXPECT_TRUE(WindowClosed());
  }
}

TEST_F(LaunchTest, AScreenSaverThatIsOffStaysOff) {
  for (const std::int32_t saved : {0, 300}) {
    SCOPED_TRACE(saved);
    EmptyIn();
    tests::MakeCourse(In() / "a.dat4", "plain", {1});
    calls.clear();
    saverTimeout = saved;
    OpenWithDoubles();
    PressStart();
    PressStart();
    // A timeout of 0 means the saver is off, and raising it to 600 would switch it on. So 0 stays
    // 0 during the session, while 300 is raised to 600 and put back.
    EXPECT_EQ(calls,
              std::vector<std::string>{"play, saver " + std::to_string(saved == 0 ? 0 : 600)});
    EXPECT_EQ(saverTimeout, saved);
  }
}

// What the user sees behind the completion box: the tail has already put
// everything back and saved, and the code image goes only after the box.
TEST_F(LaunchTest, BehindTheCompletionBoxTheTailIsDoneButTheCodeImageRemains) {
  {
    Course course(In() / "t.arc4");
    course.Title = "t";
    course.Items.clear();
    auto entry = std::make_unique<CourseEntry>("e", 0, 0, 0);
    // Room for two sessions with one date filled: the launch stamps the second, 1 + 1 = 2, and the
    // course is complete at once.
    entry->SessionCount = 2;
    entry->SessionDates[0] = 46360.0;
    course.Items.push_back(std::move(entry));
    course.ExtraBlock = std::make_unique<CourseEntry>();
    course.SetSavePath(course.SourcePath);
    ASSERT_TRUE(course.Save());
  }
  OpenWithDoubles();
  bool seen = false;
  // These checks run inside the last PressStart, while the box is up. That is the one moment when
  // the saved file can still be read before the completed course is deleted.
  system.boxes.onShow = [&](const platform::MessageBoxRequest& box) {
    seen = true;
    EXPECT_EQ(box.text, "course complete");
    EXPECT_EQ(saverTimeout, 300);
    EXPECT_TRUE(ListView());
    EXPECT_NE(form->statusLabel.Caption().find("Taken 2 of 2"), std::string::npos)
        << form->statusLabel.Caption();
    EXPECT_EQ(Done("t.arc4", 0), 2);
    Course saved(In() / "t.arc4");
    saved.Load();
    EXPECT_EQ(std::as_const(saved.Entry(0)->SessionDates)[1], kToday);
    EXPECT_TRUE(std::filesystem::exists(codeImagePath));
  };
  PressStart();
  PressStart();
  PressStart();
  // The callback refers to locals of this test, so it is taken out before they go.
  system.boxes.onShow = nullptr;
  // Without this the test would pass if the box never came up, as none of the checks in the
  // callback would have run.
  EXPECT_TRUE(seen);
  EXPECT_FALSE(std::filesystem::exists(In() / "t.arc4"));
  EXPECT_FALSE(std::filesystem::exists(codeImagePath));
}

// Only a lower-case ".arc4" makes a course of that kind: "X.ARC4" opens with
// the instructions, no date notice, no splash and no code image, as a .dat4
// course does; the first session of either is special and still asks the
// display for the code image.
TEST_F(LaunchTest, UpperCaseArc4AndDat4CoursesTakeTwoPressesAndAreSpecialAtFirst) {
  for (const char* name : {"X.ARC4", "fresh.dat4"}) {
    SCOPED_TRACE(name);
    EmptyIn();
    tests::MakeCourse(In() / name, "course", {0});
    calls.clear();
    OpenWithDoubles();
    ASSERT_EQ(form->courseList.Count(), 1);
    PressStart();
    EXPECT_TRUE(form->instructionsLabel.Visible());
    EXPECT_FALSE(form->dateNoticeLabel.Visible());
    PressStart();
    EXPECT_EQ(calls, std::vector<std::string>{"play, saver 600"});
    EXPECT_TRUE(inputs.showCodeImage);
    // The display is asked to show a code image but gets no existing file for it, since the launch
    // makes one just for a lower-case .arc4 course.
    EXPECT_FALSE(codeImageDuringPlay);
    EXPECT_EQ(Done(name, 0), 1);
    EXPECT_TRUE(WindowClosed());
  }
}

TEST_F(LaunchTest, ACourseWithoutEntriesPlaysNothingAndReturnsToTheLists) {
  // Three bytes do not make a course with entries, but the file is still listed and can be
  // started. The second press finds nothing to play, so it calls no hook, leaves the timeout alone
  // and, unlike a played session, keeps the window open.
  WriteAll(In() / "bad.dat4", {1, 2, 3});
  OpenWithDoubles();
  PressStart();
  PressStart();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(ListView());
  EXPECT_FALSE(WindowClosed());
  EXPECT_EQ(saverTimeout, 300);
}

}  // namespace
}  // namespace varnel::tests
