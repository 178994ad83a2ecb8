#include "backends/sdl/scaled_frames.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/fake_window_system.h"
#include "tests/support/recording_server_pictures.h"

namespace varnel::tests {

using base::Bitmap;
using base::kBlack;
using base::Size;
using platform::NativeWindow;
using platform::ServerPictures;
using sdl::MakeScaleMap;
using sdl::ScaledFrames;
using sdl::ScaleInto;

namespace {

using Log = RecordingServerPictures::Log;

// An 800x600 frame of one colour with a marker row, so that two frames of
// the same colour drawn apart are still equal and a mirror would show.
Bitmap Frame(std::uint32_t colour) {
  Bitmap frame{800, 600, std::vector<std::uint32_t>(800 * 600, colour)};
  // The marker is the first 100 pixels of the top row. Mirrored left to right it would lie at
  // columns 700 to 799, and upside down in row 599.
  for (int x = 0; x < 100; ++x) frame.pixels[std::size_t(x)] = 0xFFFFFFFFu;
  return frame;
}

// The expectation comes from the same scaler, so these tests settle which frame was shown or kept
// and at what size, not how well it was scaled.
Bitmap ScaledTo(const Bitmap& frame, Size size) {
  Bitmap out;
  ScaleInto(frame, MakeScaleMap({frame.width, frame.height}, size), size, out);
  return out;
}

class ScaledFramesTest : public ::testing::Test {
 protected:
  FakeWindowSystem m_system;
  // Members are built in this order and destroyed in reverse, so the window goes before the system
  // that created it, and the reference below never outlives its window during a test.
  std::unique_ptr<NativeWindow> m_windowOwner = m_system.CreateWindow({});
  FakeWindow& m_window = static_cast<FakeWindow&>(*m_windowOwner);
  // Shared because ScaledFrames takes ownership of the recorder, while the test still has to read
  // what was recorded.
  std::shared_ptr<Log> m_log = std::make_shared<Log>();
  const Bitmap m_figure = Frame(0xFFFF0000u);
  const Bitmap m_dark = Frame(kBlack);
};

TEST_F(ScaledFramesTest, AlternatingFramesAreScaledAndKeptOnceThenShownFromTheServer) {
  ScaledFrames frames(std::make_unique<RecordingServerPictures>(m_log));
  const Size size{1280, 720};
  frames.Prepare(size);
  ASSERT_EQ(m_log->prepared.size(), 1u);
  EXPECT_EQ(m_log->prepared[0].first, size);
  EXPECT_EQ(m_log->prepared[0].second, ScaledFrames::kCapacity) << "room for every frame kept";
  // The red frame is built anew each time, so it can only be recognised by its pixels, not by its
  // address. Six shows make two pictures, numbered 1 and 2.
  for (int i = 0; i < 6; ++i) frames.Show(i % 2 ? m_dark : Frame(0xFFFF0000u), size, m_window);
  EXPECT_EQ(m_log->newPictures, 2);
  EXPECT_EQ(frames.Scalings(), 2u);
  EXPECT_EQ(m_log->shown, (std::vector<ServerPictures::PictureId>{1, 2, 1, 2, 1, 2}));
  ASSERT_EQ(m_log->kept.size(), 2u);
  EXPECT_EQ(m_log->kept[1].pixels, ScaledTo(m_figure, size).pixels);
  EXPECT_EQ(m_log->kept[2].pixels, ScaledTo(m_dark, size).pixels);
  EXPECT_EQ(m_window.Presents(), 0);
  EXPECT_TRUE(frames.OnServer());
}

TEST_F(ScaledFramesTest, TheFrameShownLongestAgoMakesRoom) {
  ScaledFrames frames(std::make_unique<RecordingServerPictures>(m_log), 3);
  const Size size{1024, 768};
  const Bitmap a = Frame(0xFF000001u), b = Frame(0xFF000002u), c = Frame(0xFF000003u),
               d = Frame(0xFF000004u);
  // With room for three, a, b and c become pictures 1, 2 and 3. Showing a again leaves b as the
  // one shown longest ago, so d, picture 4, takes its place.
  for (const Bitmap* frame : {&a, &b, &c, &a, &d}) frames.Show(*frame, size, m_window);
  // b (picture 2) went, not a, shown again after it.
  EXPECT_EQ(m_log->dropped, (std::vector<ServerPictures::PictureId>{2}));
  EXPECT_EQ(m_log->newPictures, 4);
  frames.Show(a, size, m_window);
  EXPECT_EQ(m_log->newPictures, 4) << "a is still kept";
  frames.Show(b, size, m_window);
  EXPECT_EQ(m_log->newPictures, 5) << "b comes back as a new picture";
  // The order was c, d, a when b came back, so c, picture 3, had to go. Pictures 1, 4 and 5
  // remain.
  EXPECT_EQ(m_log->dropped, (std::vector<ServerPictures::PictureId>{2, 3}));
  EXPECT_EQ(m_log->kept[5].pixels, ScaledTo(b, size).pixels);
  EXPECT_EQ(m_log->shown.back(), 5u);
  EXPECT_EQ(m_log->kept.size(), 3u);
}

TEST_F(ScaledFramesTest, ANewWindowSizeDropsEveryPictureAndScalesAnew) {
  ScaledFrames frames(std::make_unique<RecordingServerPictures>(m_log));
  frames.Show(m_figure, {1024, 768}, m_window);
  frames.Show(m_dark, {1024, 768}, m_window);
  // The figure is already kept, but only as scaled for 1024x768. That copy is of no use at the new
  // size, so both pictures go and one new one is made.
  frames.Show(m_figure, {1920, 1080}, m_window);
  EXPECT_EQ(m_log->dropped, (std::vector<ServerPictures::PictureId>{1, 2}));
  ASSERT_EQ(m_log->kept.size(), 1u);
  EXPECT_EQ(m_log->kept.begin()->second.pixels, ScaledTo(m_figure, {1920, 1080}).pixels);
  EXPECT_EQ(m_log->shown.back(), m_log->kept.begin()->first);
}

TEST_F(ScaledFramesTest, WithoutTheServerFramesGoThroughTheWindowScaledOnce) {
  struct Case {
    const char* name;
    bool server;
    bool refuseNew;
    bool failShow;
  };
  const Case cases[] = {
      {"no server", false, false, false},
      {"a picture refused", true, true, false},
      {"a copy failed", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a log of its own, so the switches and counts of one do not carry over to the
    // next.
    auto log = std::make_shared<Log>();
    log->refuseNew = c.refuseNew;
    log->failShow = c.failShow;
    ScaledFrames frames(c.server ? std::make_unique<RecordingServerPictures>(log) : nullptr);
    const Size size{1280, 720};
    frames.Show(m_figure, size, m_window);
    EXPECT_FALSE(frames.OnServer());
    EXPECT_EQ(m_window.Picture().pixels, ScaledTo(m_figure, size).pixels);
    EXPECT_TRUE(log->kept.empty()) << "what the server kept is dropped";
    // A refused or failed attempt may already have been counted, so the later check compares with
    // this number rather than with zero.
    const int newPictures = log->newPictures;
    frames.Show(m_dark, size, m_window);
    EXPECT_EQ(m_window.Picture().pixels, ScaledTo(m_dark, size).pixels);
    const std::uint64_t scalings = frames.Scalings();
    // An equal frame in new memory: the copies kept on this side are also found by content once
    // the server is out of use.
    frames.Show(Frame(0xFFFF0000u), size, m_window);
    EXPECT_EQ(m_window.Picture().pixels, ScaledTo(m_figure, size).pixels);
    EXPECT_EQ(frames.Scalings(), scalings) << "a frame seen before is not scaled again";
    // A new size costs one more scaling, and it is no occasion to try the server again.
    frames.Show(m_figure, {1024, 768}, m_window);
    EXPECT_EQ(m_window.Picture().pixels, ScaledTo(m_figure, {1024, 768}).pixels);
    EXPECT_EQ(frames.Scalings(), scalings + 1);
    EXPECT_EQ(log->newPictures, newPictures) << "the server is not asked again";
    EXPECT_TRUE(log->shown.empty());
  }
}

// At 800x600 the frame already fits, so its own pixels reach the window and no scaling is counted.
TEST_F(ScaledFramesTest, AFrameAsLargeAsTheWindowGoesAsItIs) {
  ScaledFrames frames(nullptr);
  frames.Show(m_figure, {800, 600}, m_window);
  EXPECT_EQ(m_window.Picture().pixels, m_figure.pixels);
  EXPECT_EQ(frames.Scalings(), 0u);
}

}  // namespace
}  // namespace varnel::tests
