#pragma once
// Whether the locale a child gets from its environment can carry any UTF-8
// text, and one that can.

#include <string>
#include <vector>

namespace varnel::posix {

// True when a program started with `environment` ("NAME=value" entries) and
// setting its locale from it gets one whose character set is UTF-8: every
// category names a locale the machine has (else the whole setting fails and
// the program stays in C) and the text one is UTF-8.
bool SpeaksUtf8(const std::vector<std::string>& environment);

// `environment` as it is where it speaks UTF-8, else with LC_ALL=C.UTF-8 in
// place of any LC_ALL.
std::vector<std::string> SpeakingUtf8(std::vector<std::string> environment);

}  // namespace varnel::posix
