#include "toolkit/picture_button.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"

namespace varnel::tests {

using base::Bitmap;
using base::Colour;
using base::kButtonFace;
using base::Point;
using base::Rect;
using platform::Event;
using toolkit::PictureButton;

namespace {

constexpr Colour kNormal = 0xFFCC0000;
constexpr Colour kEnter = 0xFF00CC00;
constexpr Colour kDown = 0xFF0000CC;

Bitmap Plain(int width, int height, Colour colour) {
  return {width, height, std::vector<Colour>(static_cast<std::size_t>(width) * height, colour)};
}

class PictureButtonTest : public UiTest {
 protected:
  PictureButtonTest() {
    button.SetBounds({50, 60, 130, 24});
    button.Picture = Plain(10, 6, kNormal);
    button.PicEnter = Plain(10, 6, kEnter);
    button.PicDown = Plain(10, 6, kDown);
    button.PicturesChanged();
    button.OnClick = [this] {
      ++clicks;
      stateInClick = button.GetState();
    };
    ShowAndSettle(form);
  }

  static constexpr Point kOver{55, 63};
  static constexpr Point kAway{200, 200};

  TestForm form{app};
  PictureButton button{form};
  int clicks = 0;
  PictureButton::State stateInClick = PictureButton::State::stDefault;
};

TEST_F(PictureButtonTest, TakesTheSizeOfItsNormalPicture) {
  EXPECT_EQ(button.Bounds(), (Rect{50, 60, 10, 6}));
  button.AutoSize = false;
  button.Picture = Plain(20, 8, kNormal);
  button.PicturesChanged();
  EXPECT_EQ(button.Bounds(), (Rect{50, 60, 10, 6}));
}

TEST_F(PictureButtonTest, StatesFollowThePointerAndClicksOnlyOnReleaseOverIt) {
  enum Step { Over, Away, Press, Release, LeaveWindow };
  using State = PictureButton::State;
  const struct {
    const char* name;
    std::vector<Step> steps;
    State state;
    int clicks;
  } cases[] = {
      {"pointer over", {Over}, State::stEnter, 0},
      {"pointer away again", {Over, Away}, State::stDefault, 0},
      {"pressed", {Over, Press}, State::stDown, 0},
      {"released over it", {Over, Press, Release}, State::stEnter, 1},
      {"released away from it", {Over, Press, Away, Release}, State::stDefault, 0},
      {"dragged out and back", {Over, Press, Away, Over}, State::stDown, 0},
      {"dragged out, back and released", {Over, Press, Away, Over, Release}, State::stEnter, 1},
      {"pressed elsewhere, released over it", {Away, Press, Over, Release}, State::stEnter, 0},
      {"pointer leaves the window", {Over, LeaveWindow}, State::stDefault, 0},
  };
  const Colour looks[] = {kNormal, kEnter, kDown};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    system.PushMouseMove(Id(form), kAway);
    app.ProcessMessages();
    clicks = 0;
    Point at = kAway;
    for (const Step step : c.steps) {
      switch (step) {
        case Over:
        case Away:
          at = step == Over ? kOver : kAway;
          system.PushMouseMove(Id(form), at);
          break;
        case Press: system.PushMouseDown(Id(form), at); break;
        case Release: system.PushMouseUp(Id(form), at); break;
        case LeaveWindow: system.PushSimple(Id(form), Event::Type::MouseLeave); break;
      }
    }
    app.ProcessMessages();
    EXPECT_EQ(button.GetState(), c.state);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(Pixel(form, 52, 62), looks[static_cast<int>(c.state)]);
  }
}

TEST_F(PictureButtonTest, TheClickHandlerSeesThePointerOverLook) {
  system.PushClick(Id(form), kOver);
  app.ProcessMessages();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(stateInClick, PictureButton::State::stEnter);
}

TEST_F(PictureButtonTest, AnEmptyPictureShowsNothing) {
  button.PicEnter = Bitmap{};
  button.PicturesChanged();
  system.PushMouseMove(Id(form), kOver);
  app.ProcessMessages();
  EXPECT_EQ(button.GetState(), PictureButton::State::stEnter);
  EXPECT_EQ(Pixel(form, 52, 62), kButtonFace);
}

}  // namespace
}  // namespace varnel::tests