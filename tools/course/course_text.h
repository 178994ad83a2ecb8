#pragma once
// The course as text for a person reading a terminal.

#include <string>

#include "course/course.h"

namespace varnel::tools {

std::string CourseToText(const course::Course& course);

// Why the program would show the file as an empty course; "" when readable.
std::string UnreadableReason(const course::Course& course);

}  // namespace varnel::tools
