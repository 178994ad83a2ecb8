/*
 * Parses the arguments of the display check, runs its window modally and prints the outcome. A
 * caller parses first and goes on to the run only when it got arguments; an int means that the
 * request or mistake has been answered and is the exit status. The run takes the report or the
 * failure text out of the window and turns it into output and a status of 0, 1 or 2.
 */
#include "tools/display_check/check_command.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "display/display_check.h"
#include "tools/cli/command_line.h"

namespace varnel::tools {

namespace {

// The usage text below spells this limit out as 1..600, so the two change together.
constexpr int kMaxSeconds = 600;
constexpr const char* kTool = "varnel-display-check";

constexpr const char* kUsage =
    "usage: varnel-display-check [--seconds N] [--json]\n"
    "       varnel-display-check --help | --version\n"
    "\n"
    "Checks whether this display plays sessions with exact timing: opens the\n"
    "session's full-screen window on the present path a session takes and for N\n"
    "seconds presents two dark greys a few levels apart, which does not flicker\n"
    "visibly (Escape ends it early), then reports the screen size, the present\n"
    "path, the refresh rate of the display mode and the one measured, whether\n"
    "presents wait for the retrace, what a present costs and the refreshes\n"
    "missed, with a verdict: \"Exact\" or \"Not exact\" and why, or \"Cannot\n"
    "judge\" where the window system tells only when frames were handed over,\n"
    "not when they reached the screen.\n"
    "\n"
    "  --seconds N  how long to present: 1..600, default 5\n"
    "  --json       the report as one JSON object\n"
    "  -h, --help   this usage;  --version  the version\n"
    "\n"
    "Exit status: 0 when sessions play with exact timing here, 1 when that is not\n"
    "known (not exact, or it cannot be judged), 2 on wrong arguments or when the\n"
    "check could not run.\n";

CheckArguments Parse(const std::vector<std::string>& args) {
  CheckArguments arguments;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      arguments.json = true;
    } else if (arg == "--seconds") {
      if (i + 1 >= args.size()) throw ArgumentError("--seconds needs a value");
      // Stepping i consumes the value, so "--seconds --json" takes "--json" as the number and
      // refuses it.
      const std::string& text = args[++i];
      char* end = nullptr;
      const long value = std::strtol(text.c_str(), &end, 10);
      // The whole text must be the number: "5s" stops at the s and is refused. A number too large
      // for long comes back as the largest long, above the limit, so the cast below always fits.
      if (text.empty() || *end != '\0' || value < 1 || value > kMaxSeconds) {
        throw ArgumentError("--seconds takes a whole number from 1 to " +
                            std::to_string(kMaxSeconds) + ", not \"" + text + "\"");
      }
      arguments.seconds = static_cast<int>(value);
    } else {
      throw ArgumentError(std::string(IsOption(arg) ? "unknown option" : "unexpected argument") +
                          " \"" + arg + "\"");
    }
  }
  return arguments;
}

}  // namespace

std::variant<CheckArguments, int> ParseCheckArguments(const std::vector<std::string>& args) {
  if (const Asked asked = AskedFor(args); asked != Asked::Run) {
    return Answer(asked, kTool, kUsage, std::cout);
  }
  try {
    return Parse(args);
  } catch (const ArgumentError& wrong) {
    return WrongArguments(kTool, wrong.what(), kUsage, std::cerr);
  }
}

int RunDisplayCheck(toolkit::Application& app, windows::DisplayCheckServices services,
                    const CheckArguments& arguments) {
  std::optional<display::DisplayCheckReport> report;
  std::string failure;
  {
    // The window lives only in this block, so its report and failure text are taken out before it
    // is destroyed.
    windows::DisplayCheckWindow window(app, std::move(services), arguments.seconds);
    window.ShowModal();
    report = window.Report();
    failure = window.FailureText();
  }
  if (!report) {
    std::fprintf(stderr, "varnel-display-check: %s\n",
                 failure.empty() ? "the check was ended before it began" : failure.c_str());
    return 2;
  }
  // The temporary string lasts until fputs returns, so its c_str() stays valid for the call.
  std::fputs(arguments.json ? display::DisplayCheckJson(*report).c_str()
                            : display::DisplayCheckText(*report).c_str(),
             stdout);
  return report->exactTiming ? 0 : 1;
}

}  // namespace varnel::tools
