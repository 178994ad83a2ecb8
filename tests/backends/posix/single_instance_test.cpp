/*
 * Tests that one process at a time can hold a named claim, using forked copies as rival program
 * starts. Children report the claim's outcome as one small number, through their exit status or a
 * pipe. Those that must keep the claim sleep in pause() until Kill ends and reaps them.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace varnel::tests {

using platform::InstanceClaim;
using platform::SingleInstanceGuard;

namespace {

// A name no other test run uses.
std::string UniqueName(const char* what) {
  // Call this in the parent before forking and pass the name on: a child has another pid and would
  // build another name.
  return std::string("varnel-test-") + what + "-" + std::to_string(::getpid());
}

// The claim a separate process gets, as the program's second copy would.
InstanceClaim ClaimInChild(const std::string& name) {
  // The child leaves by _exit, so it never runs the parent's remaining tests or destructors. Once
  // waitpid returns the child is gone, and a claim it got has ended with it.
  const pid_t child = ::fork();
  if (child == 0) {
    SingleInstanceGuard guard;
    ::_exit(static_cast<int>(SingleInstanceGuard::Claim(name, guard)));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return static_cast<InstanceClaim>(WEXITSTATUS(status));
}

// A process that claims `name`, reports through a pipe and holds the claim
// until it is killed.
pid_t StartHolder(const std::string& name, InstanceClaim& claim) {
  int report[2];
  if (::pipe(report) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    SingleInstanceGuard guard;
    const char result = static_cast<char>(SingleInstanceGuard::Claim(name, guard));
    if (::write(report[1], &result, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(report[1]);
  char result = -1;
  // The read blocks until the child has tried to claim, so the outcome is settled on return. With
  // the parent's write end closed, a child that dies early gives end of file, which counts as
  // Failed.
  if (::read(report[0], &result, 1) != 1) result = static_cast<char>(InstanceClaim::Failed);
  ::close(report[0]);
  claim = static_cast<InstanceClaim>(result);
  return child;
}

// Waiting after SIGKILL matters: kill() returns before the process is necessarily gone, and a
// claim made too soon could still find it holding the name.
void Kill(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(SingleInstance, SecondCopyIsTurnedAwayUntilTheFirstEnds) {
  const std::string name = UniqueName("second");
  {
    SingleInstanceGuard guard;
    ASSERT_EQ(SingleInstanceGuard::Claim(name, guard), InstanceClaim::Claimed);
    EXPECT_TRUE(guard.Holds());
    EXPECT_EQ(ClaimInChild(name), InstanceClaim::AlreadyRunning);
    // A second guard in the same process is refused too, not just one in another process.
    SingleInstanceGuard again;
    EXPECT_EQ(SingleInstanceGuard::Claim(name, again), InstanceClaim::AlreadyRunning);
    EXPECT_FALSE(again.Holds());
  }
  EXPECT_EQ(ClaimInChild(name), InstanceClaim::Claimed) << "given up with the guard";
}

TEST(SingleInstance, KilledHolderNeverBlocksTheNextStart) {
  const std::string name = UniqueName("killed");
  InstanceClaim held = InstanceClaim::Failed;
  const pid_t holder = StartHolder(name, held);
  ASSERT_GT(holder, 0);
  ASSERT_EQ(held, InstanceClaim::Claimed);
  SingleInstanceGuard guard;
  EXPECT_EQ(SingleInstanceGuard::Claim(name, guard), InstanceClaim::AlreadyRunning);
  Kill(holder);  // as a crash would end it: no clean-up runs
  // The guard that was refused above is used again, so a failed claim must leave it fit for
  // another try.
  EXPECT_EQ(SingleInstanceGuard::Claim(name, guard), InstanceClaim::Claimed);
}

TEST(SingleInstance, CopiesStartedAtOnceLeaveExactlyOne) {
  const std::string name = UniqueName("race");
  constexpr int kCopies = 8;
  int go[2];
  int results[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(results), 0);
  std::vector<pid_t> copies;
  for (int i = 0; i < kCopies; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(go[1]);
      char c;
      (void)::read(go[0], &c, 1);  // returns when the parent closes its end
      SingleInstanceGuard guard;
      const char result = static_cast<char>(SingleInstanceGuard::Claim(name, guard));
      if (::write(results[1], &result, 1) != 1) ::_exit(1);
      // The winner stays alive holding the claim. If it exited, a slower copy could claim the name
      // as well and the count would be two.
      for (;;) ::pause();
    }
    copies.push_back(child);
  }
  ::close(go[0]);
  ::close(results[1]);
  ::close(go[1]);  // all copies claim now

  int claimed = 0;
  int turnedAway = 0;
  for (int i = 0; i < kCopies; ++i) {
    char result = -1;
    // One byte per copy, in whatever order they finish; with 8 copies the tally must be 1 claimed
    // and 7 turned away.
    ASSERT_EQ(::read(results[0], &result, 1), 1);
    claimed += result == static_cast<char>(InstanceClaim::Claimed);
    turnedAway += result == static_cast<char>(InstanceClaim::AlreadyRunning);
  }
  ::close(results[0]);
  for (pid_t child : copies) Kill(child);
  EXPECT_EQ(claimed, 1);
  EXPECT_EQ(turnedAway, kCopies - 1);
}

TEST(SingleInstance, ProgramsStartedByTheHolderDoNotInheritTheClaim) {
  const std::string name = UniqueName("exec");
  SingleInstanceGuard guard;
  ASSERT_EQ(SingleInstanceGuard::Claim(name, guard), InstanceClaim::Claimed);
  pid_t child = 0;
  char program[] = "sleep";
  char seconds[] = "30";
  char* argv[] = {program, seconds, nullptr};
  ASSERT_EQ(::posix_spawnp(&child, program, nullptr, nullptr, argv, environ), 0);
  // The sleep program is still running here, so a claim that had leaked into it would outlast this
  // release and the next guard would be refused.
  guard.Release();
  SingleInstanceGuard next;
  EXPECT_EQ(SingleInstanceGuard::Claim(name, next), InstanceClaim::Claimed);
  Kill(child);
}

// An empty name and one of 200 characters must give Failed, not AlreadyRunning, and leave the
// guard holding nothing.
TEST(SingleInstance, UnusableNamesFail) {
  for (const std::string& name : {std::string(), std::string(200, 'x')}) {
    SingleInstanceGuard guard;
    EXPECT_EQ(SingleInstanceGuard::Claim(name, guard), InstanceClaim::Failed) << name.size();
    EXPECT_FALSE(guard.Holds());
  }
}

}  // namespace
}  // namespace varnel::tests
