// The catalogue scan of a full course folder: 70 courses of 256 entries
// (23 + 23 + 24 of the three kinds), read and listed by the main window over
// the fake window system, so that only the program's own work is timed.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "course/course.h"
#include "messages/message_table.h"
#include "tests/support/fake_window_system.h"
#include "tests/support/temp_dir.h"
#include "toolkit/application.h"
#include "windows/main_window.h"

namespace {

using namespace varnel;

void MakeFullCourse(const std::filesystem::path& path) {
  course::Course course(path);
  course.Title = "Course";
  for (int i = 0; i < 256; ++i) {
    auto e = std::make_unique<course::CourseEntry>("Entry " + std::to_string(i), 0, 0, 0);
    e->SessionCount = 10;
    e->SessionDates[0] = 46360.5;
    e->Phases[0].Value = 30;
    course.Items.push_back(std::move(e));
  }
  course.SetSavePath(path);
  course.Save();
}

void BM_ScanFullCourseFolder(benchmark::State& state) {
  tests::TempDir dir;
  std::filesystem::create_directories(dir / "IN");
  const std::pair<const char*, int> kinds[] = {{".dat4", 23}, {".arc4", 23}, {".tk6", 24}};
  for (const auto& [ext, count] : kinds) {
    for (int i = 0; i < count; ++i) MakeFullCourse(dir / "IN" / ("c" + std::to_string(i) + ext));
  }
  tests::WriteFile(dir / "v.ini", "[Langs]\nActiveLang=0\n[0]\n20=Taken\n21=of\n");
  messages::CreateMessageTable(dir / "v.ini");
  tests::FakeWindowSystem system;
  toolkit::Application app(system, &system.boxes);
  windows::MainWindow form(app, nullptr, dir.path());
  if (form.courseList.Count() != 70) state.SkipWithError("expected 70 courses");
  for (auto _ : state) form.RefillCourses();
  messages::DestroyMessageTable();
}
BENCHMARK(BM_ScanFullCourseFolder)->Unit(benchmark::kMillisecond);

}  // namespace
