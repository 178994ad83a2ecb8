// The main window from the keyboard: the keys on the lists do what clicks on
// the rows they select do; Tab goes on to the buttons, where Return and Space
// do what a click does.

#include <string>
#include <vector>

#include "course/accounting.h"

#include "tests/windows/main_window_fixture.h"

namespace varnel::tests {

using platform::FormatShortDate;
using platform::keys::kEscape, platform::keys::kReturn, platform::keys::kSpace,
    platform::keys::kTab;
using toolkit::Control;
using toolkit::PictureButton;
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
  void Key(int key, bool shift = false, bool repeat = false) {
    system.PushKey(Window(), key, shift, repeat);
    app.ProcessMessages();
  }
  // Where the focus is after each of `count` Tabs (Shift+Tabs).
  std::vector<const Control*> Walk(int count, bool shift = false) {
    std::vector<const Control*> stops;
    for (int i = 0; i < count; ++i) {
      Key(kTab, shift);
      stops.push_back(form->FocusedControl());
    }
    return stops;
  }
  // What a press of a button does that shows.
  struct Effect {
    bool instructions;
    bool lists;
    bool windowShown;
    int addAsked;  // Add went for the desktop's folder
    std::size_t boxes;
    bool operator==(const Effect&) const = default;
  };
  Effect Done() const {
    return {form->instructionsLabel.Visible(), form->entryList.Visible(), form->Visible(), addAsked,
            system.boxes.Shown().size()};
  }
  // A new window over the same courses, whose Add and session are recorded.
  MainWindow& Reopen() {
    form.reset();
    system.boxes.ClearLog();
    addAsked = 0;
    MainWindow& f = OpenCourses();
    f.Files.desktopDir = [this] {
      ++addAsked;
      return std::string();
    };
    f.Launch.showTimeShiftSplash = [this](std::int32_t) { calls.push_back("splash"); };
    f.Launch.playSession = [this](const session::DisplayInputs& in) {
      calls.push_back("play " + in.entryName);
      return display::SessionOutcome::Completed;
    };
    f.Launch.now = [] { return 46370.5; };
    return f;
  }
  int addAsked = 0;
  std::vector<std::string> calls;
};

using Button = PictureButton MainWindow::*;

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
    if (c.courses) Key(kTab, true);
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

  // Shift+Tab goes back to the course list.
  Key(kTab, true);
  EXPECT_EQ(f.FocusedControl(), &f.courseList);
}

TEST_F(KeyboardTest, TabWalksTheListsThenTheButtonsRoundTheEndAndShiftTabBack) {
  MainWindow& f = OpenCourses();
  const std::vector<const Control*> forward = {&f.entryList,    &f.startButton, &f.addButton,
                                               &f.deleteButton, &f.exitButton,  &f.courseList};
  EXPECT_EQ(Walk(6), forward);
  const std::vector<const Control*> back = {&f.exitButton,  &f.deleteButton, &f.addButton,
                                            &f.startButton, &f.entryList,    &f.courseList};
  EXPECT_EQ(Walk(6, true), back);

  // With the instructions up the lists are out of the walk.
  ClickCentre(f.startButton);
  ASSERT_TRUE(f.instructionsLabel.Visible());
  const std::vector<const Control*> buttons = {&f.startButton, &f.addButton, &f.deleteButton,
                                               &f.exitButton, &f.startButton};
  EXPECT_EQ(Walk(5), buttons);
}

TEST_F(KeyboardTest, ReturnOrSpaceOnAButtonDoesWhatAClickOnItDoes) {
  const struct {
    const char* name;
    Button button;
    int tabs;  // from the course list
    int key;
  } cases[] = {
      {"return on start", &MainWindow::startButton, 2, kReturn},
      {"space on start", &MainWindow::startButton, 2, kSpace},
      {"return on add", &MainWindow::addButton, 3, kReturn},
      {"space on add", &MainWindow::addButton, 3, kSpace},
      {"return on delete", &MainWindow::deleteButton, 4, kReturn},
      {"space on delete", &MainWindow::deleteButton, 4, kSpace},
      {"return on exit", &MainWindow::exitButton, 5, kReturn},
      {"space on exit", &MainWindow::exitButton, 5, kSpace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindow& byClick = Reopen();
    const Effect before = Done();
    ClickCentre(byClick.*c.button);
    const Effect clicked = Done();

    MainWindow& byKey = Reopen();
    Walk(c.tabs);
    ASSERT_EQ(byKey.FocusedControl(), &(byKey.*c.button));
    Key(c.key);
    EXPECT_EQ(Done(), clicked);
    EXPECT_NE(Done(), before);
  }
}

// The whole way from Start's first press to the session's end: the same
// calls, views and stamp by the keys as by the mouse.
TEST_F(KeyboardTest, TabToStartAndReturnPlaysTheSessionAsClicksDo) {
  const struct {
    const char* name;
    int course;  // row
    int presses;
  } cases[] = {
      {".dat4: instructions, session", 0, 2},
      {".arc4: date notice, instructions, splash and session", 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen[2];
    for (const bool byKey : {false, true}) {
      MainWindow& f = Reopen();
      calls.clear();
      ClickRow(f.courseList, c.course);
      // The click gave the course list the keys; from there Tab, Tab.
      if (byKey) Walk(2);
      for (int i = 0; i < c.presses; ++i) {
        if (byKey) {
          ASSERT_EQ(f.FocusedControl(), &f.startButton);
          Key(kReturn);
        } else {
          ClickCentre(f.startButton);
        }
        calls.push_back(std::string(f.instructionsLabel.Visible() ? "instructions" : "") +
                        (f.dateNoticeLabel.Visible() ? "date notice" : ""));
      }
      course::Course played(form->CoursePaths.at(static_cast<std::size_t>(c.course)));
      played.Load();
      calls.push_back("done " + std::to_string(course::DoneCount(*played.Entry(0))));
      calls.push_back(f.Visible() ? "window shown" : "window closed");
      seen[byKey] = calls;
    }
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_NE(std::ranges::find(seen[1], "play e0"), seen[1].end());
  }
}

TEST_F(KeyboardTest, AHeldReturnOrEscapeIsNoPressOfStart) {
  MainWindow& f = Reopen();
  Walk(2);
  Key(kReturn);
  ASSERT_TRUE(f.instructionsLabel.Visible());
  for (int i = 0; i < 3; ++i) Key(kReturn, false, true);
  Key(kEscape);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(f.instructionsLabel.Visible());
  EXPECT_TRUE(f.Visible());
  // Pressed again, it plays.
  Key(kReturn);
  EXPECT_EQ(calls, (std::vector<std::string>{"play e0"}));
}

TEST_F(KeyboardTest, EscapeDoesNothingWhereverTheFocusIs) {
  MainWindow& f = Reopen();
  const Effect before = Done();
  for (int stop = 0; stop < 6; ++stop) {
    SCOPED_TRACE(stop);
    Key(kEscape);
    EXPECT_EQ(Done(), before);
    Key(kTab);
  }
  ClickCentre(f.startButton);
  const Effect instructions = Done();
  Key(kEscape);
  EXPECT_EQ(Done(), instructions);
  EXPECT_TRUE(calls.empty());
}

TEST_F(KeyboardTest, TheInstructionsTakeTheKeysFromTheListsAndAButtonKeepsThem) {
  MainWindow& f = OpenCourses();
  // By the mouse: to nobody, so that no button shows the focus; Exit gives
  // them back to the course list.
  ClickCentre(f.startButton);
  ASSERT_TRUE(f.instructionsLabel.Visible());
  EXPECT_EQ(f.FocusedControl(), nullptr);
  ClickCentre(f.exitButton);
  ASSERT_FALSE(f.instructionsLabel.Visible());
  EXPECT_EQ(f.FocusedControl(), &f.courseList);
  Key(platform::keys::kDown);
  EXPECT_EQ(f.courseList.ItemIndex(), 1);

  Key(platform::keys::kUp);

  // By the keys: the pressed button keeps them, there and back.
  Walk(2);
  Key(kReturn);
  ASSERT_TRUE(f.instructionsLabel.Visible());
  EXPECT_EQ(f.FocusedControl(), &f.startButton);
  Walk(3);
  Key(kReturn);
  ASSERT_FALSE(f.instructionsLabel.Visible());
  EXPECT_EQ(f.FocusedControl(), &f.exitButton);
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(Walk(1), (std::vector<const Control*>{&f.courseList}));
}
}  // namespace
}  // namespace varnel::tests