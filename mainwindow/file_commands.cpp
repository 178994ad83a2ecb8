// Add and Delete: a course file brought into the folder IN or removed from
// it, and the catalogue rebuilt.

#include <optional>
#include <utility>

#include "app/file_utils.h"
#include "lang/Lang.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/main_form_layout.h"
#include "platform/case_path.h"
#include "platform/files.h"

namespace varnel {

namespace {

// Message numbers.
constexpr int kDeleteQuestion = 10;
constexpr int kDeleteCaption = 11;
constexpr int kDeleteFailedText = 12;
constexpr int kDeleteFailedCaption = 13;
constexpr int kBoxCaption = 15;
constexpr int kMoveFailedQuestion = 17;

// Takes the window's input away for a scope and gives it back as it was.
class InputOff {
 public:
  explicit InputOff(platform::Form& form) : m_form(form), m_was(form.Enabled()) {
    m_form.SetEnabled(false);
  }
  ~InputOff() { m_form.SetEnabled(m_was); }
  InputOff(const InputOff&) = delete;
  InputOff& operator=(const InputOff&) = delete;

 private:
  platform::Form& m_form;
  bool m_was;
};

}  // namespace

void TForm1::AddBtnClick() {
  if (m_rebuilding) return;
  if (PL.Count() >= layout::kCourseLimit) return;
  const std::string desktop = Files.desktopDir ? Files.desktopDir() : std::string();
  OD.initialFolder = DiskInDrive('a', Files.beep) ? std::filesystem::path("A:")
                                                  : std::filesystem::path(desktop);

  std::optional<std::filesystem::path> chosen;
  if (Files.chooser) {
    const InputOff modal(*this);
    chosen = Files.chooser->ChooseFileToOpen(OD);
  }
  if (!chosen) return;

  // Only the name of the chosen file counts: whatever folders it names, the
  // course lands in IN itself.
  const std::filesystem::path target =
      platform::ResolveCaseInsensitive(m_programFolder / "IN") / chosen->filename();
  if (!platform::MoveFileReplacing(*chosen, target)) {
    platform::MessageBoxRequest retry;
    retry.text = MessageText(kMoveFailedQuestion);
    retry.caption = MessageText(kBoxCaption);
    retry.icon = platform::MessageIcon::Warning;
    retry.buttons = platform::MessageButtons::YesNo;
    retry.owner = Native();
    if (App().ShowMessage(std::move(retry)) == platform::MessageResult::Yes) {
      // One more try; a course that still did not arrive is simply not listed.
      platform::MoveFileReplacing(*chosen, target);
    }
  }
  RefillCourses();
}

void TForm1::N1Click() {
  if (m_rebuilding) return;
  if (PL.Count() == 0) return;
  platform::MessageBoxRequest question;
  question.text = MessageText(kDeleteQuestion);
  question.caption = MessageText(kDeleteCaption);
  question.icon = platform::MessageIcon::Error;
  question.buttons = platform::MessageButtons::YesNo;
  question.owner = Native();
  question.systemModal = true;
  if (App().ShowMessage(std::move(question)) != platform::MessageResult::Yes) return;

  const int i = PL.ItemIndex();
  if (i < 0 || i >= PL.Count()) return;
  if (!platform::DeleteFile(CoursePaths[static_cast<std::size_t>(i)])) {
    platform::MessageBoxRequest failed;
    failed.text = MessageText(kDeleteFailedText);
    failed.caption = MessageText(kDeleteFailedCaption);
    failed.icon = platform::MessageIcon::Error;
    failed.buttons = platform::MessageButtons::Ok;
    failed.owner = Native();
    failed.systemModal = true;
    App().ShowMessage(std::move(failed));
  }
  CurrentTitle.clear();
  RefillCourses();
}

}  // namespace varnel
