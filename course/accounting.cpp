#include "course/accounting.h"

#include <algorithm>
#include <limits>

#include "platform/date_time.h"

namespace varnel::course {

std::uint16_t DoneCount(const CourseEntry& entry) {
  std::uint16_t done = 0;
  // Slots fill from 0 upward; a filled slot after a gap does not count.
  while (done < kSessionSlots && entry.SessionDates[done] != 0.0) {
    ++done;
  }
  return done;
}

bool IsDue(const CourseEntry& entry) {
  return static_cast<std::int32_t>(DoneCount(entry)) < entry.SessionCount;
}

std::optional<double> LastSessionDate(const CourseEntry& entry) {
  const std::uint16_t done = DoneCount(entry);
  if (done == 0) {
    return std::nullopt;
  }
  return entry.SessionDates[done - 1u];
}

bool StampSession(CourseEntry& entry, double dateTime) {
  // Looked at through const, so that only the slot written to gets stored.
  const SessionDateSlots& dates = entry.SessionDates;
  for (std::int32_t slot = 0; slot < kSessionSlots; ++slot) {
    const auto i = static_cast<std::size_t>(slot);
    // Not above SessionCount: an entry may take one session past its count,
    // and a negative count takes none.
    if (dates[i] == 0.0 && slot <= entry.SessionCount) {
      entry.SessionDates[i] = dateTime;
      return true;
    }
  }
  return false;
}

std::int32_t RemainingSessions(const Course& course) {
  // Summed wide and held to the 32-bit range: a sum that wrapped could read
  // as complete and have a course deleted that still has sessions due.
  std::int64_t sum = 0;
  const unsigned count = course.EntryCount();
  for (unsigned i = 0; i < count; ++i) {
    if (const CourseEntry* entry = course.Entry(i)) {
      sum += static_cast<std::int64_t>(entry->SessionCount) - DoneCount(*entry);
    }
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool IsComplete(const Course& course) { return RemainingSessions(course) <= 0; }

platform::FileResult RecordSession(Course& course, CourseEntry& entry, double now) {
  StampSession(entry, now);
  // The file is rewritten whether or not a slot changed.
  course.SetSavePath(course.SourcePath);
  course.SetAutoSave(true);
  return course.LastSaveResult;
}

platform::FileResult RecordSession(Course& course, CourseEntry& entry) {
  return RecordSession(course, entry, platform::NowDateTime());
}

}  // namespace varnel::course
