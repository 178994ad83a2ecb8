#pragma once
// varnel-course's usage: the whole tool's, and each command's, for --help and
// after wrong arguments.

#include <filesystem>
#include <string>
#include <string_view>

namespace varnel::tools {

// The sessions log of the program beside this tool (the tools are installed
// beside it): sessions.jsonl in the data folder, found as the program finds
// it. Empty when that copy has no data folder (an installed one whose user
// has no home folder).
std::filesystem::path OwnSessionsLog();

// The whole tool's usage. `ownLog` (as OwnSessionsLog gives it) is named
// where the sessions command says where it looks without a FILE.
std::string ToolUsage(const std::filesystem::path& ownLog);

// One command's usage; empty for a command the tool does not have.
std::string CommandUsage(std::string_view command, const std::filesystem::path& ownLog);

}  // namespace varnel::tools
