/*
 * Works out one whole drawing factor from text and numbers handed in, without asking the system
 * itself. ReadScaleSetting parses the ini value and DesktopScaleFrom weighs the desktop's facts;
 * ChooseScale joins the two results, a setting factor of 0 leaving the choice to the desktop. No
 * state is kept, so the first two may run in either order.
 */
#include "platform/display_scale.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace varnel::platform {

namespace {

// A factor past any screen made: a larger value is a typing error.
constexpr int kMaxDesktopScale = 8;

std::string_view Trimmed(std::string_view text) {
  // The cast is needed because isspace is undefined for negative values, which bytes of UTF-8 text
  // are where char is signed.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A whole decimal number and nothing else.
std::optional<int> WholeNumber(std::string_view text) {
  text = Trimmed(text);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first foreign character without an error, so only the check of `end`
  // refuses "2x" or "1.5".
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Xft.dpi is often written with a fraction (96.0, 144.5).
std::optional<double> Dpi(std::string_view text) {
  text = Trimmed(text);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan", which must not reach the conversion to int in FromDpi.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
      !std::isfinite(value) || value <= 0) {
    return std::nullopt;
  }
  return value;
}

int FromDpi(double dpi) {
  // 144.5 gives 1.505 and so 1, 192 gives 2; 48 would give 0 and is raised to 1.
  return std::clamp(static_cast<int>(std::floor(dpi / 96.0)), 1, kMaxDesktopScale);
}

}  // namespace

ScaleSettingRead ReadScaleSetting(std::string_view ini) {
  const std::string_view value = Trimmed(ini);
  if (value.empty() || SameLetters(value, "auto")) return {};
  if (const std::optional<int> factor = WholeNumber(value);
      factor && *factor >= 1 && *factor <= kMaxScaleSetting) {
    return {*factor, {}};
  }
  return {0, "[Display] Scale=" + std::string(value) +
                 " is not auto, 1, 2 or 3; the desktop's factor is used"};
}

int DesktopScaleFrom(const DesktopScaleFacts& facts) {
  if (facts.outputScale >= 1) return std::min(facts.outputScale, kMaxDesktopScale);
  // A GDK_SCALE of "1" ends the search even when Xft.dpi says 192; "0" or "1.5" passes on to the
  // DPI.
  if (const std::optional<int> gdk = WholeNumber(facts.gdkScale); gdk && *gdk >= 1) {
    return std::min(*gdk, kMaxDesktopScale);
  }
  if (const std::optional<double> dpi = Dpi(facts.xftDpi)) return FromDpi(*dpi);
  if (facts.systemDpi > 0) return FromDpi(facts.systemDpi);
  return 1;
}

int ChooseScale(const ScaleSettingRead& setting, int desktopFactor) {
  if (setting.factor >= 1) return setting.factor;
  return std::max(1, desktopFactor);
}

}  // namespace varnel::platform
