// The toolkit's message boxes over the fake window system: layout, icons,
// keyboard, closing, quit requests, and how they sit among the other forms.
#include "toolkit/message_box_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"

namespace varnel::tests {

using base::Bitmap;
using base::Colour;
using base::kBlack;
using base::kHighlight;
using base::kWhite;
using base::Rect;
using platform::EscapeAnswer;
using platform::Event;
using platform::InterfaceLanguage;
using platform::MessageBoxRequest;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;
using platform::WindowId;
using toolkit::Application;
using toolkit::Form;
using toolkit::MessageBoxForm;

namespace {

// A message box runs its own event loop and returns with the answer, so a test has to act from
// inside that loop through the onIdle hook. The action must push something that ends the box, such
// as Return, Escape, a close or a quit request.
class MessageBoxFormTest : public ::testing::Test {
 protected:
  tests::FakeWindowSystem system;
  Application app{system};  // with the toolkit's own boxes

  // Runs the box; at the loop's first idle wait, with the box shown and
  // painted, `act` gets its window (and may push events to it).
  MessageResult Run(MessageBoxForm& box, const std::function<void(WindowId)>& act) {
    bool acted = false;
    // std::exchange hands back the old flag, so act runs at the first idle wait and later waits do
    // nothing.
    system.onIdle = [&] {
      if (!std::exchange(acted, true)) act(box.Native()->Id());
    };
    const MessageResult result = box.Run();
    // Fails if the loop ended without an idle wait, in which case the checks inside act did not
    // run.
    EXPECT_TRUE(acted);
    return result;
  }

  // The same for a box the application makes: the box is the focused window.
  MessageResult ShowMessage(const MessageBoxRequest& request,
                            const std::function<void(WindowId)>& act) {
    bool acted = false;
    system.onIdle = [&] {
      // The box is created inside app.ShowMessage and cannot be reached from here, so its window
      // is found through the focus.
      if (!std::exchange(acted, true)) act(system.FocusedWindow());
    };
    return app.ShowMessage(request);
  }

  struct Key {
    int key;
    bool shift = false;
    bool repeat = false;
  };
  void PushKeys(WindowId box, const std::vector<Key>& keys) {
    for (const Key& k : keys) {
      // The event is built by hand so that shift and repeat can be set on it.
      Event event = tests::FakeWindowSystem::MakeEvent(Event::Type::KeyDown, box);
      event.key = k.key;
      event.shift = k.shift;
      event.repeat = k.repeat;
      system.Push(event);
    }
  }

  // The right and bottom edges are exclusive, and pixel (x, y) is stored at y * width + x. Nothing
  // is clipped, so the area must lie inside the picture.
  static int Count(const Bitmap& picture, const Rect& area, Colour colour) {
    int n = 0;
    for (int y = area.top; y < area.Bottom(); ++y) {
      for (int x = area.left; x < area.Right(); ++x) {
        n += picture.pixels[static_cast<std::size_t>(y) * picture.width + x] == colour;
      }
    }
    return n;
  }
};

TEST_F(MessageBoxFormTest, BoxIsSizedToShowAllOfItsText) {
  std::string longLine;
  for (int i = 0; i < 60; ++i) longLine += "слово" + std::to_string(i) + " ";
  const struct {
    const char* name;
    std::string text;
    std::size_t lines;  // 0: more than one, however many
  } cases[] = {
      {"short", "Курс пройден.", 1},
      {"breaks", "CR LF\r\nlone CR\rlone LF\nLF then CR\n\rlast", 6},
      {"long line", longLine, 0},
      {"one long word", std::string(300, 'x'), 0},
  };
  const int maxWidth = MessageBoxForm::MaxTextWidth(system.ScreenSize());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxForm box(app, {c.text, "Caption", MessageIcon::Information});
    if (c.lines != 0) {
      EXPECT_EQ(box.TextLines().size(), c.lines);
    } else {
      EXPECT_GT(box.TextLines().size(), 1u);
    }
    const Rect text = box.TextBounds();
    const Rect client{0, 0, box.Bounds().width, box.Bounds().height};
    EXPECT_EQ(text.Intersect(client), text) << "the text lies inside the box";
    EXPECT_LE(text.width, maxWidth);
    EXPECT_LE(text.Bottom(), box.Buttons().front()->Bounds().top);
    EXPECT_EQ(box.Bounds().Intersect({0, 0, 1024, 768}), box.Bounds()) << "on the screen";

    // Every letter is drawn whole: the fake font fills 5x11 pixels a letter.
    std::size_t letters = 0;
    for (const char ch : c.text) {
      letters += ch != ' ' && ch != '\r' && ch != '\n' && (ch & 0xC0) != 0x80;
    }
    Run(box, [&](WindowId id) {
      EXPECT_EQ(Count(system.Window(id)->Picture(), text, kBlack), int(letters) * 5 * 11);
      system.PushKey(id, platform::keys::kReturn);
    });
  }
}

// Texts from a hostile ini, a megabyte long: the box stays on the screen,
// its text cut with "…" at the last line that fits, and its caption cut the
// same way.
TEST_F(MessageBoxFormTest, AHugeTextIsCutToTheScreen) {
  std::string words;
  while (words.size() < (1u << 20)) words += "слово ";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a megabyte of words", words},
      {"one word of a megabyte", std::string(1u << 20, 'x')},
      {"a megabyte of lines",
       [] {
         std::string lines;
         while (lines.size() < (1u << 20)) lines += "a\n";
         return lines;
       }()},
  };
  const int maxWidth = MessageBoxForm::MaxTextWidth(system.ScreenSize());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxForm box(app, {c.text, std::string(1u << 20, 'c'), MessageIcon::Error});
    EXPECT_EQ(box.Bounds().Intersect({0, 0, 1024, 768}), box.Bounds()) << "on the screen";
    ASSERT_GT(box.TextLines().size(), 10u);
    EXPECT_TRUE(box.TextLines().back().ends_with("…"));
    for (const std::string& line : box.TextLines()) {
      EXPECT_LE(tests::FakeFont(11).TextWidth(line), maxWidth);
    }
    EXPECT_TRUE(box.Caption().ends_with("…"));
    EXPECT_LT(box.Caption().size(), 1000u);
  }
}

TEST_F(MessageBoxFormTest, EachIconHasItsColour) {
  const struct {
    MessageIcon icon;
    Colour dominant;
  } cases[] = {
      {MessageIcon::Error, 0xFFD32F2F},
      {MessageIcon::Warning, 0xFFFFC83D},
      {MessageIcon::Information, 0xFF1F6FC5},
      {MessageIcon::Question, 0xFF1F6FC5},
  };
  std::map<MessageIcon, Bitmap> drawn;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.icon));
    MessageBoxForm box(app, {"Text", "Caption", c.icon});
    const Rect at = box.IconBounds();
    ASSERT_EQ(at.width, 32);
    Run(box, [&](WindowId id) {
      const Bitmap& picture = system.Window(id)->Picture();
      std::map<Colour, int> counts;
      for (int y = at.top; y < at.Bottom(); ++y) {
        for (int x = at.left; x < at.Right(); ++x) {
          const Colour pixel = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
          if (pixel != kWhite) ++counts[pixel];
        }
      }
      const auto most = std::max_element(counts.begin(), counts.end(),
                                         [](auto& a, auto& b) { return a.second < b.second; });
      ASSERT_NE(most, counts.end());
      EXPECT_EQ(most->first, c.dominant);
      EXPECT_GT(most->second, 250) << "a disc or triangle, not a speck";
      drawn[c.icon] = picture;
      system.PushKey(id, platform::keys::kReturn);
    });
  }
  EXPECT_NE(drawn[MessageIcon::Question].pixels, drawn[MessageIcon::Information].pixels)
      << "a question mark and an i tell the blue discs apart";

  MessageBoxForm plain(app, {"Text", "Caption", MessageIcon::None});
  EXPECT_TRUE(plain.IconBounds().Empty());
  EXPECT_LT(plain.TextBounds().left, 32) << "the text takes the icon's place";
}

TEST_F(MessageBoxFormTest, KeysGiveTheirAnswers) {
  const struct {
    MessageButtons buttons;
    const char* keys;
    MessageResult expected;
  } cases[] = {
      {MessageButtons::Ok, "Return", MessageResult::Ok},
      {MessageButtons::Ok, "Escape", MessageResult::Ok},
      {MessageButtons::Ok, "Tab Return", MessageResult::Ok},
      {MessageButtons::YesNo, "Return", MessageResult::Yes},
      {MessageButtons::YesNo, "Escape", MessageResult::No},
      {MessageButtons::YesNo, "Space", MessageResult::Yes},
      {MessageButtons::YesNo, "Tab Return", MessageResult::No},
      {MessageButtons::YesNo, "Tab Tab Return", MessageResult::Yes},
      {MessageButtons::YesNo, "Shift+Tab Return", MessageResult::No},
      {MessageButtons::YesNo, "Right Return", MessageResult::No},
      {MessageButtons::YesNo, "Right Left Return", MessageResult::Yes},
      {MessageButtons::YesNo, "Tab Escape", MessageResult::No},
      // "*": the key repeating while held. Escape held since before the box
      // came (it stopped a session) does not answer it; a key pressed in
      // the box repeats there.
      {MessageButtons::YesNo, "Escape* Escape* Return", MessageResult::Yes},
      {MessageButtons::YesNo, "Tab Tab* Return", MessageResult::Yes},
  };
  const std::map<std::string, Key> named = {
      {"Return", {platform::keys::kReturn}},       {"Escape", {platform::keys::kEscape}},
      {"Space", {platform::keys::kSpace}},         {"Tab", {platform::keys::kTab}},
      {"Shift+Tab", {platform::keys::kTab, true}}, {"Right", {platform::keys::kRight}},
      {"Left", {platform::keys::kLeft}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + (c.buttons == MessageButtons::Ok ? " in OK" : " in Yes/No"));
    std::vector<Key> keys;
    std::istringstream words(c.keys);
    for (std::string word; words >> word;) {
      const bool repeat = word.back() == '*';
      if (repeat) word.pop_back();
      Key key = named.at(word);
      key.repeat = repeat;
      keys.push_back(key);
    }
    MessageBoxForm box(app, {"Text", "Caption", MessageIcon::Question, c.buttons});
    EXPECT_EQ(Run(box, [&](WindowId id) { PushKeys(id, keys); }), c.expected);
  }
}

TEST_F(MessageBoxFormTest, ButtonsSpeakTheLanguageOfTheRequest) {
  MessageBoxRequest request{"Text", "Caption", MessageIcon::Question, MessageButtons::YesNo};
  EXPECT_EQ(MessageBoxForm(app, request).Buttons()[1]->Caption(), "No");
  request.language = InterfaceLanguage::Russian;
  MessageBoxForm yesNo(app, request);
  EXPECT_EQ(yesNo.Buttons()[0]->Caption(), "Да");
  EXPECT_EQ(yesNo.Buttons()[1]->Caption(), "Нет");
  request.buttons = MessageButtons::Ok;
  EXPECT_EQ(MessageBoxForm(app, request).Buttons()[0]->Caption(), "ОК");
}

TEST_F(MessageBoxFormTest, FocusMarkFollowsTheKeyboard) {
  MessageBoxForm box(app, {"Text", "Caption", MessageIcon::Question, MessageButtons::YesNo});
  const auto marked = [&](WindowId id, std::size_t button) {
    const Rect at = box.Buttons()[button]->Bounds();
    return system.Window(id)->Pixel(at.left + 1, at.top + 1) == kHighlight;
  };
  int step = 0;
  system.onIdle = [&] {
    const WindowId id = box.Native()->Id();
    switch (step++) {
      case 0:
        EXPECT_TRUE(marked(id, 0)) << "Yes, the default, starts with the focus";
        EXPECT_FALSE(marked(id, 1));
        system.PushKey(id, platform::keys::kTab);
        break;
      case 1:
        EXPECT_FALSE(marked(id, 0));
        EXPECT_TRUE(marked(id, 1));
        system.PushKey(id, platform::keys::kEscape);
        break;
      default: break;
    }
  };
  box.Run();
  EXPECT_EQ(step, 2);
}

TEST_F(MessageBoxFormTest, ClosingOrAQuitRequestGivesTheEscapeAnswer) {
  for (const MessageButtons buttons : {MessageButtons::Ok, MessageButtons::YesNo}) {
    const MessageBoxRequest request{"Text", "Caption", MessageIcon::Warning, buttons};
    EXPECT_EQ(ShowMessage(request, [&](WindowId id) { system.PushClose(id); }),
              EscapeAnswer(buttons));
    // Closing the box's window must not count as a request to quit the application.
    EXPECT_FALSE(app.QuitRequested());
  }
  const MessageBoxRequest question{"Text", "Caption", MessageIcon::Question, MessageButtons::YesNo};
  // This has to come after the loop above, because the quit request stays recorded and later boxes
  // are answered without being shown.
  EXPECT_EQ(ShowMessage(question, [&](WindowId) { system.PushQuit(); }), MessageResult::No);
  EXPECT_TRUE(app.QuitRequested());

  // From then on nothing is shown.
  const int windows = system.WindowsCreated();
  // The hook left by the last ShowMessage call refers to locals of that call, which has returned,
  // so it is cleared first.
  system.onIdle = nullptr;
  EXPECT_EQ(app.ShowMessage(question), MessageResult::No);
  EXPECT_EQ(system.WindowsCreated(), windows);
}

TEST_F(MessageBoxFormTest, BoxBeforeAnyFormOrAfterTheMainFormClosed) {
  // Start-up: the box is the only form, and still not the main form.
  std::optional<Form*> mainDuringBox;
  EXPECT_EQ(ShowMessage({"Text", "Caption", MessageIcon::Error},
                        [&](WindowId id) {
                          mainDuringBox = app.MainForm();
                          system.PushKey(id, platform::keys::kReturn);
                        }),
            MessageResult::Ok);
  EXPECT_EQ(mainDuringBox, std::optional<Form*>(nullptr));
  EXPECT_FALSE(app.Terminated());
  EXPECT_TRUE(app.Forms().empty());
  TestForm later(app);
  EXPECT_EQ(app.MainForm(), &later);

  // A failure reported after the main form closed still shows.
  later.Show();
  later.Close();
  ASSERT_TRUE(app.Terminated());
  EXPECT_EQ(ShowMessage({"Text", "Caption", MessageIcon::Error, MessageButtons::YesNo},
                        [&](WindowId id) { system.PushKey(id, platform::keys::kReturn); }),
            MessageResult::Yes);
}

TEST_F(MessageBoxFormTest, OwnedBoxIsModalOverItsOwner) {
  for (const bool systemModal : {false, true}) {
    SCOPED_TRACE(systemModal ? "system-modal" : "application-modal");
    TestForm owner(app, {100, 50, 600, 500});
    TestForm other(app, {0, 0, 50, 50});
    bool ownerGotKey = false;
    owner.onKey = [&](int) { ownerGotKey = true; };
    owner.Show();
    other.Show();
    app.ProcessMessages();
    MessageBoxRequest request{"Text", "Caption", MessageIcon::Information};
    request.systemModal = systemModal;
    const MessageResult result = ShowMessage(request, [&](WindowId id) {
      const tests::FakeWindow& box = *system.Window(id);
      EXPECT_FALSE(owner.Enabled());
      EXPECT_FALSE(other.Enabled());
      EXPECT_EQ(box.Topmost(), systemModal);
      const Rect at = box.Bounds();
      EXPECT_LE(std::abs(at.left + at.width / 2 - 400), 1) << "centred on the owner";
      EXPECT_LE(std::abs(at.top + at.height / 2 - 300), 1);
      // Input for the owner goes nowhere meanwhile.
      system.PushKey(owner.Native()->Id(), platform::keys::kEscape);
      system.PushKey(id, platform::keys::kReturn);
    });
    EXPECT_EQ(result, MessageResult::Ok);
    EXPECT_FALSE(ownerGotKey);
    EXPECT_TRUE(owner.Enabled());
    EXPECT_TRUE(other.Enabled());
  }
}

TEST_F(MessageBoxFormTest, AtScaleTwoABoxIsTwiceTheSizeCentredOnItsOwnerAndTakesClicks) {
  MessageBoxRequest request{"Text", "Caption", MessageIcon::Information};
  Rect once;
  ShowMessage(request, [&](WindowId id) {
    once = system.Window(id)->Bounds();
    system.PushKey(id, platform::keys::kReturn);
  });
  app.SetScale(2);
  system.SetScreenSize({3840, 2160});
  TestForm owner(app, {100, 50, 600, 500});
  owner.Show();
  app.ProcessMessages();
  request.owner = owner.Native();
  request.buttons = MessageButtons::YesNo;
  const MessageResult result = ShowMessage(request, [&](WindowId id) {
    const tests::FakeWindow& box = *system.Window(id);
    const Rect at = box.Bounds();
    EXPECT_EQ(at.width, 2 * once.width);
    EXPECT_EQ(at.height, 2 * once.height);
    EXPECT_LE(std::abs(at.left + at.width / 2 - 800), 2) << "centred on the owner";
    EXPECT_LE(std::abs(at.top + at.height / 2 - 600), 2);
    // No, the second button, from a click on the middle of its pixels.
    system.PushClick(id, {at.width - 2 * (12 + 37), at.height - 2 * (12 + 11)});
  });
  EXPECT_EQ(result, MessageResult::No);
}

}  // namespace
}  // namespace varnel::tests