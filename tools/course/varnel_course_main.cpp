// varnel-course: shows what course files hold, makes them from JSON, draws
// single frames of the session display and shows the sessions log.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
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
#include "tools/course/code_image_command.h"
#include "tools/course/course_json.h"
#include "tools/course/course_text.h"
#include "tools/course/frame_command.h"
#include "tools/course/plan_json.h"
#include "tools/course/sessions_command.h"
#include "tools/course/tool_fonts.h"

namespace {

// Far above the JSON of the largest course the format can hold.
constexpr std::uint64_t kMaxJsonBytes = std::uint64_t{1} << 30;

using varnel::course::Course;

constexpr const char* kUsage =
    "usage: varnel-course dump [--json] FILE...\n"
    "       varnel-course make JSON OUT\n"
    "       varnel-course frame --figure N --size S --colour C [--code-image BMP]\n"
    "                           --out FILE.png\n"
    "       varnel-course code-image FILE.arc4 OUT.bmp\n"
    "       varnel-course plan FILE\n"
    "       varnel-course sessions FILE [--json]\n"
    "       varnel-course --version\n"
    "\n"
    "dump  prints each course: kind, title, entries with sessions taken, phases,\n"
    "      texts and extra block; --json prints the JSON form (one object, or an\n"
    "      array for several files). Exits 1 when a file would be listed as an\n"
    "      empty course (missing, unopenable or not a course file).\n"
    "make  writes the course described by JSON (\"-\" reads standard input) to OUT;\n"
    "      the layout follows OUT's extension (exactly \".arc4\": long layout).\n"
    "frame writes the 800x600 figure frame the session display would show as a PNG:\n"
    "      figure N (1..14) at size S (300 is full size) in palette colour C\n"
    "      (0..1279), over the code image BMP if given (pure green transparent).\n"
    "code-image writes the 800x600 code image of an .arc4 course (the values of its\n"
    "      extra block as lines of binary digits) to OUT as a 32-bit BMP, drawn with\n"
    "      the fonts the program uses.\n"
    "plan  prints as JSON what Start would play next, without playing it: the\n"
    "      entry chosen, whether the session is special, the phases' durations,\n"
    "      colours and rates, the session total and, for .arc4, the splash.\n"
    "sessions prints the sessions log FILE (one JSON record per line): per session\n"
    "      a line with its time, course file, entry, outcome, presentation and\n"
    "      refresh rate, then a row per phase with nominal rate and duration,\n"
    "      measured duration, cycles, half-period mean +- sd, missed refreshes\n"
    "      and clock steps; --json prints the records as one JSON array. Lines\n"
    "      that hold no record are reported as FILE:LINE and skipped (exit 1).\n";

int Dump(const std::vector<std::string>& args) {
  bool asJson = false;
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (a == "--json")
      asJson = true;
    else
      files.push_back(a);
  }
  if (files.empty()) {
    std::cerr << kUsage;
    return 2;
  }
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
    if (asJson) {
      all.push_back(varnel::tools::CourseToJson(course));
    } else {
      if (i > 0) std::cout << "\n";
      std::cout << varnel::tools::CourseToText(course);
    }
  }
  if (asJson) std::cout << (files.size() == 1 ? all[0] : all).dump(2) << "\n";
  return status;
}

int Plan(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << kUsage;
    return 2;
  }
  Course course(varnel::platform::PathFromUtf8(args[0]));
  const std::string reason = varnel::tools::UnreadableReason(course);
  if (!reason.empty()) {
    std::cerr << "varnel-course: " << args[0] << ": " << reason << "\n";
    return 1;
  }
  std::cout << varnel::tools::PlanToJson(course).dump(2) << "\n";
  return 0;
}

int Make(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string& input = args[0];
  const std::string& out = args[1];
  const std::filesystem::path outPath = varnel::platform::PathFromUtf8(out);
  nlohmann::ordered_json json;
  try {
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

}  // namespace

int main(int argc, char** argv) {
  // Dates read as the program shows them, with the system's separator.
  std::setlocale(LC_ALL, "");
  varnel::platform::SetDateSeparator(varnel::platform::SystemDateSeparator());
  std::vector<std::string> args = varnel::platform::ProgramArguments(argc, argv);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "--version") {
    std::cout << "varnel-course " << VARNEL_VERSION << "\n";
    return 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  try {
    if (command == "dump") return Dump(args);
    if (command == "make") return Make(args);
    if (command == "plan") return Plan(args);
    if (command == "frame") return varnel::tools::FrameCommand(args, std::cerr);
    if (command == "sessions") return varnel::tools::SessionsCommand(args, std::cout, std::cerr);
    if (command == "code-image") {
      return varnel::tools::CodeImageCommand(args, varnel::tools::MakeToolFonts, std::cerr);
    }
  } catch (const std::exception& e) {
    std::cerr << "varnel-course: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "varnel-course: unknown command \"" << command << "\"\n" << kUsage;
  return 2;
}
