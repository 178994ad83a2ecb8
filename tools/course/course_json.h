#pragma once
// The JSON form of a course that the course tool reads and writes. Other
// programs rely on its field names.

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "course/course.h"

namespace varnel::tools {

class CourseJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every field of the course plus the computed ones (readable, entry_count,
// remaining_sessions, complete, and per entry spiritual, done_count, due).
nlohmann::ordered_json CourseToJson(const course::Course& course);

// Replaces the course's contents by the JSON form. Computed fields are
// ignored, absent fields count as zero or empty. Throws CourseJsonError with
// a message naming the offending field; the course is untouched then.
// Warnings (fields the layout of the course's SourcePath cannot store) are
// appended to `warnings`, one per line.
void CourseFromJson(const nlohmann::ordered_json& json, course::Course& course,
                    std::string& warnings);

// A double as JSON: a number that reads back to the same bits, or "nan",
// "inf", "-inf" for values that are not finite.
nlohmann::ordered_json DoubleToJson(double value);

}  // namespace varnel::tools
