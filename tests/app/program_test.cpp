// Start-up over the fake window system and an injected single-instance guard:
// which box each failure shows, the exit code, and the folders it leaves.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/temp_files.h"
#include "tests/support/fake_window_system.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {

using app::ProgramServices;
using app::RunProgram;
namespace {

namespace fs = std::filesystem;
using platform::InstanceClaim;

// One start-up: what the guard answers and the state of the library file, then what is expected.
// For the two library failures the text is only the beginning of the box's text, since the path
// after it changes with the temporary folder.
struct StartupCase {
  const char* what;
  InstanceClaim claim;
  enum class Library { Missing, NotPe, Good } library;
  int exitCode;
  std::optional<std::string> text;  // the box's text; nullopt: no box
  std::string caption;
  bool inCreated;
};

// Runs the program from a portable folder over the fake window system, with
// the guard claimed as `claim` says; its exit code.
int RunPortable(const fs::path& folder, InstanceClaim claim, tests::FakeWindowSystem& system) {
  ProgramServices services{system,
                           folder / "varnel",
                           {folder, folder},
                           [claim] { return claim; },
                           /*exitAfterFirstPaint=*/true,
                           nullptr,
                           &system.boxes};
  return RunProgram(services);
}

TEST(StartupTest, EachFailureShowsItsBoxAndEndsBeforeTheCourseFolder) {
  using Library = StartupCase::Library;
  const std::string missing = "missing library: ";
  const std::string broken = "library not loaded: ";
  const StartupCase cases[] = {
      {"guard cannot be made", InstanceClaim::Failed, Library::Good, 0,
       "Error create file mapping!", "Error", false},
      {"a copy already runs", InstanceClaim::AlreadyRunning, Library::Good, 0,
       "Application already Run!", "Error", false},
      {"library missing", InstanceClaim::Claimed, Library::Missing, 0, missing, "Start-up", false},
      {"library is no PE file", InstanceClaim::Claimed, Library::NotPe, 0, broken, "Start-up",
       false},
      {"all well, IN made", InstanceClaim::Claimed, Library::Good, 0, std::nullopt, "", true},
  };
  for (const StartupCase& c : cases) {
    SCOPED_TRACE(c.what);
    tests::TempDir dir;
    tests::WriteFile(dir / "varnel.ini", "[Langs]\nActiveLang=1\n[1]\n21=\"" + missing +
                                             "\"\n22=Start-up\n23=\"" + broken + "\"\n");
    const fs::path library = dir / "dll" / "datares.dll";
    if (c.library != Library::Missing) {
      fs::create_directories(library.parent_path());
      if (c.library == Library::Good) {
        fs::copy_file(VARNEL_SKIN_LIBRARY, library);
      } else {
        tests::WriteFile(library, "MZ but nothing more");
      }
    }

    tests::FakeWindowSystem system;
    int claims = 0;
    ProgramServices services{system,
                             dir / "varnel",
                             {dir.path(), dir.path()},
                             [&] {
                               ++claims;
                               return c.claim;
                             },
                             /*exitAfterFirstPaint=*/true,
                             nullptr,
                             &system.boxes};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunProgram(services), c.exitCode);
    const std::string printed = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(claims, 1);
    const auto& shown = system.boxes.Shown();
    if (!c.text) {
      EXPECT_TRUE(shown.empty());
      EXPECT_EQ(printed, "");
    } else {
      ASSERT_EQ(shown.size(), 1u);
      const platform::MessageBoxRequest& box = shown[0].request;
      // The library's boxes name the path after the message's text.
      const std::string expected =
          c.library == Library::Good ? *c.text : *c.text + library.string();
      EXPECT_EQ(box.text, expected);
      EXPECT_EQ(box.caption, c.caption);
      EXPECT_EQ(box.icon, platform::MessageIcon::Error);
      EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
      // And the same on stderr, for a terminal the program was started from.
      EXPECT_EQ(printed, "varnel: " + c.caption + ": " + expected + "\n");
    }
    EXPECT_EQ(fs::exists(dir / "in") || fs::exists(dir / "IN"), c.inCreated);
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

// Hostile files where the ini and the library belong: a FIFO (which would
// block the reader), a link to a device that never ends, a file far larger
// than any real one. Each ends start-up at once with the box of a file that
// cannot be used.
TEST(StartupTest, AnIniOrLibraryThatIsNoRegularFileOrTooLargeEndsWithItsBox) {
  enum class Hostile { Fifo, EndlessDevice, Huge };
  const auto make = [](const fs::path& path, Hostile kind) {
    switch (kind) {
      case Hostile::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
      case Hostile::EndlessDevice: fs::create_symlink("/dev/urandom", path); break;
      case Hostile::Huge:
        fs::resize_file((tests::WriteFile(path, "[Langs]\n"), path), 17 << 20);
        break;
    }
  };
  const struct {
    const char* what;
    bool ini;  // else the library
    Hostile kind;
    int exitCode;
    std::string says;
  } cases[] = {
      {"ini is a FIFO", true, Hostile::Fifo, 1, "is not a regular file"},
      {"ini is a link to /dev/urandom", true, Hostile::EndlessDevice, 1, "is not a regular file"},
      {"ini of 17 MiB", true, Hostile::Huge, 1, "is larger than 16777216 bytes"},
      {"library is a FIFO", false, Hostile::Fifo, 0, "missing library: "},
      {"library is a link to /dev/urandom", false, Hostile::EndlessDevice, 0, "missing library: "},
      {"library of 17 MiB", false, Hostile::Huge, 0, "library not loaded: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tests::TempDir dir;
    fs::create_directories(dir / "dll");
    if (c.ini) {
      make(dir / "varnel.ini", c.kind);
      fs::copy_file(VARNEL_SKIN_LIBRARY, dir / "dll" / "datares.dll");
    } else {
      tests::WriteFile(dir / "varnel.ini",
                       "[Langs]\nActiveLang=1\n[1]\n21=\"missing library: \"\n"
                       "23=\"library not loaded: \"\n");
      make(dir / "dll" / "datares.dll", c.kind);
    }
    tests::FakeWindowSystem system;
    EXPECT_EQ(RunPortable(dir.path(), InstanceClaim::Claimed, system), c.exitCode);
    ASSERT_EQ(system.boxes.Shown().size(), 1u);
    EXPECT_NE(system.boxes.Shown()[0].request.text.find(c.says), std::string::npos)
        << system.boxes.Shown()[0].request.text;
    EXPECT_FALSE(fs::exists(dir / "IN"));
  }
}

// What a copy killed between writing a temporary file and renaming it left
// in IN and in the data folder goes at the next start, under the guard; a
// copy that does not get the guard touches nothing.
TEST(StartupTest, TheTemporaryFilesOfAKilledCopyAreRemovedUnderTheGuard) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const auto gone = static_cast<std::uint64_t>(child);
  for (const InstanceClaim claim : {InstanceClaim::AlreadyRunning, InstanceClaim::Claimed}) {
    SCOPED_TRACE(claim == InstanceClaim::Claimed ? "claimed" : "already running");
    tests::TempDir dir;
    tests::WriteFile(dir / "varnel.ini", "[Langs]\nActiveLang=1\n");
    fs::create_directories(dir / "dll");
    fs::copy_file(VARNEL_SKIN_LIBRARY, dir / "dll" / "datares.dll");
    fs::create_directories(dir / "IN");
    const fs::path course = dir / "IN" / platform::TempFileName("a.dat4", gone, 0);
    const fs::path image = dir / platform::TempFileName("a.bmp", gone, 1);
    tests::WriteFile(course, "half a course");
    tests::WriteFile(image, "half a picture");
    tests::FakeWindowSystem system;
    RunPortable(dir.path(), claim, system);
    const bool kept = claim != InstanceClaim::Claimed;
    EXPECT_EQ(fs::exists(course), kept);
    EXPECT_EQ(fs::exists(image), kept);
  }
}

// The boxes' buttons speak the message table's language, as the system's
// own boxes speak the user's: Russian for language 0, English otherwise.
TEST(StartupTest, BoxButtonsSpeakTheMessageTablesLanguage) {
  const struct {
    const char* language;
    platform::InterfaceLanguage expected;
  } cases[] = {
      {"0", platform::InterfaceLanguage::Russian},
      {"1", platform::InterfaceLanguage::English},
      {"2", platform::InterfaceLanguage::English},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    tests::TempDir dir;
    tests::WriteFile(dir / "varnel.ini", std::string("[Langs]\nActiveLang=") + c.language + "\n");
    tests::FakeWindowSystem system;
    RunPortable(dir.path(), InstanceClaim::AlreadyRunning, system);
    ASSERT_EQ(system.boxes.Shown().size(), 1u);
    EXPECT_EQ(system.boxes.Shown()[0].request.language, c.expected);
  }
}

// An installed copy: its folder is never written; the user's data folder gets
// the ini file and the sample courses, and a data folder that cannot be made
// ends start-up with a box naming it.
TEST(StartupTest, AnInstalledCopyKeepsItsDataInTheUsersFolder) {
  tests::TempDir dir;
  const fs::path program = dir / "program";
  fs::create_directories(program / "dll");
  fs::create_directories(program / "IN");
  fs::copy_file(VARNEL_SKIN_LIBRARY, program / "dll" / "datares.dll");
  const std::string shipped = "[Langs]\r\nActiveLang=01\r\n[1]\r\n8=none\r\n";
  tests::WriteFile(program / "varnel.ini", shipped);
  tests::WriteFile(program / "IN" / "sample.dat4", "course");
  tests::WriteFile(dir / "file", "");

  const struct {
    const char* what;
    fs::path data;
    int exitCode;
  } cases[] = {
      {"data folder made", dir / "home" / "varnel", 0},
      {"data folder blocked by a file", dir / "file" / "varnel", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tests::FakeWindowSystem system;
    ProgramServices services{system,
                             program / "varnel",
                             {program, c.data},
                             [] { return InstanceClaim::Claimed; },
                             /*exitAfterFirstPaint=*/true,
                             nullptr,
                             &system.boxes};
    services.userLocale = [] { return "en_GB.UTF-8"; };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunProgram(services), c.exitCode);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> programFiles;
    for (const auto& entry : fs::recursive_directory_iterator(program)) {
      programFiles.push_back(fs::relative(entry.path(), program).string());
    }
    std::sort(programFiles.begin(), programFiles.end());
    EXPECT_EQ(programFiles, (std::vector<std::string>{"IN", "IN/sample.dat4", "dll",
                                                      "dll/datares.dll", "varnel.ini"}));
    EXPECT_EQ(tests::ReadFile(program / "varnel.ini"), shipped);
    if (c.exitCode == 0) {
      EXPECT_TRUE(system.boxes.Shown().empty());
      EXPECT_EQ(printed, "");
      // Read and written there: the language is stored back in decimal.
      EXPECT_EQ(tests::ReadFile(c.data / "varnel.ini"),
                "[Langs]\r\nActiveLang=1\r\n[1]\r\n8=none\r\n");
      EXPECT_EQ(tests::ReadFile(c.data / "IN" / "sample.dat4"), "course");
    } else {
      ASSERT_EQ(system.boxes.Shown().size(), 1u);
      const platform::MessageBoxRequest& box = system.boxes.Shown()[0].request;
      EXPECT_NE(box.text.find(c.data.string()), std::string::npos) << box.text;
      EXPECT_EQ(box.caption, "Error");
      EXPECT_EQ(box.icon, platform::MessageIcon::Error);
      EXPECT_EQ(printed, "varnel: Error: " + box.text + "\n");
    }
  }
}

// The first start of an installed copy gives the user's new ini the user's
// language; later starts, the shipped file and a portable copy keep theirs.
TEST(StartupTest, TheFirstStartOfAnInstalledCopySpeaksTheUsersLanguage) {
  const struct {
    const char* locale;
    const char* language;
  } cases[] = {
      {"ru_RU.UTF-8", "0"}, {"ru_UA", "0"}, {"en_US.UTF-8", "1"},
      {"de_DE.UTF-8", "1"}, {"C", "1"},     {"", "1"},
  };
  const std::string shipped = "; texts\n[Langs]\nActiveLang=0\n\n[0]\n8=нет\n[1]\n8=none\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    tests::TempDir dir;
    const fs::path program = dir / "program";
    fs::create_directories(program / "dll");
    fs::copy_file(VARNEL_SKIN_LIBRARY, program / "dll" / "datares.dll");
    tests::WriteFile(program / "varnel.ini", shipped);
    const fs::path data = dir / "home" / "varnel";
    tests::FakeWindowSystem system;
    ProgramServices services{system,
                             program / "varnel",
                             {program, data},
                             [] { return InstanceClaim::Claimed; },
                             /*exitAfterFirstPaint=*/true,
                             nullptr,
                             &system.boxes};
    services.userLocale = [&c] { return std::string(c.locale); };
    ASSERT_EQ(RunProgram(services), 0);
    // Only the language changed, the rest as shipped; no copy left over.
    std::string expected = shipped;
    expected.replace(expected.find("ActiveLang=0") + 11, 1, c.language);
    EXPECT_EQ(tests::ReadFile(data / "varnel.ini"), expected);
    EXPECT_EQ(tests::ReadFile(program / "varnel.ini"), shipped);
    EXPECT_FALSE(fs::exists(data / ".varnel.ini.new"));

    // The user's own choice stands at the next start, whatever the locale.
    tests::WriteFile(data / "varnel.ini", "[Langs]\nActiveLang=2\n");
    tests::FakeWindowSystem again;
    ProgramServices next{
        again,   program / "varnel", {program, data}, [] { return InstanceClaim::Claimed; }, true,
        nullptr, &again.boxes};
    next.userLocale = services.userLocale;
    ASSERT_EQ(RunProgram(next), 0);
    EXPECT_EQ(tests::ReadFile(data / "varnel.ini"), "[Langs]\nActiveLang=2\n");
  }

  // A portable copy reads the file beside it as it is.
  tests::TempDir dir;
  fs::create_directories(dir / "dll");
  fs::copy_file(VARNEL_SKIN_LIBRARY, dir / "dll" / "datares.dll");
  tests::WriteFile(dir / "varnel.ini", shipped);
  tests::FakeWindowSystem system;
  ProgramServices services{system,
                           dir / "varnel",
                           {dir.path(), dir.path()},
                           [] { return InstanceClaim::Claimed; },
                           /*exitAfterFirstPaint=*/true,
                           nullptr,
                           &system.boxes};
  services.userLocale = [] { return "en_US.UTF-8"; };
  ASSERT_EQ(RunProgram(services), 0);
  EXPECT_EQ(tests::ReadFile(dir / "varnel.ini"), shipped);
}

// The desktop's factor, fixed by the test.
class FixedScale final : public platform::DesktopScale {
 public:
  explicit FixedScale(int factor) : m_factor(factor) {}
  int Factor() override { return m_factor; }

 private:
  int m_factor;
};

// Keeps the bounds every window was made with.
class RecordingWindowSystem final : public tests::FakeWindowSystem {
 public:
  std::unique_ptr<platform::NativeWindow> CreateWindow(
      const platform::WindowOptions& options) override {
    made.push_back(options.bounds);
    return FakeWindowSystem::CreateWindow(options);
  }
  std::vector<base::Rect> made;
};

TEST(StartupTest, TheMainWindowTakesTheDesktopsScaleUnlessTheIniFileFixesOne) {
  struct Case {
    const char* setting;  // nullptr: no such line
    int desktop;
    base::Rect window;
    bool complaint;
  };
  const Case cases[] = {
      {nullptr, 1, {192, 144, 640, 480}, false},  {nullptr, 2, {1280, 600, 1280, 960}, false},
      {"auto", 2, {1280, 600, 1280, 960}, false}, {"1", 2, {1600, 840, 640, 480}, false},
      {"2", 1, {1280, 600, 1280, 960}, false},    {"two", 2, {1280, 600, 1280, 960}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting ? c.setting : "no setting") + ", desktop " +
                 std::to_string(c.desktop));
    tests::TempDir dir;
    std::string ini = "[Langs]\nActiveLang=0\n";
    if (c.setting) ini += std::string("[Display]\nScale=") + c.setting + "\n";
    tests::WriteFile(dir / "varnel.ini", ini);
    fs::create_directories(dir / "dll");
    fs::copy_file(VARNEL_SKIN_LIBRARY, dir / "dll" / "datares.dll");
    RecordingWindowSystem system;
    system.SetScreenSize(c.desktop == 1 && !c.setting ? base::Size{1024, 768}
                                                      : base::Size{3840, 2160});
    FixedScale scale(c.desktop);
    ProgramServices services{system,
                             dir / "varnel",
                             {dir.path(), dir.path()},
                             [] { return InstanceClaim::Claimed; },
                             /*exitAfterFirstPaint=*/true,
                             nullptr,
                             &system.boxes,
                             &scale};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunProgram(services), 0);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(system.made.empty());
    EXPECT_EQ(system.made.front(), c.window);
    EXPECT_EQ(printed.find("varnel: [Display] Scale=two is not auto, 1, 2 or 3") == 0, c.complaint)
        << printed;
  }
}

}  // namespace
}  // namespace varnel::tests