#include "windows/main_window.h"

#include <exception>
#include <utility>

#include "platform/date_format.h"
#include "platform/program_folders.h"
#include "course/accounting.h"
#include "messages/message_table.h"
#include "windows/main_window_layout.h"
#include "platform/case_path.h"
#include "platform/text_codec.h"

namespace varnel {

namespace {

// Clears a flag when the scope ends, also through a failure.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
  ~FlagScope() { m_flag = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& m_flag;
};

}  // namespace

TForm1::TForm1(platform::Application& app, const platform::ResourceModule* resourceLibrary,
               std::filesystem::path programFolder)
    : platform::Form(app),
      Label1(*this),
      Label2(*this),
      StartBtn(*this),
      AddBtn(*this),
      DelBtn(*this),
      ExitBtn(*this),
      OrgansView(*this),
      PL(*this),
      Label3(*this),
      m_resourceLibrary(resourceLibrary),
      m_programFolder(std::move(programFolder)) {
  SetCaption(layout::kMainCaption);
  SetClientSize(layout::kDesignedClientWidth, layout::kClientHeight);
  SetColour(platform::kButtonFace);
  SetFont(layout::kTahoma11);

  PL.SetBounds(layout::kPL);
  PL.SetFont(layout::kTahoma11);
  PL.SetTransparent(true);
  PL.OnClick = [this] { PLClick(); };

  OrgansView.SetBounds(layout::kOrgansView);
  OrgansView.SetFont(layout::kTahoma11);
  OrgansView.SetTransparent(true);
  OrgansView.SetScrollBar(true);
  OrgansView.OnClick = [this] { OrgansViewClick(); };

  Label2.SetBounds(layout::kLabel2);
  Label2.SetFont(layout::kTahoma11);
  Label2.SetTextColour(platform::kBlack);

  Label1.SetBounds(layout::kLabel1);
  Label1.SetFont(layout::kTimes11);
  Label1.SetAlignment(platform::Label::Alignment::Centre);
  Label1.SetVisible(false);

  Label3.SetBounds(layout::kLabel3);
  Label3.SetFont(layout::kTahoma11);
  Label3.SetAlignment(platform::Label::Alignment::Centre);
  Label3.SetWordWrap(true);
  Label3.SetCaption(layout::kDateNotice);
  Label3.SetVisible(false);

  const std::pair<platform::PictureButton*, platform::Rect> buttons[] = {
      {&StartBtn, layout::kStartBtn},
      {&AddBtn, layout::kAddBtn},
      {&DelBtn, layout::kDelBtn},
      {&ExitBtn, layout::kExitBtn},
  };
  for (const auto& [button, bounds] : buttons) button->SetBounds(bounds);
  StartBtn.OnClick = [this] { SpeedButton2Click(); };
  AddBtn.OnClick = [this] { AddBtnClick(); };
  DelBtn.OnClick = [this] { N1Click(); };
  ExitBtn.OnClick = [this] { ExitBtnClick(); };

  CentreOnScreen();
  FormCreate();
  // The skin made the window 640 wide: centre it with its final size.
  CentreOnScreen();

  // Made after this window, which the application takes as its main form.
  Form2 = std::make_unique<TForm2>(app);
  OrgansView.OnDblClick = [this] { OrgansViewDblClick(); };

  // The course list has the keys first: it decides what the other list shows.
  SetFocus(&PL);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  InstructionsText.clear();
  for (int n = 0; n <= 5; ++n) {
    if (n > 0) InstructionsText += '\r';
    InstructionsText += MessageText(n);
  }
  // Both lists paint their whole area themselves: nothing to do here, as the
  // form composes its picture before its controls.
  Label1.SetCaption(InstructionsText);
  platform::FontSpec font = Label1.Font();
  font.pixelHeight = platform::PointsToPixels(6);
  Label1.SetFont(font);
  LoadSkin();
  RefillCourses();
}

void TForm1::RefillCourses() {
  // A rebuild never starts inside another one (the scan lets messages through).
  if (m_rebuilding) return;
  std::exception_ptr failure;
  {
    FlagScope rebuilding(m_rebuilding);
    PL.BeginUpdate();
    try {
      FreeCourses();
      PL.Clear();
      ScanCourses();
    } catch (...) {
      failure = std::current_exception();
    }
    PL.EndUpdate();
  }
  // Also after a failure, which then goes on to the caller.
  if (PL.Count() > 0) {
    PL.SetItemIndex(0);
    PLClick();
  } else {
    // No course left: the status must not go on naming the one just gone.
    Label2.SetCaption("");
  }
  if (failure) std::rethrow_exception(failure);
}

void TForm1::FreeCourses() {
  ClearOrgans();
  CoursePaths.clear();
  while (!m_courses.empty()) m_courses.pop_back();  // the last row's course first
}

void TForm1::ScanCourses() {
  CoursePaths.clear();
  const std::filesystem::path inFolder = platform::ResolveCaseInsensitive(m_programFolder / "IN");
  const std::filesystem::path outFolder = OutFolder(m_programFolder);
  for (const char* pattern : {"*.dat4", "*.arc4", "*.tk6"}) {
    int counter = 0;
    for (const platform::FolderEntry& found : platform::ListFolder(inFolder, pattern)) {
      if (!found.isDirectory) {
        const std::filesystem::path path = inFolder / found.name;
        auto course = std::make_unique<TOrgansList>(path, outFolder);
        PL.AddItem(platform::Cp1251ToUtf8(course->Title), course.get());
        m_courses.push_back(std::move(course));
        CoursePaths.push_back(path);
        ++counter;
      }
      App().ProcessMessages();
      if (counter >= layout::kCourseLimit) return;
    }
  }
}

TOrgansList* TForm1::SelectedCourse() const {
  const int i = PL.ItemIndex();
  if (i < 0 || i >= PL.Count()) return nullptr;
  return static_cast<TOrgansList*>(PL.ItemObject(i));
}

void TForm1::PLClick() {
  if (m_rebuilding) return;
  if (TOrgansList* course = SelectedCourse()) {
    ClearOrgans();
    FillOrgans(*course);
    CurrentTitle = PL.ItemText(PL.ItemIndex());
    OrgansView.SetItemIndex(0);
  } else {
    ClearOrgans();
  }
  UpdateStatus();
}

void TForm1::FillOrgans(TOrgansList& course) {
  OrgansView.BeginUpdate();
  for (unsigned i = 0; i < course.EntryCount(); ++i) {
    if (TOrganObj* entry = course.Entry(i)) {
      OrgansView.AddItem(platform::Cp1251ToUtf8(entry->Name), entry);
    }
  }
  OrgansView.EndUpdate();
}

void TForm1::ClearOrgans() { OrgansView.Clear(); }

void TForm1::UpdateStatus() {
  std::string status;
  const int i = OrgansView.ItemIndex();
  if (i >= 0 && i < OrgansView.Count()) {
    const auto& entry = *static_cast<const TOrganObj*>(OrgansView.ItemObject(i));
    const std::uint16_t done = DoneCount(entry);
    status = MessageText(20) + " " + std::to_string(done) + " " + MessageText(21) + " " +
             std::to_string(entry.SessionCount) + " ";
    if (done == 0) {
      status += " " + MessageText(8);
    } else {
      status += " " + MessageText(9) + FormatShortDate(entry.SessionDates[done - 1u]);
    }
  }
  Label2.SetCaption(CurrentTitle + "\r" + status);
}

void TForm1::OrgansViewClick() {
  if (m_rebuilding) return;
  const int i = OrgansView.ItemIndex();
  if (i >= 0 && i < OrgansView.Count()) UpdateStatus();
}

platform::MessageResult TForm1::Box(int textNumber, int captionNumber, platform::MessageIcon icon,
                                    platform::MessageButtons buttons, bool systemModal) {
  platform::MessageBoxRequest request;
  request.text = MessageText(textNumber);
  request.caption = MessageText(captionNumber);
  request.icon = icon;
  request.buttons = buttons;
  request.owner = Native();
  request.systemModal = systemModal;
  return App().ShowMessage(std::move(request));
}

void TForm1::ExitBtnClick() {
  if (m_rebuilding) return;
  if (Label1.Visible()) {
    ShowListView();
  } else {
    Close();
  }
}

}  // namespace varnel
