#pragma once
// Fonts by name on Windows: GDI's CreateFontW ("Tahoma", "System", ...),
// each line of text drawn into a DIB section and blended into the canvas's
// bitmap with its coverage.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/font.h"

namespace varnel::win32 {

class GdiFontProvider final : public platform::FontProvider {
 public:
  GdiFontProvider();
  ~GdiFontProvider() override;
  GdiFontProvider(const GdiFontProvider&) = delete;
  GdiFontProvider& operator=(const GdiFontProvider&) = delete;

  std::shared_ptr<const platform::Font> Get(const platform::FontSpec& font) override;

 private:
  std::mutex m_mutex;
  std::map<std::tuple<std::string, int, bool>, std::shared_ptr<const platform::Font>> m_fonts;
};

}  // namespace varnel::win32
