/*
 * Turns a text setting into a choice between GPU and software presenting, together with a reason
 * in words. ReadPresentSetting parses the text, and DecidePresentPath acts on the result, running
 * the probe only for Auto and turning down renderers that IsSoftwareRasteriser recognises. Nothing
 * is kept between calls.
 */
#include "platform/present_choice.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace varnel::platform {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes above 0x7F become where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

PresentSettingRead ReadPresentSetting(std::optional<std::string_view> environment,
                                      std::string_view ini) {
  const std::string_view fromEnvironment = environment ? Trimmed(*environment) : "";
  // A variable that is set but blank counts as unset, so the ini value still applies.
  const bool byEnvironment = !fromEnvironment.empty();
  const std::string_view value = byEnvironment ? fromEnvironment : Trimmed(ini);
  const std::string lower = Lower(value);
  if (lower.empty() || lower == "auto") return {PresentSetting::Auto, {}};
  if (lower == "gpu") return {PresentSetting::Gpu, {}};
  if (lower == "software") return {PresentSetting::Software, {}};
  const std::string where = byEnvironment ? "VARNEL_PRESENT" : "[Display] Present";
  // Quotes `value`, not `lower`, so the message shows the spelling the user typed.
  return {PresentSetting::Auto,
          where + "=" + std::string(value) + " is not auto, gpu or software; auto is used"};
}

bool IsSoftwareRasteriser(std::string_view glRenderer) {
  static constexpr std::array<std::string_view, 4> kNames = {"llvmpipe", "softpipe",
                                                             "software rasterizer", "swrast"};
  const std::string lower = Lower(glRenderer);
  // Matches anywhere in the string, since renderer names carry extra detail: "llvmpipe (LLVM 15)"
  // is caught by "llvmpipe".
  return std::any_of(kNames.begin(), kNames.end(),
                     [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

PresentDecision DecidePresentPath(PresentSetting setting, const std::function<GpuProbe()>& probe) {
  switch (setting) {
    case PresentSetting::Gpu: return {true, "the GPU path is forced"};
    case PresentSetting::Software: return {false, "the software path is forced"};
    case PresentSetting::Auto: break;
  }
  // Calling an empty std::function would throw, so a missing probe becomes a failed one and ends
  // on the software path.
  const GpuProbe found = probe ? probe() : GpuProbe{false, {}, "nothing to probe with"};
  if (!found.contextMade) return {false, "no OpenGL context: " + found.failure};
  if (IsSoftwareRasteriser(found.renderer)) {
    return {false, "OpenGL renders on the processor (" + found.renderer + ")"};
  }
  return {true, "OpenGL renders on " + found.renderer};
}

}  // namespace varnel::platform
