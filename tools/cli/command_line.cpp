/*
 * Sorts a tool's arguments into help or version requests, flags and operands, and writes the
 * matching answers. AskedFor and Answer work as a pair, while Operands and RequireOperands throw
 * ArgumentError, whose text suits the `what` of WrongArguments.
 */
#include "tools/cli/command_line.h"

namespace varnel::tools {

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

Asked AskedFor(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") return Asked::Help;
    if (arg == "--version") return Asked::Version;
  }
  return Asked::Run;
}

int Answer(Asked asked, std::string_view tool, std::string_view usage, std::ostream& out) {
  if (asked == Asked::Version) {
    out << tool << " " << VARNEL_VERSION << "\n";
  } else {
    out << usage;
  }
  return 0;
}

int WrongArguments(std::string_view prefix, std::string_view what, std::string_view usage,
                   std::ostream& err) {
  err << prefix << ": " << what << "\n" << usage;
  return 2;
}

bool IsOption(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

// Whoever passes a flag must pass `given` too, since it is written without a null check. It is
// only ever set to true, so the caller sets it to false beforehand.
std::vector<std::string> Operands(const std::vector<std::string>& args, std::string_view flag,
                                  bool* given) {
  std::vector<std::string> operands;
  for (const std::string& arg : args) {
    if (!IsOption(arg)) {
      operands.push_back(arg);
    } else if (!flag.empty() && arg == flag) {
      *given = true;
    } else {
      throw ArgumentError("unknown option " + Quoted(arg));
    }
  }
  return operands;
}

void RequireOperands(const std::vector<std::string>& operands,
                     std::initializer_list<std::string_view> names, bool more) {
  // The count of operands is also the index of the first one missing: with one given for two
  // names, names.begin()[1] is reported.
  if (operands.size() < names.size()) {
    throw ArgumentError(std::string(names.begin()[operands.size()]) + " is missing");
  }
  if (!more && operands.size() > names.size()) {
    throw ArgumentError("unexpected argument " + Quoted(operands[names.size()]));
  }
}

}  // namespace varnel::tools
