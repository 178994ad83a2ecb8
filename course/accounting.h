#pragma once
// How sessions of an organ entry are counted, stamped and saved, and when a
// course is complete. Everything is computed afresh from SessionDates and
// SessionCount.

#include <cstdint>
#include <optional>

#include "course/course.h"

namespace varnel::course {

// Number of filled slots before the first empty one (70 when none is empty).
std::uint16_t DoneCount(const CourseEntry& entry);
// DoneCount below SessionCount, compared as signed numbers.
bool IsDue(const CourseEntry& entry);
// The date in slot DoneCount - 1; none when DoneCount is 0.
std::optional<double> LastSessionDate(const CourseEntry& entry);
// Fills the first empty slot whose number is not above SessionCount; returns
// whether a slot changed.
bool StampSession(CourseEntry& entry, double dateTime);
// Sum over the entries Entry hands out of SessionCount - DoneCount, held to
// the signed 32-bit range.
std::int32_t RemainingSessions(const Course& course);
bool IsComplete(const Course& course);
// Stamps the entry with `now` and rewrites the course file in place; returns
// whether the file was written and, when not, the system's reason.
platform::FileResult RecordSession(Course& course, CourseEntry& entry, double now);
// The same with the current local date and time.
platform::FileResult RecordSession(Course& course, CourseEntry& entry);

}  // namespace varnel::course
