#include "tools/display_check/check_command.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/display_check.h"

namespace varnel::tools {

namespace {

constexpr int kMaxSeconds = 600;

void Usage() {
  std::fprintf(stderr, "usage: varnel-display-check [--seconds N] [--json]   (N: 1..%d)\n",
               kMaxSeconds);
}

}  // namespace

std::optional<CheckArguments> ParseCheckArguments(const std::vector<std::string>& args) {
  CheckArguments arguments;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      arguments.json = true;
    } else if (arg == "--seconds" && i + 1 < args.size()) {
      const char* const text = args[++i].c_str();
      char* end = nullptr;
      const long value = std::strtol(text, &end, 10);
      if (*end != '\0' || value < 1 || value > kMaxSeconds) {
        Usage();
        return std::nullopt;
      }
      arguments.seconds = static_cast<int>(value);
    } else {
      Usage();
      return std::nullopt;
    }
  }
  return arguments;
}

int RunDisplayCheck(toolkit::Application& app, windows::DisplayCheckServices services,
                    const CheckArguments& arguments) {
  std::optional<display::DisplayCheckReport> report;
  std::string failure;
  {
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
  std::fputs(arguments.json ? display::DisplayCheckJson(*report).c_str()
                            : display::DisplayCheckText(*report).c_str(),
             stdout);
  return report->exactTiming ? 0 : 1;
}

}  // namespace varnel::tools
