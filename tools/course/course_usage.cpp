/*
 * Builds the help text of varnel-course from one table of commands and finds the sessions log that
 * the text mentions. ToolUsage walks the whole table and CommandUsage picks one row; both go
 * through Synopsis and Text, so a command reads the same in either. The log's path is passed in by
 * the caller, normally from OwnSessionsLog, and an empty path means that there is no log to name.
 */
#include "tools/course/course_usage.h"

#include <array>

#include "display/session_record.h"
#include "platform/desktop_folders.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/program_folders.h"

namespace varnel::tools {

namespace {

// The views point into string literals, which live as long as the program, so a row owns nothing.
struct Command {
  std::string_view name;
  std::string_view synopsis;  // after "varnel-course NAME"
  std::string_view text;      // each line indented by six
};

// The order here is the order in the tool's usage. Each text ends with a newline, which Text
// relies on when it appends a further line.
constexpr std::array<Command, 6> kCommands{{
    {"dump", "[--json] FILE...",
     "      prints each course: kind, title, entries with sessions taken, phases,\n"
     "      texts and extra block; --json prints the JSON form (one object, or an\n"
     "      array for several files). Exits 1 when a file would be listed as an\n"
     "      empty course (missing, unopenable or not a course file).\n"},
    {"make", "JSON OUT",
     "      writes the course described by JSON (\"-\" reads standard input) to OUT;\n"
     "      the layout follows OUT's extension (exactly \".arc4\": long layout).\n"},
    {"frame", "--figure N --size S --colour C [--code-image BMP] --out FILE.png",
     "      writes the 800x600 figure frame the session display would show as a PNG:\n"
     "      figure N (1..14) at size S (300 is full size) in palette colour C\n"
     "      (0..1279), over the code image BMP if given (pure green transparent).\n"},
    {"code-image", "FILE.arc4 OUT.bmp",
     "      writes the 800x600 code image of an .arc4 course (the values of its\n"
     "      extra block as lines of binary digits) to OUT as a 32-bit BMP, drawn with\n"
     "      the fonts the program uses.\n"},
    {"plan", "FILE",
     "      prints as JSON what Start would play next, without playing it: the\n"
     "      entry chosen, whether the session is special, the phases' durations,\n"
     "      colours and rates, the session total and, for .arc4, the splash.\n"},
    {"sessions", "[FILE] [--json]",
     "      prints the sessions log FILE (one JSON record per line): per session\n"
     "      a line with its time, course file, entry, outcome, presentation and\n"
     "      refresh rate, then a row per phase with nominal rate and duration,\n"
     "      measured duration, cycles, half-period mean +- sd, missed refreshes\n"
     "      and clock steps, and a line per phase change with how long the\n"
     "      screen showed its picture across it against the time due; --json\n"
     "      prints the records as one JSON array. Lines that hold no record are\n"
     "      reported as FILE:LINE and skipped (exit 1).\n"
     "      Without FILE it reads the log of the program beside this tool:\n"
     "      sessions.jsonl in its data folder, which for an installed copy is the\n"
     "      user's (~/.local/share/varnel, %LOCALAPPDATA%\\Varnel on Windows)\n"
     "      and for a portable one the program's own folder.\n"},
}};

constexpr std::string_view kEveryCommand =
    "Every command also takes --help (-h) and --version. Wrong arguments exit 2.\n";

// `lead` is either "usage: " or seven spaces, the same width, so the command names stand in one
// column.
std::string Synopsis(const Command& command, std::string_view lead) {
  return std::string(lead) + "varnel-course " + std::string(command.name) + " " +
         std::string(command.synopsis) + "\n";
}

// Where the sessions command looks here, as its text's last line.
std::string OwnLogLine(const std::filesystem::path& ownLog) {
  // An empty path is explained rather than printed, with the platform's own wording for what is
  // missing.
  if (ownLog.empty()) {
    return "      Here there is none: the program is an installed copy and the user\n"
           "      has no home folder for its data (" +
           platform::UserDataHomeMissing() + ").\n";
  }
  return "      Here that is " + platform::Utf8Of(ownLog) + ".\n";
}

// The extra line is tied to the row by its name: renaming "sessions" in the table alone would
// silently drop it.
std::string Text(const Command& command, const std::filesystem::path& ownLog) {
  std::string text(command.text);
  if (command.name == "sessions") text += OwnLogLine(ownLog);
  return text;
}

}  // namespace

std::filesystem::path OwnSessionsLog() {
  const platform::ProgramFolders folders =
      platform::ProgramFoldersFor(platform::ExecutableFolder());
  // Joining an empty folder with the log's name would give a bare file name, which would be looked
  // up in the current directory.
  if (folders.data.empty()) return {};
  return folders.data / display::kSessionLogName;
}

std::string ToolUsage(const std::filesystem::path& ownLog) {
  std::string usage;
  for (const Command& command : kCommands) {
    // `usage` is empty only before the first row, so just that row gets the "usage: " lead.
    usage += Synopsis(command, usage.empty() ? "usage: " : "       ");
  }
  usage += "       varnel-course --help | --version\n";
  for (const Command& command : kCommands) {
    usage += "\n" + std::string(command.name) + "\n" + Text(command, ownLog);
  }
  usage += "\n" + std::string(kEveryCommand);
  return usage;
}

// The name must match a row exactly. A known command gives a text that is not empty, so a caller
// can tell an unknown one by the empty result.
std::string CommandUsage(std::string_view name, const std::filesystem::path& ownLog) {
  for (const Command& command : kCommands) {
    if (command.name != name) continue;
    return Synopsis(command, "usage: ") + "\n" + Text(command, ownLog) + "\n" +
           std::string(kEveryCommand);
  }
  return {};
}

}  // namespace varnel::tools
