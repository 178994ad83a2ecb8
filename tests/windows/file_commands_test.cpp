// Add and Delete with the file chooser, the desktop folder and the beep
// replaced by doubles, on real files.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "course/accounting.h"
#include "tests/windows/main_window_fixture.h"

namespace varnel::tests {

using course::Course;
using course::DoneCount;
using display::SessionOutcome;
using session::DisplayInputs;
using windows::MainWindow;
namespace {

namespace fs = std::filesystem;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;

// Answers with the queued paths (nothing queued: cancelled) and notes what it
// was asked and whether the window took input meanwhile.
class FakeChooser : public platform::FileChooser {
 public:
  std::optional<fs::path> ChooseFileToOpen(const platform::FileChooserRequest& request) override {
    requests.push_back(request);
    windowEnabled.push_back(form->Enabled());
    if (whileOpen) whileOpen();
    if (failure) throw platform::FileChooserError(*failure);
    if (answers.empty()) return std::nullopt;
    std::optional<fs::path> answer = answers.front();
    answers.pop_front();
    return answer;
  }

  const toolkit::Form* form = nullptr;
  std::function<void()> whileOpen;  // what happens while the dialog is open
  std::deque<std::optional<fs::path>> answers;
  std::optional<std::string> failure;
  std::vector<platform::FileChooserRequest> requests;
  std::vector<bool> windowEnabled;
};

std::vector<std::string> Rows(const toolkit::ListBox& list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list.Count(); ++i) rows.push_back(list.ItemText(i));
  return rows;
}

class FileCommandsTest : public tests::MainFormTest {
 protected:
  // Courses that should be listed from the start have to be on disk before this call. Tests that
  // loop call it once per case, and the doubles are hooked up again each time because they belong
  // to the window returned.
  MainWindow& OpenWithDoubles() {
    MainWindow& f = Open();
    chooser.form = &f;
    f.Files.chooser = &chooser;
    // Worked out when the window asks for it, not here, and the folder need not exist yet: Offered
    // creates it.
    f.Files.desktopDir = [this] { return Desktop().string(); };
    f.Files.beep = [this] { ++beeps; };
    return f;
  }
  fs::path Desktop() const { return dir / "Desktop"; }
  // A course file outside IN, as the user would choose it.
  fs::path Offered(const fs::path& relative, const std::string& title) {
    // The parent of the whole path is created, so "deep/x.dat4" gets its "deep" folder as well as
    // the desktop itself.
    fs::create_directories((Desktop() / relative).parent_path());
    tests::MakeCourse(Desktop() / relative, title);
    return Desktop() / relative;
  }
  void PressAdd() { ClickCentre(form->addButton); }
  void PressDelete() { ClickCentre(form->deleteButton); }
  // The count is checked with EXPECT because gtest's ASSERT macros return void and cannot stand in
  // a function that returns a value. If several boxes were shown, the last one is returned.
  const platform::MessageBoxRequest& OnlyBox() const {
    EXPECT_EQ(system.boxes.Shown().size(), 1u);
    return system.boxes.Shown().back().request;
  }

  FakeChooser chooser;
  int beeps = 0;
};

// 23 courses are there at first, so one Add is accepted and brings the list to 24, where the
// second press must be ignored.
TEST_F(FileCommandsTest, AddMovesTheChosenCourseIntoInUntil24AreListed) {
  for (int i = 0; i < 23; ++i) {
    tests::MakeCourse(In() / ("c" + std::to_string(i) + ".dat4"), "old");
  }
  MainWindow& f = OpenWithDoubles();
  const fs::path offered = Offered("new.dat4", "new");
  chooser.answers.push_back(offered);
  PressAdd();

  ASSERT_EQ(chooser.requests.size(), 1u);
  // Refers into the vector of requests, so it is good until the next request is appended; the
  // second press comes after its last use.
  const platform::FileChooserRequest& od = chooser.requests[0];
  EXPECT_EQ(od.initialFolder, Desktop());  // no drive A: the desktop, after a beep
  EXPECT_EQ(od.filter, "Varnel Therapy Files (*.dat4)|*.dat4");
  EXPECT_EQ(od.defaultExtension, "dat4");
  EXPECT_EQ(beeps, 1);
  // One entry, false: the window was disabled while the chooser was open, and the next check sees
  // it enabled again afterwards.
  EXPECT_EQ(chooser.windowEnabled, std::vector<bool>{false});
  EXPECT_TRUE(f.Enabled());
  // Gone from the desktop and present in the course folder: the file was moved, not copied.
  EXPECT_FALSE(fs::exists(offered));
  EXPECT_TRUE(fs::exists(In() / "new.dat4"));
  EXPECT_EQ(f.courseList.Count(), 24);
  EXPECT_EQ(f.courseList.ItemIndex(), 0);

  // 24 listed: Add does nothing at all.
  chooser.answers.push_back(Offered("more.dat4", "more"));
  // An answer is waiting, so a chooser that did open would return a usable course and raise the
  // request count to 2.
  PressAdd();
  EXPECT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(system.boxes.Shown().empty());
}

// The title the system's own open dialog has, in the language of the
// message table: Russian for language 0, English for any other.
TEST_F(FileCommandsTest, TheDialogIsTitledAsTheSystemsOwnInTheTablesLanguage) {
  const struct {
    const char* activeLang;
    const char* title;
  } cases[] = {{"0", "Открыть"}, {"1", "Open"}, {"7", "Open"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.activeLang);
    form.reset();
    messages::DestroyMessageTable();
    WriteFile(dir / "varnel.ini", std::string("[Langs]\nActiveLang=") + c.activeLang + "\n");
    messages::CreateMessageTable(dir / "varnel.ini");
    chooser.requests.clear();
    OpenWithDoubles();
    PressAdd();
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].title, c.title);
  }
}

// Told to end while the dialog is open (the dialog then ends as cancelled,
// or the user's choice came at the same moment): the program ends as it
// would have without the dialog, and nothing is moved.
TEST_F(FileCommandsTest, AQuitWhileTheDialogIsOpenMovesNothing) {
  tests::MakeCourse(In() / "a.dat4", "a");
  OpenWithDoubles();
  const fs::path offered = Offered("new.dat4", "new");
  chooser.answers.push_back(offered);
  chooser.whileOpen = [this] {
    platform::Event quit;
    quit.type = platform::Event::Type::Quit;
    system.Push(quit);
    app.ProcessMessages();
  };
  PressAdd();
  EXPECT_TRUE(app.Terminated());
  EXPECT_TRUE(fs::exists(offered));
  EXPECT_FALSE(fs::exists(In() / "new.dat4"));
  EXPECT_TRUE(system.boxes.Shown().empty());
}

TEST_F(FileCommandsTest, AddReplacesACourseOfTheSameNameWhateverItsCase) {
  struct Case {
    const char* present;
    const char* added;
  };
  for (const Case& c : {Case{"same.dat4", "same.dat4"}, Case{"kurs.dat4", "KURS.dat4"},
                        Case{"Kurs.DAT4", "kURS.dat4"}}) {
    SCOPED_TRACE(c.added);
    EmptyIn();
    tests::MakeCourse(In() / c.present, "before");
    tests::MakeCourse(In() / "other.dat4", "other");
    // A file system that ignores case itself (Windows') finds the course
    // present under the added spelling too.
    const bool ignoresCase = std::string_view(c.added) != c.present && fs::exists(In() / c.added);
    MainWindow& f = OpenWithDoubles();
    system.boxes.ClearLog();
    chooser.answers.push_back(Offered(c.added, "after"));
    PressAdd();
    // One file, spelt as added, and one row for it; where the file system
    // ignores case, the file replaced may have kept its spelling instead.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(In())) {
      files.push_back(entry.path().filename().string());
    }
    std::vector<std::string> expected{c.added, "other.dat4"};
    std::vector<std::string> asPresent{c.present, "other.dat4"};
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    std::sort(asPresent.begin(), asPresent.end());
    if (ignoresCase && files == asPresent) expected = asPresent;
    EXPECT_EQ(files, expected);
    std::vector<std::string> rows = Rows(f.courseList);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"after", "other"}));
    EXPECT_TRUE(system.boxes.Shown().empty());
  }
}

TEST_F(FileCommandsTest, OnlyTheNameOfTheChosenPathLandsInTheCourseFolder) {
  fs::remove_all(In());
  const fs::path in = dir / "in";  // matched without regard to case
  fs::create_directories(in);
  MainWindow& f = OpenWithDoubles();
  Offered("deep/x.dat4", "x");
  // The detour through ".." still names the file just offered. Its folders must not be carried
  // over: the one entry counted below would otherwise be joined or replaced by "deep".
  chooser.answers.push_back(Desktop() / "deep" / ".." / "deep" / "x.dat4");
  PressAdd();
  EXPECT_TRUE(fs::exists(in / "x.dat4"));
  EXPECT_EQ(std::distance(fs::directory_iterator(in), fs::directory_iterator()), 1);
  EXPECT_EQ(Rows(f.courseList), std::vector<std::string>{"x"});
}

TEST_F(FileCommandsTest, AddCancelledRebuildsNothing) {
  tests::MakeCourse(In() / "a.dat4", "a");
  tests::MakeCourse(In() / "b.tk6", "b");
  MainWindow& f = OpenWithDoubles();
  // Row 1 is chosen because a rebuild selects row 0, as the first Add test shows; a selection
  // still at 1 means the list was left as it was.
  ClickRow(f.courseList, 1);
  tests::MakeCourse(In() / "c.dat4", "c");  // a rebuild would list it
  PressAdd();
  EXPECT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(f.courseList.Count(), 2);
  EXPECT_EQ(f.courseList.ItemIndex(), 1);
  EXPECT_TRUE(f.Enabled());
}

TEST_F(FileCommandsTest, AFailedMoveAsksAndTriesOnceMoreOnYes) {
  for (const MessageResult answer : {MessageResult::No, MessageResult::Yes}) {
    SCOPED_TRACE(answer == MessageResult::Yes ? "Yes" : "No");
    fs::remove_all(In());
    fs::remove_all(Desktop());
    fs::create_directories(In());
    system.boxes.ClearLog();
    MainWindow& f = OpenWithDoubles();
    tests::MakeCourse(In() / "other.tk6", "other");  // listed once rebuilt
    // Not there at the first try; there by the time the user answers.
    const fs::path late = Desktop() / "late.dat4";
    chooser.answers.push_back(late);
    system.boxes.onShow = [&](const platform::MessageBoxRequest&) { Offered("late.dat4", "late"); };
    system.boxes.Answer(answer);
    PressAdd();
    system.boxes.onShow = nullptr;

    const platform::MessageBoxRequest& box = OnlyBox();
    EXPECT_EQ(box.text, "move again?");
    EXPECT_EQ(box.caption, "Notice");
    EXPECT_EQ(box.icon, MessageIcon::Warning);
    EXPECT_EQ(box.buttons, MessageButtons::YesNo);
    EXPECT_FALSE(box.systemModal);
    EXPECT_TRUE(box.failure);  // its text reaches stderr too
    EXPECT_EQ(system.boxes.Shown().back().owner, Window());
    const bool yes = answer == MessageResult::Yes;
    EXPECT_EQ(fs::exists(In() / "late.dat4"), yes);
    EXPECT_EQ(fs::exists(late), !yes);
    EXPECT_EQ(f.courseList.Count(), yes ? 2 : 1);
  }
}

TEST_F(FileCommandsTest, AMissingChooserReachesTheDefaultReportAndFreesTheWindow) {
  tests::MakeCourse(In() / "a.dat4", "a");
  MainWindow& f = OpenWithDoubles();
  chooser.failure = "The file chooser (zenity) is not installed.";
  PressAdd();
  EXPECT_EQ(OnlyBox().text, "The file chooser (zenity) is not installed.");
  EXPECT_EQ(OnlyBox().icon, MessageIcon::Error);
  EXPECT_TRUE(OnlyBox().failure);
  EXPECT_TRUE(f.Enabled());
}

TEST_F(FileCommandsTest, DeleteAsksAndRemovesTheSelectedCourseOnYes) {
  for (const MessageResult answer : {MessageResult::No, MessageResult::Yes}) {
    SCOPED_TRACE(answer == MessageResult::Yes ? "Yes" : "No");
    EmptyIn();
    tests::MakeCourse(In() / "a.dat4", "a");
    tests::MakeCourse(In() / "b.tk6", "b");
    system.boxes.ClearLog();
    MainWindow& f = OpenWithDoubles();
    ClickRow(f.courseList, 1);
    system.boxes.Answer(answer);
    PressDelete();

    const platform::MessageBoxRequest& box = OnlyBox();
    EXPECT_EQ(box.text, "delete it?");
    EXPECT_EQ(box.caption, "Delete");
    EXPECT_EQ(box.icon, MessageIcon::Error);
    EXPECT_EQ(box.buttons, MessageButtons::YesNo);
    EXPECT_TRUE(box.systemModal);
    // A question with the stop sign, but no failure: nothing on stderr.
    EXPECT_FALSE(box.failure);
    if (answer == MessageResult::Yes) {
      EXPECT_FALSE(fs::exists(In() / "b.tk6"));
      EXPECT_EQ(Rows(f.courseList), std::vector<std::string>{"a"});
      EXPECT_EQ(f.courseList.ItemIndex(), 0);
      EXPECT_EQ(f.CurrentTitle, "a");
    } else {
      EXPECT_TRUE(fs::exists(In() / "b.tk6"));
      EXPECT_EQ(f.courseList.Count(), 2);
      EXPECT_EQ(f.courseList.ItemIndex(), 1);
      EXPECT_EQ(f.CurrentTitle, "b");
    }
  }
}

TEST_F(FileCommandsTest, AFailedDeletionIsReportedAndTheListStillRebuilt) {
  tests::MakeCourse(In() / "gone.dat4", "gone");
  MainWindow& f = OpenWithDoubles();
  fs::remove(In() / "gone.dat4");
  system.boxes.Answer(MessageResult::Yes);
  PressDelete();

  ASSERT_EQ(system.boxes.Shown().size(), 2u);
  const platform::MessageBoxRequest& failed = system.boxes.Shown()[1].request;
  EXPECT_EQ(failed.text, "not deleted");
  EXPECT_EQ(failed.caption, "Failure");
  EXPECT_EQ(failed.icon, MessageIcon::Error);
  EXPECT_EQ(failed.buttons, MessageButtons::Ok);
  EXPECT_TRUE(failed.systemModal);
  EXPECT_TRUE(failed.failure);
  EXPECT_EQ(f.courseList.Count(), 0);
  EXPECT_EQ(f.CurrentTitle, "");
  // The last course gone: the status no longer names it.
  EXPECT_EQ(f.statusLabel.Caption(), "");
}

TEST_F(FileCommandsTest, DeleteInTheInstructionsViewKeepsItAndStartPlaysTheFirstCourseLeft) {
  tests::MakeCourse(In() / "a.dat4", "a");
  tests::MakeCourse(In() / "b.tk6", "b");
  MainWindow& f = OpenWithDoubles();
  int played = 0;
  // Completed makes the session count without a question, so the Yes queued further down is left
  // for the deletion.
  f.Launch.playSession = [&played](const DisplayInputs&) {
    ++played;
    return SessionOutcome::Completed;
  };
  f.Launch.now = [] { return 46370.5; };
  ClickCentre(f.startButton);
  ASSERT_TRUE(f.instructionsLabel.Visible());

  system.boxes.Answer(MessageResult::Yes);
  PressDelete();
  EXPECT_FALSE(fs::exists(In() / "a.dat4"));
  EXPECT_EQ(Rows(f.courseList), std::vector<std::string>{"b"});
  EXPECT_TRUE(f.instructionsLabel.Visible());
  EXPECT_FALSE(f.entryList.Visible());
  EXPECT_FALSE(f.courseList.Enabled());

  // The instructions are still showing, so this one press starts the session, now with b as the
  // selected course.
  ClickCentre(f.startButton);
  EXPECT_EQ(played, 1);
  // Loaded afresh from disk, so the count proves that the session was saved to b's file.
  Course b(In() / "b.tk6");
  b.Load();
  ASSERT_NE(b.Entry(0), nullptr);
  EXPECT_EQ(DoneCount(*b.Entry(0)), 1);
}

}  // namespace
}  // namespace varnel::tests