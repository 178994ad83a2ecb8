#pragma once
// The course tool run as a user runs it, through the shell, for the tests of
// its commands.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "tests/support/temp_dir.h"

namespace varnel::tests {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// A path as one shell word.
inline std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Runs the shell command line, its output caught in files of `dir` that are
// gone again afterwards, so a test can still see what else the tool wrote.
inline ToolRun RunShell(const std::string& command, const TempDir& dir) {
  const auto out = dir / "stdout.txt";
  const auto err = dir / "stderr.txt";
  const std::string line = command + " >" + Quote(out) + " 2>" + Quote(err);
  const int raw = std::system(line.c_str());
  ToolRun run{WEXITSTATUS(raw), ReadFile(out), ReadFile(err)};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

// Runs `varnel-course ARGS` (see RunShell).
inline ToolRun RunTool(const std::string& args, const TempDir& dir) {
  return RunShell(std::string(VARNEL_COURSE_TOOL) + " " + args, dir);
}

}  // namespace varnel::tests