#pragma once
// The main window: the course catalogue of the folder IN, the organ entries of
// the selected course with their status, the four commands, and the skin.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/bitmap.h"
#include "course/course.h"
#include "platform/resource_module.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/label.h"
#include "toolkit/list_box.h"
#include "toolkit/picture_button.h"
#include "windows/file_services.h"
#include "windows/launch_services.h"
#include "windows/text_viewer.h"

namespace varnel::windows {

class MainWindow : public toolkit::Form {
 public:
  // Creates the window and its controls and runs OnCreate: the skin comes
  // from `resourceLibrary` (may be null: no pictures), the courses from the
  // folder IN inside `dataFolder` (the program's folder, or the user's data
  // folder of an installed copy), the out folder beside it.
  MainWindow(toolkit::Application& app, const platform::ResourceModule* resourceLibrary,
             std::filesystem::path dataFolder);
  ~MainWindow() override;

  // Controls, in declaration order.
  toolkit::Label instructionsLabel;
  toolkit::Label statusLabel;
  toolkit::PictureButton startButton;
  toolkit::PictureButton addButton;
  toolkit::PictureButton deleteButton;
  toolkit::PictureButton exitButton;
  toolkit::ListBox entryList;
  toolkit::ListBox courseList;
  toolkit::Label dateNoticeLabel;

  // Fields.
  std::unique_ptr<base::Bitmap> Background;
  std::unique_ptr<base::Bitmap> BackBuffer;
  std::vector<std::filesystem::path> CoursePaths;
  std::int32_t SavedScreenSaverTimeout = 0;
  std::string CurrentTitle;      // UTF-8
  std::string InstructionsText;  // UTF-8

  // Catalogue and status.
  void OnCreate();
  void RefillCourses();
  void FreeCourses();
  void ScanCourses();
  void OnCourseListClick();
  void FillOrgans(course::Course& course);
  void ClearOrgans();
  void UpdateStatus();
  void OnEntryListClick();

  // The texts of the spiritual-therapy entry, shown in textViewer.
  void OnEntryListDoubleClick();
  std::unique_ptr<TextViewer> textViewer;

  // Commands.
  void OnStartClick();
  void OnAddClick();
  void OnDeleteClick();
  void OnExitClick();
  // The open-file dialog of Add, and what Add takes from outside.
  platform::FileChooserRequest openDialog = CourseOpenDialog();
  FileCommandServices Files;

  // The session launch (Start's last press) and what it calls here.
  void LaunchSession(course::Course& course);
  // One line in the sessions log for the session just played; nothing that
  // goes wrong here reaches the session's accounting.
  // `saved`: whether the stamp of a session that counted reached the course
  // file (none when it did not count).
  void LogSession(const session::DisplayInputs& inputs, display::SessionOutcome outcome,
                  const std::optional<platform::FileResult>& saved);
  void ShowTimeShiftSplash(std::int32_t index);
  void SetSessionScreenSaverTimeout(std::int32_t seconds);
  void RestoreScreenSaverTimeout();
  LaunchServices Launch;

  // Skin.
  void LoadSkin();
  // Draws the picture into BackBuffer, then BackBuffer onto the window.
  void DrawBackground(const base::Bitmap& picture, toolkit::Canvas& canvas);

  // A box of message-table texts owned by this window; its answer.
  platform::MessageResult Box(int textNumber, int captionNumber, platform::MessageIcon icon,
                              platform::MessageButtons buttons, bool systemModal = false);
  // The same with a text of the program's own.
  platform::MessageResult Box(std::string text, int captionNumber, platform::MessageIcon icon,
                              platform::MessageButtons buttons, bool systemModal = false);
  // Boxes that tell of a failure: as Box, and the text reaches stderr too.
  platform::MessageResult FailureBox(int textNumber, int captionNumber, platform::MessageIcon icon,
                                     platform::MessageButtons buttons, bool systemModal = false);
  platform::MessageResult FailureBox(std::string text, int captionNumber,
                                     platform::MessageIcon icon, platform::MessageButtons buttons,
                                     bool systemModal = false);
  // The lists back: courseList enabled, entryList and statusLabel shown, the notices
  // hidden, and courseList focused unless a control (a button) still has the focus.
  void ShowListView();
  // The course of the selected row of courseList, or null.
  course::Course* SelectedCourse() const;
  // True while RefillCourses runs (input is ignored meanwhile).
  bool Rebuilding() const { return m_rebuilding; }

 protected:
  void Paint(toolkit::Canvas& canvas) override;  // OnPaint
  void Closed() override;                        // OnClose

 private:
  platform::MessageResult ShowBox(std::string text, int captionNumber, platform::MessageIcon icon,
                                  platform::MessageButtons buttons, bool systemModal, bool failure);

  const platform::ResourceModule* m_resourceLibrary;
  std::filesystem::path m_dataFolder;
  // The course objects of courseList's rows (row k shows m_courses[k]).
  std::vector<std::unique_ptr<course::Course>> m_courses;
  bool m_rebuilding = false;
  // Whether the session changed the screen-saver timeout, so that only then
  // is it set back.
  bool m_screenSaverTimeoutSet = false;
};

}  // namespace varnel::windows
