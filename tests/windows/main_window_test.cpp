#include <string>
#include <vector>

#include "tests/windows/main_window_fixture.h"

namespace varnel::tests {

using platform::FormatShortDate;
using windows::MainWindow;
namespace {

std::vector<std::string> Rows(const toolkit::ListBox& list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list.Count(); ++i) rows.push_back(list.ItemText(i));
  return rows;
}

// Courses named after their kind and number, e.g. "dat4 7".
void MakeKind(const std::filesystem::path& in, const std::string& kind, int count) {
  // The kind is both the extension and the first word of the title, so a row's text tells which
  // files it came from: i = 2 with tk6 gives c2.tk6 titled "tk6 2".
  for (int i = 0; i < count; ++i) {
    MakeCourse(in / ("c" + std::to_string(i) + "." + kind), kind + " " + std::to_string(i));
  }
}

// The limit counts one kind, not the total: 23 + 23 + 23 lists 69 rows, while 26 dat4 files are
// cut to 24 and the arc4 and tk6 files are left out. With 3 dat4 and 25 arc4 files the earlier 3
// stay, giving 27 rows.
TEST_F(MainFormTest, ScanListsTheKindsInOrderAndStopsAtTheFirstKindToReach24) {
  struct Case {
    const char* what;
    int dat4, arc4, tk6;
    std::vector<int> expected;  // rows per kind, in row order
  };
  const Case cases[] = {
      {"23 of each: all listed", 23, 23, 23, {23, 23, 23}},
      {"24 dat4 end the scan", 26, 2, 2, {24, 0, 0}},
      {"24 arc4 end the scan after the dat4", 3, 25, 5, {3, 24, 0}},
      {"24 tk6 are the last kind anyway", 1, 1, 30, {1, 1, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(In());
    std::filesystem::create_directories(In());
    MakeKind(In(), "dat4", c.dat4);
    MakeKind(In(), "arc4", c.arc4);
    MakeKind(In(), "tk6", c.tk6);
    MainWindow& f = Open();
    const std::vector<std::string> rows = Rows(f.courseList);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.expected[0] + c.expected[1] + c.expected[2]));
    ASSERT_EQ(f.CoursePaths.size(), rows.size());
    // row runs on across the three kinds, so the loop checks their order and that a row and the
    // path at the same index are of the same kind.
    std::size_t row = 0;
    const char* kinds[] = {"dat4", "arc4", "tk6"};
    for (int k = 0; k < 3; ++k) {
      for (int n = 0; n < c.expected[static_cast<std::size_t>(k)]; ++n, ++row) {
        EXPECT_EQ(rows[row].substr(0, rows[row].find(' ')), kinds[k]) << row;
        EXPECT_EQ(f.CoursePaths[row].extension(), std::string(".") + kinds[k]);
      }
    }
    // Open assigns a new window over the old one, which would build the second before destroying
    // the first; the reset keeps just one alive at a time.
    form.reset();
  }
}

TEST_F(MainFormTest, FoldersAreSkippedAndNamesMatchWithoutRegardToCase) {
  std::filesystem::remove_all(In());
  const auto in = dir / "in";  // created lower-case, as start-up does
  std::filesystem::create_directories(in / "folder.dat4");
  MakeCourse(in / "LOUD.DAT4", "loud");
  MakeCourse(in / "quiet.Tk6", "quiet");
  WriteFile(in / "notes.txt", "not a course");
  MainWindow& f = Open();
  EXPECT_EQ(Rows(f.courseList), (std::vector<std::string>{"loud", "quiet"}));
}

TEST_F(MainFormTest, UnreadableFilesAreListedAsEmptyCourses) {
  MakeCourse(In() / "a.dat4", "Курс А", {3});
  WriteFile(In() / "b.dat4", std::string(200, 'x'));  // no course mark
  MainWindow& f = Open();
  ASSERT_EQ(f.courseList.Count(), 2);
  // Directory order is not fixed, so the bad row is found by its empty title.
  const int bad = f.courseList.ItemText(0).empty() ? 0 : 1;
  EXPECT_EQ(f.courseList.ItemText(bad), "");

  ClickRow(f.courseList, bad);
  EXPECT_EQ(f.entryList.Count(), 0);
  EXPECT_EQ(f.CurrentTitle, "");
  EXPECT_EQ(f.statusLabel.Caption(), "\r");  // no entry: no status
}

TEST_F(MainFormTest, FirstCourseAndFirstEntryAreSelectedWithTheirStatus) {
  MakeCourse(In() / "a.dat4", "Печень и почки", {0, 3}, 10);
  MainWindow& f = Open();
  EXPECT_EQ(f.courseList.ItemIndex(), 0);
  EXPECT_EQ(f.entryList.ItemIndex(), 0);
  EXPECT_EQ(f.entryList.Count(), 2);
  EXPECT_EQ(f.CurrentTitle, "Печень и почки");
  // No session yet: two blanks, then message 8.
  EXPECT_EQ(f.statusLabel.Caption(), "Печень и почки\rTaken 0 of 10  none yet");

  ClickRow(f.entryList, 1);
  // Three taken: the date of slot 2 straight after message 9.
  EXPECT_EQ(f.statusLabel.Caption(),
            "Печень и почки\rTaken 3 of 10  last: " + FormatShortDate(46362.0));
  // MakeCourse dates slot s as 46360 + s, so slot 2 holds 46362. This pins the text itself, which
  // the check above would accept in any format.
  EXPECT_EQ(FormatShortDate(46362.0), "06.12.2026");
}

TEST_F(MainFormTest, AClickBelowTheLastRowSelectsThatPositionAndShowsNoEntry) {
  MakeCourse(In() / "a.dat4", "first", {1});
  MakeCourse(In() / "b.tk6", "second", {1});
  MainWindow& f = Open();
  // Row 5 of a list with two rows: the index is kept as clicked, not clamped to 1, and there is no
  // course to fill the entries from.
  ClickRow(f.courseList, 5);
  EXPECT_EQ(f.courseList.ItemIndex(), 5);
  EXPECT_EQ(f.entryList.Count(), 0);
  EXPECT_EQ(f.statusLabel.Caption(), "first\r");  // CurrentTitle keeps its text

  // A click below the last entry leaves the status alone.
  ClickRow(f.courseList, 1);
  const std::string status = f.statusLabel.Caption();
  ClickRow(f.entryList, 4);
  EXPECT_EQ(f.entryList.ItemIndex(), 4);
  EXPECT_EQ(f.statusLabel.Caption(), status);
}

// The second press of a double click that lands on the next course shows
// that course: Start and Delete act on the highlighted row, which must be
// the one whose entries and status are shown.
TEST_F(MainFormTest, ADoubleClickAcrossTwoCoursesShowsTheSecond) {
  MakeCourse(In() / "a.dat4", "first", {1});
  MakeCourse(In() / "b.dat4", "second", {2, 0});
  MainWindow& f = Open();
  const base::Rect b = f.courseList.Bounds();
  const base::Point last{b.left + 20, b.top + 2 + 19 - 1};  // row 0's lowest pixel
  system.PushMouseMove(Window(), last);
  system.PushMouseDown(Window(), last);
  system.PushMouseUp(Window(), last);
  system.PushMouseDown(Window(), {last.x, last.y + 2}, 2);
  system.PushMouseUp(Window(), {last.x, last.y + 2});
  app.ProcessMessages();
  ASSERT_EQ(f.courseList.ItemIndex(), 1);
  // Rows come in the folder's listing order.
  const std::string second = f.courseList.ItemText(1);
  EXPECT_EQ(f.CurrentTitle, second);
  EXPECT_EQ(f.entryList.Count(), second == "second" ? 2 : 1);
  EXPECT_EQ(f.statusLabel.Caption().substr(0, second.size() + 1), second + "\r");
}

TEST_F(MainFormTest, EmptyOrMissingCourseFolderGivesEmptyLists) {
  std::filesystem::remove_all(In());
  MainWindow& f = Open();
  EXPECT_EQ(f.courseList.Count(), 0);
  EXPECT_EQ(f.entryList.Count(), 0);
  EXPECT_EQ(f.courseList.ItemIndex(), -1);
  EXPECT_EQ(f.statusLabel.Caption(), "");
}

TEST_F(MainFormTest, InputDuringARebuildIsIgnoredAndNoRebuildNests) {
  MakeKind(In(), "dat4", 5);
  MainWindow& f = Open();
  // While the scan lets messages through: an Exit click and a second rebuild.
  int nested = 0;
  system.onIdle = nullptr;
  // Posted and not yet run: this and the click below wait in the queue until the outer
  // RefillCourses lets messages through, which is what puts them inside the scan.
  app.Post([&] {
    ++nested;
    f.RefillCourses();
  });
  system.PushClick(Window(), {f.exitButton.Bounds().left + 5, f.exitButton.Bounds().top + 5});
  f.RefillCourses();
  EXPECT_EQ(nested, 1);                // the posted rebuild ran inside the scan...
  EXPECT_EQ(f.courseList.Count(), 5);  // ...and did nothing
  EXPECT_TRUE(f.Visible());            // the Exit click was ignored
  EXPECT_FALSE(app.Terminated());
  EXPECT_EQ(f.courseList.ItemIndex(), 0);
}

TEST_F(MainFormTest, ExitReturnsFromTheInstructionsAndOtherwiseEndsTheProgram) {
  MakeCourse(In() / "a.dat4", "a");
  MainWindow& f = Open();
  // The instructions view.
  f.instructionsLabel.SetVisible(true);
  f.courseList.SetEnabled(false);
  f.statusLabel.SetVisible(false);
  f.entryList.SetVisible(false);
  ClickCentre(f.exitButton);
  EXPECT_FALSE(f.instructionsLabel.Visible());
  EXPECT_TRUE(f.statusLabel.Visible());
  EXPECT_TRUE(f.courseList.Enabled());
  EXPECT_TRUE(f.entryList.Visible());
  EXPECT_FALSE(app.Terminated());

  ClickCentre(f.exitButton);
  EXPECT_FALSE(f.Visible());
  EXPECT_TRUE(app.Terminated());
}

TEST_F(MainFormTest, WindowIsCentredAndTheInstructionsComeFromTheMessageTable) {
  MainWindow& f = Open();
  EXPECT_EQ(f.Bounds(), (base::Rect{(1024 - 640) / 2, (768 - 480) / 2, 640, 480}));
  EXPECT_EQ(f.Caption(), "Информационная терапия");
  EXPECT_EQ(f.InstructionsText, "L0\rL1\rL2\rL3\rL4\rL5");
  EXPECT_EQ(f.instructionsLabel.Caption(), f.InstructionsText);
  EXPECT_EQ(f.instructionsLabel.Font().pixelHeight, 8);  // 6 points
  EXPECT_FALSE(f.instructionsLabel.Visible());
  EXPECT_FALSE(f.dateNoticeLabel.Visible());
}

}  // namespace
}  // namespace varnel::tests