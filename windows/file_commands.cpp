// Add and Delete: a course file brought into the folder IN or removed from
// it, and the catalogue rebuilt.

#include <optional>
#include <string>
#include <utility>

#include "messages/message_table.h"
#include "platform/case_path.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "toolkit/application.h"
#include "windows/add_sources.h"
#include "windows/main_window.h"
#include "windows/main_window_layout.h"
#include "windows/message_numbers.h"

namespace varnel::windows {

namespace {

// Takes the window's input away for a scope and gives it back as it was.
class InputOff {
 public:
  explicit InputOff(toolkit::Form& form) : m_form(form), m_was(form.Enabled()) {
    m_form.SetEnabled(false);
  }
  ~InputOff() { m_form.SetEnabled(m_was); }
  InputOff(const InputOff&) = delete;
  InputOff& operator=(const InputOff&) = delete;

 private:
  toolkit::Form& m_form;
  bool m_was;
};

// File names in IN are matched without regard to case, so a course added as
// "KURS.dat4" replaces "kurs.dat4": the namesakes spelt otherwise go once the
// added file is in place. The added file is taken as the file system spells
// it: one that ignores case itself (Windows) may have kept the spelling of
// the file it replaced, and holds no namesakes besides.
void RemoveNamesakes(const std::filesystem::path& added) {
  const std::string name = platform::Utf8Of(platform::ResolveCaseInsensitive(added).filename());
  for (const platform::FolderEntry& entry : platform::ListFolder(added.parent_path(), "*")) {
    if (!entry.isDirectory && entry.name != name &&
        platform::NamesEqualIgnoringCase(entry.name, name)) {
      platform::DeleteFile(added.parent_path() / platform::PathFromUtf8(entry.name));
    }
  }
}

}  // namespace

void MainWindow::OnAddClick() {
  if (m_rebuilding) return;
  if (courseList.Count() >= layout::kCourseLimit) return;
  const std::string desktop = Files.desktopDir ? Files.desktopDir() : std::string();
  openDialog.initialFolder =
      DiskInDrive('a', Files.beep) ? std::filesystem::path("A:") : platform::PathFromUtf8(desktop);
  openDialog.title = OpenDialogTitle(messages::TheInterfaceLanguage());

  std::optional<std::filesystem::path> chosen;
  if (Files.chooser) {
    const InputOff modal(*this);
    chosen = Files.chooser->ChooseFileToOpen(openDialog);
  }
  // Told to end while the dialog was open: the program ends as it would
  // have without it, moving nothing.
  if (!chosen || App().Terminated()) return;

  // Only the name of the chosen file counts: whatever folders it names, the
  // course lands in IN itself.
  const std::filesystem::path target =
      platform::ResolveCaseInsensitive(m_dataFolder / "IN") / chosen->filename();
  bool moved = platform::MoveFileReplacing(*chosen, target);
  if (!moved && FailureBox(message_numbers::kMoveFailedQuestion, message_numbers::kBoxCaption,
                           platform::MessageIcon::Warning,
                           platform::MessageButtons::YesNo) == platform::MessageResult::Yes) {
    // One more try; a course that still did not arrive is simply not listed.
    moved = platform::MoveFileReplacing(*chosen, target);
  }
  if (moved) RemoveNamesakes(target);
  RefillCourses();
}

void MainWindow::OnDeleteClick() {
  if (m_rebuilding) return;
  if (courseList.Count() == 0) return;
  if (Box(message_numbers::kDeleteQuestion, message_numbers::kDeleteCaption,
          platform::MessageIcon::Error, platform::MessageButtons::YesNo,
          true) != platform::MessageResult::Yes) {
    return;
  }

  const int i = courseList.ItemIndex();
  if (i < 0 || i >= courseList.Count()) return;
  if (!platform::DeleteFile(CoursePaths[static_cast<std::size_t>(i)])) {
    FailureBox(message_numbers::kDeleteFailedText, message_numbers::kDeleteFailedCaption,
               platform::MessageIcon::Error, platform::MessageButtons::Ok, true);
  }
  CurrentTitle.clear();
  RefillCourses();
}

}  // namespace varnel::windows
