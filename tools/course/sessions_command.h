#pragma once
// varnel-course sessions: the program's sessions log, one JSON object per
// line as the program writes it, shown as a table per session or as one JSON
// array, so that a session's timing can be looked at without a JSON tool.

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "display/session_record.h"

namespace varnel::tools {

// The record on one line of the log, or what is wrong with the line. Members
// it does not know are skipped (a later version may add some); every known
// one must be there with its type. A number written as null (it was not
// finite) reads as not-a-number.
std::variant<display::SessionRecord, std::string> SessionRecordFromLine(std::string_view line);

// The record as the table shows it: a line naming the session, a line of
// column titles and a row per phase, each ended by a line break.
std::string SessionRecordToText(const display::SessionRecord& record);

// The whole command on its arguments (those after "sessions": [FILE]
// [--json]); without FILE it reads `ownLog`, the log of the program beside the
// tool (empty: that copy has none). A line that holds no record is reported
// on err as FILE:LINE: reason and skipped; empty lines are skipped silently.
// 0 when every line was read, 1 when one was not or the file cannot be read.
// Bad arguments throw an ArgumentError (tools/cli).
int SessionsCommand(const std::vector<std::string>& args, const std::filesystem::path& ownLog,
                    std::ostream& out, std::ostream& err);

}  // namespace varnel::tools
