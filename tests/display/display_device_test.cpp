// The display's graphics device against recording fake graphics: the mode
// search, each set-up failure and its message, the release order, the
// device test before figure frames, and the calls of every kind of frame.

#include "display/display_device.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/window_system.h"
#include "tests/support/fake_graphics.h"

namespace varnel::tests {

using display::ColourState;
using display::DeviceCheck;
using display::DisplayDevice;
using display::DisplayError;
using display::FillPalette;
using display::FrameColours;
using display::GraphicsFactory;
using display::Palette;
namespace {

using platform::DeviceResult;
using platform::DeviceState;
using platform::DisplayMode;
using platform::PixelFormat;

// The tests compare these messages whole, so a change of a single character in the device's
// wording, line breaks included, fails them.
constexpr char kNoGraphics[] = "DirectX 9.0 или выше не установлен!";
constexpr char kNoMode[] = "Невозможно выбрать подходящий режим!";
constexpr char kNoDevice[] =
    "Невозможно инициализировать устройство DirectX\n\rВаша видеокарта должна иметь "
    "аппаратное ускорение";
constexpr char kNoSprite[] = "Невозможно создать спрайт";
constexpr char kNoVertexBuffer[] = "Error Creating Vertex Buffer";

// The one file name the fixture lists as loadable; a test gets a failed load by asking for another
// name.
constexpr char kCodeImage[] = "code.bmp";

DisplayMode Mode(std::uint32_t width, std::uint32_t height, PixelFormat format,
                 std::uint32_t refresh = 60) {
  return {width, height, refresh, format};
}

// The display window: only its bounds matter to the device.
class BoundsWindow final : public platform::NativeWindow {
 public:
  platform::WindowId Id() const override { return 1; }
  void SetBounds(const base::Rect& screenBounds) override { m_bounds = screenBounds; }
  base::Rect Bounds() const override { return m_bounds; }
  void SetTitle(const std::string&) override {}
  void Show() override {}
  void Hide() override {}
  void Raise() override {}
  bool OnScreen() const override { return true; }
  void Present(const base::Bitmap&) override {}

 private:
  // Differs from the 800x600 screen in position and size, so a test can tell whether the device
  // has moved the window.
  base::Rect m_bounds{100, 100, 320, 200};
};

// Repeats the list as a whole, entry after entry, which gives the calls of a figure drawn in
// several like parts.
std::vector<std::string> Repeat(const std::vector<std::string>& entries, int times) {
  std::vector<std::string> all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), entries.begin(), entries.end());
  return all;
}

// The fake graphics and the tests share one state: a test sets the answers it wants there, runs
// the display, then reads the journal of calls. The journal keeps growing until a test clears it.
class DisplayDeviceTest : public ::testing::Test {
 protected:
  // One adapter with one fitting mode and a loadable code image make set-up succeed unless a test
  // changes the state.
  DisplayDeviceTest() {
    state->adapters = {{Mode(800, 600, PixelFormat::X8R8G8B8)}};
    state->textureFiles = {kCodeImage};
    FillPalette(palette);
  }

  // A device set up as a session starts: device, code image, figure buffer.
  // An overload of the fixture's own SetUp(), which stays as it is.
  using ::testing::Test::SetUp;
  // Needs the device first, since the image and the buffer are made on it. The journal is cleared
  // at the end so that a test sees only the calls of its own frames. Tests that call this again
  // release the display in between.
  void SetUp(int figure, const char* codeImage = kCodeImage) {
    display.CreateDisplayDevice(&window);
    display.LoadCodeImage(codeImage);
    display.CreateFigureBuffer(figure);
    colour.SelectColour(1, true, phaseColours, palette);
    state->journal.clear();
  }

  // The code image's draw, of the texture loaded last.
  std::string SpriteDraw() const {
    // The texture's number is taken from the count of textures so far, so call this only after the
    // image has been loaded.
    return "Sprite.Draw texture#" + std::to_string(state->textures) + " (0,0,800,600) at (0,0)";
  }

  FrameColours Colours() {
    // The callback answers true each time, so no test here varies what depends on it.
    return {colour, palette, phaseColours, 1, [] { return true; }};
  }

  // The order of these members matters: the display's initialiser uses the state, and as members
  // are destroyed in reverse, the display goes before the window whose address it was given.
  std::shared_ptr<FakeGraphicsState> state = std::make_shared<FakeGraphicsState>();
  BoundsWindow window;
  DisplayDevice display{tests::FakeGraphicsFactory(state)};
  Palette palette{};
  ColourState colour;
  std::array<std::uint16_t, 3> phaseColours = {0, 640, 1000};
};

// --- Display mode search ---------------------------------------------------

struct ModeCase {
  const char* name;
  // The outer list is indexed by adapter; each inner list holds that adapter's modes in the order
  // they are offered.
  std::vector<std::vector<DisplayMode>> adapters;
  PixelFormat found;  // Unknown: no mode
  // Counts the modes looked at before the search ends. A format the adapter has no modes for adds
  // nothing: with 640x480 in X8R8G8B8 and 800x600 in A2R10G10B10, one mode is passed over and the
  // second fits, which makes 2.
  std::uint32_t enumerations;
};

TEST_F(DisplayDeviceTest, FindsTheFirst800x600ModeByAdapterThenFormatOrder) {
  const std::vector<ModeCase> cases = {
      {"format order beats mode order",
       {{Mode(800, 600, PixelFormat::A8R8G8B8), Mode(800, 600, PixelFormat::X8R8G8B8)}},
       PixelFormat::X8R8G8B8,
       1},
      {"first of two equal modes; refresh not looked at",
       {{Mode(800, 600, PixelFormat::X8R8G8B8, 75), Mode(800, 600, PixelFormat::X8R8G8B8, 60)}},
       PixelFormat::X8R8G8B8,
       1},
      {"other sizes skipped, third format",
       {{Mode(640, 480, PixelFormat::X8R8G8B8), Mode(800, 600, PixelFormat::A2R10G10B10)}},
       PixelFormat::A2R10G10B10,
       2},
      {"last format",
       {{Mode(800, 600, PixelFormat::X1R5G5B5), Mode(1024, 768, PixelFormat::A8R8G8B8)}},
       PixelFormat::X1R5G5B5,
       2},
      {"second adapter; device still on adapter 0",
       {{Mode(1024, 768, PixelFormat::X8R8G8B8)}, {Mode(800, 600, PixelFormat::A8R8G8B8)}},
       PixelFormat::A8R8G8B8,
       2},
      {"adapters before formats",
       {{Mode(800, 600, PixelFormat::X1R5G5B5)}, {Mode(800, 600, PixelFormat::X8R8G8B8)}},
       PixelFormat::X1R5G5B5,
       1},
      {"800x600 only in R5G6B5", {{Mode(800, 600, PixelFormat::R5G6B5)}}, PixelFormat::Unknown, 0},
      {"width or height only",
       {{Mode(800, 480, PixelFormat::X8R8G8B8), Mode(640, 600, PixelFormat::X8R8G8B8)}},
       PixelFormat::Unknown,
       2},
      {"no adapters", {}, PixelFormat::Unknown, 0},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto caseState = std::make_shared<FakeGraphicsState>();
    caseState->adapters = c.adapters;
    DisplayDevice device(tests::FakeGraphicsFactory(caseState));
    // No fitting mode must end in an error. The try block is used in place of EXPECT_THROW because
    // the message is checked as well.
    if (c.found == PixelFormat::Unknown) {
      try {
        device.CreateDisplayDevice(&window);
        ADD_FAILURE() << "no error raised";
      } catch (const DisplayError& error) {
        EXPECT_STREQ(error.what(), kNoMode);
      }
      // The search itself leaves no journal entries and shows only in the enumeration count, so a
      // lone "Graphics" proves that the failure came before a device was asked for.
      EXPECT_EQ(caseState->journal, (std::vector<std::string>{"Graphics"}));  // no device asked
      EXPECT_EQ(caseState->enumerations, c.enumerations);
      continue;
    }
    ASSERT_NO_THROW(device.CreateDisplayDevice(&window));
    EXPECT_EQ(caseState->enumerations, c.enumerations);
    // Holds even where the mode was found on the second adapter: the search picks a format, not
    // the adapter to draw on.
    EXPECT_EQ(caseState->deviceAdapter, 0u);
    EXPECT_EQ(caseState->focusWindow, &window);
    const platform::PresentParameters& created = caseState->createParameters;
    // Checks the parameters the display keeps as well as those it passed at creation, as the two
    // must agree.
    for (const platform::PresentParameters* p : {&device.PresentParams(), &created}) {
      EXPECT_EQ(p->backBufferWidth, 800u);
      EXPECT_EQ(p->backBufferHeight, 600u);
      EXPECT_EQ(p->backBufferFormat, c.found);
      EXPECT_EQ(p->backBufferCount, 1u);
      EXPECT_EQ(p->swapEffect, 3u);
      EXPECT_EQ(p->deviceWindow, &window);
      EXPECT_FALSE(p->windowed);
      // Stays 60 even in the case where the mode found first is listed at 75.
      EXPECT_EQ(p->refreshRate, 60u);
      EXPECT_EQ(p->presentationInterval, 0u);
    }
  }
}

// --- Set-up ----------------------------------------------------------------

TEST_F(DisplayDeviceTest, SetUpCreatesDeviceAndSpriteAndCoversTheScreen) {
  display.CreateDisplayDevice(&window);
  EXPECT_EQ(state->journal,
            (std::vector<std::string>{"Graphics", "CreateDevice 0", "CreateSprite"}));
  // The window started at 100,100 with a size of 320x200, so these bounds can only come from the
  // set-up.
  EXPECT_EQ(window.Bounds(), (base::Rect{0, 0, 800, 600}));
  EXPECT_TRUE(display.HasDevice());
}

TEST_F(DisplayDeviceTest, EachSetUpFailureRaisesItsMessage) {
  // Each case makes one step fail and lets the steps before it succeed, so the message tells which
  // step was reached.
  struct FailureCase {
    const char* name;
    bool noGraphics;
    bool noMode;
    DeviceResult device;
    DeviceResult sprite;
    const char* message;
  };
  const std::vector<FailureCase> cases = {
      {"no graphics services", true, false, DeviceResult::Ok, DeviceResult::Ok, kNoGraphics},
      {"no 800x600 mode", false, true, DeviceResult::Ok, DeviceResult::Ok, kNoMode},
      {"device refused", false, false, DeviceResult::Refused, DeviceResult::Ok, kNoDevice},
      {"sprite refused", false, false, DeviceResult::Ok, DeviceResult::OutOfMemory, kNoSprite},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto caseState = std::make_shared<FakeGraphicsState>();
    // Leaving the list of adapters empty is enough to make the mode search fail.
    if (!c.noMode) caseState->adapters = {{Mode(800, 600, PixelFormat::X8R8G8B8)}};
    caseState->createDeviceResult = c.device;
    caseState->spriteResult = c.sprite;
    GraphicsFactory factory = tests::FakeGraphicsFactory(caseState);
    // A factory that runs but returns a null pointer stands for a machine without the graphics
    // services.
    if (c.noGraphics) factory = [] { return std::unique_ptr<platform::Graphics>(); };
    DisplayDevice device(factory);
    try {
      device.CreateDisplayDevice(&window);
      ADD_FAILURE() << "no error raised";
    } catch (const DisplayError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    // No failed set-up may touch the window, so it is moved only once the device and the sprite
    // both exist. The window is shared by all the cases, so a move in one would fail the later
    // ones too.
    EXPECT_EQ(window.Bounds(), (base::Rect{100, 100, 320, 200}));
  }
  // Calling an empty std::function throws std::bad_function_call, so the display has to notice the
  // missing factory itself to raise its own error.
  DisplayDevice withoutFactory{GraphicsFactory{}};
  EXPECT_THROW(withoutFactory.CreateDisplayDevice(&window), DisplayError);
}

TEST_F(DisplayDeviceTest, VertexBufferHoldsTheFigureAndItsRefusalRaises) {
  display.CreateDisplayDevice(&window);
  display.CreateFigureBuffer(2);
  display.CreateFigureBuffer(7);
  // The sizes are vertices times 20 bytes. A fan of 180 triangles needs 182 vertices, so figure 2
  // takes 182 * 20 = 3640; the full disc of 360 triangles needs 362, which gives 7240. The first
  // buffer is released before its successor is created.
  EXPECT_EQ(state->JournalWithout({"Graphics", "CreateDevice", "CreateSprite"}),
            (std::vector<std::string>{"CreateVertexBuffer 3640 0x44", "Release buffer#1",
                                      "CreateVertexBuffer 7240 0x44"}));
  state->vertexBufferResult = DeviceResult::OutOfMemory;
  try {
    display.CreateFigureBuffer(1);
    ADD_FAILURE() << "no error raised";
  } catch (const DisplayError& error) {
    EXPECT_STREQ(error.what(), kNoVertexBuffer);
  }
  state->journal.clear();
  // The buffer of figure 7 is not released here either: it was already given up when the
  // replacement was asked for.
  display.ReleaseDisplayDevice();  // the refused buffer left none behind
  EXPECT_EQ(state->journal,
            (std::vector<std::string>{"Release sprite#1", "Release device", "Release graphics"}));
}

TEST_F(DisplayDeviceTest, CodeImageLoadsWithTheGreenKeyOrLeavesNone) {
  display.CreateDisplayDevice(&window);
  state->journal.clear();
  display.LoadCodeImage(kCodeImage);
  EXPECT_TRUE(display.HasCodeImage());
  display.LoadCodeImage("");
  EXPECT_FALSE(display.HasCodeImage());
  display.LoadCodeImage("missing.bmp");
  EXPECT_FALSE(display.HasCodeImage());
  // The key ff00ff00 is opaque green in alpha, red, green, blue order. An empty path is still
  // passed on to the loader instead of being caught earlier. The old texture goes before the new
  // load, so a failed load leaves no image, not the previous one.
  EXPECT_EQ(state->journal,
            (std::vector<std::string>{"CreateTextureFromFile \"code.bmp\" ff00ff00",
                                      "Release texture#1", "CreateTextureFromFile \"\" ff00ff00",
                                      "CreateTextureFromFile \"missing.bmp\" ff00ff00"}));
}

// --- Release ---------------------------------------------------------------

TEST_F(DisplayDeviceTest, ReleaseGoesInOrderAndOnlyOverWhatExists) {
  SetUp(1);
  display.ReleaseDisplayDevice();
  // Everything made on the device goes before the device, and the device before the graphics
  // object that created it.
  EXPECT_EQ(state->journal,
            (std::vector<std::string>{"Release texture#1", "Release sprite#1", "Release buffer#1",
                                      "Release device", "Release graphics"}));
  state->journal.clear();
  // A second release finds nothing left and makes no calls, so releasing twice is allowed.
  display.ReleaseDisplayDevice();
  EXPECT_TRUE(state->journal.empty());
  EXPECT_FALSE(display.HasDevice());

  // Without a code image and a buffer, and after a refused sprite: what was made.
  display.CreateDisplayDevice(&window);
  display.LoadCodeImage("");
  display.ReleaseDisplayDevice();
  // The sprite is the last step of set-up, so by the time it is refused the device and the
  // graphics already exist and still have to be released, exactly once.
  state->spriteResult = DeviceResult::Refused;
  EXPECT_THROW(display.CreateDisplayDevice(&window), DisplayError);
  display.ReleaseDisplayDevice();
  // Sprite numbers run on across devices, which is why the second device's sprite is number 2. The
  // refused one never existed and has no entry.
  EXPECT_EQ(state->JournalWithout({"Graphics", "Create"}),
            (std::vector<std::string>{"Release sprite#2", "Release device", "Release graphics",
                                      "Release device", "Release graphics"}));
}

TEST_F(DisplayDeviceTest, DestructionReleasesInTheSameOrder) {
  auto local = std::make_unique<DisplayDevice>(tests::FakeGraphicsFactory(state));
  local->CreateDisplayDevice(&window);
  local->LoadCodeImage(kCodeImage);
  local->CreateFigureBuffer(3);
  state->journal.clear();
  // The fixture still holds the shared state, so the journal can be read after the display is
  // gone.
  local.reset();
  EXPECT_EQ(state->journal,
            (std::vector<std::string>{"Release texture#1", "Release sprite#1", "Release buffer#1",
                                      "Release device", "Release graphics"}));
}

// --- Device test -----------------------------------------------------------

TEST_F(DisplayDeviceTest, CheckDeviceDrawsSkipsOrResets) {
  // A first answer of usable settles the check at once. Otherwise the device is asked a second
  // time and that answer decides: usable draws, lost skips, ready to reset leads to a reset. After
  // the reset only a result of Lost skips the frame; other failures still draw.
  const auto usable = DeviceState::Usable;
  const auto lost = DeviceState::Lost;
  const auto readyToReset = DeviceState::ReadyToReset;
  const auto ok = DeviceResult::Ok;
  struct CheckCase {
    const char* name;
    // The answers the fake gives to successive state queries, used up from the front.
    std::vector<DeviceState> states;
    DeviceResult reset;
    DeviceCheck expected;
    bool resets;
  };
  const std::vector<CheckCase> cases = {
      {"usable", {usable}, ok, DeviceCheck::Draw, false},
      {"lost", {lost, lost}, ok, DeviceCheck::Skip, false},
      {"usable again when asked twice", {lost, usable}, ok, DeviceCheck::Draw, false},
      {"lost when asked again", {readyToReset, lost}, ok, DeviceCheck::Skip, false},
      {"reset succeeds", {readyToReset, readyToReset}, ok, DeviceCheck::Draw, true},
      {"lost again during the reset",
       {lost, readyToReset},
       DeviceResult::Lost,
       DeviceCheck::Skip,
       true},
      {"reset fails otherwise: drawn anyway",
       {readyToReset, readyToReset},
       DeviceResult::Refused,
       DeviceCheck::Draw,
       true},
  };
  // One device goes through all the cases, so a failed reset must leave the display able to go on
  // to the next.
  SetUp(1);
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    state->journal.clear();
    state->states.assign(c.states.begin(), c.states.end());
    state->resetResult = c.reset;
    // Cleared so that the parameters checked below come from this case's reset and not from an
    // earlier one.
    state->resetParameters = {};
    EXPECT_EQ(display.CheckDevice(), c.expected);
    EXPECT_TRUE(state->states.empty());  // asked exactly as often as listed
    EXPECT_EQ(state->JournalWithout({"State"}),
              c.resets ? std::vector<std::string>{"Reset"} : std::vector<std::string>{});
    if (c.resets) {
      // The reset has to ask for the same format, window and refresh rate as the creation did.
      EXPECT_EQ(state->resetParameters.backBufferFormat, PixelFormat::X8R8G8B8);
      EXPECT_EQ(state->resetParameters.deviceWindow, &window);
      EXPECT_EQ(state->resetParameters.refreshRate, 60u);
    }
  }
}

TEST_F(DisplayDeviceTest, LostDeviceFrameDrawsAndPresentsNothing) {
  SetUp(1);
  state->states = {DeviceState::Lost, DeviceState::Lost};
  EXPECT_EQ(display.RenderFigureFrame(300, 1, Colours(), true), DeviceCheck::Skip);
  // Not even a lock is recorded: the device is tested before vertices are copied or the screen is
  // cleared.
  EXPECT_EQ(state->JournalWithout({"State"}), std::vector<std::string>{});

  state->states = {DeviceState::ReadyToReset, DeviceState::ReadyToReset};
  EXPECT_EQ(display.RenderFigureFrame(300, 1, Colours(), true), DeviceCheck::Draw);
  const auto calls = state->JournalWithout({"State"});
  ASSERT_FALSE(calls.empty());
  // The reset has to come before the frame's first use of the device, and the frame is then drawn
  // in full.
  EXPECT_EQ(calls.front(), "Reset");
  EXPECT_EQ(calls.back(), "Present");
}

// --- Frames ----------------------------------------------------------------

TEST_F(DisplayDeviceTest, FigureFrameCallsInOrder) {
  SetUp(2);
  display.RenderFigureFrame(300, 2, Colours(), true);
  // Both halves of figure 2 go through the same buffer, from offset 0 and over its full 3640
  // bytes. The second upload therefore has to wait until the first half is drawn, or it would
  // overwrite it. The first upload comes before the clear. With no answers queued the fake reports
  // a usable device.
  EXPECT_EQ(state->journal,
            (std::vector<std::string>{
                "State usable", "Lock buffer#1 0 3640", "Unlock buffer#1", "Clear ff000000",
                "BeginDrawing", SpriteDraw(), "SetVertexBuffer buffer#1 20", "SetVertexFormat 0x44",
                "DrawTriangles 6 0 180", "Lock buffer#1 0 3640", "Unlock buffer#1",
                "SetVertexBuffer buffer#1 20", "SetVertexFormat 0x44", "DrawTriangles 6 0 180",
                "EndDrawing", "Present"}));
}

TEST_F(DisplayDeviceTest, EveryFigureDrawsItsPartsBetweenCodeImageAndPresent) {
  // The numbers are the primitive type, the first vertex and the count of triangles; type 6 is a
  // fan and type 4 a separate list. Buffer sizes depend on vertices, not on this count.
  const std::vector<std::string> fan360 = {"DrawTriangles 6 0 360"};
  const std::vector<std::string> fan4 = {"DrawTriangles 6 0 4"};
  const std::vector<std::string> fan5 = {"DrawTriangles 6 0 5"};
  const std::vector<std::string> list1 = {"DrawTriangles 4 0 1"};
  struct FrameCase {
    int figure;
    std::vector<std::string> draws;
  };
  const std::vector<FrameCase> cases = {
      {1, fan360},
      {2, Repeat({"DrawTriangles 6 0 180"}, 2)},
      {3, list1},
      {4, fan4},
      {5, fan5},
      {6, Repeat(list1, 2)},
      {7, Repeat(fan360, 13)},
      {8, Repeat(fan4, 2)},
      {9, {"DrawTriangles 6 0 9"}},
      {10, Repeat(fan5, 2)},
      {11, {}},
      {12, {}},
      {13, {}},
      {14, {}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE("figure " + std::to_string(c.figure));
    SetUp(c.figure);
    display.RenderFigureFrame(300, c.figure, Colours(), true);
    // A figure without parts, such as 11, still clears the screen, shows the code image and
    // presents.
    std::vector<std::string> expected = {"State usable", "Clear ff000000", "BeginDrawing",
                                         SpriteDraw()};
    for (const std::string& draw : c.draws) {
      // Every case creates a buffer of its own and their numbers run on, so the latest one is
      // named by how many have been made.
      const std::string buffer = "buffer#" + std::to_string(state->bufferBytes.size());
      expected.insert(expected.end(),
                      {"SetVertexBuffer " + buffer + " 20", "SetVertexFormat 0x44", draw});
    }
    expected.insert(expected.end(), {"EndDrawing", "Present"});
    EXPECT_EQ(state->JournalWithout({"Lock", "Unlock"}), expected);
    // Lets the next case's set-up start without a device.
    display.ReleaseDisplayDevice();
  }
}

TEST_F(DisplayDeviceTest, UploadCopiesTheStoreAndAFailedLockCopiesNothing) {
  SetUp(1);
  display.RenderFigureFrame(300, 1, Colours(), false);
  const auto disc = display.Stores().DiscVertices();
  const std::vector<std::byte>& bytes = *state->bufferBytes.at(0);
  // Asserted, not just expected, because the comparison below reads this many bytes from both
  // sides.
  ASSERT_EQ(bytes.size(), disc.size_bytes());
  EXPECT_EQ(std::memcmp(bytes.data(), disc.data(), bytes.size()), 0);
  EXPECT_EQ(disc[0].colour, 0xFFFF0000u);  // built in the phase's colour

  display.ReleaseDisplayDevice();
  SetUp(1);
  state->lockFails = true;
  display.RenderFigureFrame(300, 1, Colours(), false);
  // The second set-up made a second buffer, so its bytes are at index 1. They must still be all
  // zero, as nothing was copied.
  const std::vector<std::byte>& untouched = *state->bufferBytes.at(1);
  EXPECT_EQ(std::vector<std::byte>(untouched.size()), untouched);
  // A failed lock does not end the frame: the buffer is still bound, drawn and presented with what
  // it holds.
  EXPECT_EQ(state->JournalWithout({"Lock"}),
            (std::vector<std::string>{"State usable", "Clear ff000000", "BeginDrawing",
                                      "SetVertexBuffer buffer#2 20", "SetVertexFormat 0x44",
                                      "DrawTriangles 6 0 360", "EndDrawing",
                                      "Present"}));  // no Unlock after a failed lock
}

TEST_F(DisplayDeviceTest, CodeImageOnlyWhenShownAndLoaded) {
  struct ImageCase {
    const char* name;
    const char* path;
    bool show;
    bool drawn;
  };
  const std::vector<ImageCase> cases = {
      {"shown and loaded", kCodeImage, true, true},
      {"not shown", kCodeImage, false, false},
      {"empty path", "", true, false},
      {"unreadable file", "missing.bmp", true, false},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Figure 4 is a single draw, which keeps the expected list short.
    SetUp(4, c.path);
    display.RenderFigureFrame(300, 4, Colours(), c.show);
    // The dark frame follows the same rule for the image as the figure frame, so both are checked
    // in one journal.
    display.DrawDarkFrame(c.show);
    const std::vector<std::string> sprite =
        c.drawn ? std::vector<std::string>{SpriteDraw()} : std::vector<std::string>{};
    std::vector<std::string> expected = {"Clear ff000000", "BeginDrawing"};
    expected.insert(expected.end(), sprite.begin(), sprite.end());
    expected.insert(expected.end(), {"DrawTriangles 6 0 4", "EndDrawing", "Present",
                                     "Clear ff000000", "BeginDrawing"});
    expected.insert(expected.end(), sprite.begin(), sprite.end());
    expected.insert(expected.end(), {"EndDrawing", "Present"});
    EXPECT_EQ(
        state->JournalWithout({"State", "Lock", "Unlock", "SetVertexBuffer", "SetVertexFormat"}),
        expected);
    display.ReleaseDisplayDevice();
  }
}

TEST_F(DisplayDeviceTest, DarkFrameIsDrawnWithoutTestingTheDevice) {
  SetUp(1);
  // Two lost answers would make a tested frame skip. The dark frame leaves them unused: its
  // journal has no "State" entry and it is presented.
  state->states = {DeviceState::Lost, DeviceState::Lost};
  display.DrawDarkFrame(true);
  EXPECT_EQ(state->journal, (std::vector<std::string>{"Clear ff000000", "BeginDrawing",
                                                      SpriteDraw(), "EndDrawing", "Present"}));
}

// Each frame keeps the stamp of its own present: a frame that was not
// presented (no device, or skipped while lost) has none, even after one that
// was.
TEST_F(DisplayDeviceTest, EachFrameKeepsOnlyItsOwnPresentsStamp) {
  SetUp(1);
  std::int64_t next = 100;
  // Each present takes the next number, so a stamp tells which present it came from.
  state->stamp = [&] { return platform::PresentStamp{next++, std::nullopt}; };
  display.DrawPlainFrame(0xFF101010);
  ASSERT_TRUE(display.LastPresent());
  EXPECT_EQ(display.LastPresent()->shownUs, 100);
  EXPECT_EQ(state->journal.back(), "Present");
  EXPECT_EQ(state->journal[state->journal.size() - 2], "Clear ff101010");
  state->states = {DeviceState::Lost, DeviceState::Lost};
  display.RenderFigureFrame(300, 1, Colours(), false);
  EXPECT_FALSE(display.LastPresent()) << "skipped while lost";
  // Gets 101 and not 102, which shows that the skipped frame never reached a present. The two lost
  // answers were used up by that frame.
  display.DrawDarkFrame(false);
  ASSERT_TRUE(display.LastPresent());
  EXPECT_EQ(display.LastPresent()->shownUs, 101);
  display.ReleaseDisplayDevice();
  // Without a device the call does nothing visible but still drops the old stamp; otherwise 101
  // would be taken for this frame's.
  display.DrawDarkFrame(false);
  EXPECT_FALSE(display.LastPresent()) << "no device";
}

}  // namespace
}  // namespace varnel::tests
