/*
 * Checks how the integer scale factor of the interface is chosen. The text of the setting is
 * parsed into a factor, where 0 means "ask the desktop", and a complaint if it was not understood.
 * Separately, the facts the desktop gives are reduced to one factor in a fixed order of
 * precedence. ChooseScale joins the two, with a fixed setting going first.
 */
#include "platform/display_scale.h"

#include <gtest/gtest.h>

#include <string>

namespace varnel::tests {
namespace {

using platform::ChooseScale;
using platform::DesktopScaleFacts;
using platform::DesktopScaleFrom;
using platform::ReadScaleSetting;

TEST(ScaleSettingTest, AutoOrOneToThreeAndAnythingElseIsAutoWithAComplaint) {
  struct Case {
    std::string ini;
    int factor;  // 0: the desktop's
    bool complaint;
  };
  // Blanks around the value and the case of "auto" are ignored, but the rest must be a whole
  // number: "2.0" and "2x" are refused, not read as 2. The last value does not fit a 32-bit int
  // and must be refused as well, not wrapped round.
  const Case cases[] = {
      {"", 0, false},     {"auto", 0, false},       {" Auto ", 0, false}, {"AUTO", 0, false},
      {"1", 1, false},    {"2", 2, false},          {" 3 ", 3, false},    {"0", 0, true},
      {"4", 0, true},     {"-2", 0, true},          {"2.0", 0, true},     {"2x", 0, true},
      {"large", 0, true}, {"99999999999", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Scale=" + c.ini);
    const platform::ScaleSettingRead read = ReadScaleSetting(c.ini);
    EXPECT_EQ(read.factor, c.factor);
    EXPECT_EQ(!read.complaint.empty(), c.complaint) << read.complaint;
    if (c.complaint) {
      // The complaint quotes the setting as it was written, so the user can find it in the file.
      EXPECT_NE(read.complaint.find("[Display] Scale=" + std::string(c.ini)), std::string::npos)
          << read.complaint;
    }
  }
}

TEST(DesktopScaleTest, TheOutputScaleThenGdkScaleThenTheDpiOver96RoundedDown) {
  struct Case {
    const char* what;
    DesktopScaleFacts facts;
    int factor;
  };
  // The facts are, in order, the output scale, GDK_SCALE, Xft.dpi and the system's DPI; 0 or an
  // empty text means not known, and an unusable GDK_SCALE passes the choice on. A DPI is divided
  // by 96 and rounded down: 191 gives 1, 192 gives 2, 144 gives 1. The result is held between 1
  // and 8, so 72, which would give 0, ends as 1.
  const Case cases[] = {
      {"nothing said", {}, 1},
      {"output scale", {2, "", "", 0}, 2},
      {"output scale wins over the rest", {1, "3", "288", 192}, 1},
      {"GDK_SCALE", {0, "2", "", 0}, 2},
      {"GDK_SCALE wins over Xft.dpi", {0, "1", "192", 0}, 1},
      {"GDK_SCALE that is no number: Xft.dpi", {0, "two", "192", 0}, 2},
      {"GDK_SCALE of 0: Xft.dpi", {0, "0", "288", 0}, 3},
      {"Xft.dpi 96", {0, "", "96", 0}, 1},
      {"Xft.dpi 191 rounds down", {0, "", "191", 0}, 1},
      {"Xft.dpi 192", {0, "", "192", 0}, 2},
      {"Xft.dpi with a fraction", {0, "", "288.0", 0}, 3},
      {"Xft.dpi below 96 is still 1", {0, "", "72", 0}, 1},
      {"Xft.dpi that is no number", {0, "", "high", 0}, 1},
      {"the system's DPI", {0, "", "", 192}, 2},
      {"the system's DPI 144", {0, "", "", 144}, 1},
      {"an absurd GDK_SCALE is kept within bounds", {0, "1000", "", 0}, 8},
      {"an absurd dpi too", {0, "", "1e9", 0}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DesktopScaleFrom(c.facts), c.factor);
  }
}

TEST(DesktopScaleTest, AFixedSettingOverridesTheDesktop) {
  EXPECT_EQ(ChooseScale(ReadScaleSetting("auto"), 2), 2);
  EXPECT_EQ(ChooseScale(ReadScaleSetting("1"), 2), 1);
  EXPECT_EQ(ChooseScale(ReadScaleSetting("3"), 1), 3);
  // A setting that is not understood behaves like "auto" and takes the desktop's 2.
  EXPECT_EQ(ChooseScale(ReadScaleSetting("bad"), 2), 2);
  // Even when the desktop's factor is 0, the result is at least 1.
  EXPECT_EQ(ChooseScale(ReadScaleSetting(""), 0), 1);
}

}  // namespace
}  // namespace varnel::tests
