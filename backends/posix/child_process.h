#pragma once
// Another program run to its end as a child of this one, its standard output
// read meanwhile: the desktop's file chooser, the GL probe helper.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnel::posix {

struct ChildOptions {
  // Variables of this program's environment the child does not get (those
  // the program set for itself alone).
  std::vector<std::string> withheld;
  // Any UTF-8 argument reaches the child as it is: where the locale its
  // environment names cannot carry it (C, or one the machine does not have),
  // the child gets LC_ALL=C.UTF-8.
  bool utf8Locale = false;
  // The child's standard error goes nowhere instead of to this program's.
  bool quiet = false;
  // Called every `pollMs` or sooner while the child runs, so that the
  // program's windows keep painting.
  std::function<void()> whileWaiting;
  int pollMs = 50;
  // Asked after each whileWaiting; once true the child is asked to end
  // (SIGTERM), killed when it has not within a while, and reaped.
  std::function<bool()> stop;
  // Told the child's pid once it runs (to find its windows, say).
  std::function<void(int pid)> started;
  // After this long the child is killed (SIGKILL); none: it may take as
  // long as it likes.
  std::optional<std::chrono::milliseconds> timeLimit;
  // What is kept of its output; the rest is read and dropped.
  std::size_t outputLimit = std::size_t{1} << 20;
};

struct ChildRun {
  enum class End {
    Exited,      // by itself: `code` is its exit status
    Signalled,   // ended by a signal (a crash): `code` is the signal
    TimedOut,    // killed at the time limit
    Stopped,     // ended on a stop
    NotStarted,  // `code` is the system's error (ENOENT: no such program)
    Lost,        // it could not be waited for: `code` is the system's error
  };
  End end = End::NotStarted;
  int code = 0;
  std::string output;
  bool ExitedWith(int status) const { return end == End::Exited && code == status; }
};

// Runs `arguments[0]` (looked up on PATH unless it holds a slash) with the
// arguments as they are, without a shell, and waits for its end; a child
// still running when a callback throws is ended and reaped first.
// The child starts with no signal blocked and a plain SIGPIPE.
ChildRun RunChild(const std::vector<std::string>& arguments, const ChildOptions& options);

}  // namespace varnel::posix
