/*
 * Checks when the main window's text viewer opens, what it shows and how it closes, all through
 * the fake window system. A test writes a course file, opens the window on it and queues a double
 * click or Return on a row of the entry list. Show handles that input and, from the idle hook,
 * reads the viewer's lines and queues the click or key that closes it. The hook must do this,
 * because the viewer is expected to be closed again once ProcessMessages returns.
 */
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/windows/main_window_fixture.h"

namespace varnel::tests {

using course::Course;
using course::CourseEntry;
using course::SpiritualBlockName;
using windows::MainWindow;
using windows::TextViewer;
namespace {

using Lines = std::vector<std::string>;

struct TextEntry {
  std::string name;  // Windows-1251
  std::vector<std::u16string> texts;
};

class TextViewerTest : public tests::MainFormTest {
 protected:
  // The list is cleared before it is filled, so the file holds just the given entries. A failed
  // ASSERT_TRUE leaves only this helper; the test itself runs on.
  void MakeTextCourse(const std::vector<TextEntry>& entries) {
    Course course(Path());
    course.Title = "course";
    course.Items.clear();
    for (const TextEntry& e : entries) {
      auto entry = std::make_unique<CourseEntry>(e.name, 0, 0, 0);
      entry->SessionCount = 5;
      for (const std::u16string& text : e.texts) entry->AddText(text);
      course.Items.push_back(std::move(entry));
    }
    course.SetSavePath(Path());
    ASSERT_TRUE(course.Save());
  }
  std::filesystem::path Path() const { return In() / "c.dat4"; }
  // The application's, for the clicks on the screen's pixels.
  int scale = 1;

  // Double-clicks the row; the lines the viewer showed, or nothing when it
  // did not open.
  std::optional<Lines> DoubleClick(int row) {
    return Show([&] { PushDoubleClick(row); });
  }
  void PushDoubleClick(int row) {
    const base::Rect b = form->entryList.Bounds();
    // Aims near the middle of a 19-pixel row, the first starting 2 pixels below the list's top:
    // row 1 is hit 2 + 19 + 8 = 29 pixels down, which is 58 on the screen at scale 2.
    system.PushDoubleClick(Window(), {scale * (b.left + 20), scale * (b.top + 2 + row * 19 + 8)});
  }
  // Queues what should open the viewer and handles it; the viewer is closed
  // with its OK button or Escape.
  std::optional<Lines> Show(const std::function<void()>& open, bool escape = false) {
    std::optional<Lines> shown;
    TextViewer& viewer = *form->textViewer;
    system.onIdle = [&] {
      // The hook may run while the viewer is hidden, or again after its lines were read; a second
      // closing click or key must not be queued.
      if (!viewer.Visible() || shown) return;
      shown = viewer.memo.Lines();
      EXPECT_TRUE(viewer.memo.WordWrap());
      const base::Rect ok = viewer.closeButton.Bounds();
      if (escape) {
        system.PushKey(viewer.Native()->Id(), platform::keys::kEscape);
      } else {
        system.PushClick(viewer.Native()->Id(),
                         {scale * (ok.left + ok.width / 2), scale * (ok.top + ok.height / 2)});
      }
    };
    open();
    app.ProcessMessages();
    // The hook refers to locals of this call, so it is removed before they go.
    system.onIdle = nullptr;
    EXPECT_FALSE(viewer.Visible());
    return shown;
  }
};

// The expected lines fix the rule for repeats: a text is dropped when it contains one already
// kept, so A, AB, C gives A, C, while AB, A, C keeps all three. An empty text is kept and drops no
// later one. A single text is expected as three lines, the last two empty. The block's name must
// match in case, and a block further down shows the first entry's texts, not its own.
TEST_F(TextViewerTest, ShowsTheFirstEntrysTextsEachOnce) {
  const std::string kBlock = SpiritualBlockName;
  const std::string kBlockUpper = platform::AnsiUpperCase(SpiritualBlockName);
  const std::optional<Lines> none;
  const struct {
    const char* name;
    std::vector<TextEntry> entries;
    int row;
    bool deleteFile;
    std::optional<Lines> shown;
    bool warning;
  } cases[] = {
      {"a text holding a kept one is left out",
       {{kBlock, {u"A", u"AB", u"C"}}},
       0,
       false,
       Lines{"A", "C"},
       false},
      {"a shorter text after a longer is kept",
       {{kBlock, {u"AB", u"A", u"C"}}},
       0,
       false,
       Lines{"AB", "A", "C"},
       false},
      {"three equal texts", {{kBlock, {u"A", u"A", u"A"}}}, 0, false, Lines{"A"}, false},
      {"an empty text matches nothing",
       {{kBlock, {u"", u"A", u"A"}}},
       0,
       false,
       Lines{"", "A"},
       false},
      {"line breaks and characters outside the code page",
       {{kBlock, {u"Жук\r\n\u65e5 b", u"", u"c"}}},
       0,
       false,
       Lines{"Жук", "? b", "", "c"},
       false},
      {"no text at all warns instead", {{kBlock, {}}}, 0, false, none, true},
      {"the name in capitals", {{kBlockUpper, {u"A"}}}, 0, false, none, false},
      {"another entry", {{kBlock, {u"A"}}, {"e1", {}}}, 1, false, none, false},
      {"the block not first: the first entry's texts",
       {{kBlockUpper, {u"X"}}, {kBlock, {u"A"}}},
       1,
       false,
       Lines{"X", "", ""},
       false},
      {"the block not first, the first without texts",
       {{"e0", {}}, {kBlock, {u"A"}}},
       1,
       false,
       none,
       true},
      {"the course file is gone", {{kBlock, {u"A"}}}, 0, true, none, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTextCourse(c.entries);
    Open();
    // Removed only after Open, so that the double click, not the opening, meets the missing file.
    if (c.deleteFile) std::filesystem::remove(Path());
    system.boxes.ClearLog();
    EXPECT_EQ(DoubleClick(c.row), c.shown);
    const auto& boxes = system.boxes.Shown();
    // Stops the test on a wrong count, since boxes[0] is read below.
    ASSERT_EQ(boxes.size(), c.warning ? 1u : 0u);
    if (c.warning) {
      const platform::MessageBoxRequest& box = boxes[0].request;
      EXPECT_EQ(box.caption, "Предупреждение!");
      EXPECT_EQ(box.text,
                "Блок данных содержит ошибку, приводящую\n\rк невозможности вывода текста\n\r"
                "(На проведение сеансов терапии не влияет!)\n\rРекомендуется перезаказать "
                "блок терапии");
      EXPECT_EQ(box.icon, platform::MessageIcon::Warning);
      EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
      EXPECT_TRUE(box.failure);
      EXPECT_EQ(boxes[0].owner, Window());
    }
    // The next case writes to the same path and needs a window opened on the new file.
    form.reset();
  }
}

TEST_F(TextViewerTest, ViewerIsCentredAndReusedAndOkGivesTheMainWindowBack) {
  MakeTextCourse({{SpiritualBlockName, {u"first"}}});
  MainWindow& f = Open();
  TextViewer& viewer = *f.textViewer;
  EXPECT_EQ(app.MainForm(), &f);
  EXPECT_FALSE(viewer.Visible());

  EXPECT_EQ(DoubleClick(0), (Lines{"first", "", ""}));
  // The odd width truncates: (1024 - 687) / 2 is 168. The bounds are still there after closing.
  EXPECT_EQ(viewer.Bounds(), (base::Rect{(1024 - 687) / 2, (768 - 334) / 2, 687, 334}));
  EXPECT_TRUE(f.Enabled());
  EXPECT_TRUE(f.Visible());

  // The next showing starts from an empty memo.
  EXPECT_EQ(DoubleClick(0), (Lines{"first", "", ""}));
}

TEST_F(TextViewerTest, AtScaleTwoTheViewerIsTwiceAsLargeAndTakesTheClicksOnItsPixels) {
  // Clicks are pushed in screen pixels, so this has to equal the application's scale.
  scale = 2;
  app.SetScale(2);
  system.SetScreenSize({3840, 2160});
  MakeTextCourse({{SpiritualBlockName, {u"first"}}});
  MainWindow& f = Open();
  EXPECT_EQ(system.Of(f.Native()).Bounds(), (base::Rect{1280, 600, 1280, 960}));
  EXPECT_EQ(DoubleClick(0), (Lines{"first", "", ""}));
  TextViewer& viewer = *f.textViewer;
  // Halved in form pixels, then doubled: 2 * 616 = 1232. Centring in screen pixels would give
  // (3840 - 1374) / 2 = 1233.
  EXPECT_EQ(system.Of(viewer.Native()).Bounds(),
            (base::Rect{2 * ((1920 - 687) / 2), 2 * ((1080 - 334) / 2), 1374, 668}));
}

TEST_F(TextViewerTest, ReturnOnTheEntryActsAsADoubleClickAndEscapeClosesTheViewer) {
  const struct {
    const char* name;
    int row;
    bool byKey;   // Return on the row, else a double click
    bool escape;  // closed with Escape, else OK
    std::optional<Lines> shown;
  } cases[] = {
      {"return on the block", 0, true, false, Lines{"A", "", ""}},
      {"return on another entry", 1, true, false, std::nullopt},
      {"escape after a double click", 0, false, true, Lines{"A", "", ""}},
      {"escape after return", 0, true, true, Lines{"A", "", ""}},
  };
  // One window serves all the cases, so each starts from what the one before left.
  MakeTextCourse({{SpiritualBlockName, {u"A"}}, {"e1", {}}});
  MainWindow& f = Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The key is sent to the window, not to a point, so the row is clicked first.
    if (c.byKey) ClickRow(f.entryList, c.row);
    const auto open = [&] {
      if (c.byKey) {
        system.PushKey(Window(), platform::keys::kReturn);
      } else {
        PushDoubleClick(c.row);
      }
    };
    EXPECT_EQ(Show(open, c.escape), c.shown);
    EXPECT_TRUE(f.Enabled());
  }
}

}  // namespace
}  // namespace varnel::tests
