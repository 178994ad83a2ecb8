#include "backends/ttf/ttf_font_provider.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace varnel::ttf {

using base::Rect;
using platform::Font;

class TtfLibrary {
 public:
  TtfLibrary() {
    if (TTF_Init() != 0)
      throw std::runtime_error(std::string("cannot start SDL_ttf: ") + SDL_GetError());
  }
  ~TtfLibrary() { TTF_Quit(); }
  TtfLibrary(const TtfLibrary&) = delete;
  TtfLibrary& operator=(const TtfLibrary&) = delete;
};

namespace {

constexpr char kFallbackFamily[] = "sans-serif";
constexpr FcChar32 kCyrillicFirst = 0x0410;  // А
constexpr FcChar32 kCyrillicLast = 0x044F;   // я

}  // namespace

TtfFont::TtfFont(std::shared_ptr<TtfLibrary> library, _TTF_Font* font, std::string file)
    : m_library(std::move(library)), m_font(font), m_file(std::move(file)) {}

TtfFont::~TtfFont() { TTF_CloseFont(m_font); }

int TtfFont::LineHeight() const { return TTF_FontLineSkip(m_font); }

int TtfFont::TextWidth(std::string_view utf8) const {
  if (utf8.empty()) return 0;
  int width = 0;
  int height = 0;
  if (TTF_SizeUTF8(m_font, std::string(utf8).c_str(), &width, &height) != 0) return 0;
  return width;
}

bool TtfFont::HasGlyph(char32_t character) const {
  return TTF_GlyphIsProvided32(m_font, static_cast<Uint32>(character)) != 0;
}

void TtfFont::DrawText(base::Bitmap& target, base::Point origin, std::string_view text,
                       base::Colour colour, const Rect& clip) const {
  if (text.empty() || target.Empty() || (colour >> 24) == 0) return;
  const Rect area = clip.Intersect({0, 0, target.width, target.height});
  if (area.Empty() || area.Right() <= origin.x) return;
  // Only what can show: one surface for a whole line of a megabyte would be
  // wider than any.
  const std::string_view utf8 = platform::VisibleHead(*this, text, area.Right() - origin.x);

  // Rendered white, the glyphs' alpha is their coverage; the colour is
  // blended here so that it can go over any picture, transparent or not.
  SDL_Surface* rendered =
      TTF_RenderUTF8_Blended(m_font, std::string(utf8).c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) return;
  SDL_Surface* glyphs = rendered;
  if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
    glyphs = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!glyphs) return;
  }

  const Rect drawn = area.Intersect({origin.x, origin.y, glyphs->w, glyphs->h});
  for (int y = drawn.top; y < drawn.Bottom(); ++y) {
    const auto* from = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(glyphs->pixels) +
                                                       std::size_t(y - origin.y) * glyphs->pitch);
    std::uint32_t* to = target.pixels.data() + std::size_t(y) * target.width;
    for (int x = drawn.left; x < drawn.Right(); ++x) {
      const unsigned coverage = from[x - origin.x] >> 24;
      to[x] = platform::CoverageOver(to[x], colour, coverage);
    }
  }
  SDL_FreeSurface(glyphs);
}

FontConfiguration PrepareFontConfiguration() {
  // A configuration of our own: the look-alike folder is added to it without
  // touching the process's default one.
  FontConfiguration prepared;
  prepared.config = FcInitLoadConfigAndFonts();
  if (!prepared.config) return prepared;
  std::error_code ec;
  if (std::filesystem::is_directory(TtfFontProvider::kLookAlikeFolder, ec)) {
    FcConfigAppFontAddDir(prepared.config,
                          reinterpret_cast<const FcChar8*>(TtfFontProvider::kLookAlikeFolder));
  }
  return prepared;
}

void ReleaseFontConfiguration(FontConfiguration prepared) {
  if (prepared.config) FcConfigDestroy(prepared.config);
}

TtfFontProvider::TtfFontProvider() : TtfFontProvider(PrepareFontConfiguration()) {}

TtfFontProvider::TtfFontProvider(FontConfiguration prepared)
    : m_library(std::make_shared<TtfLibrary>()), m_config(prepared.config) {
  if (!m_config) throw std::runtime_error("cannot start fontconfig");
  m_cyrillic = FcCharSetCreate();
  for (FcChar32 c = kCyrillicFirst; c <= kCyrillicLast; ++c) FcCharSetAddChar(m_cyrillic, c);
}

TtfFontProvider::~TtfFontProvider() {
  m_fonts.clear();
  FcCharSetDestroy(m_cyrillic);
  FcConfigDestroy(m_config);
}

const TtfFontProvider::Face& TtfFontProvider::Resolve(const std::string& name, bool bold) {
  const auto key = std::make_pair(name, bold);
  if (const auto found = m_faces.find(key); found != m_faces.end()) return found->second;

  // The Cyrillic letters go into the request: fontconfig ranks covering the
  // characters above the family, so a look-alike without them loses to the
  // font the name would resolve to without the look-alikes.
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  // Bitmap faces come in a few sizes only, and SDL_ttf would take the size
  // for the number of a strike.
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcPatternAddCharSet(pattern, FC_CHARSET, m_cyrillic);
  FcConfigSubstitute(m_config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  Face face;
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(m_config, pattern, &result)) {
    FcChar8* file = nullptr;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      face.file = reinterpret_cast<const char*>(file);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) face.index = index;
      if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch) {
        face.bold = weight >= FC_WEIGHT_DEMIBOLD;
      }
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return m_faces.emplace(key, std::move(face)).first->second;
}

std::shared_ptr<const Font> TtfFontProvider::Open(const platform::FontSpec& request) {
  const int size = std::max(1, request.pixelHeight);
  for (const std::string& name : {request.name, std::string(kFallbackFamily)}) {
    const Face& face = Resolve(name, request.bold);
    if (face.file.empty()) continue;
    // At SDL_ttf's default 72 dots per inch a size in points is the em
    // height in pixels.
    TTF_Font* font = TTF_OpenFontIndex(face.file.c_str(), size, face.index);
    if (!font) continue;
    // Bold only where the face is not bold already ("System" is).
    if (request.bold && !face.bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    return std::make_shared<TtfFont>(m_library, font, face.file);
  }
  return std::make_shared<platform::EmptyFont>(size);
}

std::shared_ptr<const Font> TtfFontProvider::Get(const platform::FontSpec& request) {
  const auto key = std::make_tuple(request.name, request.pixelHeight, request.bold);
  if (const auto found = m_fonts.find(key); found != m_fonts.end()) return found->second;
  auto font = Open(request);
  m_fonts.emplace(key, font);
  return font;
}

PreparedTtfFonts::PreparedTtfFonts()
    : m_configuration(std::async(std::launch::async, PrepareFontConfiguration)) {}

PreparedTtfFonts::~PreparedTtfFonts() {
  m_fonts.reset();
  if (m_configuration.valid()) ReleaseFontConfiguration(m_configuration.get());
}

std::shared_ptr<const Font> PreparedTtfFonts::Get(const platform::FontSpec& request) {
  if (!m_fonts) {
    m_fonts = m_configuration.valid() ? std::make_unique<TtfFontProvider>(m_configuration.get())
                                      : std::make_unique<TtfFontProvider>();
  }
  return m_fonts->Get(request);
}

}  // namespace varnel::ttf
