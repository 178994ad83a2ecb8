// Reading and writing a large course: from a file and in memory.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "course/course.h"
#include "course/course_codec.h"

namespace {

namespace fs = std::filesystem;
using varnel::course::Course;
using varnel::course::CourseEntry;

constexpr int kEntries = 300;

// Owns a fresh directory for one benchmark run and removes it with its contents on destruction, so
// it must outlive every use of a path inside it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string;
    // afterwards it holds the real name.
    std::string pattern = (fs::temp_directory_path() / "varnel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code form reports failure without throwing, which matters in a destructor; a
    // failed removal is ignored.
    fs::remove_all(m_path, ec);
  }
  // A copy would remove the same directory a second time, perhaps while the other is still using
  // it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return m_path; }

 private:
  fs::path m_path;
};

// 300 entries with every session slot half used, the spiritual-therapy entry
// among them with three texts.
void Fill(Course& course) {
  course.Title = "Bench course";
  for (int i = 0; i < kEntries; ++i) {
    // With 300 entries this is index 150; the others are named "Organ 0" to "Organ 299", without
    // "Organ 150".
    const bool spiritual = i == kEntries / 2;
    auto e = std::make_unique<CourseEntry>(
        spiritual ? varnel::course::SpiritualBlockName : "Organ " + std::to_string(i), 1.0, 2.0,
        3.0);
    e->SessionCount = 70;
    // Fills 35 of the 70 counted sessions, with dates from 45000.5 to 45034.5.
    for (int s = 0; s < 35; ++s) {
      e->SessionDates[static_cast<std::size_t>(s)] = 45000.5 + s;
    }
    if (spiritual) {
      // A long non-ASCII text, a shorter ASCII one and an empty one, so that differing lengths and
      // characters are covered.
      e->AddText(std::u16string(2000, u'\u0416'));
      e->AddText(std::u16string(500, u'a'));
      e->AddText(u"");
    }
    course.Items.push_back(std::move(e));
  }
}

void BM_LoadDat4(benchmark::State& state) {
  TempDir dir;
  const fs::path path = dir.path() / "bench.dat4";
  {
    // Scoped so that the course written here is gone before timing starts.
    Course course(path);
    Fill(course);
    course.SetSavePath(path);
    if (!course.Save()) {
      state.SkipWithError("cannot write the course");
      return;
    }
  }
  for (auto _ : state) {
    // Each pass times the destruction of the course as well as its construction from the path.
    Course course(path);
    benchmark::DoNotOptimize(course.Items.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_LoadDat4);

// Includes the flushes that make the replacement safe, which dominate.
void BM_SaveDat4(benchmark::State& state) {
  TempDir dir;
  const fs::path path = dir.path() / "bench.dat4";
  Course course(path);
  Fill(course);
  course.SetSavePath(path);
  // The first pass creates the file; later ones replace it.
  for (auto _ : state) {
    if (!course.Save()) {
      state.SkipWithError("cannot write the course");
      // SkipWithError does not leave the loop by itself.
      break;
    }
  }
}
BENCHMARK(BM_SaveDat4)->Unit(benchmark::kMillisecond);

void BM_Encode(benchmark::State& state) {
  Course course{fs::path()};
  Fill(course);
  // Outlives the loop's buffer, so the last encoded length is still there for the throughput
  // figure.
  std::size_t size = 0;
  for (auto _ : state) {
    const auto bytes = varnel::course::EncodeCourse(course, false);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Encode);

void BM_Decode(benchmark::State& state) {
  Course source{fs::path()};
  Fill(source);
  // Encoded once, outside the timed loop.
  const auto bytes = varnel::course::EncodeCourse(source, false);
  for (auto _ : state) {
    // A new source and course each pass, so nothing carries over from the pass before.
    varnel::course::MemoryByteSource in(bytes);
    Course course{fs::path()};
    benchmark::DoNotOptimize(varnel::course::DecodeCourse(in, false, course));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Decode);

}  // namespace
