/*
 * Tests the graphics device that draws in memory and hands its frames to a presenter. The
 * DeviceTest fixture builds a SoftwareGraphics from a made-up mode list and a factory for
 * RecordingPresenter, so presented frames end up in a list the tests can inspect. Test and
 * presenter meet in one Shared object: the test sets its loss and refusal flags, the presenter
 * fills in frames, times and counters. The usual path is Buffer to store vertices, Frame to clear
 * and draw, Present to show, and PixelAt to look at the result. Mode enumeration, device creation
 * and ModesOffered are tested without the fixture.
 */
#include "renderer/software_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "renderer/bmp_texture.h"
#include "tests/support/temp_dir.h"

namespace varnel::tests {

using base::Bitmap;
using base::Size;
using platform::DeviceResult;
using platform::DeviceState;
using platform::DisplayMode;
using platform::FramePresenter;
using platform::GraphicsDevice;
using platform::kVertexFormat;
using platform::NativeWindow;
using platform::PixelFormat;
using platform::PresentParameters;
using platform::PresentPath;
using platform::PresentStamp;
using platform::PrimitiveType;
using platform::Sprite;
using platform::Texture;
using platform::Vertex;
using platform::VertexBuffer;
using renderer::kCodeImageColourKey;
using renderer::ModesOffered;
using renderer::SaveBmp32;
using renderer::SoftwareGraphics;
using renderer::SoftwareGraphicsDevice;

namespace {

// Opaque 0xAARRGGBB values, which can be compared directly with the pixels of a frame.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kGreen = 0xFF00FF00;

// Keeps copies of the frames it is given; its losses are set by the test.
class RecordingPresenter final : public FramePresenter {
 public:
  // Held through shared_ptr by both the fixture and the presenter, because the record must outlast
  // a released device: one test reads cancels after the device is gone. The mutex guards frames
  // and began; the flags and counters are atomic and need no lock.
  struct Shared {
    std::mutex mutex;
    std::vector<Bitmap> frames;
    std::atomic<bool> lost{false};
    std::atomic<bool> refuse{false};
    std::atomic<int> restores{0};
    std::atomic<int> cancels{0};
    // When each frame's drawing began, as the device told.
    std::vector<std::chrono::steady_clock::time_point> began;

    std::size_t FrameCount() {
      std::lock_guard lock(mutex);
      return frames.size();
    }
    // Returns a copy made under the lock, so it stays valid while more frames are added. Before
    // the first frame it is an empty Bitmap, which has no pixels to look up.
    Bitmap LastFrame() {
      std::lock_guard lock(mutex);
      return frames.empty() ? Bitmap{} : frames.back();
    }
  };

  explicit RecordingPresenter(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
  // Each frame is stamped with its number, so a stamp tells which present it was.
  std::optional<PresentStamp> Present(const Bitmap& frame) override {
    // A refusal returns before anything is stored, so frames holds just the presents that
    // succeeded.
    if (m_shared->refuse) return std::nullopt;
    std::lock_guard lock(m_shared->mutex);
    m_shared->frames.push_back(frame);
    // The size is read after push_back, so the first stamp is 1 and the second is 2.
    return PresentStamp{std::int64_t(m_shared->frames.size()), std::nullopt};
  }
  std::optional<PresentStamp> PresentDrawnSince(
      const Bitmap& frame, std::chrono::steady_clock::time_point began) override {
    {
      // This inner scope gives the mutex back before Present takes it again; std::mutex is not
      // recursive, and holding it across the call would deadlock. The time is kept even if Present
      // then refuses the frame.
      std::lock_guard lock(m_shared->mutex);
      m_shared->began.push_back(began);
    }
    return Present(frame);
  }
  PresentPath Path() const override { return {"recorder", 50, false}; }
  bool Lost() const override { return m_shared->lost; }
  void Restore() override { ++m_shared->restores; }
  void Cancel() override { ++m_shared->cancels; }

 private:
  std::shared_ptr<Shared> m_shared;
};

// Asks for the 800x600 X8R8G8B8 mode that OneAdapter lists, so a device can be created from it
// unchanged. The creation test alters single fields from here.
PresentParameters DisplayParameters() {
  PresentParameters p;
  p.backBufferWidth = 800;
  p.backBufferHeight = 600;
  p.backBufferFormat = PixelFormat::X8R8G8B8;
  p.backBufferCount = 1;
  p.swapEffect = 3;
  p.refreshRate = 60;
  return p;
}

// One inner list per adapter. The R5G6B5 mode stands last, at index 3 of the whole list, so an
// index that ignored the format would give it away.
std::vector<std::vector<DisplayMode>> OneAdapter() {
  return {{{640, 480, 60, PixelFormat::X8R8G8B8},
           {800, 600, 60, PixelFormat::X8R8G8B8},
           {800, 600, 75, PixelFormat::X8R8G8B8},
           {800, 600, 60, PixelFormat::R5G6B5}}};
}

// The clockwise pair of triangles covering columns left..right-1 and rows
// top..bottom-1.
std::vector<Vertex> Rectangle(float left, float top, float right, float bottom,
                              std::uint32_t colour) {
  auto v = [colour](float x, float y) { return Vertex{x, y, 0.0f, 1.0f, colour}; };
  return {v(left, top), v(right, top),    v(right, bottom),
          v(left, top), v(right, bottom), v(left, bottom)};
}

// Pixels lie row after row from the top, so the index is y * width + x, computed in size_t. The
// point must lie inside the bitmap, as nothing here checks it.
std::uint32_t PixelAt(const Bitmap& b, int x, int y) {
  return b.pixels[std::size_t(y) * b.width + x];
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda copies the shared_ptr, so each device made by m_graphics has a presenter of its
    // own but all of them record into the same Shared. The window argument is ignored, which is
    // why null will do for it below.
    m_graphics = std::make_unique<SoftwareGraphics>(
        OneAdapter(), [shared = m_shared](NativeWindow*, const PresentParameters&) {
          return std::make_unique<RecordingPresenter>(shared);
        });
    ASSERT_EQ(m_graphics->CreateDevice(0, nullptr, DisplayParameters(), m_device),
              DeviceResult::Ok);
  }

  // Makes a buffer of exactly the vertices' size and fills it through Lock. It is unlocked before
  // it is returned, because drawing from a locked buffer is refused.
  std::unique_ptr<VertexBuffer> Buffer(const std::vector<Vertex>& vertices) {
    std::unique_ptr<VertexBuffer> buffer;
    const auto bytes = static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex));
    EXPECT_EQ(m_device->CreateVertexBuffer(bytes, kVertexFormat, buffer), DeviceResult::Ok);
    void* data = buffer->Lock(0, bytes);
    // ASSERT macros need a function that returns void, so this is an EXPECT and the copy is
    // guarded separately.
    EXPECT_NE(data, nullptr);
    if (data) std::memcpy(data, vertices.data(), bytes);
    buffer->Unlock();
    return buffer;
  }

  // Clears to the colour and draws the triangle list between BeginDrawing
  // and EndDrawing; the result of the draw.
  DeviceResult Frame(std::uint32_t clear, VertexBuffer* buffer, std::uint32_t triangles) {
    // Stream and format are set anew on every call, so Frame does not depend on what an earlier
    // frame or a Reset left behind.
    EXPECT_EQ(m_device->Clear(clear), DeviceResult::Ok);
    EXPECT_EQ(m_device->BeginDrawing(), DeviceResult::Ok);
    EXPECT_EQ(m_device->SetVertexBuffer(buffer, sizeof(Vertex)), DeviceResult::Ok);
    EXPECT_EQ(m_device->SetVertexFormat(kVertexFormat), DeviceResult::Ok);
    const DeviceResult drawn = m_device->DrawTriangles(PrimitiveType::TriangleList, 0, triangles);
    // Reached even when the draw was refused: a drawing left open would make the next BeginDrawing
    // fail.
    EXPECT_EQ(m_device->EndDrawing(), DeviceResult::Ok);
    return drawn;
  }

  // Exists before SetUp runs, where the presenter factory takes its copy.
  std::shared_ptr<RecordingPresenter::Shared> m_shared =
      std::make_shared<RecordingPresenter::Shared>();
  // Declared before m_device: members are destroyed in reverse order, so the device goes before
  // the graphics object that made it.
  std::unique_ptr<SoftwareGraphics> m_graphics;
  std::unique_ptr<GraphicsDevice> m_device;
};

TEST(SoftwareGraphicsTest, EnumeratesModesPerFormatInOrder) {
  // No device is created here, so no presenter factory is needed.
  SoftwareGraphics graphics(OneAdapter(), nullptr);
  EXPECT_EQ(graphics.AdapterCount(), 1u);
  EXPECT_EQ(graphics.AdapterModeCount(0, PixelFormat::X8R8G8B8), 3u);
  EXPECT_EQ(graphics.AdapterModeCount(0, PixelFormat::R5G6B5), 1u);
  // A format without modes and an adapter that does not exist both count 0.
  EXPECT_EQ(graphics.AdapterModeCount(0, PixelFormat::A8R8G8B8), 0u);
  EXPECT_EQ(graphics.AdapterModeCount(1, PixelFormat::X8R8G8B8), 0u);
  DisplayMode mode;
  ASSERT_EQ(graphics.AdapterMode(0, PixelFormat::X8R8G8B8, 2, mode), DeviceResult::Ok);
  EXPECT_EQ(mode.refreshRate, 75u);
  // Three modes have the indices 0 to 2. Index 3 must be refused rather than run on into the
  // R5G6B5 mode that follows in the list.
  EXPECT_EQ(graphics.AdapterMode(0, PixelFormat::X8R8G8B8, 3, mode), DeviceResult::Refused);
  EXPECT_EQ(graphics.AdapterMode(1, PixelFormat::X8R8G8B8, 0, mode), DeviceResult::Refused);
}

TEST(SoftwareGraphicsTest, CreateDeviceChecksAdapterModeAndPresenter) {
  struct Case {
    const char* name;
    std::uint32_t adapter;
    std::uint32_t width;
    std::uint32_t height;
    PixelFormat format;
    bool windowed;
    // Whether the factory returns a presenter or null; without one there can be no device.
    bool presenter;
    DeviceResult expected;
  };
  // A full-screen device needs a listed mode with both its size and its format. A windowed one may
  // have a size that is not listed, such as 1024x768, but a width of 0 or 9000 is refused even
  // then.
  const Case cases[] = {
      {"display mode", 0, 800, 600, PixelFormat::X8R8G8B8, false, true, DeviceResult::Ok},
      {"16-bit mode", 0, 800, 600, PixelFormat::R5G6B5, false, true, DeviceResult::Ok},
      {"format without the size", 0, 800, 600, PixelFormat::A8R8G8B8, false, true,
       DeviceResult::Refused},
      {"size without a mode", 0, 1024, 768, PixelFormat::X8R8G8B8, false, true,
       DeviceResult::Refused},
      {"windowed any size", 0, 1024, 768, PixelFormat::X8R8G8B8, true, true, DeviceResult::Ok},
      {"no back buffer", 0, 0, 600, PixelFormat::X8R8G8B8, true, true, DeviceResult::Refused},
      {"too large", 0, 9000, 600, PixelFormat::X8R8G8B8, true, true, DeviceResult::Refused},
      {"unknown adapter", 1, 800, 600, PixelFormat::X8R8G8B8, false, true, DeviceResult::Refused},
      {"no presenter", 0, 800, 600, PixelFormat::X8R8G8B8, false, false, DeviceResult::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shared = std::make_shared<RecordingPresenter::Shared>();
    SoftwareGraphics graphics(OneAdapter(), [&](NativeWindow*, const PresentParameters&) {
      return c.presenter ? std::make_unique<RecordingPresenter>(shared) : nullptr;
    });
    PresentParameters p = DisplayParameters();
    p.backBufferWidth = c.width;
    p.backBufferHeight = c.height;
    p.backBufferFormat = c.format;
    p.windowed = c.windowed;
    std::unique_ptr<GraphicsDevice> device;
    EXPECT_EQ(graphics.CreateDevice(c.adapter, nullptr, p, device), c.expected);
    // The out pointer is filled exactly when the result is Ok, so a failed creation leaves nothing
    // to release.
    EXPECT_EQ(device != nullptr, c.expected == DeviceResult::Ok);
  }
}

TEST_F(DeviceTest, FrameReachesThePresenterWithItsPixels) {
  auto buffer = Buffer(Rectangle(10, 20, 30, 40, kRed));
  ASSERT_EQ(Frame(kBlue, buffer.get(), 2), DeviceResult::Ok);
  EXPECT_EQ(m_shared->FrameCount(), 0u) << "nothing is shown before Present";
  ASSERT_EQ(m_device->Present(), DeviceResult::Ok);
  ASSERT_EQ(m_shared->FrameCount(), 1u);
  const Bitmap frame = m_shared->LastFrame();
  ASSERT_EQ(frame.width, 800);
  ASSERT_EQ(frame.height, 600);
  // The rectangle covers columns 10 to 29 and rows 20 to 39. Its first and last pixels are red,
  // while column 30 and row 40 just outside keep the clear colour.
  EXPECT_EQ(PixelAt(frame, 10, 20), kRed);
  EXPECT_EQ(PixelAt(frame, 29, 39), kRed);
  EXPECT_EQ(PixelAt(frame, 30, 39), kBlue);
  EXPECT_EQ(PixelAt(frame, 29, 40), kBlue);
  EXPECT_EQ(PixelAt(frame, 799, 599), kBlue);
}

TEST_F(DeviceTest, VertexBufferLocksOnlyWithinItsLength) {
  std::unique_ptr<VertexBuffer> buffer;
  ASSERT_EQ(m_device->CreateVertexBuffer(100, kVertexFormat, buffer), DeviceResult::Ok);
  EXPECT_EQ(buffer->Length(), 100u);
  struct Case {
    std::uint32_t offset;
    std::uint32_t length;
    bool granted;
  };
  // A length of 0 is granted inside the buffer but not at offset 100, its end. The last two cases
  // would overflow a 32-bit sum: 4 + 0xFFFFFFFF wraps to 3 and 0xFFFFFFF0 + 0x20 to 0x10, both of
  // which look smaller than 100.
  const Case cases[] = {{0, 100, true},         {0, 0, true},
                        {40, 60, true},         {99, 1, true},
                        {0, 101, false},        {60, 41, false},
                        {100, 0, false},        {100, 1, false},
                        {4, 0xFFFFFFFF, false}, {0xFFFFFFF0, 0x20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.offset << " length " << c.length);
    void* data = buffer->Lock(c.offset, c.length);
    EXPECT_EQ(data != nullptr, c.granted);
    // A granted lock must be given back, or the next case would fail merely because the buffer is
    // still locked.
    if (data) buffer->Unlock();
  }
  ASSERT_NE(buffer->Lock(0, 20), nullptr);
  EXPECT_EQ(buffer->Lock(20, 20), nullptr) << "locked twice";
  buffer->Unlock();

  std::unique_ptr<VertexBuffer> none;
  EXPECT_EQ(m_device->CreateVertexBuffer(0, kVertexFormat, none), DeviceResult::Refused);
  EXPECT_EQ(none, nullptr);
}

TEST_F(DeviceTest, DrawsThatCannotBeMadeFailAndDrawNothing) {
  auto buffer = Buffer(Rectangle(0, 0, 800, 600, kRed));  // 6 vertices, 2 triangles
  std::unique_ptr<VertexBuffer> other;
  // Holds 6 vertices of 20 bytes, more than the one triangle asked of it, so in its case the lock
  // is the only ground for refusal. Its contents do not matter, as nothing is drawn from it.
  ASSERT_EQ(m_device->CreateVertexBuffer(120, kVertexFormat, other), DeviceResult::Ok);
  struct Case {
    const char* name;
    bool drawing;
    VertexBuffer* stream;
    std::uint32_t stride;
    std::uint32_t format;
    std::uint32_t start;
    std::uint32_t triangles;
    bool locked;
  };
  // Each case spoils one condition and leaves the others right. The buffer has 6 vertices: 3
  // triangles would need 9, and one triangle starting at vertex 4 would need 7.
  const Case cases[] = {
      {"not drawing", false, buffer.get(), 20, kVertexFormat, 0, 2, false},
      {"no stream", true, nullptr, 20, kVertexFormat, 0, 2, false},
      {"another vertex format", true, buffer.get(), 20, 0x142, 0, 2, false},
      {"no vertex format", true, buffer.get(), 20, 0, 0, 2, false},
      {"past the buffer's end", true, buffer.get(), 20, kVertexFormat, 0, 3, false},
      {"start past the end", true, buffer.get(), 20, kVertexFormat, 4, 1, false},
      {"buffer still locked", true, other.get(), 20, kVertexFormat, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh device: nothing is left set from the case before.
    std::unique_ptr<GraphicsDevice> device;
    ASSERT_EQ(m_graphics->CreateDevice(0, nullptr, DisplayParameters(), device), DeviceResult::Ok);
    if (c.locked) {
      // A lock of zero bytes still counts as a lock and blocks the draw.
      ASSERT_NE(c.stream->Lock(0, 0), nullptr);
    }
    ASSERT_EQ(device->Clear(kBlue), DeviceResult::Ok);
    if (c.drawing) {
      ASSERT_EQ(device->BeginDrawing(), DeviceResult::Ok);
    }
    // With a null stream, as with format 0, the setter is not called at all, so the draw meets a
    // device on which that value was never set.
    if (c.stream) {
      ASSERT_EQ(device->SetVertexBuffer(c.stream, c.stride), DeviceResult::Ok);
    }
    if (c.format) {
      ASSERT_EQ(device->SetVertexFormat(c.format), DeviceResult::Ok);
    }
    EXPECT_EQ(device->DrawTriangles(PrimitiveType::TriangleList, c.start, c.triangles),
              DeviceResult::Refused);
    if (c.drawing) {
      ASSERT_EQ(device->EndDrawing(), DeviceResult::Ok);
    }
    if (c.locked) c.stream->Unlock();
    ASSERT_EQ(device->Present(), DeviceResult::Ok);
    // The rectangle in buffer would have painted the whole frame red, so blue in the middle shows
    // that the refused draw left no trace.
    EXPECT_EQ(PixelAt(m_shared->LastFrame(), 400, 300), kBlue);
  }
  // From here on the fixture's own device is used, on which the loop began no drawing. A stride of
  // 16 is less than the 20 bytes of a vertex.
  EXPECT_EQ(m_device->SetVertexBuffer(buffer.get(), 16), DeviceResult::Refused);
  EXPECT_EQ(m_device->EndDrawing(), DeviceResult::Refused) << "no drawing begun";
  ASSERT_EQ(m_device->BeginDrawing(), DeviceResult::Ok);
  EXPECT_EQ(m_device->BeginDrawing(), DeviceResult::Refused) << "drawings do not nest";
  EXPECT_EQ(m_device->EndDrawing(), DeviceResult::Ok);
}

TEST_F(DeviceTest, StreamOutlivesAReleasedBuffer) {
  auto buffer = Buffer(Rectangle(0, 0, 800, 600, kRed));
  ASSERT_EQ(m_device->SetVertexBuffer(buffer.get(), sizeof(Vertex)), DeviceResult::Ok);
  // The buffer is released while it is still the device's stream. The device has to keep the
  // vertices alive itself, or the draw below would read freed memory.
  buffer.reset();
  ASSERT_EQ(m_device->SetVertexFormat(kVertexFormat), DeviceResult::Ok);
  ASSERT_EQ(m_device->BeginDrawing(), DeviceResult::Ok);
  EXPECT_EQ(m_device->DrawTriangles(PrimitiveType::TriangleList, 0, 2), DeviceResult::Ok);
  EXPECT_EQ(m_device->EndDrawing(), DeviceResult::Ok);
}

TEST_F(DeviceTest, LossRunsLostThenReadyToResetUntilReset) {
  auto buffer = Buffer(Rectangle(0, 0, 800, 600, kRed));
  EXPECT_EQ(m_device->State(), DeviceState::Usable);

  m_shared->lost = true;
  EXPECT_EQ(m_device->State(), DeviceState::Lost);
  // Clear, BeginDrawing, the two setters and EndDrawing must still return Ok while the device is
  // lost, as Frame checks. The result of the draw itself is ignored here.
  Frame(kBlue, buffer.get(), 2);
  EXPECT_EQ(m_device->Present(), DeviceResult::Lost);
  // Reset cannot succeed while the presenter is still lost, and must not call its Restore.
  EXPECT_EQ(m_device->Reset(DisplayParameters()), DeviceResult::Lost);
  EXPECT_EQ(m_shared->restores, 0);

  // The presenter has recovered, but the device remembers the loss: it goes on refusing to present
  // until a Reset has succeeded.
  m_shared->lost = false;
  EXPECT_EQ(m_device->State(), DeviceState::ReadyToReset);
  EXPECT_EQ(m_device->State(), DeviceState::ReadyToReset) << "until reset";
  EXPECT_EQ(m_device->Present(), DeviceResult::Lost);
  EXPECT_EQ(m_shared->FrameCount(), 0u) << "nothing shown while lost or not reset";

  EXPECT_EQ(m_device->Reset(DisplayParameters()), DeviceResult::Ok);
  EXPECT_EQ(m_shared->restores, 1);
  EXPECT_EQ(m_device->State(), DeviceState::Usable);
  // The managed buffer survives the reset; the stream is set again.
  ASSERT_EQ(Frame(kBlue, buffer.get(), 2), DeviceResult::Ok);
  ASSERT_EQ(m_device->Present(), DeviceResult::Ok);
  EXPECT_EQ(PixelAt(m_shared->LastFrame(), 400, 300), kRed);
}

TEST_F(DeviceTest, LastPresentIsTheStampOfThePresentJustMade) {
  EXPECT_FALSE(m_device->LastPresent().has_value()) << "nothing presented yet";
  EXPECT_EQ(m_device->Path().name, "recorder");
  // Presenting without drawing anything first is allowed, so the stamps can be tested on their
  // own.
  ASSERT_EQ(m_device->Present(), DeviceResult::Ok);
  ASSERT_EQ(m_device->Present(), DeviceResult::Ok);
  ASSERT_TRUE(m_device->LastPresent().has_value());
  // shownUs holds the frame number from RecordingPresenter here, not a time.
  EXPECT_EQ(m_device->LastPresent()->shownUs, 2) << "the second present's stamp";
  // A present that did not show leaves no stamp behind, neither a refused
  // one nor one while the window is lost.
  m_shared->refuse = true;
  EXPECT_EQ(m_device->Present(), DeviceResult::Lost);
  EXPECT_FALSE(m_device->LastPresent().has_value());
  // After a mere refusal the next Present works again without a Reset, unlike after a loss.
  m_shared->refuse = false;
  ASSERT_EQ(m_device->Present(), DeviceResult::Ok);
  m_shared->lost = true;
  EXPECT_EQ(m_device->Present(), DeviceResult::Lost);
  EXPECT_FALSE(m_device->LastPresent().has_value());
}

TEST_F(DeviceTest, APresentIsToldWhenItsFramesDrawingBegan) {
  // The first Clear or BeginDrawing since the last present or prepared
  // frame; the present itself when nothing was drawn.
  using Clock = std::chrono::steady_clock;
  // The device's own reading of the clock cannot be seen, so the test reads it before and after
  // the calls and checks that the recorded time lies between.
  const auto beforeClear = Clock::now();
  ASSERT_EQ(m_device->Clear(kRed), DeviceResult::Ok);
  const auto afterClear = Clock::now();
  // Sets Clear and BeginDrawing at least 20 ms apart, so that a time taken at the BeginDrawing
  // would fall clearly after afterClear.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(m_device->BeginDrawing(), DeviceResult::Ok);
  ASSERT_EQ(m_device->EndDrawing(), DeviceResult::Ok);
  const auto beforeDrawing = Clock::now();
  ASSERT_EQ(m_device->Present(), DeviceResult::Ok);

  // The second frame is opened by BeginDrawing and cleared later. Its start must not lie before
  // beforeDrawing, so Present has to forget the start of the first frame.
  ASSERT_EQ(m_device->BeginDrawing(), DeviceResult::Ok);
  ASSERT_EQ(m_device->EndDrawing(), DeviceResult::Ok);
  ASSERT_EQ(m_device->Clear(kBlue), DeviceResult::Ok);
  ASSERT_EQ(m_device->Present(), DeviceResult::Ok);
  const auto afterSecond = Clock::now();

  ASSERT_EQ(m_device->Clear(kGreen), DeviceResult::Ok);
  // PrepareFrame closes the drawing that the Clear began. Nothing is drawn after it, so the
  // Present that follows counts as its own start, later than afterPrepared.
  ASSERT_EQ(m_device->PrepareFrame(), DeviceResult::Ok);
  const auto afterPrepared = Clock::now();
  ASSERT_EQ(m_device->Present(), DeviceResult::Ok);

  // The list is read directly rather than through a method of Shared, so the lock is taken here.
  std::lock_guard lock(m_shared->mutex);
  ASSERT_EQ(m_shared->began.size(), 3u);
  EXPECT_GE(m_shared->began[0], beforeClear);
  EXPECT_LE(m_shared->began[0], afterClear) << "the Clear, not the BeginDrawing after it";
  EXPECT_GE(m_shared->began[1], beforeDrawing) << "counted anew after a present";
  EXPECT_LE(m_shared->began[1], afterSecond);
  EXPECT_GE(m_shared->began[2], afterPrepared) << "a prepared frame's drawing is not this one's";
}

TEST_F(DeviceTest, LossFoundByPresentWithoutATest) {
  m_shared->lost = true;
  // State is not asked while the flag is set, so Present itself has to note the loss. Otherwise
  // State would answer Usable as soon as the flag is cleared.
  EXPECT_EQ(m_device->Present(), DeviceResult::Lost);
  m_shared->lost = false;
  EXPECT_EQ(m_device->State(), DeviceState::ReadyToReset);
}

TEST_F(DeviceTest, RefusedPresentReportsLossAndCancelReachesThePresenter) {
  m_shared->refuse = true;
  EXPECT_EQ(m_device->Present(), DeviceResult::Lost);
  // CancelPresents is called on the concrete device type, hence the cast. The pointer is only
  // borrowed from m_device and must not be used after the reset below.
  auto* software = dynamic_cast<SoftwareGraphicsDevice*>(m_device.get());
  ASSERT_NE(software, nullptr);
  software->CancelPresents();
  EXPECT_EQ(m_shared->cancels, 1);
  m_device.reset();
  EXPECT_EQ(m_shared->cancels, 2) << "released devices cancel their presenter";
}

TEST_F(DeviceTest, SpriteDrawsTextureWithoutKeyedTexels) {
  tests::TempDir dir;
  // 3x2: pure green is the key; the near-green texel is drawn.
  Bitmap picture{3, 2, {kGreen, 0xFF00FE00, kRed, kRed, kGreen, 0xFFFFFFFF}};
  ASSERT_TRUE(SaveBmp32(dir / "code.bmp", picture));

  std::unique_ptr<Texture> texture;
  ASSERT_EQ(m_device->CreateTextureFromFile(dir / "code.bmp", kCodeImageColourKey, texture),
            DeviceResult::Ok);
  EXPECT_EQ(texture->Dimensions(), (Size{3, 2}));
  std::unique_ptr<Sprite> sprite;
  ASSERT_EQ(m_device->CreateSprite(sprite), DeviceResult::Ok);

  // As with triangles, a sprite can be drawn only between BeginDrawing and EndDrawing.
  EXPECT_EQ(sprite->Draw(*texture, {0, 0, 800, 600}, {0, 0}), DeviceResult::Refused)
      << "not drawing";
  ASSERT_EQ(m_device->Clear(kBlue), DeviceResult::Ok);
  ASSERT_EQ(m_device->BeginDrawing(), DeviceResult::Ok);
  EXPECT_EQ(sprite->Draw(*texture, {0, 0, 800, 600}, {0, 0}), DeviceResult::Ok);
  ASSERT_EQ(m_device->EndDrawing(), DeviceResult::Ok);
  ASSERT_EQ(m_device->Present(), DeviceResult::Ok);
  const Bitmap frame = m_shared->LastFrame();
  // One column wider than the texture: column 3 must stay blue although the source rectangle is
  // 800x600. The keyed texels at (0, 0) and (1, 1) show the blue of the Clear as well.
  const std::uint32_t expected[2][4] = {{kBlue, 0xFF00FE00, kRed, kBlue},
                                        {kRed, kBlue, 0xFFFFFFFF, kBlue}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(PixelAt(frame, x, y), expected[y][x]) << x << "," << y;
    }
  }

  std::unique_ptr<Texture> missing;
  // The kind of failure is left open; what matters is that it is not Ok and that no texture is
  // handed out.
  EXPECT_NE(m_device->CreateTextureFromFile(dir / "none.bmp", kCodeImageColourKey, missing),
            DeviceResult::Ok);
  EXPECT_EQ(missing, nullptr);
}

// Two threads drawing and presenting whole frames at once: every call is
// serialised (run under the thread sanitizer to see it), and every Present
// that succeeded reached the presenter.
TEST_F(DeviceTest, CallsFromTwoThreadsAreSerialised) {
  auto red = Buffer(Rectangle(0, 0, 400, 600, kRed));
  auto blue = Buffer(Rectangle(400, 0, 800, 600, kBlue));
  std::atomic<int> presented{0};
  auto draw = [&](VertexBuffer* buffer) {
    for (int i = 0; i < 200; ++i) {
      // The calls of the two threads may interleave within a frame, so one BeginDrawing can be
      // refused while the other thread's drawing is open. The results of the drawing calls are
      // therefore ignored, and only Present is counted.
      m_device->State();
      m_device->Clear(0xFF000000);
      m_device->BeginDrawing();
      m_device->SetVertexBuffer(buffer, sizeof(Vertex));
      m_device->SetVertexFormat(kVertexFormat);
      m_device->DrawTriangles(PrimitiveType::TriangleList, 0, 2);
      m_device->EndDrawing();
      if (m_device->Present() == DeviceResult::Ok) ++presented;
    }
  };
  // The lambda and the buffers are used by both threads, so they must live until the join; this
  // thread does the other half of the work meanwhile.
  std::thread other(draw, blue.get());
  draw(red.get());
  other.join();
  EXPECT_EQ(m_shared->FrameCount(), std::size_t(presented.load()));
  // 2 threads times 200 rounds: Present must succeed each time, whatever the other thread is
  // doing.
  EXPECT_EQ(presented, 400);
}

TEST(ModesOfferedTest, AddsTheDisplayModeInTheDesktopFormatWhenMissing) {
  const DisplayMode desktop{1280, 720, 60, PixelFormat::X8R8G8B8};
  const DisplayMode added{800, 600, 60, PixelFormat::X8R8G8B8};
  struct Case {
    const char* name;
    std::vector<DisplayMode> real;
    DisplayMode desktop;
    bool adds;
  };
  // 800x600 counts as present only in the desktop's own format, but at another refresh rate too:
  // the 75 Hz mode is enough. When the desktop format is unknown, the list comes back without an
  // addition.
  const std::vector<Case> cases = {
      {"only the desktop", {desktop}, desktop, true},
      {"no modes reported", {}, desktop, true},
      {"800x600 only in 16 bits", {desktop, {800, 600, 60, PixelFormat::R5G6B5}}, desktop, true},
      {"800x600 in another 32-bit format",
       {desktop, {800, 600, 60, PixelFormat::A8R8G8B8}},
       desktop,
       true},
      {"800x600 present", {desktop, {800, 600, 75, PixelFormat::X8R8G8B8}}, desktop, false},
      {"desktop format unknown", {desktop}, {1280, 720, 60, PixelFormat::Unknown}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<DisplayMode> offered = ModesOffered(c.real, c.desktop);
    ASSERT_EQ(offered.size(), c.real.size() + (c.adds ? 1 : 0));
    // The real modes keep their places, so an index into them stays valid; the added one goes
    // last.
    for (std::size_t i = 0; i < c.real.size(); ++i) {
      EXPECT_EQ(offered[i].width, c.real[i].width);
      EXPECT_EQ(offered[i].format, c.real[i].format);
    }
    if (c.adds) {
      EXPECT_EQ(offered.back().width, added.width);
      EXPECT_EQ(offered.back().height, added.height);
      EXPECT_EQ(offered.back().refreshRate, added.refreshRate);
      EXPECT_EQ(offered.back().format, added.format);
    }
  }
  // Format and refresh rate of the added mode follow the desktop instead of being fixed: a 10-bit
  // format and a rate of 0 come back just as they went in.
  const DisplayMode deep{1920, 1080, 0, PixelFormat::A2R10G10B10};
  const auto offered = ModesOffered({deep}, deep);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[1].format, PixelFormat::A2R10G10B10);
  EXPECT_EQ(offered[1].refreshRate, 0u);
}

}  // namespace
}  // namespace varnel::tests
