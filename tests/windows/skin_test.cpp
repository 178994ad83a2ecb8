#include "platform/resource_module.h"
#include "tests/windows/main_window_fixture.h"

namespace varnel::tests {

using windows::MainWindow;
namespace {

class SkinTest : public MainFormTest {
 protected:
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

TEST_F(SkinTest, ClosingReleasesThePictures) {
  MainWindow& f = Open(library.get());
  f.Close();
  EXPECT_FALSE(f.Background);
  EXPECT_FALSE(f.BackBuffer);
}

}  // namespace
}  // namespace varnel::tests