// The double click on the organ list: the texts of the spiritual-therapy
// entry in the text window.

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "windows/main_window.h"
#include "windows/text_viewer.h"

namespace varnel::windows {

namespace {

constexpr const char* kBadBlockCaption = "Предупреждение!";
// Its breaks are a line feed then a return, as the box has always had them.
constexpr const char* kBadBlockText =
    "Блок данных содержит ошибку, приводящую\n\r"
    "к невозможности вывода текста\n\r"
    "(На проведение сеансов терапии не влияет!)\n\r"
    "Рекомендуется перезаказать блок терапии";

// The entry's texts in slot order, each once: a text that holds a text
// already kept (not empty) is left out; empty slots stay as empty texts.
std::vector<std::u16string> KeptTexts(const course::CourseEntry& entry) {
  std::vector<std::u16string> kept;
  for (int slot = 0; slot < course::CourseEntry::TextSlotCount(); ++slot) {
    std::u16string text;
    entry.GetText(slot, text);
    const bool repeat = std::any_of(kept.begin(), kept.end(), [&](const std::u16string& k) {
      return !k.empty() && text.find(k) != std::u16string::npos;
    });
    if (!repeat) kept.push_back(std::move(text));
  }
  return kept;
}

}  // namespace

void MainWindow::OnEntryListDoubleClick() {
  if (m_rebuilding) return;
  const int i = entryList.ItemIndex();
  if (i < 0 || i >= entryList.Count()) return;
  // Rows show the names converted from Windows-1251 one to one, so this is
  // the byte comparison of the names.
  if (entryList.ItemText(i) != platform::Cp1251ToUtf8(course::SpiritualBlockName)) return;
  // Always the course's first entry, whichever row was clicked.
  course::Course* course = SelectedCourse();
  course::CourseEntry* entry = course ? course->Entry(0) : nullptr;
  std::error_code error;
  if (!entry || !std::filesystem::exists(course->SourcePath, error)) return;

  const std::vector<std::u16string> kept = KeptTexts(*entry);
  // A window of three empty lines tells the user nothing; the warning does.
  if (std::all_of(kept.begin(), kept.end(), [](const std::u16string& t) { return t.empty(); })) {
    platform::MessageBoxRequest warning;
    warning.text = kBadBlockText;
    warning.caption = kBadBlockCaption;
    warning.icon = platform::MessageIcon::Warning;
    warning.buttons = platform::MessageButtons::Ok;
    warning.owner = Native();  // a box owned by the main window holds the whole program
    warning.failure = true;
    App().ShowMessage(std::move(warning));
    return;
  }

  textViewer->memo.Clear();
  textViewer->memo.SetWordWrap(false);
  for (const std::u16string& text : kept) {
    // Shown as the ANSI code page has it: what it lacks becomes "?".
    textViewer->memo.AddLine(platform::Cp1251ToUtf8(platform::Utf16ToCp1251Lossy(text)));
  }
  textViewer->memo.SetWordWrap(true);
  textViewer->ShowModal();
}

}  // namespace varnel::windows
