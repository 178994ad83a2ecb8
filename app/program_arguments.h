#pragma once
// The program's command line. It reads no argument but the two a user tries
// first, --help and --version; anything else is ignored, as it always was.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/program_folders.h"

namespace varnel::app {

// For --help (what the program is, where this copy keeps its data, the
// manual page) or --version as the first argument: prints it on out and
// returns the exit status, 0; the program then ends before any window or
// the single-instance guard. nullopt for any other command line: the
// program runs.
std::optional<int> AnswerProgramArguments(const std::vector<std::string>& args,
                                          const platform::ProgramFolders& folders,
                                          std::ostream& out);

}  // namespace varnel::app
