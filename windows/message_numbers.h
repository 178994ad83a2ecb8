#pragma once
// The numbers of the message-table texts the main window's boxes show.

namespace varnel::windows::message_numbers {

inline constexpr int kDeleteQuestion = 10;
inline constexpr int kDeleteCaption = 11;
inline constexpr int kDeleteFailedText = 12;
inline constexpr int kDeleteFailedCaption = 13;
inline constexpr int kCourseCompleted = 14;
inline constexpr int kBoxCaption = 15;  // Add's failed move and the launch's boxes
inline constexpr int kCountAbortedSession = 16;
inline constexpr int kMoveFailedQuestion = 17;

}  // namespace varnel::windows::message_numbers
