#pragma once
// varnel-display-check's arguments, its run on a window system and its
// report, the same on every system; each system's main gives it the window
// system and graphics.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/application.h"
#include "windows/display_check_window.h"

namespace varnel::tools {

struct CheckArguments {
  int seconds = 5;
  bool json = false;
};

// [--seconds N] [--json], the arguments after the program's name. Or the
// exit status when they are answered without a check: 0 after the usage or
// the version on stdout (--help, -h, --version), 2 after what is wrong and
// the usage on stderr.
std::variant<CheckArguments, int> ParseCheckArguments(const std::vector<std::string>& args);

// Runs the check window modally and prints its report; returns the exit
// status (0 exact, 1 not exact, 2 when the check could not run).
int RunDisplayCheck(toolkit::Application& app, windows::DisplayCheckServices services,
                    const CheckArguments& arguments);

}  // namespace varnel::tools
