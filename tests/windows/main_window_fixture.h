#pragma once
// A program folder with courses in IN, a message table, and the main window
// over the fake window system.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "course/course.h"
#include "messages/message_table.h"
#include "platform/date_format.h"
#include "platform/text_codec.h"
#include "tests/support/fake_window_system.h"
#include "tests/support/temp_dir.h"
#include "toolkit/application.h"
#include "windows/main_window.h"

namespace varnel::tests {

// Message texts that show where each piece of the status line comes from.
inline constexpr const char* kTestIni =
    "[Langs]\nActiveLang=1\n"
    "[1]\n0=L0\n1=L1\n2=L2\n3=L3\n4=L4\n5=L5\n"
    "8=none yet\n9=\"last: \"\n10=delete it?\n11=Delete\n12=not deleted\n13=Failure\n"
    "14=course complete\n15=Notice\n16=count it?\n17=move again?\n"
    "20=Taken\n21=of\n";

// Writes a course file with entries named e0, e1, ... whose first
// `done[k]` slots are filled.
inline void MakeCourse(const std::filesystem::path& path, const std::string& titleUtf8,
                       std::vector<int> done = {0}, int sessionCount = 10) {
  course::Course course(path);
  course.Title = *platform::Utf8ToCp1251(titleUtf8);
  course.Items.clear();
  for (std::size_t k = 0; k < done.size(); ++k) {
    auto e = std::make_unique<course::CourseEntry>("e" + std::to_string(k), 0, 0, 0);
    e->SessionCount = sessionCount;
    for (int s = 0; s < done[k]; ++s) e->SessionDates[static_cast<std::size_t>(s)] = 46360.0 + s;
    course.Items.push_back(std::move(e));
  }
  course.SetSavePath(path);
  ASSERT_TRUE(course.Save());
}

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(In());
    WriteFile(dir / "varnel.ini", kTestIni);
    messages::CreateMessageTable(dir / "varnel.ini");
    platform::SetDateSeparator(".");
  }
  void TearDown() override {
    form.reset();
    messages::DestroyMessageTable();
  }

  std::filesystem::path In() const { return dir / "IN"; }
  // IN emptied, for the next case of a table.
  void EmptyIn() const {
    std::filesystem::remove_all(In());
    std::filesystem::create_directories(In());
  }

  // Creates the window (which scans IN) and shows it.
  windows::MainWindow& Open(const platform::ResourceModule* library = nullptr) {
    form = std::make_unique<windows::MainWindow>(app, library, dir.path());
    form->Show();
    app.ProcessMessages();
    return *form;
  }

  platform::WindowId Window() const { return form->Native()->Id(); }

  // A click on visible row `row` of a list.
  void ClickRow(const toolkit::ListBox& list, int row) {
    const base::Rect b = list.Bounds();
    system.PushClick(Window(), {b.left + 20, b.top + 2 + row * 19 + 8});
    app.ProcessMessages();
  }
  void ClickCentre(const toolkit::Control& control) {
    const base::Rect b = control.Bounds();
    system.PushClick(Window(), {b.left + b.width / 2, b.top + b.height / 2});
    app.ProcessMessages();
  }

  TempDir dir;
  FakeWindowSystem system;
  toolkit::Application app{system, &system.boxes};
  std::unique_ptr<windows::MainWindow> form;
};

}  // namespace varnel::tests