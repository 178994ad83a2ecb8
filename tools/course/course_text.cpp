/*
 * Renders a course as plain text for a terminal. CourseToText writes the header lines, then a
 * block for each entry, then the extra block when the course has one, and takes the wording for a
 * failed load from UnreadableReason. Titles, names, texts and the path are converted to UTF-8 on
 * the way out, and the course is only read.
 */
#include "tools/course/course_text.h"

#include <cstdio>
#include <sstream>

#include "course/accounting.h"
#include "platform/date_format.h"
#include "platform/date_time.h"
#include "platform/path_text.h"
#include "platform/text_codec.h"

namespace varnel::tools {

using course::LoadResult;

namespace {

// A value that DecodeDateTime rejects gives a placeholder instead of a made-up date.
std::string DateTimeText(double value) {
  const auto t = platform::DecodeDateTime(value);
  if (!t) return "(no valid date)";
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", t->hour, t->minute, t->second);
  return platform::FormatShortDate(value) + " " + time;
}

// Phases with value 10 colour 2, value 20 colour 5 and value 0 colour 7 read "10/2  20/5  0/7".
std::string PhasesText(const std::array<course::PhaseSpec, 3>& phases) {
  std::string text;
  for (const course::PhaseSpec& p : phases) {
    if (!text.empty()) text += "  ";
    text += std::to_string(p.Value) + "/" + std::to_string(p.Colour);
  }
  return text;
}

}  // namespace

std::string UnreadableReason(const course::Course& course) {
  switch (course.LastLoadResult) {
    case LoadResult::Ok: return {};
    case LoadResult::Missing: return "no such file";
    case LoadResult::Unopenable: return "cannot be opened";
    case LoadResult::BadMark: return "not a course file (wrong mark in the header)";
  }
  // Reached only for a result that none of the cases names.
  return "unreadable";
}

std::string CourseToText(const course::Course& course) {
  std::ostringstream out;
  const bool arc4 = course.IsArc4();
  out << "File:      " << platform::Utf8Of(course.SourcePath) << "\n";
  out << "Kind:      " << (arc4 ? ".arc4 layout (with year shift and extra block)" : "short layout")
      << "\n";
  // A failed load adds this line but does not end the output: whatever the course holds is still
  // printed below.
  if (course.LastLoadResult != LoadResult::Ok) {
    out << "Unreadable: " << UnreadableReason(course) << " (listed as an empty course)\n";
  }
  out << "Title:     " << platform::Cp1251ToUtf8(course.Title) << "\n";
  if (arc4) out << "Year shift: " << course.YearShift << "\n";
  out << "Entries:   " << course.Items.size()
      << "    remaining sessions: " << course::RemainingSessions(course)
      << "    complete: " << (course::IsComplete(course) ? "yes" : "no") << "\n";
  int index = 0;
  for (const auto& e : course.Items) {
    const auto last = course::LastSessionDate(*e);
    out << "\n[" << index << "] " << platform::Cp1251ToUtf8(e->Name)
        << (course::IsSpiritualBlock(e->Name) ? "  (spiritual-therapy block)" : "") << "\n";
    out << "    sessions taken " << course::DoneCount(*e) << " of " << e->SessionCount
        << (course::IsDue(*e) ? ", due" : ", finished")
        << "; last: " << (last ? DateTimeText(*last) : "none") << "\n";
    out << "    phases (value/colour): " << PhasesText(e->Phases) << "\n";
    // The slot count bounds the loop as well, so a TextCount larger than the slots cannot index
    // past them; a negative one prints nothing.
    for (int i = 0; i < e->TextCount && i < course::CourseEntry::TextSlotCount(); ++i) {
      out << "    text " << i << ": "
          << platform::Utf16ToUtf8(e->Texts[static_cast<std::size_t>(i)]) << "\n";
    }
    ++index;
  }
  if (course.ExtraBlock) {
    out << "\nExtra block: phases (value/colour) " << PhasesText(course.ExtraBlock->Phases) << "\n";
  }
  return out.str();
}

}  // namespace varnel::tools
