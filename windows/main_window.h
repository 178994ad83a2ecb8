#pragma once
// The main window: the course catalogue of the folder IN, the organ entries of
// the selected course with their status, the four commands, and the skin.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "course/course.h"
#include "windows/file_services.h"
#include "windows/launch_services.h"
#include "windows/text_viewer.h"
#include "base/bitmap.h"
#include "platform/resource_module.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/label.h"
#include "toolkit/list_box.h"
#include "toolkit/picture_button.h"

namespace varnel {

class TForm1 : public platform::Form {
 public:
  // Creates the window and its controls and runs FormCreate: the skin comes
  // from `resourceLibrary` (may be null: no pictures), the courses from the
  // folder IN inside `programFolder`.
  TForm1(platform::Application& app, const platform::ResourceModule* resourceLibrary,
         std::filesystem::path programFolder);
  ~TForm1() override;

  // Controls, in declaration order.
  platform::Label Label1;
  platform::Label Label2;
  platform::PictureButton StartBtn;
  platform::PictureButton AddBtn;
  platform::PictureButton DelBtn;
  platform::PictureButton ExitBtn;
  platform::ListBox OrgansView;
  platform::ListBox PL;
  platform::Label Label3;

  // Fields.
  std::unique_ptr<platform::Bitmap> Background;
  std::unique_ptr<platform::Bitmap> BackBuffer;
  std::vector<std::filesystem::path> CoursePaths;
  std::int32_t SavedScreenSaverTimeout = 0;
  std::string CurrentTitle;      // UTF-8
  std::string InstructionsText;  // UTF-8

  // Catalogue and status.
  void FormCreate();
  void RefillCourses();
  void FreeCourses();
  void ScanCourses();
  void PLClick();
  void FillOrgans(TOrgansList& course);
  void ClearOrgans();
  void UpdateStatus();
  void OrgansViewClick();

  // The texts of the spiritual-therapy entry, shown in Form2.
  void OrgansViewDblClick();
  std::unique_ptr<TForm2> Form2;

  // Commands.
  void SpeedButton2Click();
  void AddBtnClick();
  void N1Click();
  void ExitBtnClick();
  // The open-file dialog of Add, and what Add takes from outside.
  platform::FileChooserRequest OD = CourseOpenDialog();
  FileCommandServices Files;

  // The session launch (Start's last press) and what it calls here.
  void LaunchSession(TOrgansList& course);
  void ShowTimeShiftSplash(std::int32_t index);
  void SetSessionScreenSaverTimeout(std::int32_t seconds);
  void RestoreScreenSaverTimeout();
  LaunchServices Launch;

  // Skin.
  void LoadSkin();
  // Draws the picture into BackBuffer, then BackBuffer onto the window.
  void DrawBackground(const platform::Bitmap& picture, platform::Canvas& canvas);

  // A box of message-table texts owned by this window; its answer.
  platform::MessageResult Box(int textNumber, int captionNumber, platform::MessageIcon icon,
                              platform::MessageButtons buttons, bool systemModal = false);
  // The lists back: PL enabled, OrgansView and Label2 shown, the notices
  // hidden, and PL focused unless a list still has the focus.
  void ShowListView();
  // The course of the selected row of PL, or null.
  TOrgansList* SelectedCourse() const;
  // True while RefillCourses runs (input is ignored meanwhile).
  bool Rebuilding() const { return m_rebuilding; }

 protected:
  void Paint(platform::Canvas& canvas) override;  // FormPaint
  void Closed() override;                         // FormClose

 private:
  const platform::ResourceModule* m_resourceLibrary;
  std::filesystem::path m_programFolder;
  // The course objects of PL's rows (row k shows m_courses[k]).
  std::vector<std::unique_ptr<TOrgansList>> m_courses;
  bool m_rebuilding = false;
  // Whether the session changed the screen-saver timeout, so that only then
  // is it set back.
  bool m_screenSaverTimeoutSet = false;
};

}  // namespace varnel
