// The zenity runner against a stand-in "zenity" script, the only program on
// PATH: the real process code, without a display.

#include "backends/posix/zenity_file_chooser.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "windows/file_services.h"

namespace varnel::tests {

using platform::FileChooserError;
using platform::FileChooserRequest;
using platform::FileChooserUnavailable;
using posix::ZenityArguments;
using posix::ZenityFileChooser;

namespace {

// As Add asks for a course.
FileChooserRequest CourseRequest() {
  FileChooserRequest request = windows::CourseOpenDialog();
  request.title = windows::OpenDialogTitle(platform::InterfaceLanguage::Russian);
  return request;
}

TEST(ZenityArguments, ModalTiedToAnXParentAndBlindToCase) {
  FileChooserRequest folderAndTwoFilters;
  folderAndTwoFilters.initialFolder = "/home/u/Рабочий стол";
  folderAndTwoFilters.filter =
      "Varnel Therapy Files (*.dat4)|*.dat4|Old (*.tk6;*.arc4)|*.tk6;*.ARC4|Last without patterns";
  const struct {
    const char* what;
    FileChooserRequest request;
    std::string parent;
    std::vector<std::string> expected;
  } cases[] = {
      {"the course dialog on X",
       CourseRequest(),
       "x11:1c00005",
       {"zenity", "--file-selection", "--modal", "--attach=29360133", "--title=Открыть",
        "--file-filter=Varnel Therapy Files (*.dat4) | *.[dD][aA][tT]4"}},
      {"no parent",
       CourseRequest(),
       "",
       {"zenity", "--file-selection", "--modal", "--title=Открыть",
        "--file-filter=Varnel Therapy Files (*.dat4) | *.[dD][aA][tT]4"}},
      {"a Wayland parent, which zenity cannot take",
       {},
       "wayland:abc",
       {"zenity", "--file-selection", "--modal"}},
      {"no X window in the name", {}, "x11:", {"zenity", "--file-selection", "--modal"}},
      {"not hex", {}, "x11:12zz", {"zenity", "--file-selection", "--modal"}},
      {"the X window 0", {}, "x11:0", {"zenity", "--file-selection", "--modal"}},
      {"folder and two filters",
       folderAndTwoFilters,
       "x11:A",
       {"zenity", "--file-selection", "--modal", "--attach=10", "--filename=/home/u/Рабочий стол/",
        "--file-filter=Varnel Therapy Files (*.dat4) | *.[dD][aA][tT]4",
        "--file-filter=Old (*.tk6;*.arc4) | *.[tT][kK]6 *.[aA][rR][cC]4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ZenityArguments(c.request, c.parent), c.expected);
  }
}

class ZenityTest : public ::testing::Test {
 protected:
  // A zenity that writes its arguments to a file, waits until the program's
  // loop has turned at least once while it is open (giving up with status 3
  // after a long spin, so that a frozen loop fails instead of hanging), prints
  // `output` and exits with `status`. Only shell built-ins: PATH holds nothing
  // else.
  void InstallZenity(const std::string& output, int status) {
    Install("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + (dir / "args").string() +
            "'\n" + "i=0\nwhile [ ! -e '" + Go().string() + "' ]; do\n" +
            "  i=$((i + 1)); [ $i -lt 20000000 ] || exit 3\ndone\n" + "printf '%s' '" + output +
            "'\n" + "exit " + std::to_string(status) + "\n");
    std::filesystem::remove(Go());
  }
  // A zenity that writes its pid and stays open until it is ended (by
  // absolute path: PATH holds nothing else); with `deaf` it does not hear
  // SIGTERM.
  void InstallLastingZenity(bool deaf) {
    Install(std::string(deaf ? "trap '' TERM\n" : "") + "echo $$ > '" + PidFile().string() +
            "'\nexec /bin/sleep 600\n");
  }
  void Install(const std::string& body) {
    tests::WriteFile(bin / "zenity", "#!/bin/sh\n" + body);
    ::chmod((bin / "zenity").c_str(), 0755);
  }
  std::filesystem::path Go() const { return dir / "go"; }
  std::filesystem::path PidFile() const { return dir / "pid"; }

  platform::OutsideDialogHost Host() {
    platform::OutsideDialogHost host;
    host.whileWaiting = [this] {
      ++turns;
      tests::WriteFile(Go(), "");
    };
    host.quitting = [this] { return quitAfterTurns >= 0 && turns >= quitAfterTurns; };
    host.parentWindow = [this] { return parent; };
    return host;
  }
  ZenityFileChooser Chooser(ZenityFileChooser::TieWindows tie = {}) {
    return ZenityFileChooser(Host(), 5, {}, std::move(tie));
  }

  TempDir dir;
  std::filesystem::path bin = [this] {
    std::filesystem::create_directory(dir / "bin");
    return dir / "bin";
  }();
  ScopedEnv path{"PATH", bin.string()};
  int turns = 0;
  int quitAfterTurns = -1;  // never
  std::string parent;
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallZenity(c.output, c.status);
    turns = 0;
    ZenityFileChooser chooser = Chooser();
    if (c.fails) {
      EXPECT_THROW(chooser.ChooseFileToOpen(CourseRequest()), FileChooserError);
    } else {
      EXPECT_EQ(chooser.ChooseFileToOpen(CourseRequest()), c.expected);
    }
    EXPECT_GE(turns, 1);  // the program's loop went on while zenity was open
  }
}

TEST_F(ZenityTest, ArgumentsReachZenityUnchangedWithoutAShell) {
  InstallZenity("", 1);
  FileChooserRequest request;
  request.title = "Open $(touch gotcha) \"it\"; *";
  request.initialFolder = "/tmp/with space";
  request.filter = "Varnel Therapy Files (*.dat4)|*.dat4";
  parent = "x11:400007";
  Chooser().ChooseFileToOpen(request);
  EXPECT_EQ(ReadFile(dir / "args"),
            "--file-selection\n"
            "--modal\n"
            "--attach=4194311\n"
            "--title=Open $(touch gotcha) \"it\"; *\n"
            "--filename=/tmp/with space/\n"
            "--file-filter=Varnel Therapy Files (*.dat4) | *.[dD][aA][tT]4\n");
}

// Told to quit while zenity is open: zenity is ended and reaped (its pid is
// free again), also one that does not hear SIGTERM, and nothing is chosen.
TEST_F(ZenityTest, AQuitEndsZenityAndChoosesNothing) {
  for (const bool deaf : {false, true}) {
    SCOPED_TRACE(deaf ? "deaf to SIGTERM" : "hears SIGTERM");
    InstallLastingZenity(deaf);
    std::filesystem::remove(PidFile());
    turns = 0;
    // Quits once zenity has said who it is.
    ZenityFileChooser chooser({[this] {
                                 ++turns;
                                 if (quitAfterTurns < 0 && std::filesystem::exists(PidFile()) &&
                                     !ReadFile(PidFile()).empty()) {
                                   quitAfterTurns = turns;
                                 }
                               },
                               [this] { return quitAfterTurns >= 0; },
                               {}},
                              5);
    EXPECT_EQ(chooser.ChooseFileToOpen(CourseRequest()), std::nullopt);
    quitAfterTurns = -1;
    ASSERT_TRUE(std::filesystem::exists(PidFile()));
    const pid_t pid = std::stoi(ReadFile(PidFile()));
    EXPECT_EQ(::kill(pid, 0), -1) << "zenity " << pid << " is still there";
    EXPECT_EQ(errno, ESRCH);
  }
}

// zenity's file selection takes --attach and drops it: the windows of its
// process are tied to the parent by the program itself, asked until it has
// done so, and only where there is a parent.
TEST_F(ZenityTest, TheWindowsOfZenityAreTiedToTheParentUntilDone) {
  for (const bool withParent : {true, false}) {
    SCOPED_TRACE(withParent ? "with a parent" : "without one");
    InstallZenity("/home/u/a.dat4\n", 0);
    parent = withParent ? "x11:1c00005" : "";
    std::vector<int> asked;
    Chooser([&asked](int pid) {
      asked.push_back(pid);
      return asked.size() == 2;
    }).ChooseFileToOpen(CourseRequest());
    if (!withParent) {
      EXPECT_TRUE(asked.empty());
      continue;
    }
    // The stand-in needs one turn; asked again after the first "not yet".
    ASSERT_GE(asked.size(), 1u);
    EXPECT_LE(asked.size(), 2u) << "asked again after it had tied them";
    EXPECT_GT(asked.front(), 0);
    for (const int pid : asked) EXPECT_EQ(pid, asked.front());
  }
}

// What the program set in its environment for itself alone (an empty compose
// table for its own input method) does not reach the chooser.
TEST_F(ZenityTest, ZenityGetsTheEnvironmentWithoutTheWithheldVariables) {
  Install("echo \"${XCOMPOSEFILE-unset} ${KEPT-unset}\" > '" + (dir / "env").string() +
          "'\nexit 1\n");
  ScopedEnv compose("XCOMPOSEFILE", "/dev/null");
  ScopedEnv kept("KEPT", "yes");
  ZenityFileChooser({}, 5, {"XCOMPOSEFILE"}).ChooseFileToOpen({});
  EXPECT_EQ(ReadFile(dir / "env"), "unset yes\n");
}

// The title is Russian whatever the user's locale. Where zenity's locale
// cannot carry it (C, a locale the machine lacks: GLib refuses the argument
// and zenity fails) zenity gets C.UTF-8; a locale that speaks UTF-8 it keeps.
TEST_F(ZenityTest, ZenityGetsALocaleThatCarriesAnyTitle) {
  Install("echo \"${LC_ALL-unset} ${LC_MESSAGES-unset} ${LANG-unset}\" > '" +
          (dir / "env").string() + "'\nexit 1\n");
  // No category of the test's own environment is to decide.
  std::deque<ScopedEnv> clean;
  for (const char* name : {"LC_ALL", "LANG", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE",
                           "LC_MONETARY", "LC_MESSAGES", "LC_PAPER", "LC_NAME", "LC_ADDRESS",
                           "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"}) {
    clean.emplace_back(name, std::nullopt);
  }
  constexpr const char* kMissing = "xx_XX.UTF-8";
  const struct {
    const char* what;
    std::optional<std::string> all, messages, lang;
    std::string expected;
  } cases[] = {
      {"the C locale", "C", {}, {}, "C.UTF-8 unset unset\n"},
      {"POSIX", {}, {}, "POSIX", "C.UTF-8 unset POSIX\n"},
      {"no locale named", {}, {}, {}, "C.UTF-8 unset unset\n"},
      {"messages in a missing locale", {}, kMissing, "C.UTF-8", "C.UTF-8 xx_XX.UTF-8 C.UTF-8\n"},
      {"all in a missing locale", kMissing, {}, {}, "C.UTF-8 unset unset\n"},
      {"Latin-1", {}, {}, "de_DE.ISO-8859-1", "C.UTF-8 unset de_DE.ISO-8859-1\n"},
      {"C.UTF-8", {}, {}, "C.UTF-8", "unset unset C.UTF-8\n"},
      {"an empty LC_ALL does not count", "", {}, "C.UTF-8", " unset C.UTF-8\n"},
      {"LC_ALL over a missing category", "C.UTF-8", kMissing, {}, "C.UTF-8 xx_XX.UTF-8 unset\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv all("LC_ALL", c.all);
    ScopedEnv messages("LC_MESSAGES", c.messages);
    ScopedEnv lang("LANG", c.lang);
    std::filesystem::remove(dir / "env");
    ZenityFileChooser({}, 5).ChooseFileToOpen(CourseRequest());
    EXPECT_EQ(ReadFile(dir / "env"), c.expected);
  }
}

// Without zenity another chooser may stand in, and the failure says so.
TEST_F(ZenityTest, WithoutZenityTheChooserIsUnavailable) {
  std::filesystem::remove(bin / "zenity");
  try {
    Chooser().ChooseFileToOpen({});
    ADD_FAILURE() << "no failure";
  } catch (const FileChooserUnavailable& failure) {
    EXPECT_STREQ(failure.what(), "The file chooser (zenity) is not installed.");
  }
}

}  // namespace
}  // namespace varnel::tests
