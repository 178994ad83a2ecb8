/*
 * Builds the main window and keeps its two lists in step with the course files. A scan of the IN
 * folder creates the Course objects and one row for each; the selected course's entries fill the
 * second list, and the selected entry sets the status text. Rows carry raw pointers to objects
 * that m_courses keeps alive, so the lists have to be emptied whenever the courses go. The scan
 * lets window messages through, which is why m_rebuilding makes the list and exit handlers return
 * early meanwhile.
 */
#include "windows/main_window.h"

#include <exception>
#include <utility>

#include "course/accounting.h"
#include "messages/message_table.h"
#include "platform/case_path.h"
#include "platform/date_format.h"
#include "platform/path_text.h"
#include "platform/program_folders.h"
#include "platform/text_codec.h"
#include "windows/main_window_layout.h"

namespace varnel::windows {

using course::Course;
using messages::MessageText;

namespace {

// Clears a flag when the scope ends, also through a failure.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
  // Sets false rather than the earlier value, so two scopes on one flag must not nest: the inner
  // one would clear it too soon. RefillCourses tests the flag before it makes one.
  ~FlagScope() { m_flag = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& m_flag;
};

}  // namespace

MainWindow::MainWindow(toolkit::Application& app, const platform::ResourceModule* resourceLibrary,
                       std::filesystem::path dataFolder)
    : toolkit::Form(app),
      instructionsLabel(*this),
      statusLabel(*this),
      startButton(*this),
      addButton(*this),
      deleteButton(*this),
      exitButton(*this),
      entryList(*this),
      courseList(*this),
      dateNoticeLabel(*this),
      m_resourceLibrary(resourceLibrary),
      m_dataFolder(std::move(dataFolder)) {
  SetCaption(layout::kMainCaption);
  SetClientSize(layout::kDesignedClientWidth, layout::kClientHeight);
  SetColour(base::kButtonFace);
  SetFont(layout::kTahoma11);

  courseList.SetBounds(layout::kPL);
  courseList.SetFont(layout::kTahoma11);
  courseList.SetTransparent(true);
  courseList.OnClick = [this] { OnCourseListClick(); };

  entryList.SetBounds(layout::kOrgansView);
  entryList.SetFont(layout::kTahoma11);
  entryList.SetTransparent(true);
  entryList.SetScrollBar(true);
  entryList.OnClick = [this] { OnEntryListClick(); };

  statusLabel.SetBounds(layout::kStatusLabel);
  statusLabel.SetFont(layout::kTahoma11);
  statusLabel.SetTextColour(base::kBlack);

  instructionsLabel.SetBounds(layout::kInstructionsLabel);
  instructionsLabel.SetFont(layout::kTimes11);
  instructionsLabel.SetAlignment(toolkit::Label::Alignment::Centre);
  // Hidden at first because it lies over the entry list's area (238, 32 inside the list's 233,
  // 27). OnExitClick reads this visibility to choose between going back and closing.
  instructionsLabel.SetVisible(false);

  dateNoticeLabel.SetBounds(layout::kDateNoticeLabel);
  dateNoticeLabel.SetFont(layout::kTahoma11);
  dateNoticeLabel.SetAlignment(toolkit::Label::Alignment::Centre);
  dateNoticeLabel.SetWordWrap(true);
  dateNoticeLabel.SetCaption(layout::kDateNotice);
  dateNoticeLabel.SetVisible(false);

  const std::pair<toolkit::PictureButton*, base::Rect> buttons[] = {
      {&startButton, layout::kStartBtn},
      {&addButton, layout::kAddBtn},
      {&deleteButton, layout::kDelBtn},
      {&exitButton, layout::kExitBtn},
  };
  for (const auto& [button, bounds] : buttons) button->SetBounds(bounds);
  startButton.OnClick = [this] { OnStartClick(); };
  addButton.OnClick = [this] { OnAddClick(); };
  deleteButton.OnClick = [this] { OnDeleteClick(); };
  exitButton.OnClick = [this] { OnExitClick(); };

  CentreOnScreen();
  // Needs the bounds, fonts and handlers set above, since it loads the skin and fills the lists. A
  // failure in either one leaves the constructor as an exception.
  OnCreate();
  // The skin made the window 640 wide: centre it with its final size.
  CentreOnScreen();

  // Made after this window, which the application takes as its main form.
  textViewer = std::make_unique<TextViewer>(app);
  // Set only now that textViewer exists: the scan in OnCreate lets messages through, and a
  // double-click then finds no handler.
  entryList.OnDblClick = [this] { OnEntryListDoubleClick(); };

  // The course list has the keys first: it decides what the other list shows.
  // Tab goes on to the entries, then down the buttons.
  SetTabOrder({&courseList, &entryList, &startButton, &addButton, &deleteButton, &exitButton});
  SetFocus(&courseList);
}

MainWindow::~MainWindow() = default;

void MainWindow::OnCreate() {
  InstructionsText.clear();
  for (int n = 0; n <= 5; ++n) {
    if (n > 0) InstructionsText += '\r';
    InstructionsText += MessageText(n);
  }
  // Both lists paint their whole area themselves: nothing to do here, as the
  // form composes its picture before its controls.
  instructionsLabel.SetCaption(InstructionsText);
  // Works on a copy of the label's font, so the typeface given in the constructor stays and only
  // the height changes.
  platform::FontSpec font = instructionsLabel.Font();
  font.pixelHeight = platform::PointsToPixels(6);
  instructionsLabel.SetFont(font);
  // Comes before the scan, which processes messages: a paint arriving meanwhile already has its
  // background, and Paint draws nothing without one.
  LoadSkin();
  RefillCourses();
}

void MainWindow::RefillCourses() {
  // A rebuild never starts inside another one (the scan lets messages through).
  if (m_rebuilding) return;
  // Holds a scan failure until EndUpdate has matched BeginUpdate and the rows gathered so far have
  // been selected and shown.
  std::exception_ptr failure;
  {
    // The inner block ends before OnCourseListClick is called below: that handler returns at once
    // while the flag is set, and the entry list would stay empty.
    FlagScope rebuilding(m_rebuilding);
    courseList.BeginUpdate();
    try {
      FreeCourses();
      courseList.Clear();
      ScanCourses();
    } catch (...) {
      failure = std::current_exception();
    }
    courseList.EndUpdate();
  }
  // Also after a failure, which then goes on to the caller.
  if (courseList.Count() > 0) {
    courseList.SetItemIndex(0);
    OnCourseListClick();
  } else {
    // No course left: the status must not go on naming the one just gone.
    statusLabel.SetCaption("");
  }
  if (failure) std::rethrow_exception(failure);
}

// Empties the entry list first, as its rows point at entries obtained from the courses destroyed
// here. The rows of courseList still hold pointers to those courses afterwards, so the caller must
// clear that list before anything reads a row.
void MainWindow::FreeCourses() {
  ClearOrgans();
  CoursePaths.clear();
  while (!m_courses.empty()) m_courses.pop_back();  // the last row's course first
}

void MainWindow::ScanCourses() {
  CoursePaths.clear();
  const std::filesystem::path inFolder = platform::ResolveCaseInsensitive(m_dataFolder / "IN");
  const std::filesystem::path outFolder = platform::OutFolder(m_dataFolder);
  for (const char* pattern : {"*.dat4", "*.arc4", "*.tk6"}) {
    // Counts one pattern only, while the limit ends the whole scan. With 20 .dat4 and 10 .arc4
    // files, 30 rows appear and .tk6 is still searched; with 24 .dat4 files the scan returns
    // before it looks for .arc4.
    int counter = 0;
    for (const platform::FolderEntry& found : platform::ListFolder(inFolder, pattern)) {
      if (!found.isDirectory) {
        const std::filesystem::path path = inFolder / platform::PathFromUtf8(found.name);
        auto course = std::make_unique<Course>(path, outFolder);
        // The row keeps a plain pointer. Moving the unique_ptr into m_courses leaves the Course
        // itself where it is, so the pointer stays good. Row, m_courses and CoursePaths grow
        // together and share one index.
        courseList.AddItem(platform::Cp1251ToUtf8(course->Title), course.get());
        m_courses.push_back(std::move(course));
        CoursePaths.push_back(path);
        ++counter;
      }
      // Runs for folders too, and after the row and both vectors have been extended, so a handler
      // called from here finds them in step.
      App().ProcessMessages();
      if (counter >= layout::kCourseLimit) return;
    }
  }
}

// The row object must have been stored as a Course pointer, as ScanCourses does, for the cast to
// hold. No selection gives null.
Course* MainWindow::SelectedCourse() const {
  const int i = courseList.ItemIndex();
  if (i < 0 || i >= courseList.Count()) return nullptr;
  return static_cast<Course*>(courseList.ItemObject(i));
}

void MainWindow::OnCourseListClick() {
  if (m_rebuilding) return;
  if (Course* course = SelectedCourse()) {
    ClearOrgans();
    FillOrgans(*course);
    CurrentTitle = courseList.ItemText(courseList.ItemIndex());
    // Selects the first entry so that UpdateStatus has one to describe. For a course without
    // entries its range check fails, and the title stands alone.
    entryList.SetItemIndex(0);
  } else {
    ClearOrgans();
  }
  UpdateStatus();
}

// Null entries get no row, so a row number may differ from the entry's index: if entry 1 is null,
// row 1 shows entry 2. Code that needs the entry must take the row's object.
void MainWindow::FillOrgans(Course& course) {
  entryList.BeginUpdate();
  for (unsigned i = 0; i < course.EntryCount(); ++i) {
    if (course::CourseEntry* entry = course.Entry(i)) {
      entryList.AddItem(platform::Cp1251ToUtf8(entry->Name), entry);
    }
  }
  entryList.EndUpdate();
}

void MainWindow::ClearOrgans() { entryList.Clear(); }

// Puts the course title on the first line and the selected entry's progress on the second. With 3
// sessions done of 10, the numbers shown are 3 and 10, followed by the date in SessionDates[2].
void MainWindow::UpdateStatus() {
  std::string status;
  const int i = entryList.ItemIndex();
  if (i >= 0 && i < entryList.Count()) {
    const auto& entry = *static_cast<const course::CourseEntry*>(entryList.ItemObject(i));
    const std::uint16_t done = course::DoneCount(entry);
    status = MessageText(20) + " " + std::to_string(done) + " " + MessageText(21) + " " +
             std::to_string(entry.SessionCount) + " ";
    // Zero needs its own text: done - 1u would wrap round to a huge unsigned index instead of
    // naming a last session.
    if (done == 0) {
      status += " " + MessageText(8);
    } else {
      status += " " + MessageText(9) + platform::FormatShortDate(entry.SessionDates[done - 1u]);
    }
  }
  statusLabel.SetCaption(CurrentTitle + "\r" + status);
}

// A click that leaves no row selected keeps the status as it was.
void MainWindow::OnEntryListClick() {
  if (m_rebuilding) return;
  const int i = entryList.ItemIndex();
  if (i >= 0 && i < entryList.Count()) UpdateStatus();
}

platform::MessageResult MainWindow::Box(int textNumber, int captionNumber,
                                        platform::MessageIcon icon,
                                        platform::MessageButtons buttons, bool systemModal) {
  return Box(MessageText(textNumber), captionNumber, icon, buttons, systemModal);
}

platform::MessageResult MainWindow::Box(std::string text, int captionNumber,
                                        platform::MessageIcon icon,
                                        platform::MessageButtons buttons, bool systemModal) {
  return ShowBox(std::move(text), captionNumber, icon, buttons, systemModal, false);
}

platform::MessageResult MainWindow::FailureBox(int textNumber, int captionNumber,
                                               platform::MessageIcon icon,
                                               platform::MessageButtons buttons, bool systemModal) {
  return ShowBox(MessageText(textNumber), captionNumber, icon, buttons, systemModal, true);
}

platform::MessageResult MainWindow::FailureBox(std::string text, int captionNumber,
                                               platform::MessageIcon icon,
                                               platform::MessageButtons buttons, bool systemModal) {
  return ShowBox(std::move(text), captionNumber, icon, buttons, systemModal, true);
}

// The one place where Box and FailureBox turn their arguments into a request. This window is the
// owner, and the failure flag is all that sets the two families apart.
platform::MessageResult MainWindow::ShowBox(std::string text, int captionNumber,
                                            platform::MessageIcon icon,
                                            platform::MessageButtons buttons, bool systemModal,
                                            bool failure) {
  platform::MessageBoxRequest request;
  request.text = std::move(text);
  request.caption = MessageText(captionNumber);
  request.icon = icon;
  request.buttons = buttons;
  request.owner = Native();
  request.systemModal = systemModal;
  request.failure = failure;
  return App().ShowMessage(std::move(request));
}

// Works in two steps: while the instructions show, the button only brings the lists back, and the
// next press closes the window.
void MainWindow::OnExitClick() {
  if (m_rebuilding) return;
  if (instructionsLabel.Visible()) {
    ShowListView();
  } else {
    Close();
  }
}

}  // namespace varnel::windows
