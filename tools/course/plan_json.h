#pragma once
// What Start would play next for a course, as JSON, without playing it.

#include <nlohmann/json.hpp>

#include "course/course.h"

namespace varnel::tools {

// { "is_arc4", "chosen_index", "played_index", "done_sum", "special",
//   "durations", "colours", "rates", "session_total", "show_code_image",
//   and for an .arc4 course "splash" }. played_index is null when the course
//   has no entry to play.
nlohmann::ordered_json PlanToJson(const course::Course& course);

}  // namespace varnel::tools
