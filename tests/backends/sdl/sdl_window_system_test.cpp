/*
 * Checks desktop windows from the outside: the window system makes and changes them over SDL's
 * connection, while a second X connection reads back pixels, bounds and properties and fakes mouse
 * and keyboard input. Input tests first wait until their window has the focus, then send the input
 * and compare the events that come out of the window system. Since two connections are involved,
 * the tests synchronise or poll wherever one side has to see what the other did. The screenshot
 * and trace tools run as separate programs and are judged by the files they write. The last test
 * runs in a process of its own, because it provokes an X error.
 */
#include "backends/sdl/sdl_window_system.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/x_test_support.h"
#include "tools/screenshot/x_capture.h"

namespace varnel::tests {

using app::MakeDesktopWindowSystem;
using base::Bitmap;
using base::kBlack;
using base::Point;
using base::Rect;
using base::Size;
using platform::Event;
using platform::MouseButton;
using platform::NativeWindow;
using platform::WindowId;
using platform::WindowOptions;
using sdl::SdlWindowOf;

namespace {

using Type = Event::Type;

class SdlWindowTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A skip in the base class only returns from the base SetUp. Without this check the assertion
    // below would run with no display and turn the skip into a failure.
    if (IsSkipped()) return;
    ASSERT_NE(m_x.Get(), nullptr);
  }

  // A shown window that has the keyboard focus.
  std::unique_ptr<NativeWindow> ShownWindow(const WindowOptions& options) {
    auto window = m_system->CreateWindow(options);
    window->Show();
    const WindowId id = window->Id();
    // Faked keys go to whichever window has the focus, so the wait comes before the window is
    // handed out. The result is not checked here: a window that never got the focus shows up in
    // the caller's expectations.
    WaitFor(*m_system,
            [id](const Event& e) { return e.type == Type::FocusGained && e.window == id; });
    return window;
  }

  Point ScreenPoint(const NativeWindow& window, Point client) const {
    // The windows are borderless, so the client area starts at the window's own corner. In a
    // window at 100,80 the client point 150,100 is 250,180 on the screen.
    const Rect bounds = window.Bounds();
    return {bounds.left + client.x, bounds.top + client.y};
  }

  std::vector<std::string> NetWmState(Window window) const {
    // The qualification is needed: inside the class the plain name finds this member first and
    // hides the free function.
    return tests::NetWmState(m_x.Get(), window);
  }

  // A tool the build made, in the build folder ctest names; empty outside
  // ctest.
  static std::filesystem::path BuiltTool(const char* path) {
    const char* buildDir = std::getenv("VARNEL_BUILD_DIR");
    return buildDir ? std::filesystem::path(buildDir) / path : std::filesystem::path();
  }

  // A file name of this process's own in the temporary folder.
  static std::filesystem::path TempFile(const std::string& stem, const char* extension) {
    // The process id keeps test processes running side by side from writing to one file. Within a
    // process the same stem and extension give the same name again.
    return std::filesystem::temp_directory_path() /
           (stem + "-" + std::to_string(::getpid()) + extension);
  }

  static bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  // Separate from the connection SDL holds, so what is read here is the server's view and not what
  // SDL remembers.
  XConnection m_x;
};

TEST_F(SdlWindowTest, PresentedPicturesAreShownPixelForPixel) {
  // One window taken through sizes, so that the surface is made anew after
  // each resize; pictures smaller than the window leave black, larger ones
  // are cut.
  struct Case {
    Size window;
    Size picture;
  };
  const Case cases[] = {
      {{64, 48}, {64, 48}},
      {{96, 20}, {96, 20}},
      {{50, 40}, {30, 25}},
      {{40, 30}, {70, 45}},
  };
  auto window = m_system->CreateWindow({"picture", {40, 30, 64, 48}});
  window->Show();
  // Shifts alpha and red from case to case, so that a picture left over from the case before does
  // not pass for the new one: the first pixel's red is 0 in the first case and 11 in the second.
  int seed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.window.width << "x" << c.window.height << " showing "
                                      << c.picture.width << "x" << c.picture.height);
    window->SetBounds({40, 30, c.window.width, c.window.height});
    Bitmap picture{c.picture.width, c.picture.height, {}};
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        // Alpha varies too: the screen has none, and must not show it.
        picture.pixels.push_back(std::uint32_t(x * 37 + y + seed) << 24 |
                                 std::uint32_t(x * 3 + seed) % 256 << 16 |
                                 std::uint32_t(y * 5) % 256 << 8 | std::uint32_t(x + y * 7) % 256);
      }
    }
    seed += 11;
    window->Present(picture);

    // Captured without a wait: by the time Present returns, the picture must be visible to another
    // connection.
    const auto shown = screenshot::CaptureWindow(m_x.Get(), XWindowOf(*window));
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->width, c.window.width);
    ASSERT_EQ(shown->height, c.window.height);
    int wrong = 0;
    for (int y = 0; y < shown->height; ++y) {
      for (int x = 0; x < shown->width; ++x) {
        const bool inside = x < picture.width && y < picture.height;
        // Each picture is anchored at the window's top-left corner. With 30x25 in a 50x40 window,
        // pixel 29,24 is the picture's last and 30,24 is black. With 70x45 in 40x30, the index
        // still steps by the picture's width of 70, so the cut columns are skipped.
        const std::uint32_t expected =
            inside ? picture.pixels[std::size_t(y) * picture.width + x] | 0xFF000000u : kBlack;
        const std::uint32_t actual = shown->pixels[std::size_t(y) * shown->width + x];
        // The increment runs for each differing pixel, so the count is complete, but only the
        // first three are printed.
        if (actual != expected && wrong++ < 3) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << actual << " instead of "
                        << expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(SdlWindowTest, ScreenshotToolWritesWhatTheWindowShows) {
  const std::filesystem::path tool = BuiltTool("tools/screenshot/varnel-screenshot");
  if (tool.empty()) GTEST_SKIP() << "VARNEL_BUILD_DIR is set by ctest";
  const std::filesystem::path out = TempFile("varnel-shot", ".png");
  auto window = m_system->CreateWindow({"shot", {20, 10, 7, 5}});
  window->Show();
  Bitmap picture{7, 5, {}};
  // The channels grow by 7, 5 and 3 per pixel and reach 238, 170 and 102 at the last one. None
  // carries into its neighbour, so all 35 colours differ and a shifted or mirrored picture is
  // noticed.
  for (int i = 0; i < 35; ++i) picture.pixels.push_back(0xFF000000u | std::uint32_t(i) * 0x070503u);
  window->Present(picture);

  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "the screen" : "the window");
    std::vector<std::string> command{tool.string(), out.string()};
    // Without a window id the tool takes the whole screen. The second round writes over the file
    // of the first.
    if (!whole) command.push_back(std::to_string(XWindowOf(*window)));
    ASSERT_EQ(RunProgram(command), 0);

    png_image image{};
    // libpng's simplified reader refuses an image whose version is not set, and expects the rest
    // of the structure to be zero.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, out.c_str()));
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in memory on this machine
    std::vector<std::uint32_t> pixels(std::size_t(image.width) * image.height);
    // A row stride of 0 means rows without padding, which both the size of the buffer and the
    // index in the loop below count on.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    // Where the window's first pixel lies in the file: 0,0 in a picture of the window, the
    // window's place on the screen otherwise. With the window at 20,10, its pixel 3,2 is then
    // looked up at 23,12.
    const Rect at = whole ? window->Bounds() : Rect{0, 0, 7, 5};
    ASSERT_EQ(int(image.width), whole ? m_system->ScreenSize().width : 7);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) {
        ASSERT_EQ(pixels[std::size_t(at.top + y) * image.width + std::size_t(at.left + x)],
                  picture.pixels[std::size_t(y) * 7 + x])
            << x << "," << y;
      }
    }
  }
  std::filesystem::remove(out);
}

// The pixel reader behind the colour trace: a shown window's pixels and
// size; nothing for a point outside it or once it has gone.
TEST_F(SdlWindowTest, PixelReaderReadsSinglePixelsOfAShownWindow) {
  auto window = m_system->CreateWindow({"pixels", {30, 20, 40, 30}});
  window->Show();
  Bitmap picture{40, 30, {}};
  // Green is 7y and blue is 5x + y, at most 203 and 224, so nothing carries between the channels.
  // Pixel 17,11 has green 77 and blue 96; swapped coordinates would read another colour.
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x)
      picture.pixels.push_back(0xFF000000u | std::uint32_t(x * 5 + y * 0x0701));
  }
  window->Present(picture);
  // Kept as a plain id, because it is used again after the window object has gone.
  const Window id = XWindowOf(*window);
  {
    const screenshot::PixelReader reader(m_x.Get(), id);
    const auto size = reader.Size();
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 40);
    EXPECT_EQ(size->height, 30);
    for (const auto& [x, y] : {std::pair{0, 0}, {39, 0}, {17, 11}, {39, 29}}) {
      EXPECT_EQ(reader.Read(x, y), picture.pixels[std::size_t(y) * 40 + x]) << x << "," << y;
    }
    // Column 40 and row 30 are the first ones outside a 40x30 window. They must give no value at
    // all, not the nearest edge pixel.
    EXPECT_FALSE(reader.Read(40, 0));
    EXPECT_FALSE(reader.Read(0, 30));
    EXPECT_FALSE(reader.Read(-1, 0));
    const Rect at = window->Bounds();
    // Id 0 makes a reader for the whole screen, which takes screen coordinates; hence the window's
    // corner is added.
    const screenshot::PixelReader screen(m_x.Get(), 0);
    EXPECT_EQ(screen.Read(at.left + 17, at.top + 11), picture.pixels[11 * 40 + 17]);
  }
  window.reset();
  // The destruction travels on SDL's own connection: wait for it to arrive.
  const screenshot::PixelReader reader(m_x.Get(), id);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The size is asked for again on each turn, and its absence is the sign that the window is gone.
  // The deadline only ends the loop; the expectation after it reports the failure.
  while (reader.Size() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(reader.Size());
  EXPECT_FALSE(reader.Read(0, 0));
}

// The tool the end-to-end tests watch a session with: each change of the
// window's centre once, in order, and the end when the window goes.
TEST_F(SdlWindowTest, ColourTraceToolRecordsEachChangeUntilTheWindowGoes) {
  const std::filesystem::path tool = BuiltTool("tools/screenshot/varnel-colour-trace");
  if (tool.empty()) GTEST_SKIP() << "VARNEL_BUILD_DIR is set by ctest";
  const std::filesystem::path trace = TempFile("varnel-trace", ".txt");
  auto window = m_system->CreateWindow({"trace", {20, 10, 30, 20}});
  window->Show();
  const auto fill = [&window](std::uint32_t colour) {
    window->Present(Bitmap{30, 20, std::vector<std::uint32_t>(600, colour)});
  };
  // Reads the whole file anew on each call. A file the tool has not created yet counts as empty
  // text, so polling can begin before the tool is up.
  const auto text = [&trace] {
    std::FILE* file = std::fopen(trace.c_str(), "r");
    std::string all;
    if (!file) return all;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      all.append(buffer, n);
    std::fclose(file);
    return all;
  };
  // Gives up with false instead of a fatal assertion. Leaving the test while the tracer thread is
  // still joinable would end the whole program.
  const auto waitForText = [&text](const std::string& wanted) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (text().find(wanted) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  };

  // Painted before the tool starts, so that red is the first colour it can record.
  fill(0xFFFF0000u);
  // Starts at a value other than 0, so that the check at the end passes only on a result the tool
  // itself returned.
  std::atomic<int> status{-2};
  // The call returns the tool's exit status and so lasts as long as the tool. It needs its own
  // thread to leave this one free to repaint and destroy the window.
  std::thread tracer([&] {
    status = RunProgram({tool.string(), trace.string(), "--window",
                         std::to_string(XWindowOf(*window)), "--every", "1", "--for", "60"});
  });
  // The line break is part of the search, so a half-written line does not count. Green may only be
  // painted once red is in the file, or the tool could miss red altogether.
  const bool sawRed = waitForText(" ff0000\n");
  fill(0xFF00FF00u);
  // If red never came, the second wait of up to 30 seconds is skipped.
  const bool sawGreen = sawRed && waitForText(" 00ff00\n");
  // The tool ends because the window goes, so this has to come before the join; the other way
  // round the join would wait on a tool still watching a live window.
  window.reset();
  tracer.join();
  EXPECT_TRUE(sawRed && sawGreen) << text();
  EXPECT_EQ(status, 0);

  // "# window", then "MS COLOUR" per change, then "# end: ...".
  std::vector<std::string> colours;
  std::string endLine;
  const std::string all = text();
  for (std::size_t at = 0, next; at < all.size(); at = next + 1) {
    next = all.find('\n', at);
    // A last line without a line break runs to the end of the text; the next start then lies past
    // the end and the loop stops.
    if (next == std::string::npos) next = all.size();
    const std::string line = all.substr(at, next - at);
    if (line.rfind("# end: ", 0) == 0) {
      endLine = line;
    } else if (!line.empty() && line[0] != '#') {
      // Drops the time, which differs from run to run: "12 ff0000" leaves "ff0000".
      colours.push_back(line.substr(line.find(' ') + 1));
    }
  }
  // Each colour stands once although the tool looked many times while it was shown. The closing
  // "-" is the entry for the vanished window.
  EXPECT_EQ(colours, (std::vector<std::string>{"ff0000", "00ff00", "-"})) << all;
  EXPECT_EQ(endLine.rfind("# end: window gone after ", 0), 0u) << all;
  std::filesystem::remove(trace);
}

TEST_F(SdlWindowTest, BorderlessWindowsTakeTheRequestedBounds) {
  struct Case {
    Rect bounds;
    bool topmost;
    Rect movedTo;
  };
  const Case cases[] = {
      {{10, 20, 200, 100}, false, {15, 25, 210, 90}},
      {{300, 250, 64, 32}, true, {0, 0, 640, 480}},
      {{700, 500, 1, 1}, false, {1000, 700, 24, 68}},
  };
  const Atom motifHints = XInternAtom(m_x.Get(), "_MOTIF_WM_HINTS", False);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.bounds.left << "," << c.bounds.top << " topmost " << c.topmost);
    auto window = m_system->CreateWindow({"bounds", c.bounds, c.topmost});
    window->Show();
    const Window x = XWindowOf(*window);
    const WindowId id = window->Id();
    EXPECT_EQ(WaitFor(*m_system, [](const Event& e) { return e.type == Type::Expose; }).window, id)
        << "a shown window is asked to show its picture";
    // Asked twice on purpose: once of the server, over the test's own connection, and once of the
    // window object. The two have to agree, here and again after the move.
    EXPECT_EQ(XScreenRect(m_x.Get(), x), c.bounds);
    EXPECT_EQ(window->Bounds(), c.bounds);

    // Borderless, as the X window managers understand it: no decorations.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(m_x.Get(), x, motifHints, 0, 5, False, AnyPropertyType, &type,
                                 &format, &count, &left, &data),
              Success);
    ASSERT_TRUE(data != nullptr && count >= 3);
    // Xlib hands over 32-bit properties as an array of long, even where long has 64 bits, so a
    // 32-bit pointer would read the wrong fields. Item 0 holds the flags and item 2 the
    // decorations, which is why at least three items are required above.
    const auto* hints = reinterpret_cast<const long*>(data);
    EXPECT_NE(hints[0] & 2, 0) << "the decorations field is set";
    EXPECT_EQ(hints[2], 0) << "and says none";
    XFree(data);

    const auto state = NetWmState(x);
    // Compared with the request in both directions: an ordinary window must not carry the state
    // either.
    EXPECT_EQ(Has(state, "_NET_WM_STATE_ABOVE"), c.topmost);
    EXPECT_FALSE(Has(state, "_NET_WM_STATE_SKIP_TASKBAR"));

    window->SetBounds(c.movedTo);
    EXPECT_EQ(XScreenRect(m_x.Get(), x), c.movedTo);
    EXPECT_EQ(window->Bounds(), c.movedTo);

    window->Hide();
    XWindowAttributes attributes{};
    // A hidden window is unmapped but still exists, so its attributes can be read.
    XGetWindowAttributes(m_x.Get(), x, &attributes);
    EXPECT_NE(attributes.map_state, IsViewable);
  }
}

TEST_F(SdlWindowTest, FullScreenWindowAsksForTheDesktopsFullScreenState) {
  // The bounds given here must lose against the full-screen request: instead of 70x80 at 5,6 the
  // window covers the screen from 0,0.
  auto window = m_system->CreateWindow({"full", {5, 6, 70, 80}, true, true});
  window->Show();
  const Window x = XWindowOf(*window);
  const Rect screen{0, 0, DisplayWidth(m_x.Get(), DefaultScreen(m_x.Get())),
                    DisplayHeight(m_x.Get(), DefaultScreen(m_x.Get()))};
  EXPECT_EQ((Rect{0, 0, m_system->ScreenSize().width, m_system->ScreenSize().height}), screen);
  EXPECT_EQ(XScreenRect(m_x.Get(), x), screen);
  // The desktop's full-screen state, which window managers honour by
  // putting the window over panels and giving it the focus. (Without a
  // window manager nobody records it on the window: the end-to-end runs
  // under real ones see it honoured.)
  EXPECT_EQ(SDL_GetWindowFlags(SdlWindowOf(window.get())) & SDL_WINDOW_FULLSCREEN_DESKTOP,
            Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP});
  EXPECT_TRUE(Has(NetWmState(x), "_NET_WM_STATE_ABOVE"));
  EXPECT_TRUE(window->OnScreen());
  EXPECT_EQ(window->Bounds(), screen);
  // Moved by someone else, with no move event read yet: the window says
  // where the server has it, not where SDL last saw it.
  XMoveWindow(m_x.Get(), x, 40, 30);
  // Returns once the server has carried out the move. Without it the question for the bounds, sent
  // over SDL's connection, could overtake the move.
  XSync(m_x.Get(), False);
  EXPECT_EQ(window->Bounds(), (Rect{40, 30, screen.width, screen.height}));
  window->Hide();
  EXPECT_FALSE(window->OnScreen());
}

TEST_F(SdlWindowTest, ClicksArriveInClientCoordinates) {
  struct Case {
    Point client;
    // X numbers the buttons left, middle, right, so 2 is the middle one and 3 the right one.
    unsigned xButton;
    MouseButton button;
  };
  // Points far enough apart that no press continues the click before it.
  const Case cases[] = {
      {{0, 0}, 1, MouseButton::Left},
      {{150, 100}, 3, MouseButton::Right},
      {{299, 199}, 2, MouseButton::Middle},
      {{20, 180}, 1, MouseButton::Left},
  };
  auto window = ShownWindow({"clicks", {100, 80, 300, 200}});
  const WindowId id = window->Id();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.client.x << "," << c.client.y << " button " << c.xButton);
    // A faked press lands wherever the pointer is, so the move goes first. Client point 299,199
    // becomes 399,279 on the screen, the last pixel that still belongs to the window.
    FakeMove(m_x.Get(), ScreenPoint(*window, c.client));
    FakeButton(m_x.Get(), c.xButton, true);
    FakeButton(m_x.Get(), c.xButton, false);
    const Event down = WaitFor(*m_system, [](const Event& e) { return e.type == Type::MouseDown; });
    EXPECT_EQ(down.type, Type::MouseDown);
    EXPECT_EQ(down.window, id);
    EXPECT_EQ(down.position, c.client);
    EXPECT_EQ(down.button, c.button);
    EXPECT_EQ(down.clicks, 1);
    const Event up = WaitFor(*m_system, [](const Event& e) { return e.type == Type::MouseUp; });
    EXPECT_EQ(up.type, Type::MouseUp);
    EXPECT_EQ(up.position, c.client);
    EXPECT_EQ(up.button, c.button);
  }
}

TEST_F(SdlWindowTest, EveryOtherQuickPressIsADoubleClick) {
  auto window = ShownWindow({"double", {100, 80, 300, 200}});
  FakeMove(m_x.Get(), ScreenPoint(*window, {40, 50}));
  // All presses are sent before any event is read, so that the time spent waiting for events does
  // not stretch the gaps between them.
  for (int i = 0; i < 3; ++i) {
    FakeButton(m_x.Get(), 1, true);
    FakeButton(m_x.Get(), 1, false);
  }
  std::vector<int> clicks;
  for (int i = 0; i < 3; ++i) {
    const Event down = WaitFor(*m_system, [](const Event& e) { return e.type == Type::MouseDown; });
    EXPECT_EQ(down.position, (Point{40, 50}));
    clicks.push_back(down.clicks);
  }
  // SDL's own count would go on to 3. The third press has to start a new click instead, or three
  // quick presses would not read as a double click and a single one.
  EXPECT_EQ(clicks, (std::vector<int>{1, 2, 1}));
}

TEST_F(SdlWindowTest, WheelAndLeavingThePointer) {
  auto window = ShownWindow({"wheel", {100, 80, 300, 200}});
  const WindowId id = window->Id();
  // The wheel goes to the window under the pointer, and the pointer can only leave a window it was
  // in, so both halves of the test need this move.
  FakeMove(m_x.Get(), ScreenPoint(*window, {60, 70}));
  // X buttons 4 and 5 are the wheel turned away from and towards the user.
  for (const auto& [xButton, sign] : {std::pair{4u, 1}, std::pair{5u, -1}}) {
    // One notch of the wheel is a press and a release of its button, and together they must make
    // one event of size 1.
    FakeButton(m_x.Get(), xButton, true);
    FakeButton(m_x.Get(), xButton, false);
    const Event wheel =
        WaitFor(*m_system, [](const Event& e) { return e.type == Type::MouseWheel; });
    EXPECT_EQ(wheel.window, id);
    EXPECT_EQ(wheel.wheel, sign) << "button " << xButton;
    EXPECT_EQ(wheel.position, (Point{60, 70}));
  }
  // Client point 400,300 is 500,380 on the screen, beyond the window's right edge at 400 and its
  // bottom edge at 280.
  FakeMove(m_x.Get(), ScreenPoint(*window, {400, 300}));
  EXPECT_EQ(WaitFor(*m_system, [](const Event& e) { return e.type == Type::MouseLeave; }).window,
            id);
}

TEST_F(SdlWindowTest, KeysArriveAsVirtualKeyCodes) {
  struct Case {
    std::vector<KeySym> keys;
    int virtualKey;
    int shifted = 0;  // the key after the modifier, which arrives with shift set
  };
  // The expected codes are the Windows virtual-key values. Letters and digits equal their
  // upper-case ASCII codes, also when typed without shift, and the function keys count up from
  // 0x70, so F12 is 0x70 + 11 = 0x7B. The keypad's Enter shares the code of Return.
  const Case cases[] = {
      {{XK_Escape}, 0x1B},
      {{XK_Return}, 0x0D},
      {{XK_KP_Enter}, 0x0D},
      {{XK_space}, 0x20},
      {{XK_Tab}, 0x09},
      {{XK_Prior}, 0x21},
      {{XK_Next}, 0x22},
      {{XK_End}, 0x23},
      {{XK_Home}, 0x24},
      {{XK_Left}, 0x25},
      {{XK_Up}, 0x26},
      {{XK_Right}, 0x27},
      {{XK_Down}, 0x28},
      {{XK_a}, 'A'},
      {{XK_z}, 'Z'},
      {{XK_0}, '0'},
      {{XK_7}, '7'},
      {{XK_F1}, 0x70},
      {{XK_F4}, 0x73},
      {{XK_F12}, 0x7B},
      {{XK_Shift_L, XK_q}, 0x10, 'Q'},  // the modifier comes first, as a key of its own
      {{XK_Shift_L, XK_Tab}, 0x10, 0x09},
  };
  auto window = ShownWindow({"keys", {100, 80, 300, 200}});
  const WindowId id = window->Id();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << XKeysymToString(c.keys.front()));
    FakeKeys(m_x.Get(), c.keys);
    const Event key = WaitFor(*m_system, [](const Event& e) { return e.type == Type::KeyDown; });
    EXPECT_EQ(key.window, id);
    EXPECT_EQ(key.key, c.virtualKey);
    // Only a key pressed alone must come without shift. Whether the modifier's own event already
    // has it set is left open.
    if (c.shifted == 0) {
      EXPECT_FALSE(key.shift);
    } else {
      const Event next = WaitFor(*m_system, [](const Event& e) { return e.type == Type::KeyDown; });
      EXPECT_EQ(next.key, c.shifted);
      EXPECT_TRUE(next.shift);
    }
  }
}

TEST_F(SdlWindowTest, AltF4AndTheWindowManagersRequestAskToClose) {
  auto window = ShownWindow({"close", {100, 80, 300, 200}});
  const WindowId id = window->Id();
  // Key presses end the wait too, so that a key arriving in place of the request fails the type
  // check at once instead of running into the time limit.
  const auto closeRequest = [](const Event& e) {
    return e.type == Type::CloseRequest || e.type == Type::KeyDown;
  };

  FakeKeys(m_x.Get(), {XK_Alt_L, XK_F4});
  // Alt's own press is expected and passed over. An F4 arriving as a key would end the wait and
  // fail the check, since the combination has to come out as a request to close.
  Event event = WaitFor(*m_system, [](const Event& e) {
    return e.type == Type::CloseRequest ||
           (e.type == Type::KeyDown && e.key != platform::keys::kAlt);
  });
  EXPECT_EQ(event.type, Type::CloseRequest);
  EXPECT_EQ(event.window, id);

  // The first request must have left the window open: closing is up to whoever receives the event,
  // and the same window is used again here.
  SendCloseRequest(m_x.Get(), XWindowOf(*window));
  event = WaitFor(*m_system, closeRequest);
  EXPECT_EQ(event.type, Type::CloseRequest);
  EXPECT_EQ(event.window, id);
}

TEST_F(SdlWindowTest, RaiseBringsAWindowToTheFrontWithTheFocus) {
  auto back = ShownWindow({"back", {100, 80, 300, 200}});
  auto front = ShownWindow({"front", {150, 120, 300, 200}});
  back->Raise();
  const WindowId id = back->Id();
  EXPECT_EQ(WaitFor(*m_system, [](const Event& e) { return e.type == Type::FocusGained; }).window,
            id);

  // The root's children come bottom first.
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(
      XQueryTree(m_x.Get(), DefaultRootWindow(m_x.Get()), &root, &parent, &children, &count));
  // Copied because the list belongs to Xlib and is freed right after.
  const std::vector<Window> stack(children, children + count);
  XFree(children);
  const auto backAt = std::find(stack.begin(), stack.end(), XWindowOf(*back));
  const auto frontAt = std::find(stack.begin(), stack.end(), XWindowOf(*front));
  // The windows are looked for among the root's direct children, where they stay as long as no
  // window manager puts them inside frames of its own.
  ASSERT_NE(backAt, stack.end());
  ASSERT_NE(frontAt, stack.end());
  EXPECT_GT(backAt, frontAt);
}

TEST_F(SdlWindowTest, WakeFromAnotherThreadEndsAWaitWithoutLimit) {
  // Without a window SDL waits in its own loop, with one on the X
  // connection; a wake must end both.
  for (const bool withWindow : {false, true}) {
    SCOPED_TRACE(withWindow ? "with a window" : "without a window");
    std::unique_ptr<NativeWindow> window;
    if (withWindow) window = ShownWindow({"wake", {100, 80, 100, 100}});

    std::atomic<bool> done{false};
    // The pause makes it likely that the wait has already begun, so the wake has to end a wait in
    // progress and not merely be found at its start.
    std::thread waker([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      for (int i = 0; i < 1000; ++i) m_system->Wake();
    });
    // Should Wake fail, a quit ends the wait so that the test fails instead
    // of hanging.
    std::thread watchdog([&done] {
      // 200 steps of 50 ms give the wait about 10 seconds. The short steps let the thread notice
      // soon that it is no longer needed, so joining it costs little.
      for (int i = 0; i < 200 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (done) return;
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    });
    Event event;
    bool got = false;
    // A new window brings events of its own, which are passed over. The quit has to end the loop
    // as well, or the watchdog could not break a hanging wait.
    do {
      got = m_system->WaitEvent(event, -1);
    } while (got && event.type != Type::Wake && event.type != Type::Quit);
    // Set before the joins: otherwise the watchdog would run its full time and push a quit into a
    // test that had already passed.
    done = true;
    waker.join();
    watchdog.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(event.type, Type::Wake);

    // Many wakes before the wait make one event, and a later wake still
    // comes. (Wakes of the thread above that came after its first event was
    // taken have made another one: drained first.)
    const auto wake = [](const Event& e) { return e.type == Type::Wake; };
    WaitFor(*m_system, wake, 300);
    for (int i = 0; i < 1000; ++i) m_system->Wake();
    EXPECT_EQ(WaitFor(*m_system, wake).type, Type::Wake);
    // The thousand wakes were merged into the one event just taken, so this wait runs out after
    // 300 ms with no event. The wake after it shows that taking the event makes room for a new
    // one.
    EXPECT_EQ(WaitFor(*m_system, wake, 300).type, Type::None);
    m_system->Wake();
    EXPECT_EQ(WaitFor(*m_system, wake).type, Type::Wake);
  }
}

TEST_F(SdlWindowTest, PointerMovesWithinTheScreen) {
  const Size screen = m_system->ScreenSize();
  const struct {
    Point to;
    Point expected;
  } cases[] = {
      {{10, 20}, {10, 20}},
      {{screen.width - 1, screen.height - 1}, {screen.width - 1, screen.height - 1}},
      // The session display parks it one past the corner.
      {{screen.width, screen.height}, {screen.width - 1, screen.height - 1}},
      {{-5, -7}, {0, 0}},
  };
  for (const auto& c : cases) {
    // The position is asked for directly after the move, with no events read in between. Targets
    // outside the screen are pulled to the nearest edge pixel.
    m_system->MovePointer(c.to);
    EXPECT_EQ(m_system->PointerPosition(), c.expected) << c.to.x << "," << c.to.y;
  }
}

TEST_F(SdlWindowTest, BeepRingsTheBellOfTheDisplay) {
  int opcode = 0;
  int eventBase = 0;
  int errorBase = 0;
  int major = XkbMajorVersion;
  int minor = XkbMinorVersion;
  ASSERT_TRUE(XkbQueryExtension(m_x.Get(), &opcode, &eventBase, &errorBase, &major, &minor));
  XkbSelectEvents(m_x.Get(), XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
  // The bell is rung over another connection, so the server must have taken in the selection
  // first, or the ring could pass unreported.
  XSync(m_x.Get(), False);

  m_system->Beep();

  bool rang = false;
  for (int i = 0; i < 250 && !rang; ++i) {
    // XNextEvent blocks on an empty queue, so it is called only when something is pending. That
    // keeps the limit of 250 turns of 20 ms, about 5 seconds, in force.
    while (!rang && XPending(m_x.Get())) {
      XEvent event;
      XNextEvent(m_x.Get(), &event);
      // XKB events share a single X event type, numbered from the extension's base; which one it
      // is stands in xkb_type. The type is compared first, because only then may the event be read
      // as an XKB one.
      rang = event.type == eventBase &&
             reinterpret_cast<const XkbAnyEvent&>(event).xkb_type == XkbBellNotify;
    }
    if (!rang) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(rang);
}

// An X error that arrives after the fact (a message to a window already
// gone) is reported; Xlib's default handler would end the program.
TEST(SdlWindowSystemDeathTest, AStrayXErrorDoesNotEndTheProgram) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display; run under scripts/with-xvfb.sh";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Xlib's error handler holds for the whole process, so an error on a connection opened
  // separately reaches it too. The sync inside makes the server answer the bad message before the
  // connection closes. Exit code 0 shows that the program lived on, code 2 that no display could
  // be opened, and the pattern requires the error to be reported on stderr.
  EXPECT_EXIT(
      {
        const auto system = MakeDesktopWindowSystem();
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) std::_Exit(2);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.format = 32;
        XSendEvent(display, 0x7ffffff0, False, NoEventMask, &event);  // no such window
        XSync(display, False);
        XCloseDisplay(display);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "X error .* ignored");
}

}  // namespace
}  // namespace varnel::tests
