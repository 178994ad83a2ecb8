#include "backends/win32/gdi_fonts.h"

#include <windows.h>
// <windows.h> names DrawTextW so: the Font interface's DrawText is meant.
#undef DrawText

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "backends/win32/wide_text.h"

namespace varnel::win32 {

using base::Bitmap;
using base::Colour;
using base::Point;
using base::Rect;

struct GdiFont::Handles {
  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() {
    if (dc) {
      if (previousFont) SelectObject(dc, previousFont);
      DeleteDC(dc);
    }
    if (font) DeleteObject(font);
  }

  HFONT font = nullptr;
  HDC dc = nullptr;  // a memory DC with the font selected into it
  HGDIOBJ previousFont = nullptr;
};

namespace {

// Where no name of a request can be made into a font.
constexpr char kFallbackFace[] = "Tahoma";

// A face name as LOGFONT holds it: at most LF_FACESIZE - 1 UTF-16 units, a
// surrogate pair kept whole.
std::wstring FaceNameOf(const std::string& name) {
  std::wstring wide = Widen(name);
  if (const std::size_t nul = wide.find(L'\0'); nul != std::wstring::npos) wide.resize(nul);
  if (wide.size() > LF_FACESIZE - 1) {
    std::size_t keep = LF_FACESIZE - 1;
    if (wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF) --keep;
    wide.resize(keep);
  }
  return wide;
}

// The font of that name, size and weight with the Cyrillic letters, selected
// into a memory DC set for drawing white text with no background; none when
// GDI cannot make them.
std::unique_ptr<GdiFont::Handles> MakeHandles(const std::string& name, int pixelHeight, bool bold) {
  auto handles = std::make_unique<GdiFont::Handles>();
  // A negative height asks for the character height (the em size), not the
  // cell height. Grey smoothing, not ClearType: the coverage must be one
  // level per pixel, the same in every channel.
  handles->font =
      CreateFontW(-pixelHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                  RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                  DEFAULT_PITCH | FF_DONTCARE, FaceNameOf(name).c_str());
  if (!handles->font) return nullptr;
  handles->dc = CreateCompatibleDC(nullptr);
  if (!handles->dc) return nullptr;
  handles->previousFont = SelectObject(handles->dc, handles->font);
  if (!handles->previousFont || handles->previousFont == HGDI_ERROR) {
    handles->previousFont = nullptr;
    return nullptr;
  }
  SetMapMode(handles->dc, MM_TEXT);
  SetBkMode(handles->dc, TRANSPARENT);
  SetTextColor(handles->dc, RGB(255, 255, 255));
  SetTextAlign(handles->dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  return handles;
}

// A DIB section selected into a DC for the length of one drawing.
class Canvas {
 public:
  Canvas(HDC dc, int width, int height) : m_dc(dc) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down: rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_bitmap || !bits) return;
    m_previous = SelectObject(dc, m_bitmap);
    if (!m_previous || m_previous == HGDI_ERROR) {
      m_previous = nullptr;
      return;
    }
    m_pixels = static_cast<std::uint32_t*>(bits);
    std::memset(m_pixels, 0, std::size_t(width) * std::size_t(height) * 4);  // black
  }
  ~Canvas() {
    if (m_previous) SelectObject(m_dc, m_previous);
    if (m_bitmap) DeleteObject(m_bitmap);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // 0x00RRGGBB, rows from the top without padding; null when GDI could not
  // make the section.
  const std::uint32_t* Pixels() const { return m_pixels; }

 private:
  HDC m_dc;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_previous = nullptr;
  std::uint32_t* m_pixels = nullptr;
};

}  // namespace

GdiFont::GdiFont(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {
  TEXTMETRICW metrics{};
  if (GetTextMetricsW(m_handles->dc, &metrics)) {
    // From one baseline to the next, the leading the font asks for between
    // lines included: what SDL_ttf's line skip is.
    m_lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    m_cellHeight = metrics.tmHeight;
    // Italic and bold glyphs may reach past their advance; so may some
    // letters' bearings.
    m_margin = metrics.tmOverhang + metrics.tmHeight / 4 + 1;
    m_weight = metrics.tmWeight;
  }
  wchar_t face[LF_FACESIZE] = {};
  const int length = GetTextFaceW(m_handles->dc, LF_FACESIZE, face);
  if (length > 0) m_faceName = Narrow(std::wstring_view(face, wcsnlen(face, LF_FACESIZE)));
  m_characterSet = GetTextCharset(m_handles->dc);
}

GdiFont::~GdiFont() = default;

int GdiFont::TextWidth(std::string_view utf8) const {
  if (utf8.empty()) return 0;
  const std::wstring wide = Widen(utf8);
  SIZE size{};
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (!GetTextExtentPoint32W(m_handles->dc, wide.data(), static_cast<int>(wide.size()), &size))
    return 0;
  return size.cx;
}

bool GdiFont::HasGlyph(char32_t character) const {
  if (character > 0xFFFF || (character >= 0xD800 && character <= 0xDFFF)) return false;
  const wchar_t text = static_cast<wchar_t>(character);
  WORD index = 0xFFFF;
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (GetGlyphIndicesW(m_handles->dc, &text, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
    return false;
  return index != 0xFFFF;
}

void GdiFont::DrawText(Bitmap& target, Point origin, std::string_view text, Colour colour,
                       const Rect& clip) const {
  if (text.empty() || target.Empty() || (colour >> 24) == 0) return;
  const Rect area = clip.Intersect({0, 0, target.width, target.height});
  if (area.Empty() || area.Right() <= origin.x - m_margin) return;
  // Measured before the DC is taken: the search measures through
  // TextWidth, which takes it too.
  const std::wstring wide =
      Widen(platform::VisibleHead(*this, text, std::max(0, area.Right() - origin.x) + m_margin));
  if (wide.empty()) return;

  const std::lock_guard<std::mutex> lock(m_mutex);
  HDC dc = m_handles->dc;
  SIZE extent{};
  if (!GetTextExtentPoint32W(dc, wide.data(), static_cast<int>(wide.size()), &extent)) return;
  const Rect box{origin.x - m_margin, origin.y, extent.cx + 2 * m_margin,
                 std::max<int>(extent.cy, m_cellHeight)};
  const Rect drawn = area.Intersect(box);
  if (drawn.Empty()) return;

  // White on black: each pixel's grey level is the glyphs' coverage there.
  Canvas canvas(dc, drawn.width, drawn.height);
  if (!canvas.Pixels()) return;
  ExtTextOutW(dc, origin.x - drawn.left, origin.y - drawn.top, 0, nullptr, wide.data(),
              static_cast<UINT>(wide.size()), nullptr);
  GdiFlush();  // the drawing is done before its pixels are read

  for (int y = 0; y < drawn.height; ++y) {
    const std::uint32_t* from = canvas.Pixels() + std::size_t(y) * drawn.width;
    std::uint32_t* to =
        target.pixels.data() + std::size_t(drawn.top + y) * target.width + drawn.left;
    for (int x = 0; x < drawn.width; ++x) {
      const std::uint32_t p = from[x];
      // The channels are equal with grey smoothing; the strongest is taken
      // should the system smooth in colour all the same.
      const unsigned coverage = std::max({p & 0xFF, p >> 8 & 0xFF, p >> 16 & 0xFF});
      to[x] = platform::CoverageOver(to[x], colour, coverage);
    }
  }
}

GdiFontProvider::GdiFontProvider() = default;

GdiFontProvider::~GdiFontProvider() = default;

std::shared_ptr<const platform::Font> GdiFontProvider::Get(const platform::FontSpec& request) {
  const auto key = std::make_tuple(request.name, request.pixelHeight, request.bold);
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (const auto found = m_fonts.find(key); found != m_fonts.end()) return found->second;

  const int size = std::max(1, request.pixelHeight);
  std::shared_ptr<const platform::Font> font;
  // GDI's mapper gives the nearest installed face with Cyrillic letters for
  // any name; the fallback is for a name it cannot take at all.
  for (const std::string& name : {request.name, std::string(kFallbackFace)}) {
    if (auto handles = MakeHandles(name, size, request.bold)) {
      font = std::make_shared<GdiFont>(std::move(handles));
      break;
    }
  }
  if (!font) font = std::make_shared<platform::EmptyFont>(size);
  m_fonts.emplace(key, font);
  return font;
}

}  // namespace varnel::win32
