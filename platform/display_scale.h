#pragma once
// The integer factor by which the program's own windows are drawn larger on
// a high-density screen. It comes from the desktop (read by a backend into
// DesktopScaleFacts) unless `[Display] Scale=` in the ini file fixes it.

#include <string>
#include <string_view>

namespace varnel::platform {

inline constexpr int kMaxScaleSetting = 3;

struct ScaleSettingRead {
  int factor = 0;  // 1 to kMaxScaleSetting; 0: the desktop's
  // Why a value given was not taken; empty when it was.
  std::string complaint;
};

// `[Display] Scale=`: auto (or nothing) takes the desktop's factor, 1 to 3
// fix it; anything else means auto, with a complaint naming it.
ScaleSettingRead ReadScaleSetting(std::string_view ini);

// What the desktop says of its scale, each empty or 0 where it says nothing.
struct DesktopScaleFacts {
  int outputScale = 0;   // the Wayland output's scale, for a native Wayland client
  std::string gdkScale;  // the environment's GDK_SCALE
  std::string xftDpi;    // Xft.dpi in the X server's resources
  int systemDpi = 0;     // Windows: the system's DPI
};

// The first fact that says something: the output's scale, then GDK_SCALE (a
// whole number of at least 1), then Xft.dpi or the system's DPI over 96
// rounded down; at least 1, and 1 when nothing says anything.
int DesktopScaleFrom(const DesktopScaleFacts& facts);

// The factor in force: the setting's when it fixes one, else the desktop's.
int ChooseScale(const ScaleSettingRead& setting, int desktopFactor);

// Where the desktop's factor comes from: a backend on each system, a fixed
// number in tests.
class DesktopScale {
 public:
  virtual ~DesktopScale() = default;
  // At least 1.
  virtual int Factor() = 0;
};

}  // namespace varnel::platform
