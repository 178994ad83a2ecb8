#include <algorithm>
#include <cstddef>

#include "platform/resource_module.h"
#include "tests/windows/main_window_fixture.h"

namespace varnel::tests {

using windows::MainWindow;
namespace {

class SkinTest : public MainFormTest {
 protected:
  // A member of the derived class is destroyed before those of MainFormTest, so whatever the base
  // still holds at that point outlives the library.
  std::unique_ptr<platform::ResourceModule> library =
      platform::ResourceModule::Open(VARNEL_SKIN_LIBRARY);
};

TEST_F(SkinTest, TheBackgroundAndTheButtonPicturesComeFromTheLibrary) {
  MainWindow& f = Open(library.get());
  EXPECT_EQ(f.Bounds().width, 640);
  EXPECT_EQ(f.Bounds().height, 480);
  ASSERT_TRUE(f.Background && f.BackBuffer);
  EXPECT_EQ(f.Background->width, 640);
  EXPECT_EQ(f.Background->height, 480);
  EXPECT_EQ(f.BackBuffer->width, f.Background->width);
  EXPECT_EQ(f.BackBuffer->height, f.Background->height);
  for (const toolkit::PictureButton* b :
       {&f.startButton, &f.addButton, &f.deleteButton, &f.exitButton}) {
    EXPECT_EQ(b->Picture.width, 130);
    EXPECT_EQ(b->PicEnter.height, 24);
    EXPECT_FALSE(b->PicDown.Empty());
    EXPECT_EQ(b->GetState(), toolkit::PictureButton::State::stDefault);
  }

  // Away from every control the window shows the background picture, also
  // inside the transparent lists.
  const auto& shown = system.Of(f.Native());
  for (const base::Point p :
       {base::Point{5, 5}, base::Point{630, 470}, base::Point{150, 300}, base::Point{600, 200}}) {
    EXPECT_EQ(shown.Pixel(p.x, p.y),
              f.Background->pixels[static_cast<std::size_t>(p.y * 640 + p.x)])
        << p.x << "," << p.y;
  }
  // The Start button shows its normal picture.
  const base::Rect start = f.startButton.Bounds();
  EXPECT_EQ(shown.Pixel(start.left + 3, start.top + 3), f.startButton.Picture.pixels[3 * 130 + 3]);
}

TEST_F(SkinTest, PointerOverAndPressShowTheButtonsOtherPictures) {
  MainWindow& f = Open(library.get());
  const base::Rect b = f.addButton.Bounds();
  const base::Point inside{b.left + 2, b.top + 2};
  const auto& shown = system.Of(f.Native());
  system.PushMouseMove(Window(), inside);
  app.ProcessMessages();
  EXPECT_EQ(shown.Pixel(inside.x, inside.y), f.addButton.PicEnter.pixels[2 * 130 + 2]);
  system.PushMouseDown(Window(), inside);
  app.ProcessMessages();
  EXPECT_EQ(shown.Pixel(inside.x, inside.y), f.addButton.PicDown.pixels[2 * 130 + 2]);
  system.PushMouseUp(Window(), inside);
  system.PushMouseMove(Window(), {5, 5});
  app.ProcessMessages();
  EXPECT_EQ(shown.Pixel(inside.x, inside.y), f.addButton.Picture.pixels[2 * 130 + 2]);
}

// The library's pictures, with the Start button's normal picture (130x24) in
// the background's place.
class SmallBackgroundLibrary final : public platform::ResourceModule {
 public:
  explicit SmallBackgroundLibrary(const platform::ResourceModule& inner) : m_inner(inner) {}
  std::optional<std::vector<std::uint8_t>> RcData(int id) const override {
    return m_inner.RcData(id == 1 ? 2 : id);
  }

 private:
  // Only a reference, so the wrapped library must outlive this object; in the test below the
  // fixture owns it.
  const platform::ResourceModule& m_inner;
};

TEST_F(SkinTest, ABackgroundOfAnotherSizeSizesTheBuffersButNotTheWindow) {
  const SmallBackgroundLibrary small(*library);
  MainWindow& f = Open(&small);
  EXPECT_EQ(f.Bounds().width, 640);
  EXPECT_EQ(f.Bounds().height, 480);
  ASSERT_TRUE(f.Background && f.BackBuffer);
  EXPECT_EQ(f.Background->width, 130);
  EXPECT_EQ(f.Background->height, 24);
  EXPECT_EQ(f.BackBuffer->width, 130);
  EXPECT_EQ(f.BackBuffer->height, 24);
  // The picture shows at the top left; the window still paints without fault.
  const auto& shown = system.Of(f.Native());
  // The row length is now the small picture's width, so (5, 5) is index 5 * 130 + 5 = 655.
  EXPECT_EQ(shown.Pixel(5, 5), f.Background->pixels[5 * 130 + 5]);
  f.Invalidate();
  app.ProcessMessages();
  EXPECT_EQ(shown.Pixel(5, 5), f.Background->pixels[5 * 130 + 5]);
}

TEST_F(MainFormTest, WithoutPicturesTheWindowShowsItsPlainColour) {
  MainWindow& f = Open(nullptr);
  EXPECT_EQ(f.Bounds().width, 640);
  ASSERT_TRUE(f.Background);
  EXPECT_TRUE(f.Background->Empty());
  const auto& shown = system.Of(f.Native());
  EXPECT_EQ(shown.Pixel(630, 470), base::kButtonFace);
  EXPECT_EQ(shown.Pixel(150, 300), base::kButtonFace);  // behind the course list
}

// Tab marks the focused button on the skin, inside its edge, and nothing
// else; the mark goes with the focus, and a click makes none.
TEST_F(SkinTest, OnlyTheButtonWithTheFocusShowsTheMark) {
  MakeCourse(In() / "a.dat4", "first");
  MainWindow& f = Open(library.get());
  const auto& shown = system.Of(f.Native());
  const base::Bitmap opened = shown.Picture();
  // How many pixels of the button's area differ from the picture; offRing
  // tells whether any lies off the mark's ring, 3 pixels inside the edge.
  const auto changed = [&](const toolkit::PictureButton& b, const base::Bitmap& picture,
                           bool& offRing) {
    const base::Rect r = b.Bounds();
    const base::Rect mark{3, 3, r.width - 6, r.height - 6};
    int count = 0;
    offRing = false;
    for (int y = 0; y < r.height; ++y) {
      for (int x = 0; x < r.width; ++x) {
        if (shown.Pixel(r.left + x, r.top + y) ==
            picture.pixels[static_cast<std::size_t>(y * picture.width + x)]) {
          continue;
        }
        ++count;
        const bool onRing = mark.Contains({x, y}) && (x == mark.left || x == mark.Right() - 1 ||
                                                      y == mark.top || y == mark.Bottom() - 1);
        offRing = offRing || !onRing;
      }
    }
    return count;
  };
  const toolkit::PictureButton* buttons[] = {&f.startButton, &f.addButton, &f.deleteButton,
                                             &f.exitButton};
  const auto tab = [&](bool shift) {
    system.PushKey(Window(), platform::keys::kTab, shift);
    app.ProcessMessages();
  };
  tab(false);  // to the entries
  base::Bitmap previous;
  for (const toolkit::PictureButton* focused : buttons) {
    tab(false);
    ASSERT_EQ(f.FocusedControl(), focused);
    for (const toolkit::PictureButton* b : buttons) {
      SCOPED_TRACE(b == focused ? "the focused button" : "another button");
      bool offRing = false;
      const int count = changed(*b, b->Picture, offRing);
      EXPECT_FALSE(offRing);
      // Its dots are black and white: nearly all of them differ from the skin.
      if (b == focused) {
        const int ring = 2 * (b->Bounds().width - 6) + 2 * (b->Bounds().height - 6) - 4;
        EXPECT_GT(count, ring * 9 / 10);
      } else {
        EXPECT_EQ(count, 0);
      }
    }
    // Away from the buttons the window shows the same from one button to the next.
    const base::Bitmap now = shown.Picture();
    if (!previous.Empty()) {
      for (int y = 0; y < now.height; ++y) {
        for (int x = 0; x < now.width; ++x) {
          const bool onAButton = std::ranges::any_of(buttons, [&](const auto* b) {
            return b->Bounds().Contains({x, y});
          });
          const auto i = static_cast<std::size_t>(y * now.width + x);
          if (!onAButton && now.pixels[i] != previous.pixels[i]) {
            ADD_FAILURE() << "changed at " << x << "," << y;
            return;
          }
        }
      }
    }
    previous = now;
  }
  tab(false);
  ASSERT_EQ(f.FocusedControl(), &f.courseList);
  EXPECT_EQ(shown.Picture().pixels, opened.pixels);

  ClickCentre(f.startButton);
  ASSERT_TRUE(f.instructionsLabel.Visible());
  bool offRing = false;
  EXPECT_EQ(changed(f.startButton, f.startButton.PicEnter, offRing), 0);
}

TEST_F(SkinTest, ClosingReleasesThePictures) {
  MainWindow& f = Open(library.get());
  f.Close();
  EXPECT_FALSE(f.Background);
  EXPECT_FALSE(f.BackBuffer);
}

}  // namespace
}  // namespace varnel::tests