// Programs run as children through the system's shell and tools: their
// output, how they ended, and that none outlives the call.

#include "backends/posix/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace varnel::tests {

using posix::ChildOptions;
using posix::ChildRun;
using posix::RunChild;

namespace {

ChildRun Shell(const std::string& script, ChildOptions options = {}) {
  options.pollMs = 5;
  return RunChild({"/bin/sh", "-c", script}, options);
}

TEST(ChildProcessTest, TellsHowTheChildEndedAndWhatItPrinted) {
  const struct {
    const char* script;
    ChildRun::End end;
    int code;
    std::string output;
  } cases[] = {
      {"printf 'one\\ntwo'", ChildRun::End::Exited, 0, "one\ntwo"},
      {"echo partial; exit 3", ChildRun::End::Exited, 3, "partial\n"},
      {"echo before; kill -SEGV $$", ChildRun::End::Signalled, SIGSEGV, "before\n"},
      // Its output closed early, the child still runs a while.
      {"exec >&-; sleep 0.2; exit 4", ChildRun::End::Exited, 4, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const ChildRun run = Shell(c.script);
    EXPECT_EQ(run.end, c.end);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.output, c.output);
  }
}

TEST(ChildProcessTest, AMissingProgramIsNotStarted) {
  const ChildRun run = RunChild({"/nonexistent/varnel-gl-probe"}, {});
  EXPECT_EQ(run.end, ChildRun::End::NotStarted);
  EXPECT_EQ(run.code, ENOENT);
  EXPECT_EQ(RunChild({}, {}).end, ChildRun::End::NotStarted);
}

// Killed at its limit, whether it keeps its output open or not, and reaped:
// its process is gone when the call returns.
TEST(ChildProcessTest, AChildPastItsTimeLimitIsKilledAndGone) {
  for (const char* script : {"echo $$; exec sleep 60", "echo $$; exec >&-; exec sleep 60"}) {
    SCOPED_TRACE(script);
    ChildOptions options;
    options.timeLimit = std::chrono::milliseconds(200);
    const ChildRun run = Shell(script, options);
    EXPECT_EQ(run.end, ChildRun::End::TimedOut);
    const pid_t pid = static_cast<pid_t>(std::stol(run.output));
    EXPECT_NE(::kill(pid, 0), 0) << "process " << pid << " still there";
  }
}

// Stopped while it runs (once it has said who it is), the child is ended and
// reaped, also one that does not hear SIGTERM; `started` named that child.
TEST(ChildProcessTest, AStopEndsTheChildEvenOneDeafToSigterm) {
  for (const bool deaf : {false, true}) {
    SCOPED_TRACE(deaf ? "deaf to SIGTERM" : "hears SIGTERM");
    const TempDir dir;
    const std::filesystem::path pidFile = dir / "pid";
    int started = 0;
    ChildOptions options;
    options.started = [&started](int pid) { started = pid; };
    options.stop = [&pidFile] {
      const std::string text = std::filesystem::exists(pidFile) ? ReadFile(pidFile) : "";
      return text.ends_with('\n');
    };
    const ChildRun run = Shell(std::string(deaf ? "trap '' TERM; " : "") + "echo $$ > '" +
                                   pidFile.string() + "'; exec sleep 60",
                               options);
    EXPECT_EQ(run.end, ChildRun::End::Stopped);
    ASSERT_TRUE(std::filesystem::exists(pidFile));
    const pid_t pid = static_cast<pid_t>(std::stol(ReadFile(pidFile)));
    EXPECT_EQ(started, pid);
    EXPECT_EQ(::kill(pid, 0), -1) << "process " << pid << " still there";
    EXPECT_EQ(errno, ESRCH);
  }
}

TEST(ChildProcessTest, OutputPastTheLimitIsDroppedAndQuietSilencesStandardError) {
  ChildOptions options;
  options.outputLimit = 10;
  options.quiet = true;
  ::testing::internal::CaptureStderr();
  const ChildRun run = Shell("echo on stderr >&2; head -c 100000 /dev/zero | tr '\\0' x", options);
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(run.ExitedWith(0));
  EXPECT_EQ(run.output, "xxxxxxxxxx");
  EXPECT_EQ(stderrText, "");

  ::testing::internal::CaptureStderr();
  Shell("echo on stderr >&2");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "on stderr\n");
}

}  // namespace
}  // namespace varnel::tests
