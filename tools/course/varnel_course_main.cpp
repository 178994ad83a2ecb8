// varnel-course: shows what course files hold, makes them from JSON, draws
// single frames of the session display and shows the sessions log.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <clocale>

#include "course/course.h"
#include "platform/date_format.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/program_folders.h"
#include "tools/cli/command_line.h"
#include "tools/course/code_image_command.h"
#include "tools/course/course_json.h"
#include "tools/course/course_text.h"
#include "tools/course/course_usage.h"
#include "tools/course/frame_command.h"
#include "tools/course/plan_json.h"
#include "tools/course/sessions_command.h"
#include "tools/course/tool_fonts.h"

namespace {

// Far above the JSON of the largest course the format can hold.
constexpr std::uint64_t kMaxJsonBytes = std::uint64_t{1} << 30;

using varnel::course::Course;

// Shows the courses in the order given, as text straight away or gathered into one JSON array that
// is printed after the loop. An unreadable file is reported on stderr and makes the status 1, but
// the loop goes on, so later files are still shown.
int Dump(const std::vector<std::string>& args) {
  bool asJson = false;
  const std::vector<std::string> files = varnel::tools::Operands(args, "--json", &asJson);
  varnel::tools::RequireOperands(files, {"FILE"}, true);
  int status = 0;
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < files.size(); ++i) {
    Course course(varnel::platform::PathFromUtf8(files[i]));
    const std::string reason = varnel::tools::UnreadableReason(course);
    if (!reason.empty()) {
      std::cerr << "varnel-course: " << files[i] << ": " << reason
                << " (the program lists it as an empty course)\n";
      status = 1;
    }
    // An unreadable course gets its place here too, so the n-th element of the array belongs to
    // the n-th FILE.
    if (asJson) {
      all.push_back(varnel::tools::CourseToJson(course));
    } else {
      if (i > 0) std::cout << "\n";
      std::cout << varnel::tools::CourseToText(course);
    }
  }
  // One FILE prints its object bare; two print an array of two, so the shape of the output follows
  // the number of files.
  if (asJson) std::cout << (files.size() == 1 ? all[0] : all).dump(2) << "\n";
  return status;
}

// Takes no options, so after the operand check args[0] is the file itself. Unlike Dump, it stops
// with 1 at an unreadable course and leaves stdout empty.
int Plan(const std::vector<std::string>& args) {
  varnel::tools::RequireOperands(varnel::tools::Operands(args), {"FILE"});
  Course course(varnel::platform::PathFromUtf8(args[0]));
  const std::string reason = varnel::tools::UnreadableReason(course);
  if (!reason.empty()) {
    std::cerr << "varnel-course: " << args[0] << ": " << reason << "\n";
    return 1;
  }
  std::cout << varnel::tools::PlanToJson(course).dump(2) << "\n";
  return 0;
}

// Works in stages, each ending with 1 on failure: read and parse the JSON, fill the course in
// memory, save it. Saving comes last, so a failure before it leaves an existing OUT as it was.
int Make(const std::vector<std::string>& args) {
  varnel::tools::RequireOperands(varnel::tools::Operands(args), {"JSON", "OUT"});
  const std::string& input = args[0];
  const std::string& out = args[1];
  const std::filesystem::path outPath = varnel::platform::PathFromUtf8(out);
  nlohmann::ordered_json json;
  try {
    // "-" stands for standard input; its parse is in the same try as the file's, so bad JSON from
    // either is reported below under the name given.
    if (input == "-") {
      json = nlohmann::ordered_json::parse(std::cin);
    } else {
      const varnel::platform::WholeFile file =
          varnel::platform::ReadWholeFile(varnel::platform::PathFromUtf8(input), kMaxJsonBytes);
      if (!file) {
        std::cerr << "varnel-course: cannot open " << input << ": it " << file.failure << "\n";
        return 1;
      }
      json = nlohmann::ordered_json::parse(file.bytes);
    }
  } catch (const nlohmann::ordered_json::exception& e) {
    std::cerr << "varnel-course: " << input << ": not valid JSON: " << e.what() << "\n";
    return 1;
  }

  // Built apart from the file and written only when the whole JSON is sound.
  // An absolute path, so that saving never falls back to the program's
  // "out" folder for a bare file name.
  Course course(std::filesystem::absolute(outPath),
                varnel::platform::OutFolder(varnel::platform::ExecutableFolder()));
  std::string warnings;
  try {
    varnel::tools::CourseFromJson(json, course, warnings);
  } catch (const varnel::tools::CourseJsonError& e) {
    std::cerr << "varnel-course: " << input << ": " << e.what() << "; nothing written\n";
    return 1;
  }
  if (!warnings.empty()) std::cerr << "varnel-course: warning: " << warnings;
  course.SetSavePath(outPath);
  if (!course.Save()) {
    std::cerr << "varnel-course: cannot write " << out << "\n";
    return 1;
  }
  return 0;
}

constexpr const char* kTool = "varnel-course";

// The command's return value becomes the program's exit status. main has already looked the name
// up with CommandUsage, so a new command needs both a usage there and a branch here; with only the
// usage it reaches the throw, which main reports with status 1.
int RunCommand(const std::string& command, const std::vector<std::string>& args,
               const std::filesystem::path& ownLog) {
  if (command == "dump") return Dump(args);
  if (command == "make") return Make(args);
  if (command == "plan") return Plan(args);
  if (command == "frame") return varnel::tools::FrameCommand(args, std::cerr);
  if (command == "sessions") {
    return varnel::tools::SessionsCommand(args, ownLog, std::cout, std::cerr);
  }
  if (command == "code-image") {
    return varnel::tools::CodeImageCommand(args, varnel::tools::MakeToolFonts, std::cerr);
  }
  // Every command the usage has is run above.
  throw std::logic_error("varnel-course has no command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  using varnel::tools::Asked;
  // Dates read as the program shows them, with the system's separator.
  std::setlocale(LC_ALL, "");
  varnel::platform::SetDateSeparator(varnel::platform::SystemDateSeparator());
  std::vector<std::string> args = varnel::platform::ProgramArguments(argc, argv);
  const std::filesystem::path ownLog = varnel::tools::OwnSessionsLog();
  const std::string usage = varnel::tools::ToolUsage(ownLog);
  if (args.empty()) {
    return varnel::tools::WrongArguments(kTool, "no command given", usage, std::cerr);
  }
  // An option in the first place belongs to the tool, not to a command, and only this word is
  // looked at: "--help dump" answers with the general usage, "dump --help" with dump's own further
  // down.
  if (varnel::tools::IsOption(args[0])) {
    const Asked asked = varnel::tools::AskedFor({args[0]});
    if (asked != Asked::Run) return varnel::tools::Answer(asked, kTool, usage, std::cout);
    return varnel::tools::WrongArguments(kTool, "unknown option \"" + args[0] + "\"", usage,
                                         std::cerr);
  }
  const std::string command = args[0];
  const std::string commandUsage = varnel::tools::CommandUsage(command, ownLog);
  if (commandUsage.empty()) {
    return varnel::tools::WrongArguments(kTool, "unknown command \"" + command + "\"", usage,
                                         std::cerr);
  }
  // Plan and Make read their operands from args[0] on, so the command's name has to go first:
  // "plan FILE" leaves just FILE.
  args.erase(args.begin());
  // Asked before the command checks its operands, so "dump --help" is answered although FILE is
  // absent.
  if (const Asked asked = varnel::tools::AskedFor(args); asked != Asked::Run) {
    return varnel::tools::Answer(asked, kTool, commandUsage, std::cout);
  }
  try {
    return RunCommand(command, args, ownLog);
  } catch (const varnel::tools::ArgumentError& e) {
    // The prefix names the command too, as in "varnel-course: make", and the usage shown is that
    // command's.
    return varnel::tools::WrongArguments(std::string(kTool) + ": " + command, e.what(),
                                         commandUsage, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << kTool << ": " << e.what() << "\n";
    return 1;
  }
}
