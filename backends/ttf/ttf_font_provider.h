#pragma once
// Fonts found by fontconfig and drawn by SDL2_ttf. Wine's free look-alikes of
// the original platform's fonts ("Tahoma", "MS Sans Serif", "System") are
// used when they are installed; every font chosen must have the Cyrillic
// letters the program's texts are written in.

#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/font.h"

struct _TTF_Font;
struct _FcConfig;
struct _FcCharSet;

namespace varnel::ttf {

// Keeps SDL_ttf started while the provider or any of its fonts lives.
class TtfLibrary;

class TtfFont final : public platform::Font {
 public:
  TtfFont(std::shared_ptr<TtfLibrary> library, _TTF_Font* font, std::string file);
  ~TtfFont() override;
  TtfFont(const TtfFont&) = delete;
  TtfFont& operator=(const TtfFont&) = delete;

  int LineHeight() const override;
  int TextWidth(std::string_view utf8) const override;
  void DrawText(base::Bitmap& target, base::Point origin, std::string_view utf8,
                base::Colour colour, const base::Rect& clip) const override;

  // The font file the name resolved to.
  const std::string& File() const { return m_file; }
  bool HasGlyph(char32_t character) const;

 private:
  std::shared_ptr<TtfLibrary> m_library;
  _TTF_Font* m_font;
  std::string m_file;
};

// Loading fontconfig's configuration is the slow part of starting the fonts,
// and needs nothing else of the program: it may run on another thread.
struct FontConfiguration {
  _FcConfig* config = nullptr;  // owned by whoever takes it
};
FontConfiguration PrepareFontConfiguration();
// For a configuration that no provider took over.
void ReleaseFontConfiguration(FontConfiguration prepared);

class TtfFontProvider final : public platform::FontProvider {
 public:
  // Where Debian's fonts-wine puts the look-alikes; fontconfig does not
  // look there by itself.
  static constexpr const char* kLookAlikeFolder = "/usr/share/wine/fonts";

  // Throws std::runtime_error when SDL_ttf or fontconfig cannot start.
  TtfFontProvider();
  // Takes over a configuration prepared before.
  explicit TtfFontProvider(FontConfiguration prepared);
  ~TtfFontProvider() override;
  TtfFontProvider(const TtfFontProvider&) = delete;
  TtfFontProvider& operator=(const TtfFontProvider&) = delete;

  std::shared_ptr<const platform::Font> Get(const platform::FontSpec& request) override;

 private:
  struct Face {
    std::string file;  // empty: nothing found
    int index = 0;
    bool bold = false;  // the face itself is bold
  };
  const Face& Resolve(const std::string& name, bool bold);
  std::shared_ptr<const platform::Font> Open(const platform::FontSpec& request);

  std::shared_ptr<TtfLibrary> m_library;
  _FcConfig* m_config = nullptr;
  _FcCharSet* m_cyrillic = nullptr;  // U+0410..U+044F, А to я
  std::map<std::pair<std::string, bool>, Face> m_faces;
  std::map<std::tuple<std::string, int, bool>, std::shared_ptr<const platform::Font>> m_fonts;
};

// The fonts of a window system: the configuration loads on another core from
// construction on, while the program reads its pictures and courses; the
// first text waits for it.
class PreparedTtfFonts final : public platform::FontProvider {
 public:
  PreparedTtfFonts();
  ~PreparedTtfFonts() override;
  PreparedTtfFonts(const PreparedTtfFonts&) = delete;
  PreparedTtfFonts& operator=(const PreparedTtfFonts&) = delete;

  std::shared_ptr<const platform::Font> Get(const platform::FontSpec& request) override;

 private:
  std::future<FontConfiguration> m_configuration;
  std::unique_ptr<TtfFontProvider> m_fonts;  // made on first use
};

}  // namespace varnel::ttf
