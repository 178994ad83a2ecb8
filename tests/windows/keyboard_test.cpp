// The main window from the keyboard: the keys on the lists do what clicks on
// the rows they select do, and no key reaches the buttons.

#include <string>
#include <vector>

#include "tests/windows/main_window_fixture.h"

namespace varnel::tests {

using platform::FormatShortDate;
using windows::MainWindow;
namespace {

// What the lists and the status line show.
struct View {
  int course;
  std::vector<std::string> entries;
  int entry;
  std::string title;
  std::string status;
  bool operator==(const View&) const = default;
};

std::ostream& operator<<(std::ostream& out, const View& v) {
  out << "course " << v.course << ", entry " << v.entry << " of " << v.entries.size() << ", "
      << v.title << " / " << v.status;
  return out;
}

class KeyboardTest : public tests::MainFormTest {
 protected:
  // Three courses with entries of their own, so that every row shows
  // something different; one of each kind, which the list orders.
  MainWindow& OpenCourses() {
    MakeCourse(In() / "a.dat4", "first", {0, 3, 5}, 10);
    MakeCourse(In() / "b.arc4", "second", {1, 0}, 8);
    MakeCourse(In() / "c.tk6", "third", {2, 0, 4, 6}, 12);
    return Open();
  }
  View Seen() const {
    View v{form->courseList.ItemIndex(),
           {},
           form->entryList.ItemIndex(),
           form->CurrentTitle,
           form->statusLabel.Caption()};
    for (int i = 0; i < form->entryList.Count(); ++i) {
      v.entries.push_back(form->entryList.ItemText(i));
    }
    return v;
  }
  void Key(int key, bool shift = false) {
    system.PushKey(Window(), key, shift);
    app.ProcessMessages();
  }
};

TEST_F(KeyboardTest, NavigationKeysOnAListActAsAClickOnTheRowTheySelect) {
  using platform::keys::kDown, platform::keys::kUp, platform::keys::kHome, platform::keys::kEnd,
      platform::keys::kPageDown, platform::keys::kPageUp;
  const struct {
    const char* name;
    bool courses;  // else the entry list
    int from;
    int key;
    int row;
  } cases[] = {
      {"down on the courses", true, 0, kDown, 1},
      {"up on the courses", true, 2, kUp, 1},
      {"end on the courses", true, 0, kEnd, 2},
      {"home on the courses", true, 2, kHome, 0},
      {"page down on the courses", true, 0, kPageDown, 2},
      {"down on the entries", false, 0, kDown, 1},
      {"up on the entries", false, 2, kUp, 1},
      {"end on the entries", false, 0, kEnd, 3},
      {"page up on the entries", false, 3, kPageUp, 0},
  };
  MainWindow& f = OpenCourses();
  toolkit::ListBox* list = nullptr;
  // The start row selected and its list focused. On the entries: those of
  // the third course, which has the most. On the courses: an entry other
  // than the first selected, which a new course must reset.
  const auto start = [&](const auto& c) {
    ClickRow(f.courseList, c.courses ? c.from : 2);
    ClickRow(f.entryList, c.courses ? 1 : c.from);
    if (c.courses) Key(platform::keys::kTab);
    list = c.courses ? &f.courseList : &f.entryList;
    ASSERT_EQ(f.FocusedControl(), list);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(c);
    Key(c.key);
    const View byKey = Seen();
    EXPECT_EQ(f.FocusedControl(), list);

    start(c);
    const View before = Seen();
    ClickRow(*list, c.row);
    EXPECT_EQ(byKey, Seen());
    EXPECT_NE(byKey, before);  // the key did change what is shown
  }
}

TEST_F(KeyboardTest, DownTabDownMovesThroughTheCoursesThenTheEntries) {
  MainWindow& f = OpenCourses();
  // Nothing clicked yet: the course list has the keys.
  Key(platform::keys::kDown);
  EXPECT_EQ(f.courseList.ItemIndex(), 1);
  EXPECT_EQ(f.CurrentTitle, "second");
  EXPECT_EQ(f.statusLabel.Caption(), "second\rTaken 1 of 8  last: " + FormatShortDate(46360.0));

  Key(platform::keys::kTab);
  EXPECT_EQ(f.FocusedControl(), &f.entryList);
  Key(platform::keys::kDown);
  EXPECT_EQ(f.courseList.ItemIndex(), 1);
  EXPECT_EQ(f.entryList.ItemIndex(), 1);
  EXPECT_EQ(f.statusLabel.Caption(), "second\rTaken 0 of 8  none yet");

  // Shift+Tab goes back; with two lists that is the course list again.
  Key(platform::keys::kTab, true);
  EXPECT_EQ(f.FocusedControl(), &f.courseList);
}

TEST_F(KeyboardTest, NoKeyPressesAButton) {
  const struct {
    const char* name;
    int key;
    bool onEntries;
  } cases[] = {
      {"return on the courses", platform::keys::kReturn, false},
      {"space on the courses", platform::keys::kSpace, false},
      {"return on the entries", platform::keys::kReturn, true},
      {"space on the entries", platform::keys::kSpace, true},
      {"escape", platform::keys::kEscape, false},
  };
  MainWindow& f = OpenCourses();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.onEntries) ClickRow(f.entryList, 0);
    // Tab round both lists: the buttons are never among the stops.
    for (int i = 0; i < 3; ++i) {
      Key(platform::keys::kTab);
      EXPECT_TRUE(f.FocusedControl() == &f.courseList || f.FocusedControl() == &f.entryList);
    }
    Key(c.key);
    // Start's first press would have put the instructions in place of the
    // lists; Exit would have closed the window.
    EXPECT_FALSE(f.instructionsLabel.Visible());
    EXPECT_TRUE(f.entryList.Visible());
    EXPECT_TRUE(f.Visible());
    EXPECT_FALSE(app.Terminated());
  }
  EXPECT_TRUE(system.boxes.Shown().empty());
}

TEST_F(KeyboardTest, TheInstructionsTakeTheFocusFromTheListsAndExitGivesItBack) {
  MainWindow& f = OpenCourses();
  ClickCentre(f.startButton);
  ASSERT_TRUE(f.instructionsLabel.Visible());
  EXPECT_EQ(f.FocusedControl(), nullptr);
  Key(platform::keys::kTab);
  Key(platform::keys::kDown);
  EXPECT_EQ(f.courseList.ItemIndex(), 0);

  ClickCentre(f.exitButton);
  ASSERT_FALSE(f.instructionsLabel.Visible());
  EXPECT_EQ(f.FocusedControl(), &f.courseList);
  Key(platform::keys::kDown);
  EXPECT_EQ(f.courseList.ItemIndex(), 1);
}

}  // namespace
}  // namespace varnel::tests