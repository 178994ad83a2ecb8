#include "windows/time_shift_splash.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tests/support/fake_window_system.h"
#include "toolkit/application.h"
#include "toolkit/form.h"

namespace varnel::tests {

using windows::TimeShiftSplash;
namespace {

using base::Colour;
using base::Rect;
using base::Size;

// A font with odd measures (7 px a character, lines one pixel taller than
// the glyphs) so that halving the label's size truncates. Each character is
// a 5-px box of the glyph height; the row below the glyphs stays unpainted.
class OddFont : public platform::Font {
 public:
  explicit OddFont(int pixelHeight) : m_pixelHeight(pixelHeight) {}
  int LineHeight() const override { return m_pixelHeight + 1; }
  int TextWidth(std::string_view utf8) const override { return 7 * static_cast<int>(utf8.size()); }
  void DrawText(base::Bitmap& target, base::Point origin, std::string_view utf8, Colour colour,
                const Rect& clip) const override {
    const Rect area = clip.Intersect({0, 0, target.width, target.height});
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      if (utf8[i] == ' ') continue;
      const Rect glyph =
          Rect{origin.x + 7 * static_cast<int>(i), origin.y, 5, m_pixelHeight}.Intersect(area);
      for (int y = glyph.top; y < glyph.Bottom(); ++y) {
        for (int x = glyph.left; x < glyph.Right(); ++x) {
          target.pixels[static_cast<std::size_t>(y) * target.width + x] = colour;
        }
      }
    }
  }

 private:
  int m_pixelHeight;
};

class OddFontSystem : public tests::FakeWindowSystem {
 public:
  class Provider : public platform::FontProvider {
   public:
    std::shared_ptr<const platform::Font> Get(const platform::FontSpec& font) override {
      return std::make_shared<OddFont>(font.pixelHeight);
    }
  };
  platform::FontProvider& Fonts() override { return m_odd; }

 private:
  Provider m_odd;
};

// The splash over a main window, as the program has them: the main form is
// registered first, so closing the splash does not end the application.
struct Splash {
  OddFontSystem system;
  toolkit::Application app{system, &system.boxes};
  toolkit::Form mainForm{app};
  TimeShiftSplash form{app};

  Splash() { mainForm.Show(); }
  Colour Pixel(int x, int y) const { return system.Of(form.Native()).Pixel(x, y); }
};

TEST(TimeShiftSplash, StartsHiddenAndIdle) {
  Splash s;
  EXPECT_FALSE(s.form.Visible());
  EXPECT_EQ(s.form.FormColour(), base::kBlack);
  EXPECT_EQ(s.form.yearsLabel.Caption(), "yearsLabel");
  EXPECT_EQ(s.form.yearsLabel.Font(), (platform::FontSpec{"Tahoma", 32}));
  EXPECT_TRUE(s.form.yearsLabel.AutoSize());
  EXPECT_EQ(s.form.closeTimer.Interval(), 7000);
  EXPECT_FALSE(s.form.closeTimer.Enabled());
}

// Looked at while the splash waits for its timer (the fake's idle hook).
TEST(TimeShiftSplash, ShowsTheTextCentredOverTheWholeScreen) {
  // The odd font: 7 px a character, 33 px a line, so each label half truncates.
  const struct {
    Size screen;
    int index;
    const char* text;
    Rect label;
  } cases[] = {
      {{1024, 768}, 1, "Minus one year", {463, 368, 98, 33}},
      {{1024, 768}, 2, "Minus two years", {460, 368, 105, 33}},  // not (1024 - 105) / 2
      {{800, 600}, 21, "Minus twenty one year", {327, 284, 147, 33}},
      {{801, 601}, 30, "Minus thirty years", {337, 284, 126, 33}},
      {{800, 600}, 31, "Minus thirty years", {337, 284, 126, 33}},
      {{800, 600}, 0, "Minus one year", {351, 284, 98, 33}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Splash s;
    s.system.SetScreenSize(c.screen);
    int looks = 0;
    s.system.onIdle = [&] {
      ++looks;
      ASSERT_TRUE(s.form.Visible());
      const tests::FakeWindow& window = s.system.Of(s.form.Native());
      EXPECT_TRUE(window.FullScreen());
      EXPECT_TRUE(window.Topmost());
      EXPECT_EQ(window.Bounds(), (Rect{0, 0, c.screen.width, c.screen.height}));
      EXPECT_EQ(s.form.Bounds(), window.Bounds());
      EXPECT_EQ(s.form.yearsLabel.Caption(), c.text);
      const Rect& label = s.form.yearsLabel.Bounds();
      EXPECT_EQ(label, c.label);
      // Lime glyphs on black, the label itself transparent.
      EXPECT_EQ(s.Pixel(label.left, label.top), base::kLime);
      EXPECT_EQ(s.Pixel(label.left, label.Bottom() - 1), base::kBlack);
      EXPECT_EQ(s.Pixel(label.left + 5, label.top), base::kBlack);
      EXPECT_EQ(s.Pixel(0, 0), base::kBlack);
    };
    s.form.ShowTimeShiftSplash(c.index);
    EXPECT_EQ(looks, 1);
  }
}

TEST(TimeShiftSplash, AtScaleTwoCoversTheScreenWithTheTextFromAFontOfTwiceTheSize) {
  Splash s;
  s.app.SetScale(2);
  s.system.SetScreenSize({3840, 2160});
  int looks = 0;
  s.system.onIdle = [&] {
    ++looks;
    EXPECT_EQ(s.system.Of(s.form.Native()).Bounds(), (Rect{0, 0, 3840, 2160}));
    // Laid out on the 1920x1080 of the form's pixels as at scale 1.
    const Rect& label = s.form.yearsLabel.Bounds();
    EXPECT_EQ(label, (Rect{911, 524, 98, 33}));
    // The glyphs 64 px high at twice the label's place.
    EXPECT_EQ(s.Pixel(2 * label.left, 2 * label.top), base::kLime);
    EXPECT_EQ(s.Pixel(2 * label.left, 2 * label.top + 63), base::kLime);
    EXPECT_EQ(s.Pixel(2 * label.left, 2 * label.top + 64), base::kBlack);
    EXPECT_EQ(s.Pixel(3839, 2159), base::kBlack);
  };
  s.form.ShowTimeShiftSplash(1);
  EXPECT_EQ(looks, 1);
}

TEST(TimeShiftSplash, RunsModallyUntilTheTimerFires) {
  Splash s;
  // Twice: the second splash must wait its full time again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    bool seen = false;
    s.system.onIdle = [&] {
      seen = true;
      EXPECT_TRUE(s.form.closeTimer.Enabled());
      EXPECT_FALSE(s.mainForm.Enabled());
    };
    const std::uint64_t start = s.system.Milliseconds();
    s.form.ShowTimeShiftSplash(5);
    EXPECT_TRUE(seen);
    // The fake clock moves only while the loop waits for the timer.
    EXPECT_EQ(s.system.Milliseconds() - start, 7000u);
    EXPECT_FALSE(s.form.Visible());
    EXPECT_FALSE(s.form.closeTimer.Enabled());
    EXPECT_EQ(s.form.ModalResult(), 1);
    EXPECT_TRUE(s.mainForm.Enabled());
    EXPECT_FALSE(s.app.Terminated());
  }
}

}  // namespace
}  // namespace varnel::tests