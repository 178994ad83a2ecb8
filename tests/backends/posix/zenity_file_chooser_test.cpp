// The zenity runner against a stand-in "zenity" script, the only program on
// PATH: the real process code, without a display.

#include "backends/posix/zenity_file_chooser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {

using platform::FileChooserError;
using platform::FileChooserRequest;
using posix::ZenityFileChooser;

namespace {

class ZenityTest : public ::testing::Test {
 protected:
  // A zenity that writes its arguments to a file, waits until the program's
  // loop has turned at least once while it is open (giving up with status 3
  // after a long spin, so that a frozen loop fails instead of hanging), prints
  // `output` and exits with `status`. Only shell built-ins: PATH holds nothing
  // else.
  void InstallZenity(const std::string& output, int status) {
    const std::string script =
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
        (dir / "args").string() + "'\n" + "i=0\nwhile [ ! -e '" + Go().string() + "' ]; do\n" +
        "  i=$((i + 1)); [ $i -lt 20000000 ] || exit 3\ndone\n" + "printf '%s' '" + output + "'\n" +
        "exit " + std::to_string(status) + "\n";
    tests::WriteFile(bin / "zenity", script);
    ::chmod((bin / "zenity").c_str(), 0755);
    std::filesystem::remove(Go());
  }
  std::filesystem::path Go() const { return dir / "go"; }

  ZenityFileChooser Chooser() {
    return ZenityFileChooser(
        [this] {
          ++turns;
          tests::WriteFile(Go(), "");
        },
        5);
  }

  TempDir dir;
  std::filesystem::path bin = [this] {
    std::filesystem::create_directory(dir / "bin");
    return dir / "bin";
  }();
  ScopedEnv path{"PATH", bin.string()};
  int turns = 0;
};

TEST_F(ZenityTest, TheChosenPathCancelAndFailureComeFromOutputAndExitStatus) {
  struct Case {
    const char* what;
    std::string output;
    int status;
    std::optional<std::filesystem::path> expected;
    bool fails = false;
  };
  const Case cases[] = {
      {"chosen", "/home/u/Desktop/a b.dat4\n", 0, "/home/u/Desktop/a b.dat4"},
      {"no extension: the default one", "/home/u/course\n", 0, "/home/u/course.dat4"},
      {"other extension kept", "/home/u/course.tk6\n", 0, "/home/u/course.tk6"},
      {"cancelled", "", 1, std::nullopt},
      {"broken", "", 5, std::nullopt, true},
  };
  FileChooserRequest request;
  request.defaultExtension = "dat4";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallZenity(c.output, c.status);
    turns = 0;
    ZenityFileChooser chooser = Chooser();
    if (c.fails) {
      EXPECT_THROW(chooser.ChooseFileToOpen(request), FileChooserError);
    } else {
      EXPECT_EQ(chooser.ChooseFileToOpen(request), c.expected);
    }
    EXPECT_GE(turns, 1);  // the program's loop went on while zenity was open
  }
}

TEST_F(ZenityTest, ArgumentsReachZenityUnchangedWithoutAShell) {
  InstallZenity("", 1);
  FileChooserRequest request;
  request.title = "Open $(touch gotcha) \"it\"; *";
  request.initialFolder = "/tmp/with space";
  request.filter = "Varnel Therapy Files (*.dat4)|*.dat4|Old (*.tk6;*.arc4)|*.tk6;*.arc4";
  Chooser().ChooseFileToOpen(request);
  EXPECT_EQ(ReadFile(dir / "args"),
            "--file-selection\n"
            "--title=Open $(touch gotcha) \"it\"; *\n"
            "--filename=/tmp/with space/\n"
            "--file-filter=Varnel Therapy Files (*.dat4) | *.dat4\n"
            "--file-filter=Old (*.tk6;*.arc4) | *.tk6 *.arc4\n");
}

// What the program set in its environment for itself alone (an empty compose
// table for its own input method) does not reach the chooser.
TEST_F(ZenityTest, ZenityGetsTheEnvironmentWithoutTheWithheldVariables) {
  tests::WriteFile(bin / "zenity", "#!/bin/sh\necho \"${XCOMPOSEFILE-unset} ${KEPT-unset}\" > '" +
                                       (dir / "env").string() + "'\nexit 1\n");
  ::chmod((bin / "zenity").c_str(), 0755);
  ScopedEnv compose("XCOMPOSEFILE", "/dev/null");
  ScopedEnv kept("KEPT", "yes");
  ZenityFileChooser([] {}, 5, {"XCOMPOSEFILE"}).ChooseFileToOpen({});
  EXPECT_EQ(ReadFile(dir / "env"), "unset yes\n");
}

TEST_F(ZenityTest, WithoutZenityTheFailureSaysSo) {
  std::filesystem::remove(bin / "zenity");
  try {
    Chooser().ChooseFileToOpen({});
    ADD_FAILURE() << "no failure";
  } catch (const FileChooserError& failure) {
    EXPECT_STREQ(failure.what(), "The file chooser (zenity) is not installed.");
  }
}

}  // namespace
}  // namespace varnel::tests