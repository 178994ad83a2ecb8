/*
 * Checks the Win32 open-file dialog by letting the real one appear. Each test calls
 * ChooseFileToOpen on its own thread, which stays in that call while the dialog is up, so a second
 * thread must be started first to find the dialog, look at it and answer it through window
 * messages. What the second thread saw goes into locals of the test, which are read only after
 * join(). The fixture gives each test a scratch folder with one file, an owner window, and a
 * current folder to compare afterwards.
 */
#include "backends/win32/open_file_dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "tests/backends/win32/present/test_window.h"

namespace varnel::tests {

using namespace varnel::platform;
namespace {

// The dialog's controls (dlgs.h).
constexpr int kReadOnlyBox = 0x410;  // chx1
constexpr int kTypeCombo = 0x470;    // cmb1
constexpr int kNameCombo = 0x47C;    // cmb13, the Explorer dialogs' name box
constexpr int kNameEdit = 0x480;     // edt1, the older dialogs' name box

// Only the pointer's type changes, not the bytes: char8_t is a type of its own in C++20 and does
// not convert to std::string.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Asking for the text of another thread's window in the same process sends it WM_GETTEXT, so that
// thread must be handling messages. Text past 511 characters is cut.
std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// What the driving thread saw of the dialog.
struct DialogSeen {
  bool found = false;
  std::wstring title;
  bool ownerDisabled = false;
  // Starts at the value the test rejects, so a style that was never read cannot pass.
  bool resizable = true;
  bool readOnlyBoxShown = false;
  int types = 0;
  std::wstring firstType;
  // Set only when a name is typed; a cancelled run leaves it false.
  bool nameBoxFound = false;
};

HWND FindDialogOwnedBy(HWND owner) {
  struct Search {
    HWND owner;
    HWND found;
  } search{owner, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        // #32770 is the system's class for dialogs, so the owner check is what tells this one from
        // others on the desktop. Requiring visibility keeps a dialog still being built from being
        // found too early.
        if (ClassOf(window) == L"#32770" && GetWindow(window, GW_OWNER) == s.owner &&
            IsWindowVisible(window)) {
          s.found = window;
          // FALSE ends the enumeration at the first match; with no match `found` stays null.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The edit box the file's name is typed into: in the name combo box of an
// Explorer dialog, else the older dialogs' edit, else any edit.
HWND FindNameBox(HWND dialog) {
  if (HWND combo = GetDlgItem(dialog, kNameCombo)) {
    // FindWindowExW looks at direct children only; an edit nested deeper is left to the search at
    // the end.
    if (HWND edit = FindWindowExW(combo, nullptr, L"Edit", nullptr)) return edit;
  }
  if (HWND edit = GetDlgItem(dialog, kNameEdit)) {
    if (ClassOf(edit) == L"Edit") return edit;
  }
  struct Search {
    HWND found;
  } search{nullptr};
  // Unlike the lookup above, this visits descendants at every depth.
  EnumChildWindows(
      dialog,
      [](HWND window, LPARAM data) -> BOOL {
        if (ClassOf(window) == L"Edit" && IsWindowVisible(window)) {
          reinterpret_cast<Search*>(data)->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// On a thread of its own: waits for the dialog owned by `owner`, looks at
// it, types `name` and presses OK, or presses Cancel when `name` is empty.
DialogSeen Drive(HWND owner, const std::wstring& name) {
  DialogSeen seen;
  HWND dialog = nullptr;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(dialog = FindDialogOwnedBy(owner)) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // After a minute without a dialog, `found` stays false and the other fields keep their defaults.
  if (!dialog) return seen;
  seen.found = true;
  // The dialog fills in its lists once shown; a moment for that.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  seen.title = TextOf(dialog);
  seen.ownerDisabled = !IsWindowEnabled(owner);
  seen.resizable = (GetWindowLongW(dialog, GWL_STYLE) & WS_THICKFRAME) != 0;
  const HWND readOnly = GetDlgItem(dialog, kReadOnlyBox);
  seen.readOnlyBoxShown = readOnly && IsWindowVisible(readOnly);
  if (HWND types = GetDlgItem(dialog, kTypeCombo)) {
    seen.types = int(SendMessageW(types, CB_GETCOUNT, 0, 0));
    wchar_t text[256] = {};
    // The length leaves out the closing zero, so at most 254 characters plus the zero fit the 256
    // here. A longer entry is not fetched and firstType stays empty.
    if (seen.types > 0 && SendMessageW(types, CB_GETLBTEXTLEN, 0, 0) < 255) {
      SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    }
    seen.firstType = text;
  }
  const int button = name.empty() ? IDCANCEL : IDOK;
  if (!name.empty()) {
    const HWND box = FindNameBox(dialog);
    seen.nameBoxFound = box != nullptr;
    // Sent, not posted: the text is in the box before the button press below is queued.
    if (box) SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  // Posted, so this thread does not wait for the dialog to deal with the press.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
  return seen;
}

std::wstring CurrentFolder() {
  wchar_t folder[MAX_PATH * 4] = {};
  GetCurrentDirectoryW(DWORD(std::size(folder)), folder);
  return folder;
}

class OpenFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    // The process id keeps test programs running at the same time apart: process 1234 gets
    // varnel-dialog-1234.
    m_root =
        std::filesystem::path(temp) / (L"varnel-dialog-" + std::to_wstring(GetCurrentProcessId()));
    m_folder = m_root / L"Курсы";
    std::filesystem::create_directories(m_folder);
    const HANDLE file = CreateFileW((m_folder / L"Пациент.dat4").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    m_previousFolder = CurrentFolder();
    // The parent of the folder the dialog opens in, so a dialog that moved the current folder
    // would show up in the comparison.
    ASSERT_TRUE(SetCurrentDirectoryW(m_root.c_str()));
    m_ui.PumpFor(50ms);
  }

  void TearDown() override {
    // Comes before the removal, as Windows does not delete a folder that is a process's current
    // one.
    SetCurrentDirectoryW(m_previousFolder.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  // As Add asks for a course file.
  FileChooserRequest Request() const {
    FileChooserRequest request;
    request.initialFolder = m_folder;
    request.title = Utf8(u8"Выбор курса");
    request.filter = "Varnel Therapy Files (*.dat4)|*.dat4";
    request.defaultExtension = "*.dat4";
    return request;
  }

  UiTasks m_ui;
  TestWindow m_owner{{100, 100, 640, 480}};
  // Declared after m_owner and so destroyed before it; the callback's pointer stays valid for the
  // dialog's whole life.
  win32::OpenFileDialog m_dialog{[this]() -> NativeWindow* { return &m_owner; }};
  std::filesystem::path m_root;
  std::filesystem::path m_folder;
  std::wstring m_previousFolder;
};

TEST_F(OpenFileDialogTest, ANameTypedIntoTheOwnedDialogComesBackAsItsFullPath) {
  const std::wstring before = CurrentFolder();
  DialogSeen seen;
  // Typed without its extension: the default one is added.
  std::thread driver([&] { seen = Drive(m_owner.Hwnd(), L"Пациент"); });
  const std::optional<std::filesystem::path> chosen = m_dialog.ChooseFileToOpen(Request());
  driver.join();

  ASSERT_TRUE(seen.found) << "no dialog owned by the window";
  EXPECT_EQ(seen.title, L"Выбор курса");
  EXPECT_TRUE(seen.ownerDisabled) << "modal to its owner";
  EXPECT_FALSE(seen.resizable) << "kept at its size";
  EXPECT_TRUE(seen.readOnlyBoxShown);
  // The filter holds one pair, text and pattern split by the bar, hence one entry showing only the
  // part before the bar.
  EXPECT_EQ(seen.types, 1);
  EXPECT_EQ(seen.firstType, L"Varnel Therapy Files (*.dat4)");
  EXPECT_TRUE(seen.nameBoxFound);

  ASSERT_TRUE(chosen);
  // The request spells the default extension "*.dat4", yet the typed Пациент must gain just
  // ".dat4", without the star.
  EXPECT_EQ(chosen->filename().u8string(), u8"Пациент.dat4");
  EXPECT_TRUE(chosen->is_absolute()) << chosen->u8string().size();
  std::error_code error;
  // Compares the folders themselves, not their spelling, since one folder can be written in
  // several ways, such as with short names.
  EXPECT_TRUE(std::filesystem::equivalent(chosen->parent_path(), m_folder, error));
  EXPECT_EQ(CurrentFolder(), before) << "the dialog leaves the current folder alone";
  EXPECT_TRUE(IsWindowEnabled(m_owner.Hwnd()));
}

TEST_F(OpenFileDialogTest, CancelledDialogGivesNothing) {
  const std::wstring before = CurrentFolder();
  DialogSeen seen;
  std::thread driver([&] { seen = Drive(m_owner.Hwnd(), L""); });
  const std::optional<std::filesystem::path> chosen = m_dialog.ChooseFileToOpen(Request());
  driver.join();
  ASSERT_TRUE(seen.found);
  EXPECT_FALSE(chosen);
  EXPECT_EQ(CurrentFolder(), before);

  // And once more, with the dialog's own title and folder.
  FileChooserRequest bare;
  bare.filter = "Varnel Therapy Files (*.dat4)|*.dat4";
  // Reuses the same dialog object, so a cancelled call must leave it fit for another. The first
  // thread has been joined, so `seen` has one writer at a time.
  std::thread again([&] { seen = Drive(m_owner.Hwnd(), L""); });
  EXPECT_FALSE(m_dialog.ChooseFileToOpen(bare));
  again.join();
  EXPECT_TRUE(seen.found);
  EXPECT_FALSE(seen.title.empty()) << "the dialog's own title";
}

// Told to quit while the dialog is open: the dialog goes by itself, as if
// cancelled, and nothing is chosen.
TEST_F(OpenFileDialogTest, AQuitCancelsTheDialog) {
  // Atomic because the driving thread sets it while the dialog's callback reads it.
  std::atomic<bool> quitting{false};
  win32::OpenFileDialog dialog([this]() -> NativeWindow* { return &m_owner; },
                               [&quitting] { return quitting.load(); }, 10);
  bool found = false;
  bool wentByItself = false;
  std::thread driver([&] {
    const HWND owner = m_owner.Hwnd();
    const auto until = [](auto done) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!done() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      // Asked once more after the loop, so a condition met right at the deadline still counts.
      return done();
    };
    found = until([&] { return FindDialogOwnedBy(owner) != nullptr; });
    // Raised only after the search, so that the quit arrives with the dialog already open.
    quitting = true;
    wentByItself = until([&] { return FindDialogOwnedBy(owner) == nullptr; });
    // So that a dialog that stays does not hold the test for ever.
    if (HWND left = FindDialogOwnedBy(owner)) PostMessageW(left, WM_COMMAND, IDCANCEL, 0);
  });
  const std::optional<std::filesystem::path> chosen = dialog.ChooseFileToOpen(Request());
  driver.join();
  // Must hold before the next check means anything: had no dialog appeared, the wait for its
  // absence would succeed at once.
  ASSERT_TRUE(found) << "no dialog owned by the window";
  EXPECT_TRUE(wentByItself) << "the dialog stayed after the quit";
  EXPECT_FALSE(chosen);
  EXPECT_TRUE(IsWindowEnabled(m_owner.Hwnd()));
}

}  // namespace
}  // namespace varnel::tests
