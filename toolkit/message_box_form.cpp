#include "toolkit/message_box_form.h"

#include <algorithm>
#include <cstddef>
#include <functional>

#include "toolkit/application.h"
#include "toolkit/text_layout.h"

namespace varnel::toolkit {

using base::Colour;
using base::kWhite;
using base::Rect;
using platform::FontSpec;
using platform::MessageIcon;
using platform::MessageResult;

namespace {

// Sizes as the system's own boxes have them at 96 pixels per inch.
constexpr int kBorder = 1;
constexpr int kCaptionHeight = 24;
constexpr int kCaptionIndent = 8;
constexpr int kPadding = 16;  // around the icon and the text
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;      // between the icon and the text
constexpr int kBandPadding = 11;  // around the buttons
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 8;
constexpr int kMinWidth = 200;

constexpr Colour kBorderColour = 0xFF6E6E6E;
constexpr Colour kCaptionColour = base::kHighlight;
constexpr Colour kContentColour = kWhite;
constexpr Colour kErrorRed = 0xFFD32F2F;
constexpr Colour kQuestionBlue = 0xFF1F6FC5;
constexpr Colour kWarningYellow = 0xFFFFC83D;

// A flat button that shows the keyboard focus with a ring in the highlight
// colour, plain enough to see which answer Return gives.
class BoxButton final : public FlatButton {
 public:
  using FlatButton::FlatButton;

  void Paint(Canvas& canvas) override {
    FlatButton::Paint(canvas);
    if (Owner().FocusedControl() != this) return;
    const Rect area{0, 0, Bounds().width, Bounds().height};
    canvas.FrameRect(area, base::kHighlight);
    canvas.FrameRect({1, 1, area.width - 2, area.height - 2}, base::kHighlight);
  }
};

// --- the icons: shapes sampled 4x4 per pixel, so their edges are smooth ---

using Shape = std::function<bool(double x, double y)>;

Colour Blend(Colour under, Colour over, int coverage, int samples) {
  Colour out = 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((under >> shift) & 0xFF);
    const int b = static_cast<int>((over >> shift) & 0xFF);
    out |= static_cast<Colour>((a * (samples - coverage) + b * coverage) / samples) << shift;
  }
  return out;
}

void FillShape(base::Bitmap& icon, const Shape& inside, Colour colour) {
  constexpr int kSub = 4;
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      int covered = 0;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          if (inside(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub)) ++covered;
        }
      }
      if (covered == 0) continue;
      std::uint32_t& pixel = icon.pixels[static_cast<std::size_t>(y) * icon.width + x];
      pixel = Blend(pixel, colour, covered, kSub * kSub);
    }
  }
}

Shape Disc(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape Box(double left, double top, double right, double bottom) {
  return [=](double x, double y) { return x >= left && x <= right && y >= top && y <= bottom; };
}

// A stroke of the given half width along the segment a-b.
Shape Stroke(double ax, double ay, double bx, double by, double halfWidth) {
  return [=](double x, double y) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    const double ex = ax + t * dx - x;
    const double ey = ay + t * dy - y;
    return ex * ex + ey * ey <= halfWidth * halfWidth;
  };
}

// Apex at the top centre, base along the bottom.
Shape Triangle(double size, double inset) {
  return [=](double x, double y) {
    const double half = size / 2;
    const double top = inset;
    const double bottom = size - inset;
    if (y < top || y > bottom) return false;
    const double reach = (half - inset) * (y - top) / (bottom - top);
    return x >= half - reach && x <= half + reach;
  };
}

Shape Either(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) || b(x, y); };
}

void DrawIcon(Canvas& canvas, MessageIcon icon, const Rect& at, const FontSpec& font) {
  base::Bitmap picture{
      kIconSize, kIconSize,
      std::vector<std::uint32_t>(std::size_t(kIconSize) * kIconSize, kContentColour)};
  const double c = kIconSize / 2.0;
  switch (icon) {
    case MessageIcon::Error:
      FillShape(picture, Disc(c, c, c - 1), kErrorRed);
      FillShape(picture,
                Either(Stroke(10.5, 10.5, 21.5, 21.5, 1.9), Stroke(21.5, 10.5, 10.5, 21.5, 1.9)),
                kWhite);
      break;
    case MessageIcon::Information:
      FillShape(picture, Disc(c, c, c - 1), kQuestionBlue);
      FillShape(picture, Either(Disc(c, 8.5, 2.4), Box(14.2, 12.5, 17.8, 25)), kWhite);
      break;
    case MessageIcon::Question: FillShape(picture, Disc(c, c, c - 1), kQuestionBlue); break;
    case MessageIcon::Warning:
      FillShape(picture, Triangle(kIconSize, 1.5), kWarningYellow);
      FillShape(picture, Either(Box(14.4, 10, 17.6, 21.5), Disc(c, 25.3, 1.9)), base::kBlack);
      break;
    case MessageIcon::None: return;
  }
  canvas.DrawBitmap(picture, {at.left, at.top});
  if (icon == MessageIcon::Question) {
    // The question mark is a letter: the font draws it better than shapes.
    const FontSpec mark{font.name, 22, true};
    const int width = canvas.TextWidth(mark, "?");
    const int height = canvas.LineHeight(mark);
    canvas.Child(at).DrawText(mark, {(kIconSize - width) / 2, (kIconSize - height) / 2}, "?",
                              kWhite);
  }
}

}  // namespace

int MessageBoxForm::MaxTextWidth(base::Size screen) {
  return std::clamp(screen.width * 5 / 8 - 80, 200, 600);
}

MessageBoxForm::MessageBoxForm(Application& app, const platform::MessageBoxRequest& request)
    : Form(app), m_icon(request.icon), m_buttonSet(request.buttons) {
  // Made before any other form (a failure at start-up), a box must not be
  // taken for the main form, whose closing ends the program.
  app.ReleaseMainForm(*this);
  SetCaption(request.caption);
  SetKeyPreview(true);
  SetTopmost(request.systemModal);
  SetOwnerWindow(request.owner);
  const auto add = [this](const char* caption, MessageResult result) {
    auto button = std::make_unique<BoxButton>(*this);
    button->SetCaption(caption);
    button->SetModalResult(static_cast<int>(result));
    m_buttons.push_back(std::move(button));
  };
  // As the system's own boxes, in the language of the program's texts.
  const bool russian = request.language == platform::InterfaceLanguage::Russian;
  if (m_buttonSet == platform::MessageButtons::YesNo) {
    add(russian ? "Да" : "Yes", MessageResult::Yes);
    add(russian ? "Нет" : "No", MessageResult::No);
  } else {
    add(russian ? "ОК" : "OK", MessageResult::Ok);
  }
  Layout(request);
  SetFocus(m_buttons.front().get());
}

MessageBoxForm::~MessageBoxForm() = default;

void MessageBoxForm::Layout(const platform::MessageBoxRequest& request) {
  platform::FontProvider& fonts = App().System().Fonts();
  const auto font = fonts.Get(Font());
  const base::Size screen = ScreenSize();
  const int maxWidth = MaxTextWidth(screen);

  // Lines break where the text says (CR LF, a lone CR, a lone LF) and wrap
  // between words (inside a word too long for a line) at the widest a box
  // gets. A box never grows past the screen: a text longer than that is cut
  // with "…" at the last line that fits.
  const int chrome = 2 * kBorder + kCaptionHeight + 2 * kPadding + 2 * kBandPadding + kButtonHeight;
  const std::size_t maxLines =
      static_cast<std::size_t>(std::max(1, (screen.height - chrome) / font->LineHeight()));
  m_lines.clear();
  for (const std::string& paragraph : SplitLines(request.text)) {
    if (m_lines.size() > maxLines) break;
    for (std::string& line :
         LayoutLines(*font, paragraph, maxWidth, true, true, maxLines - m_lines.size())) {
      m_lines.push_back(std::move(line));
    }
  }
  if (m_lines.size() > maxLines) {
    m_lines.resize(maxLines);
    m_lines.back() = Ellipsized(*font, m_lines.back(), maxWidth);
  }
  int textWidth = 0;
  for (const std::string& line : m_lines) textWidth = std::max(textWidth, font->TextWidth(line));
  const int textHeight = static_cast<int>(m_lines.size()) * font->LineHeight();

  const bool hasIcon = m_icon != MessageIcon::None;
  const int contentTop = kBorder + kCaptionHeight;
  const int left = kBorder + kPadding;
  m_iconBounds = hasIcon ? Rect{left, contentTop + kPadding, kIconSize, kIconSize} : Rect{};
  const int textLeft = hasIcon ? m_iconBounds.Right() + kIconGap : left;
  // A text shorter than the icon stands level with its middle.
  const int level = hasIcon && textHeight < kIconSize ? (kIconSize - textHeight) / 2 : 0;
  const int textTop = contentTop + kPadding + level;
  m_textBounds = {textLeft, textTop, textWidth, textHeight};
  m_bandTop = contentTop + kPadding * 2 + std::max(textHeight, hasIcon ? kIconSize : 0);

  int buttonsWidth = -kButtonGap;
  std::vector<int> widths;
  for (const auto& button : m_buttons) {
    widths.push_back(std::max(kButtonWidth, font->TextWidth(button->Caption()) + 16));
    buttonsWidth += widths.back() + kButtonGap;
  }
  FontSpec captionFont = Font();
  captionFont.bold = true;
  const auto bold = fonts.Get(captionFont);
  if (bold->TextWidth(request.caption) > maxWidth) {
    SetCaption(Ellipsized(*bold, request.caption, maxWidth));
  }
  const int captionWidth = bold->TextWidth(Caption());

  const int width = std::max({m_textBounds.Right() + kPadding + kBorder,
                              buttonsWidth + 2 * (kBandPadding + kBorder),
                              captionWidth + 2 * (kCaptionIndent + kBorder), kMinWidth});
  const int height = m_bandTop + 2 * kBandPadding + kButtonHeight + kBorder;
  int x = width - kBorder - kBandPadding - buttonsWidth;
  for (std::size_t i = 0; i < m_buttons.size(); ++i) {
    m_buttons[i]->SetBounds({x, m_bandTop + kBandPadding, widths[i], kButtonHeight});
    x += widths[i] + kButtonGap;
  }

  // Centred on the owner (or the screen), and kept on the screen.
  const Rect around =
      request.owner ? FromWindow(request.owner->Bounds()) : Rect{0, 0, screen.width, screen.height};
  const int boxLeft = around.left + (around.width - width) / 2;
  const int boxTop = around.top + (around.height - height) / 2;
  SetBounds({std::clamp(boxLeft, 0, std::max(0, screen.width - width)),
             std::clamp(boxTop, 0, std::max(0, screen.height - height)), width, height});
}

MessageResult MessageBoxForm::Run() {
  const int result = App().ShowBox(*this);
  for (const auto& button : m_buttons) {
    if (button->ModalResult() == result) return static_cast<MessageResult>(result);
  }
  return platform::EscapeAnswer(m_buttonSet);
}

void MessageBoxForm::Paint(Canvas& canvas) {
  const int width = Bounds().width;
  canvas.FillRect({0, kBorder + kCaptionHeight, width, m_bandTop - kBorder - kCaptionHeight},
                  kContentColour);
  const Rect bar{kBorder, kBorder, width - 2 * kBorder, kCaptionHeight};
  canvas.FillRect(bar, kCaptionColour);
  FontSpec captionFont = Font();
  captionFont.bold = true;
  const int captionTop = (kCaptionHeight - canvas.LineHeight(captionFont)) / 2;
  canvas.Child(bar).DrawText(captionFont, {kCaptionIndent, captionTop}, Caption(), kWhite);
  canvas.FrameRect({0, 0, width, Bounds().height}, kBorderColour);

  DrawIcon(canvas, m_icon, m_iconBounds, Font());
  const int lineHeight = canvas.LineHeight(Font());
  int y = m_textBounds.top;
  for (const std::string& line : m_lines) {
    canvas.DrawText(Font(), {m_textBounds.left, y}, line, base::kBlack);
    y += lineHeight;
  }
}

// A box takes the keyboard as it comes up, as the system's boxes do.
void MessageBoxForm::Shown() { Native()->Raise(); }

// Seen before the focused button, which takes Return and Space itself; Tab
// and Shift+Tab move the focus as in every form.
void MessageBoxForm::KeyDown(int key) {
  switch (key) {
    case platform::keys::kEscape:
      SetModalResult(static_cast<int>(platform::EscapeAnswer(m_buttonSet)));
      break;
    case platform::keys::kLeft:
    case platform::keys::kUp: FocusNext(false); break;
    case platform::keys::kRight:
    case platform::keys::kDown: FocusNext(true); break;
    default: break;
  }
}

MessageResult ToolkitMessageBoxes::Show(const platform::MessageBoxRequest& request) {
  if (m_app->QuitRequested()) return platform::EscapeAnswer(request.buttons);
  MessageBoxForm box(*m_app, request);
  return box.Run();
}

}  // namespace varnel::toolkit
