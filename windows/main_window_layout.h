#pragma once
// Where the main window's controls sit and how they look.

#include "base/geometry.h"
#include "platform/font.h"

namespace varnel::windows::layout {

inline constexpr const char* kMainCaption = "Информационная терапия";
inline constexpr int kDesignedClientWidth = 652;
inline constexpr int kClientHeight = 480;
inline constexpr int kSkinWidth = 640;
inline constexpr int kSkinHeight = 480;

inline constexpr base::Rect kPL{34, 31, 178, 327};
inline constexpr base::Rect kOrgansView{233, 27, 384, 347};
inline constexpr base::Rect kStatusLabel{234, 376, 287, 37};
inline constexpr base::Rect kInstructionsLabel{238, 32, 379, 162};
inline constexpr base::Rect kDateNoticeLabel{236, 29, 378, 149};
inline constexpr base::Rect kStartBtn{81, 366, 130, 24};
inline constexpr base::Rect kAddBtn{81, 392, 130, 24};
inline constexpr base::Rect kDelBtn{81, 418, 130, 24};
inline constexpr base::Rect kExitBtn{81, 444, 130, 24};

inline const platform::FontSpec kTahoma11{"Tahoma", 11, false};
inline const platform::FontSpec kTimes11{"Times New Roman", 11, false};

inline constexpr const char* kDateNotice =
    "Check and correct system date on your PC.\r\n"
    "Any inaccuracy will lead to shift of reconstructed time preiod\r\n"
    "in an unpredictable direction.";

// The most rows courseList may hold for Add to go on, and the scan's limit per kind.
inline constexpr int kCourseLimit = 24;

}  // namespace varnel::windows::layout
