/*
 * Plays whole sessions in the display window against fakes and checks what was drawn, timed,
 * logged and left behind. A test calls Create to build the window and fill the engine's inputs,
 * then Start, whose focus event leads to the warm-up and the first phase's timer. Moving the
 * manual timers by hand draws the phase frames, which a probe around the fake device records as
 * they are presented. Ticks and window messages are driven separately: a phase can run out or fail
 * in a tick, but the window closes and the outcome is set once app.ProcessMessages has run. The
 * click timer and the poll for screen cover follow the window system's own clock, which is
 * advanced separately from the phase timers.
 */
#include "windows/session_display_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_graphics.h"
#include "tests/support/fake_window_system.h"
#include "tests/support/manual_timers.h"
#include "toolkit/application.h"
#include "toolkit/form.h"

namespace varnel::tests {

using display::kFallbackPeriodMs;
using display::kShortestPeriodMs;
using display::kWarmUpFrames;
using display::PeriodForRate;
using display::PhaseEngine;
using display::PhaseInputs;
using display::SessionOutcome;
using windows::kCannotCoverScreen;
using windows::kCoverPollMs;
using windows::kCoverTimeoutMs;
using windows::SessionDisplayServices;
using windows::SessionDisplayWindow;
namespace {

using platform::DeviceResult;
using platform::PixelFormat;

// What one presented frame showed: 'D' dark, 'F' figure; for a figure frame
// the vertex buffer it drew from, the figure's colour and its size (the
// disc's radius, read from the uploaded vertices).
struct Frame {
  char kind = 'D';
  // Counts from 1, as the number of buffers created up to this frame; 0 in a dark frame.
  int buffer = 0;
  std::uint32_t colour = 0;
  int size = 0;
};

// Passes every call to the fake device and tells the test of each present,
// after noting what the frame showed.
class ProbeDevice final : public platform::GraphicsDevice {
 public:
  // Keeps references to the frame list and the callback, so both must outlive the device. Because
  // the callback is held by reference, a test can assign onPresent after the device exists and
  // still have it called.
  ProbeDevice(std::unique_ptr<platform::GraphicsDevice> inner,
              std::shared_ptr<tests::FakeGraphicsState> state, std::vector<Frame>& frames,
              std::function<void()>& onPresent)
      : m_inner(std::move(inner)),
        m_state(std::move(state)),
        m_frames(frames),
        m_onPresent(onPresent) {}

  platform::DeviceState State() override { return m_inner->State(); }
  DeviceResult Reset(const platform::PresentParameters& p) override { return m_inner->Reset(p); }
  DeviceResult CreateVertexBuffer(std::uint32_t length, std::uint32_t format,
                                  std::unique_ptr<platform::VertexBuffer>& buffer) override {
    return m_inner->CreateVertexBuffer(length, format, buffer);
  }
  DeviceResult Clear(std::uint32_t colour) override {
    // A frame is judged by what is drawn between its Clear and its Present, so the mark left by
    // the frame before has to go here.
    m_drew = false;
    return m_inner->Clear(colour);
  }
  DeviceResult BeginDrawing() override { return m_inner->BeginDrawing(); }
  DeviceResult EndDrawing() override { return m_inner->EndDrawing(); }
  DeviceResult SetVertexBuffer(platform::VertexBuffer* buffer, std::uint32_t stride) override {
    return m_inner->SetVertexBuffer(buffer, stride);
  }
  DeviceResult SetVertexFormat(std::uint32_t format) override {
    return m_inner->SetVertexFormat(format);
  }
  DeviceResult DrawTriangles(platform::PrimitiveType type, std::uint32_t start,
                             std::uint32_t count) override {
    // Triangles alone make a frame count as a figure frame. A sprite does not pass through here,
    // so a dark frame that shows the code image is still recorded as 'D'.
    m_drew = true;
    return m_inner->DrawTriangles(type, start, count);
  }
  // Records the frame first, then presents it, then runs the callback. A callback that looks at
  // the frame list therefore already finds the current frame in it, which the tests that act at a
  // given frame count rely on.
  DeviceResult Present() override {
    Frame frame;
    if (m_drew) {
      frame.kind = 'F';
      // The newest buffer is taken to be the one drawn from. That holds as long as a new figure's
      // buffer is created after the last frame of the figure before it.
      frame.buffer = static_cast<int>(m_state->bufferBytes.size());
      const auto& bytes = *m_state->bufferBytes.back();
      float minX = std::numeric_limits<float>::max();
      // For a float, min() is the smallest positive value, so lowest() is needed as the start of a
      // search for a maximum.
      float maxX = std::numeric_limits<float>::lowest();
      // The bound leaves out a trailing piece shorter than one vertex, so the copy below stays
      // inside the buffer.
      for (std::size_t at = 0; at + sizeof(platform::Vertex) <= bytes.size();
           at += sizeof(platform::Vertex)) {
        platform::Vertex vertex;
        // Copied out because the bytes carry no promise of being aligned for a Vertex.
        std::memcpy(&vertex, bytes.data() + at, sizeof vertex);
        if (at == 0) frame.colour = vertex.colour;
        minX = std::min(minX, vertex.x);
        maxX = std::max(maxX, vertex.x);
      }
      // Half the width of the figure: x values from 100 to 700 give (700 - 100) / 2 = 300.
      // Rounding absorbs small float errors at the rim, so the tests can compare whole numbers.
      frame.size = static_cast<int>(std::lround((maxX - minX) / 2.0f));
    }
    m_frames.push_back(frame);
    const DeviceResult result = m_inner->Present();
    if (m_onPresent) m_onPresent();
    return result;
  }
  DeviceResult CreateSprite(std::unique_ptr<platform::Sprite>& sprite) override {
    return m_inner->CreateSprite(sprite);
  }
  DeviceResult CreateTextureFromFile(const std::filesystem::path& path, std::uint32_t key,
                                     std::unique_ptr<platform::Texture>& texture) override {
    return m_inner->CreateTextureFromFile(path, key, texture);
  }

 private:
  std::unique_ptr<platform::GraphicsDevice> m_inner;
  std::shared_ptr<tests::FakeGraphicsState> m_state;
  std::vector<Frame>& m_frames;
  std::function<void()>& m_onPresent;
  // Whether triangles were drawn since the last Clear.
  bool m_drew = false;
};

// Forwards the adapter queries unchanged and wraps each device it creates in a ProbeDevice, which
// is how the frames get recorded without the window knowing.
class ProbeGraphics final : public platform::Graphics {
 public:
  // m_inner takes a copy of the state before m_state moves it away. Members are initialised in
  // declaration order, so declaring m_state ahead of m_inner would leave the fake with an empty
  // pointer.
  ProbeGraphics(std::shared_ptr<tests::FakeGraphicsState> state, std::vector<Frame>& frames,
                std::function<void()>& onPresent)
      : m_inner(state), m_state(std::move(state)), m_frames(frames), m_onPresent(onPresent) {}

  std::uint32_t AdapterCount() const override { return m_inner.AdapterCount(); }
  std::uint32_t AdapterModeCount(std::uint32_t adapter, PixelFormat format) const override {
    return m_inner.AdapterModeCount(adapter, format);
  }
  DeviceResult AdapterMode(std::uint32_t adapter, PixelFormat format, std::uint32_t index,
                           platform::DisplayMode& mode) const override {
    return m_inner.AdapterMode(adapter, format, index, mode);
  }
  DeviceResult CreateDevice(std::uint32_t adapter, platform::NativeWindow* window,
                            const platform::PresentParameters& parameters,
                            std::unique_ptr<platform::GraphicsDevice>& device) override {
    std::unique_ptr<platform::GraphicsDevice> inner;
    const DeviceResult result = m_inner.CreateDevice(adapter, window, parameters, inner);
    // When creation fails there is nothing to wrap: the caller's pointer stays as it was and the
    // result code alone tells of the failure.
    if (inner)
      device = std::make_unique<ProbeDevice>(std::move(inner), m_state, m_frames, m_onPresent);
    return result;
  }

 private:
  tests::FakeGraphics m_inner;
  std::shared_ptr<tests::FakeGraphicsState> m_state;
  std::vector<Frame>& m_frames;
  std::function<void()>& m_onPresent;
};

constexpr std::uint32_t kGreen = 0xFF00FF00;  // palette index 512
constexpr std::uint32_t kBlue = 0xFF0000FF;   // palette index 1024

// Holds the fakes, the logs the services write to, and the display under test. The main form is
// here because failure boxes are expected to name it as their owner.
class MonitorTest : public ::testing::Test {
 public:
  MonitorTest() {
    // One adapter with one mode, enough for set-up to succeed; the failure cases take it away
    // again.
    graphics->adapters = {{{800, 600, 60, PixelFormat::X8R8G8B8}}};
    mainForm.Show();
    app.ProcessMessages();
    // Put in place before any display exists, since the window notes the pointer's position when
    // it is constructed and returns the pointer there when the session ends.
    system.MovePointer(kSavedCursor);
  }
  // The display goes first, while the timers, logs and graphics state that its stop still uses are
  // alive.
  ~MonitorTest() override { monitor.reset(); }

  // The callbacks capture the fixture and read its members when they run. A test may therefore set
  // noGraphics or change the graphics state after Create, as long as it does so before the session
  // starts.
  SessionDisplayServices Services() {
    return {{timers,
             [this]() -> std::unique_ptr<platform::Graphics> {
               if (noGraphics) return nullptr;
               return std::make_unique<ProbeGraphics>(graphics, frames, onPresent);
             },
             [this](int ms) { sleeps.push_back(ms); }, [this] { ++clicks; },
             [this] {
               // Writing the number of kills so far into the entry turns it into a check of order:
               // "kills 0" shows that presents were cancelled before the timer was stopped.
               log.push_back("cancel presents, kills " + std::to_string(timers.Kills().size()));
             },
             [this](bool lost) { lostLog.push_back(lost ? "lost" : "back"); }},
            [this] { log.push_back("repaint main"); }};
  }

  // Creates the display and fills its inputs as the launch does.
  void Create(std::array<std::uint16_t, 3> durations, std::array<float, 3> rates = {1, 1, 1},
              bool fade = false, std::array<std::uint8_t, 3> figures = {1, 1, 1}) {
    // The new window is built before the assignment destroys the old one, so tests that call
    // Create in a loop let the earlier session end first.
    monitor = std::make_unique<SessionDisplayWindow>(app, Services());
    PhaseInputs& in = Engine().Inputs;
    in.durations = durations;
    in.rates = rates;
    in.figures = figures;
    // One palette index for each phase; the tests expect them to come out as 0xFFFF0000, kGreen
    // and kBlue.
    in.colours = {0, 512, 1024};
    in.fadeFigures = fade;
  }
  PhaseEngine& Engine() { return monitor->Engine(); }
  bool Running() { return Engine().SessionRunning.load(); }
  // Shows it; the focus it gets starts the session.
  void Start() {
    monitor->Show();
    // On a normal start the warm-up is drawn inside this call, and the first phase's timer is set
    // when it returns. With fading on, the first figure has also grown to full size by then.
    app.ProcessMessages();
  }
  // Drains the message queue as well as sending the key, so anything posted earlier, such as a
  // completion, is handled in the same call.
  void PressKey(int key) {
    system.PushKey(monitor->Native()->Id(), key);
    app.ProcessMessages();
  }
  // One letter per frame from index `from` on; passing 10 leaves out the warm-up.
  std::string Kinds(std::size_t from = 0) const {
    std::string kinds;
    for (std::size_t i = from; i < frames.size(); ++i) kinds += frames[i].kind;
    return kinds;
  }
  // Asks for the release to be the last journal entry, so any graphics call made after it fails
  // the check too.
  bool Released() const {
    return !graphics->journal.empty() && graphics->journal.back() == "Release graphics";
  }

  static constexpr base::Point kSavedCursor{123, 45};

  tests::FakeWindowSystem system;
  toolkit::Application app{system, &system.boxes};
  toolkit::Form mainForm{app};
  // The clock starts at 1000, which is why expected set times are written as 1000 plus the time
  // played.
  tests::ManualTimers timers{1000};
  std::shared_ptr<tests::FakeGraphicsState> graphics = std::make_shared<tests::FakeGraphicsState>();
  bool noGraphics = false;
  std::vector<Frame> frames;
  std::function<void()> onPresent;
  std::vector<int> sleeps;
  int clicks = 0;
  std::vector<std::string> log;
  std::vector<std::string> lostLog;
  // Declared last, so it is also destroyed before the members its services refer to.
  std::unique_ptr<SessionDisplayWindow> monitor;
};

// --- the window --------------------------------------------------------------

TEST_F(MonitorTest, WindowIsABlackTopmostFullScreenFormThatDoesNotPaint) {
  Create({1, 1, 1});
  EXPECT_EQ(monitor->SavedCursor, kSavedCursor);
  EXPECT_EQ(monitor->Bounds(), (base::Rect{0, 0, 1024, 768}));
  EXPECT_EQ(monitor->FormColour(), base::kBlack);
  EXPECT_TRUE(monitor->PaintingSuspended());
  EXPECT_EQ(monitor->clickTimer.Interval(), 30000);
  EXPECT_FALSE(monitor->clickTimer.Enabled());
  noGraphics = true;  // no session: only the window is looked at
  monitor->Show();
  const auto& window = system.Of(monitor->Native());
  EXPECT_EQ(window.Title(), "Monitor1");
  EXPECT_TRUE(window.Topmost());
  EXPECT_TRUE(window.FullScreen());
  // A GPU context may own this window: the form never shows a picture of its
  // own in it, not even when the window system asks for one.
  EXPECT_TRUE(window.PresentsFrames());
  platform::Event expose;
  expose.type = platform::Event::Type::Expose;
  expose.window = monitor->Native()->Id();
  system.Push(expose);
  // The second way to ask for painting, next to the expose event above; neither may lead to a
  // present.
  monitor->Invalidate();
  app.ProcessMessages();
  EXPECT_EQ(window.Presents(), 0);
}

// Half a cycle lasts 500 / rate ms: 3.0 gives 166.67, cut to 166. A rate of 1000 gives half a
// millisecond and is raised to the shortest period. As a float, 0.001 is slightly more than 0.001,
// so the quotient falls just under 500000 and is cut to 499999, whose low 16 bits are 41247.
TEST_F(MonitorTest, PeriodIsHalfACycleTruncated) {
  const struct {
    float rate;
    std::uint16_t period;
  } cases[] = {
      {1.0f, 500},
      {2.5f, 200},
      {3.0f, 166},
      {4.0f, 125},
      // Rates that give no period.
      {0.0f, kFallbackPeriodMs},
      {-2.0f, kFallbackPeriodMs},
      {std::numeric_limits<float>::quiet_NaN(), kFallbackPeriodMs},
      {1000.0f, kShortestPeriodMs},
      {std::numeric_limits<float>::infinity(), kShortestPeriodMs},
      // Only the low 16 bits of a long period are kept.
      {500.0f / 65537.0f, 1},
      {0.001f, static_cast<std::uint16_t>(499999 % 65536)},
  };
  for (const auto& c : cases) EXPECT_EQ(PeriodForRate(c.rate), c.period) << c.rate;
}

// --- start ---------------------------------------------------------------------

TEST_F(MonitorTest, StartWarmsUpThenTheFirstTickDrawsADarkFrame) {
  Create({1, 1, 1}, {1.0f, 2.5f, 3.0f});
  Start();
  EXPECT_TRUE(Running());
  EXPECT_EQ(Kinds(), std::string(10, 'D'));
  // One pause of 69 ms for each warm-up frame, taken through the injected sleep so the test itself
  // does not wait.
  EXPECT_EQ(sleeps, std::vector<int>(10, 69));
  EXPECT_FALSE(system.PointerVisible());
  // The hidden pointer is parked on the last pixel of the 1024 by 768 screen.
  EXPECT_EQ(system.PointerMoves().back(), (base::Point{1023, 767}));
  EXPECT_TRUE(monitor->clickTimer.Enabled());
  EXPECT_EQ(Engine().PhaseNumber.load(), 1);
  EXPECT_EQ(Engine().PhasePeriod, (std::array<std::uint16_t, 3>{500, 200, 166}));
  ASSERT_EQ(timers.Sets().size(), 1u);
  EXPECT_EQ(timers.Sets()[0].periodMs, 500u);
  // The phase is measured from the moment its timer is set, so the warm-up does not use up any of
  // its duration.
  EXPECT_EQ(Engine().PhaseStart.load(), timers.NowMs());

  // With Toggle at 0 the first tick draws a dark frame and sets it to 1; the second tick then
  // draws the figure.
  timers.AdvanceToNextTick();
  timers.AdvanceToNextTick();
  EXPECT_EQ(Kinds(10), "DF");
  EXPECT_EQ(frames.back().size, 300);
  EXPECT_EQ(frames.back().colour, 0xFFFF0000u);  // phase 1's palette entry 0
}

// Window managers differ in what they do with a full-screen window: some
// never give it the focus, some place it late, some not over the screen.
TEST_F(MonitorTest, TheSessionStartsOnceTheWindowCoversTheScreen) {
  const base::Rect corner{32, 32, 1024, 768};
  const base::Rect whole{0, 0, 1024, 768};
  const struct {
    const char* name;
    bool focus;
    std::optional<base::Rect> placed;   // where the window lands
    std::optional<base::Rect> movedTo;  // where the manager moves it 1 s later
    bool starts;
  } cases[] = {
      {"covering and focused", true, std::nullopt, std::nullopt, true},
      {"covering, never focused", false, std::nullopt, std::nullopt, true},
      {"focused in a corner, then made full-screen", true, corner, whole, true},
      {"never over the whole screen", true, corner, std::nullopt, false},
      {"moved over only part of it", false, corner, base::Rect{0, 0, 800, 600}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    system.focusOnShow = c.focus;
    system.fullScreenPlacement = c.placed;
    system.boxes.ClearLog();
    frames.clear();
    // The timers are shared by all cases here, so a failed start is judged by whether this count
    // has grown.
    const std::size_t timersBefore = timers.Sets().size();
    Create({60, 60, 60});
    monitor->Show();
    app.ProcessMessages();
    // Focus on a covering window starts the session at once. Without focus the start has to wait
    // for a poll, and a window in the wrong place does not start even when focused.
    EXPECT_EQ(Running(), c.placed == std::nullopt && c.focus);
    if (c.movedTo) {
      system.Advance(1000);
      app.ProcessMessages();
      EXPECT_FALSE(Running());
      monitor->Native()->SetBounds(*c.movedTo);
    }
    // Polled, not told: the window system reports no move to the form.
    for (int waited = 0; waited <= kCoverTimeoutMs && monitor->Visible(); waited += kCoverPollMs) {
      system.Advance(kCoverPollMs);
      app.ProcessMessages();
    }
    // Asked once more only when the first request did not cover the screen.
    EXPECT_EQ(system.Of(monitor->Native()).FullScreenAsks(), c.placed ? 1 : 0);
    if (c.starts) {
      EXPECT_TRUE(Running());
      EXPECT_EQ(Kinds(), std::string(10, 'D'));
      EXPECT_TRUE(system.boxes.Shown().empty());
      // Ends the session, or the next Create would replace a window that is still playing.
      PressKey(0x1B);
      continue;
    }
    EXPECT_EQ(monitor->Outcome(), SessionOutcome::Failed);
    EXPECT_TRUE(frames.empty());
    // The refusal comes before anything is drawn or timed, so no phase timer may be left from it.
    EXPECT_EQ(timers.Sets().size(), timersBefore);
    EXPECT_FALSE(monitor->Visible());
    ASSERT_EQ(system.boxes.Shown().size(), 1u);
    EXPECT_EQ(system.boxes.Shown()[0].request.text, kCannotCoverScreen);
    EXPECT_EQ(system.boxes.Shown()[0].request.caption, "Ошибка!");
  }
}

// Gaining focus is what starts a session, so it must work once per window. A restart would show up
// as ten more warm-up frames or a second timer.
TEST_F(MonitorTest, ActivatingAgainDoesNotRestart) {
  Create({1, 1, 1});
  Start();
  timers.AdvanceToNextTick();
  system.PushSimple(monitor->Native()->Id(), platform::Event::Type::FocusLost);
  system.PushSimple(monitor->Native()->Id(), platform::Event::Type::FocusGained);
  app.ProcessMessages();
  EXPECT_EQ(Kinds(), std::string(10, 'D') + "D");
  EXPECT_EQ(timers.Sets().size(), 1u);
  EXPECT_EQ(Engine().Toggle.load(), 1);

  PressKey(0x1B);
  // The window is hidden now but its native window still exists, so a late focus event can reach
  // it and must not bring the session back.
  system.PushSimple(monitor->Native()->Id(), platform::Event::Type::FocusGained);
  app.ProcessMessages();
  EXPECT_FALSE(Running());
  EXPECT_EQ(timers.Sets().size(), 1u);
  // Ten warm-up frames and the one tick, with nothing added by either focus event.
  EXPECT_EQ(frames.size(), 11u);
}

TEST_F(MonitorTest, FocusAndMinimisingTellWhetherTheDisplayIsLost) {
  Create({1, 1, 1});
  Start();
  // Starting may already have reported a state; the test looks at the four events that follow.
  lostLog.clear();
  const platform::WindowId id = monitor->Native()->Id();
  for (const auto type : {platform::Event::Type::FocusLost, platform::Event::Type::Minimised,
                          platform::Event::Type::FocusGained, platform::Event::Type::Restored}) {
    system.PushSimple(id, type);
  }
  app.ProcessMessages();
  // Back only once it is both restored and focused.
  EXPECT_EQ(lostLog, (std::vector<std::string>{"lost", "lost", "lost", "back"}));
}

// --- phases --------------------------------------------------------------------

TEST_F(MonitorTest, ThreePhasesWithoutFadingRunOutAndCloseTheWindow) {
  // The phases last 1 s each but end on a dark frame, so they overrun. At 500 ms the dark ticks
  // fall at 500 and 1500, and the phase ends at 1500. At 200 ms the dark tick at 800 is too early
  // and the one at 1200 ends it. At 166 ms the end comes at 1162.
  Create({1, 1, 1}, {1.0f, 2.5f, 3.0f});
  Start();
  frames.clear();
  // Far more than the 1500 + 1200 + 1162 = 3862 ms the session needs, so the phases must stop by
  // themselves.
  timers.Advance(10000);
  // Phase 2 opens with a figure frame, phase 3 with a second dark frame.
  EXPECT_EQ(Kinds(),
            "DFD"
            "FDFDFD"
            "DFDFDFD");
  for (const Frame& frame : frames) {
    if (frame.kind == 'F') {
      EXPECT_EQ(frame.size, 300);
    }
  }
  ASSERT_EQ(timers.Sets().size(), 3u);
  EXPECT_EQ(timers.Sets()[1].periodMs, 200u);
  EXPECT_EQ(timers.Sets()[2].periodMs, 166u);
  EXPECT_EQ(timers.Sets()[1].atMs, 1000u + 1500u);
  EXPECT_EQ(timers.Sets()[2].atMs, 1000u + 1500u + 1200u);
  EXPECT_EQ(timers.RunningCount(), 0u);
  // Phase 1 took frames 0 to 2, so frame 3 is the figure that opens phase 2.
  EXPECT_EQ(frames[3].colour, kGreen);
  EXPECT_EQ(frames.back().kind, 'D');
  // Phase 3 starts at frame 3 + 6 = 9 with a dark frame, which makes frame 10 its first figure.
  EXPECT_EQ(frames[10].colour, kBlue);

  // The stop waits for the window's thread.
  EXPECT_TRUE(Running());
  EXPECT_TRUE(monitor->Visible());
  app.ProcessMessages();
  EXPECT_FALSE(Running());
  EXPECT_EQ(monitor->Outcome(), SessionOutcome::Completed);
  EXPECT_FALSE(monitor->Visible());
  EXPECT_FALSE(monitor->clickTimer.Enabled());
  EXPECT_TRUE(system.PointerVisible());
  EXPECT_EQ(system.PointerPosition(), kSavedCursor);
  EXPECT_TRUE(Released());
  EXPECT_TRUE(system.boxes.Shown().empty());
}

// The limit is duration * 1000 ms and the comparison is strict: 60 s goes on at 60000 ms and ends
// at 60001. The largest duration needs 65535000 ms, which does not fit in 16 bits.
TEST_F(MonitorTest, PhaseEndsOnlyOnceMoreThanItsDurationHasPassed) {
  const struct {
    std::uint16_t duration;
    std::uint32_t elapsed;
    bool ends;
  } cases[] = {
      {60, 59999, false}, {60, 60000, false},       {60, 60001, true},       {0, 0, false},
      {0, 1, true},       {65535, 65535000, false}, {65535, 65535001, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.duration) + " s after " + std::to_string(c.elapsed) + " ms");
    Create({c.duration, 1, 1});
    Start();
    // Moves the clock without firing ticks, so the single Fire below meets exactly the elapsed
    // time of the case.
    timers.Elapse(c.elapsed);
    timers.Fire(Engine().TimerId);  // Toggle is 0: a dark frame and the test
    EXPECT_EQ(Engine().PhaseNumber.load(), c.ends ? 2 : 1);
    EXPECT_EQ(timers.Sets().size(), c.ends ? 2u : 1u);
    EXPECT_EQ(Engine().Toggle.load(), 1);
    PressKey(0x1B);
    // Gives the next case an empty list of timers and the clock back at 1000. This comes after
    // Escape, so no session is playing while they are replaced.
    timers = tests::ManualTimers(1000);
  }
}

// Some time has passed at the first tick, so zero seconds are already exceeded there. Phase 2
// still shows one figure, because it opens with a figure frame and the end is tested on dark
// frames.
TEST_F(MonitorTest, ZeroDurationEndsAtTheFirstDarkFrame) {
  Create({0, 0, 0}, {1.0f, 1.0f, 1.0f});
  Start();
  frames.clear();
  timers.Advance(10000);
  EXPECT_EQ(Kinds(),
            "D"
            "FD"
            "D");
}

// Elapsed time has to be an unsigned 32-bit difference, which stays right across the wrap. The
// start 0xFFFFFA24 lies 1500 ms before it, so phase 2 begins at clock 0. Together with the case
// that starts at 0, this shows that zero is an ordinary start time and cannot mean "not started".
TEST_F(MonitorTest, ClockWrappingThroughZeroDoesNotDisturbThePhase) {
  for (const std::uint32_t startClock : {0u, 0xFFFFFE00u, 0xFFFFFFFFu, 0xFFFFFA24u}) {
    SCOPED_TRACE(startClock);
    timers = tests::ManualTimers(startClock);
    Create({1, 1, 1});
    Start();
    frames.clear();
    timers.Advance(1500);
    EXPECT_EQ(Kinds(), "DFD");
    EXPECT_EQ(Engine().PhaseNumber.load(), 2);
    // The cast wraps the sum in the same way as the clock: 0xFFFFFE00 + 1500 becomes 988.
    EXPECT_EQ(timers.Sets().back().atMs, static_cast<std::uint32_t>(startClock + 1500));
    PressKey(0x1B);
  }
}

// --- fading --------------------------------------------------------------------

std::vector<int> Sizes(const std::vector<Frame>& frames, std::size_t from, std::size_t count) {
  // Returns fewer sizes when the frames run out, so a short recording fails the comparison and
  // does not read past the end.
  std::vector<int> sizes;
  for (std::size_t i = from; i < from + count && i < frames.size(); ++i) {
    sizes.push_back(frames[i].size);
  }
  return sizes;
}

// The sizes of one fade, both ends included: Steps(0, 300) gives 0, 2, ... 300, which is 151
// values. The two ends must differ by an even number, or the loop steps over `to` and does not
// stop there.
std::vector<int> Steps(int from, int to) {
  std::vector<int> sizes;
  const int step = from < to ? 2 : -2;
  for (int size = from;; size += step) {
    sizes.push_back(size);
    if (size == to) return sizes;
  }
}

TEST_F(MonitorTest, FadingShrinksEachFigureAndGrowsTheNext) {
  Create({0, 0, 0}, {1, 1, 1}, true, {1, 3, 1});
  Start();
  const std::string fade(151, 'F');
  // The first figure grows during the start itself, before any tick.
  EXPECT_EQ(Kinds(), std::string(10, 'D') + fade);
  EXPECT_EQ(Sizes(frames, 10, 151), Steps(0, 300));
  EXPECT_EQ(timers.Sets().size(), 1u);

  frames.clear();
  timers.AdvanceToNextTick();
  // One tick does it all: the dark frame ends the phase of zero seconds, the old figure shrinks in
  // 151 frames and the next one grows in 151. The fades do not wait for further ticks.
  EXPECT_EQ(Kinds(), "D" + fade + fade);
  EXPECT_EQ(Sizes(frames, 1, 151), Steps(300, 0));
  EXPECT_EQ(frames[1].buffer, 1);
  EXPECT_EQ(frames[1].colour, 0xFFFF0000u);
  // Phase 2's figure in phase 2's colour, from size 0, while phase 1 is
  // still the current one.
  EXPECT_EQ(frames[152].buffer, 2);
  EXPECT_EQ(frames[152].colour, kGreen);
  EXPECT_EQ(Engine().PhaseNumber.load(), 2);
  EXPECT_EQ(timers.Sets().size(), 2u);
  EXPECT_EQ(graphics->bufferBytes.size(), 2u);  // no second buffer at EnterPhase

  frames.clear();
  timers.Advance(10000);
  // Phase 2 shows its figure and a dark frame, then shrinks while phase 3's figure grows. After
  // phase 3 no figure follows, so the session closes with a single shrinking fade.
  EXPECT_EQ(Kinds(), "FD" + fade + fade + "D" + fade);
  // Two frames of phase 2 and 151 of its shrinking come before the first frame of phase 3's
  // growth.
  EXPECT_EQ(frames[2 + 151].colour, kBlue);
  app.ProcessMessages();
  EXPECT_EQ(monitor->Outcome(), SessionOutcome::Completed);
  EXPECT_FALSE(monitor->Visible());
}

TEST_F(MonitorTest, EscapeDuringAFadeEndsItBeforeItsNextFrame) {
  Create({0, 0, 0}, {1, 1, 1}, true);
  Start();
  frames.clear();
  // Escape comes from the window's thread while the timer thread fades: it
  // clears SessionRunning first, and stops once the tick has returned.
  onPresent = [this] {
    // Set after Start, so the growth of the first figure is not counted: this is the tick's one
    // dark frame and 40 figure frames, the current one included.
    if (frames.size() == 1 + 40) {
      Engine().SessionRunning = false;
      system.PushKey(monitor->Native()->Id(), 0x1B);
    }
  };
  timers.AdvanceToNextTick();
  // The fade looks at SessionRunning between frames, so the 41st figure frame is not drawn and no
  // second phase is entered.
  EXPECT_EQ(Kinds(), "D" + std::string(40, 'F'));
  EXPECT_EQ(timers.Sets().size(), 1u);
  app.ProcessMessages();
  EXPECT_EQ(monitor->Outcome(), SessionOutcome::Aborted);
  EXPECT_FALSE(monitor->Visible());
  EXPECT_TRUE(Released());
}

// --- stops ---------------------------------------------------------------------

TEST_F(MonitorTest, EscapeCancelsPresentsKillsTheTimerAndStopsAborted) {
  Create({60, 60, 60});
  Start();
  timers.Advance(2000);
  const auto timer = Engine().TimerId.load();
  // Other keys leave the session playing.
  PressKey(0x41);
  PressKey(0x0D);
  EXPECT_TRUE(Running());
  EXPECT_TRUE(monitor->Visible());

  PressKey(0x1B);
  EXPECT_EQ(log, (std::vector<std::string>{"cancel presents, kills 0", "repaint main"}));
  ASSERT_EQ(timers.Kills().size(), 1u);
  EXPECT_EQ(timers.Kills()[0].id, timer);
  // Shows that the timer was still ticking when Escape killed it, so it was this stop that ended
  // it.
  EXPECT_TRUE(timers.Kills()[0].wasRunning);
  EXPECT_FALSE(Running());
  EXPECT_EQ(monitor->Outcome(), SessionOutcome::Aborted);
  EXPECT_FALSE(monitor->Visible());
  EXPECT_FALSE(monitor->clickTimer.Enabled());
  EXPECT_TRUE(system.PointerVisible());
  EXPECT_EQ(system.PointerPosition(), kSavedCursor);
  EXPECT_TRUE(Released());
  const std::size_t drawn = frames.size();
  // Time moving on after the stop must not draw into the released device.
  timers.Advance(5000);
  EXPECT_EQ(frames.size(), drawn);
}

TEST_F(MonitorTest, ShowModalReturnsOnceTheSessionHasRunOut) {
  Create({1, 1, 1});
  // ShowModal holds the test until the window closes, so the phase clock is moved from the idle
  // hook, 250 ms at a time.
  system.onIdle = [this] { timers.Advance(250); };
  monitor->ShowModal();
  EXPECT_EQ(monitor->Outcome(), SessionOutcome::Completed);
  EXPECT_FALSE(Running());
  EXPECT_FALSE(monitor->Visible());
  EXPECT_EQ(timers.RunningCount(), 0u);
  EXPECT_TRUE(Released());
}

TEST_F(MonitorTest, DestroyingThePlayingWindowLeavesNoTick) {
  Create({60, 60, 60});
  Start();
  const auto timer = Engine().TimerId.load();
  // No Escape and no message pumping comes before this: the destructor itself has to stop the
  // session, or a later tick would reach a destroyed engine.
  monitor.reset();
  EXPECT_FALSE(timers.IsRunning(timer));
  // The whole stop: presents cancelled before the timer is stopped.
  EXPECT_EQ(log, std::vector<std::string>{"cancel presents, kills 0"});
  EXPECT_EQ(timers.RunningCount(), 0u);
  EXPECT_TRUE(Released());
}

// A special session of any kind of course shows the code image in every
// frame of its phases, dark and figure alike, but never in the warm-up.
TEST_F(MonitorTest, TheCodeImageShowsInThePhasesButNotInTheWarmUp) {
  graphics->textureFiles.insert("/code/image.bmp");
  Create({1, 1, 1});
  Engine().Inputs.showCodeImage = true;
  Engine().Inputs.codeImagePath = "/code/image.bmp";
  Start();
  timers.Advance(3000);

  // Each frame's journal, split at its present: whether it drew the image.
  std::vector<bool> withImage;
  bool drew = false;
  for (const std::string& entry : graphics->journal) {
    if (entry.starts_with("Sprite.Draw")) drew = true;
    // Hands over the flag for the frame just presented and clears it for the next one in the same
    // step.
    if (entry == "Present") withImage.push_back(std::exchange(drew, false));
  }
  // At least a few frames beyond the warm-up are needed, or the loop below would have nothing to
  // say about the phases.
  ASSERT_GT(withImage.size(), std::size_t{kWarmUpFrames + 4});
  ASSERT_EQ(withImage.size(), frames.size());
  for (std::size_t i = 0; i < withImage.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(withImage[i], i >= std::size_t{kWarmUpFrames});
  }
  // Both kinds must occur after the warm-up; otherwise the loop would have tested the image on one
  // of them alone.
  EXPECT_NE(Kinds(kWarmUpFrames).find('F'), std::string::npos);
  EXPECT_NE(Kinds(kWarmUpFrames).find('D'), std::string::npos);
}

// Each way a session ends, as the launch learns it.
TEST_F(MonitorTest, OutcomeTellsHowTheSessionEnded) {
  Create({1, 1, 1});
  EXPECT_EQ(monitor->Outcome(), SessionOutcome::NotPlayed);
  system.onIdle = [this] { timers.Advance(250); };
  monitor->ShowModal();
  system.onIdle = nullptr;
  EXPECT_EQ(monitor->Outcome(), SessionOutcome::Completed);

  Create({60, 60, 60});
  Start();
  PressKey(0x1B);
  EXPECT_EQ(monitor->Outcome(), SessionOutcome::Aborted);

  Create({60, 60, 60});
  // Works after Create because the graphics object is asked for when the session starts.
  noGraphics = true;
  Start();
  EXPECT_EQ(monitor->Outcome(), SessionOutcome::Failed);
}

// Alt+F4 or the window manager's close is refused while the session plays
// (Escape stops it, with the question); once it has ended the window may go.
TEST_F(MonitorTest, ACloseRequestIsRefusedWhileTheSessionPlays) {
  Create({60, 60, 60});
  Start();
  timers.Advance(2000);
  const std::size_t drawn = frames.size();
  system.PushClose(monitor->Native()->Id());
  app.ProcessMessages();
  EXPECT_TRUE(monitor->Visible());
  EXPECT_TRUE(Running());
  // Playing has no outcome of its own: NotPlayed stays until the session ends in one way or
  // another.
  EXPECT_EQ(monitor->Outcome(), SessionOutcome::NotPlayed);
  timers.Advance(2000);
  EXPECT_GT(frames.size(), drawn);  // the session plays on

  PressKey(0x1B);
  EXPECT_FALSE(monitor->Visible());
  EXPECT_EQ(monitor->Outcome(), SessionOutcome::Aborted);
  EXPECT_TRUE(monitor->OnCloseQuery());
}

// A request to end the program ends the modal run while the session plays;
// the launch then interrupts it. Before the phases started, nothing played.
TEST_F(MonitorTest, AQuitEndsTheModalRunAndInterruptStopsTheSession) {
  Create({60, 60, 60});
  int idle = 0;
  system.onIdle = [&] {
    // The quit comes on the eighth idle call, after 8 * 250 = 2000 ms of a 60 s phase, well before
    // the session could end by itself.
    timers.Advance(250);
    if (++idle == 8) system.PushQuit();
  };
  monitor->ShowModal();
  // The hook refers to the local `idle`, so it is removed before that variable goes out of scope.
  system.onIdle = nullptr;
  // Leaving the modal loop does not stop the session: its timer goes on until Interrupt is called.
  EXPECT_TRUE(Running());
  monitor->Interrupt();
  EXPECT_EQ(monitor->Outcome(), SessionOutcome::Interrupted);
  EXPECT_FALSE(Running());
  EXPECT_EQ(timers.RunningCount(), 0u);
  EXPECT_TRUE(Released());
  const std::size_t drawn = frames.size();
  timers.Advance(5000);
  EXPECT_EQ(frames.size(), drawn);
}

TEST_F(MonitorTest, AQuitBeforeTheDisplayStartsLeavesTheSessionNotPlayed) {
  Create({60, 60, 60});
  system.PushQuit();
  // The quit is taken in before ShowModal, so the modal run ends without even a warm-up frame, and
  // Interrupt finds nothing to stop.
  app.ProcessMessages();
  monitor->ShowModal();
  monitor->Interrupt();
  EXPECT_EQ(monitor->Outcome(), SessionOutcome::NotPlayed);
  EXPECT_TRUE(frames.empty());
}

TEST_F(MonitorTest, EscapeBeforeThePostedCompletionWins) {
  Create({0, 0, 0});
  Start();
  // Runs all three phases out. The completion is posted but not yet handled, because no messages
  // are processed here.
  timers.Advance(10000);
  PressKey(0x1B);
  EXPECT_EQ(monitor->Outcome(), SessionOutcome::Aborted);
  // Pumps once more, so a completion still waiting in the queue would get its chance to overwrite
  // the outcome.
  app.ProcessMessages();
  EXPECT_EQ(monitor->Outcome(), SessionOutcome::Aborted);
}

TEST_F(MonitorTest, ClicksEveryThirtySecondsWhileTheSessionPlays) {
  Create({600, 600, 600});
  Start();
  // The click timer follows the window system's clock, so it can be tested to the millisecond
  // while the phases stand still.
  system.Advance(29999);
  app.ProcessMessages();
  EXPECT_EQ(clicks, 0);
  system.Advance(1);
  app.ProcessMessages();
  EXPECT_EQ(clicks, 1);
  PressKey(0x1B);
  // Two more intervals pass after the stop, and neither may click.
  system.Advance(60000);
  app.ProcessMessages();
  EXPECT_EQ(clicks, 1);
}

// --- failures ------------------------------------------------------------------

TEST_F(MonitorTest, SetUpFailureStopsAbortedAndShowsItsText) {
  const struct {
    const char* name;
    std::function<void(MonitorTest&)> arrange;
    const char* text;
  } cases[] = {
      {"no graphics", [](MonitorTest& t) { t.noGraphics = true; },
       "DirectX 9.0 или выше не установлен!"},
      {"no mode", [](MonitorTest& t) { t.graphics->adapters.clear(); },
       "Невозможно выбрать подходящий режим!"},
      {"no device", [](MonitorTest& t) { t.graphics->createDeviceResult = DeviceResult::Refused; },
       "Невозможно инициализировать устройство DirectX\n\r"
       "Ваша видеокарта должна иметь аппаратное ускорение"},
      {"no sprite", [](MonitorTest& t) { t.graphics->spriteResult = DeviceResult::OutOfMemory; },
       "Невозможно создать спрайт"},
      {"no vertex buffer",
       [](MonitorTest& t) { t.graphics->vertexBufferResult = DeviceResult::OutOfMemory; },
       "Error Creating Vertex Buffer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case spoils a fresh state, so a failure arranged for one does not carry over into the
    // next.
    graphics = std::make_shared<tests::FakeGraphicsState>();
    graphics->adapters = {{{800, 600, 60, PixelFormat::X8R8G8B8}}};
    noGraphics = false;
    c.arrange(*this);
    system.boxes.ClearLog();
    system.MovePointer(kSavedCursor);
    Create({1, 1, 1});
    Start();
    ASSERT_EQ(system.boxes.Shown().size(), 1u);
    const auto& box = system.boxes.Shown()[0];
    EXPECT_EQ(box.request.text, c.text);
    EXPECT_EQ(box.request.caption, "Ошибка!");
    EXPECT_EQ(box.request.icon, platform::MessageIcon::Error);
    EXPECT_TRUE(box.request.systemModal);
    EXPECT_TRUE(box.request.failure);
    // The display is gone from the screen by the end of the failure, so the box has to belong to
    // the main form.
    EXPECT_EQ(box.owner, mainForm.Native()->Id());
    EXPECT_EQ(monitor->Outcome(), SessionOutcome::Failed);
    EXPECT_EQ(Engine().FailureText(), c.text);
    EXPECT_FALSE(Running());
    EXPECT_FALSE(monitor->Visible());
    EXPECT_FALSE(monitor->clickTimer.Enabled());
    EXPECT_TRUE(system.PointerVisible());
    EXPECT_EQ(system.PointerPosition(), kSavedCursor);
    // The timers are not reset between the cases, so this also covers the cases before: set-up has
    // to fail ahead of any timer.
    EXPECT_TRUE(timers.Sets().empty());
    // Without a graphics object nothing was created, so the journal has no release to look for.
    if (!noGraphics) {
      EXPECT_TRUE(Released());
    }
  }
}

TEST_F(MonitorTest, VertexBufferFailureAtAPhaseChangeEndsTheSessionOnTheWindowsThread) {
  for (const bool fade : {false, true}) {
    SCOPED_TRACE(fade ? "fading" : "not fading");
    system.boxes.ClearLog();
    // The pass before leaves creation failing, and Start needs a buffer for the first figure.
    graphics->vertexBufferResult = DeviceResult::Ok;
    Create({0, 0, 0}, {1, 1, 1}, fade);
    Start();
    graphics->vertexBufferResult = DeviceResult::OutOfMemory;
    // Phase 1 lasts zero seconds, so this tick ends it and asks for the next figure's buffer,
    // which is now refused. Both passes are needed because a fading session creates that buffer
    // for the growing figure, before the new phase is entered.
    timers.AdvanceToNextTick();
    // The tick stops the timer at once but leaves the box, the outcome and the release to the
    // window's thread, so the session still counts as running until messages are processed.
    EXPECT_EQ(timers.RunningCount(), 0u);
    EXPECT_TRUE(Running());
    EXPECT_TRUE(system.boxes.Shown().empty());
    app.ProcessMessages();
    ASSERT_EQ(system.boxes.Shown().size(), 1u);
    EXPECT_EQ(system.boxes.Shown()[0].request.text, "Error Creating Vertex Buffer");
    EXPECT_EQ(system.boxes.Shown()[0].request.caption, "Ошибка!");
    EXPECT_EQ(monitor->Outcome(), SessionOutcome::Failed);
    EXPECT_EQ(Engine().FailureText(), "Error Creating Vertex Buffer");
    EXPECT_FALSE(Running());
    EXPECT_FALSE(monitor->Visible());
    EXPECT_TRUE(Released());
  }
}

}  // namespace
}  // namespace varnel::tests
