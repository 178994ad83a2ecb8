#pragma once
// What the command-line tools share about their arguments: --help, -h and
// --version answered alike on every command, and wrong arguments said alike:
// what is wrong on one line, then the usage, on stderr, with status 2.

#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::tools {

enum class Asked { Run, Help, Version };

// The first of --help, -h and --version among the arguments; Run when none
// is there. Asked for anywhere, so that a half-typed command line still gets
// its usage.
Asked AskedFor(const std::vector<std::string>& args);

// For Help the usage, for Version "TOOL VERSION" (the project's version), on
// out; the exit status, 0.
int Answer(Asked asked, std::string_view tool, std::string_view usage, std::ostream& out);

// Wrong arguments: an unknown option, a missing value or operand, one too
// many. The text says what is wrong.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "PREFIX: WHAT" on one line and the usage after it, on err; the exit
// status, 2.
int WrongArguments(std::string_view prefix, std::string_view what, std::string_view usage,
                   std::ostream& err);

// Whether the argument is an option: it starts with '-' and is not "-"
// alone, which names standard input.
bool IsOption(std::string_view arg);

// The operands of a command whose only option, if any, is the flag `flag`
// (it sets *given). Another option is an ArgumentError.
std::vector<std::string> Operands(const std::vector<std::string>& args, std::string_view flag = {},
                                  bool* given = nullptr);

// Throws an ArgumentError unless there are the operands `names` names (the
// message names the first one missing) and, unless `more`, no others.
void RequireOperands(const std::vector<std::string>& operands,
                     std::initializer_list<std::string_view> names, bool more = false);

}  // namespace varnel::tools
