/*
 * Answers --help and --version on the given stream, and tells the caller by an exit status or
 * nullopt whether the run ends there. The first argument alone decides. The help text takes its
 * paragraph about data from WhereDataLives, which words it by the kind of copy.
 */
#include "app/program_arguments.h"

#include "app/program.h"
#include "platform/desktop_folders.h"
#include "platform/path_text.h"

namespace varnel::app {

namespace {

std::string WhereDataLives(const platform::ProgramFolders& folders) {
  // Tested first, because the sentence below would otherwise end without a path.
  if (folders.data.empty()) {
    return "This copy is installed and keeps its data in the user's folder, but there is\n"
           "none to keep it in (" +
           platform::UserDataHomeMissing() + ").\n";
  }
  // The chosen literal is made a std::string so that + can join the rest; two character pointers
  // cannot be added.
  return std::string(folders.PerUser() ? "This copy is installed; its"
                                       : "This copy is portable; its") +
         " courses (IN), settings (varnel.ini), out/ and\n"
         "sessions log (sessions.jsonl) are in " +
         platform::Utf8Of(folders.data) + "\n";
}

}  // namespace

std::optional<int> AnswerProgramArguments(const std::vector<std::string>& args,
                                          const platform::ProgramFolders& folders,
                                          std::ostream& out) {
  if (args.empty()) return std::nullopt;
  // `--version extra` prints the version, while `extra --version` gives nullopt.
  if (args[0] == "--version") {
    out << kCommandName << " " << VARNEL_VERSION << "\n";
    return 0;
  }
  if (args[0] != "--help") return std::nullopt;
  out << "usage: " << kCommandName << " [--help | --version]\n"
      << "\n"
         "Plays light-flicker therapy courses (\"Информационная терапия\"): the main\n"
         "window lists the course files of the folder IN; Start plays one session\n"
         "full screen and then stamps its date into the course file. Any other\n"
         "argument is ignored.\n"
         "\n"
      << WhereDataLives(folders)
      << "\n"
         "The manual page: varnel(1); the tools beside the program: varnel-course(1),\n"
         "varnel-display-check(1).\n";
  return 0;
}

}  // namespace varnel::app
