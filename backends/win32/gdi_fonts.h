#pragma once
// Fonts by name on Windows: GDI's CreateFontW ("Tahoma", "System", ...) with
// the Cyrillic character set, each line of text drawn white on black into a
// DIB section, its grey levels taken for the glyphs' coverage and the colour
// blended into the canvas's bitmap with them, as the SDL_ttf backend blends.
// A font is measured and drawn from more than one thread (the font thread
// makes them, the user-interface thread draws): each keeps its memory DC
// behind a mutex.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/font.h"

namespace varnel::win32 {

class GdiFont final : public platform::Font {
 public:
  // The font and the memory DC it is selected into; only the .cpp file knows
  // the handles.
  struct Handles;
  explicit GdiFont(std::unique_ptr<Handles> handles);
  ~GdiFont() override;
  GdiFont(const GdiFont&) = delete;
  GdiFont& operator=(const GdiFont&) = delete;

  int LineHeight() const override { return m_lineHeight; }
  int TextWidth(std::string_view utf8) const override;
  void DrawText(base::Bitmap& target, base::Point origin, std::string_view utf8,
                base::Colour colour, const base::Rect& clip) const override;

  // The face GDI's font mapper chose for the name, in UTF-8 ("Tahoma").
  const std::string& FaceName() const { return m_faceName; }
  // The character set the chosen face was made with (204: Cyrillic).
  int CharacterSet() const { return m_characterSet; }
  // The chosen face's weight, 400 regular to 700 bold ("System" is bold
  // whatever was asked).
  int Weight() const { return m_weight; }
  // Whether the chosen face has a glyph of its own for the character.
  bool HasGlyph(char32_t character) const;

 private:
  std::unique_ptr<Handles> m_handles;
  mutable std::mutex m_mutex;  // over the DC, the one thing the calls share
  int m_lineHeight = 0;
  int m_cellHeight = 0;  // the height of one line's glyphs, without leading
  int m_margin = 0;      // how far glyphs may reach outside their advance
  std::string m_faceName;
  int m_characterSet = 0;
  int m_weight = 0;
};

class GdiFontProvider final : public platform::FontProvider {
 public:
  GdiFontProvider();
  ~GdiFontProvider() override;
  GdiFontProvider(const GdiFontProvider&) = delete;
  GdiFontProvider& operator=(const GdiFontProvider&) = delete;

  // From any thread. The same font for the same request.
  std::shared_ptr<const platform::Font> Get(const platform::FontSpec& font) override;

 private:
  std::mutex m_mutex;
  std::map<std::tuple<std::string, int, bool>, std::shared_ptr<const platform::Font>> m_fonts;
};

}  // namespace varnel::win32
