#pragma once
// Graphics services for tests: adapters and modes the test lists, a device
// whose answers the test sets, and a journal of every call that reaches the
// device and its objects, releases included. Nothing is drawn.
//
//   auto state = std::make_shared<tests::FakeGraphicsState>();
//   state->adapters = {{{800, 600, 60, PixelFormat::X8R8G8B8}}};
//   state->textureFiles = {"code.bmp"};            // files that load
//   DisplayDevice display(tests::FakeGraphicsFactory(state));
//   ...
//   state->journal     // e.g. "Clear ff000000", "BeginDrawing",
//                      // "Sprite.Draw texture#1 (0,0,800,600) at (0,0)",
//                      // "SetVertexBuffer buffer#1 20", "SetVertexFormat 0x44",
//                      // "DrawTriangles 6 0 360", "EndDrawing", "Present",
//                      // "Lock buffer#1 0 7240", "Unlock buffer#1",
//                      // "Release texture#1", ..., "Release device", "Release graphics"
//
// The state is shared by the Graphics object and everything made from it,
// so it outlives them and can be read after they are released. Objects are
// numbered per kind from 1 in the order made. Answers: `createDeviceResult`,
// `spriteResult`, `vertexBufferResult`, `resetResult` (results other than Ok
// give no object); `states` is answered from the front, one per State call,
// then Usable; `lockFails` makes every Lock give null.
// A texture loads only from a path in `textureFiles`. Each vertex buffer's
// bytes stay in `bufferBytes` (index = number − 1) after its release.
//
// Single-threaded.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics_device.h"

namespace varnel::tests {

struct FakeGraphicsState {
  // Per adapter, the modes it offers in enumeration order; a format's modes
  // are those of the list with that format.
  std::vector<std::vector<platform::DisplayMode>> adapters;
  platform::DeviceResult createDeviceResult = platform::DeviceResult::Ok;
  platform::DeviceResult spriteResult = platform::DeviceResult::Ok;
  platform::DeviceResult vertexBufferResult = platform::DeviceResult::Ok;
  platform::DeviceResult resetResult = platform::DeviceResult::Ok;
  std::deque<platform::DeviceState> states;
  bool lockFails = false;
  std::set<std::filesystem::path> textureFiles;
  // Each present's stamp (none when empty), and the path the device reports.
  std::function<std::optional<platform::PresentStamp>()> stamp;
  // The screen times that came late since they were last asked for.
  std::function<std::vector<platform::ScreenAnswer>()> answers;
  // Called when a frame is made ready ahead of its present (PrepareFrame).
  std::function<void()> prepare;
  platform::PresentPath path;

  std::vector<std::string> journal;
  // Refused calls count as well.
  std::uint32_t enumerations = 0;  // AdapterMode calls
  // What CreateDevice and Reset were last given.
  std::uint32_t deviceAdapter = 0;
  // Not owned. It may dangle once the window is destroyed, so later use should be limited to
  // comparing addresses.
  platform::NativeWindow* focusWindow = nullptr;
  platform::PresentParameters createParameters;
  platform::PresentParameters resetParameters;
  // Entries are shared with the buffers and are not removed on release, which keeps index = number
  // − 1 true for later buffers.
  std::vector<std::shared_ptr<std::vector<std::byte>>> bufferBytes;
  // Successful creations so far, not lowered on release. The sprite and texture counts also supply
  // the object numbers.
  int devices = 0, sprites = 0, textures = 0;

  void Log(std::string entry) { journal.push_back(std::move(entry)); }

  // The journal without the entries that start with any of the prefixes.
  std::vector<std::string> JournalWithout(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> kept;
    for (const auto& entry : journal) {
      bool drop = false;
      // rfind with position 0 matches only at the start of the entry. The prefix "Set" drops both
      // SetVertexBuffer and SetVertexFormat entries, and an empty prefix drops everything.
      for (const auto& prefix : prefixes) drop = drop || entry.rfind(prefix, 0) == 0;
      if (!drop) kept.push_back(entry);
    }
    return kept;
  }
};

namespace fake_graphics_detail {

// Fixed width of eight lower-case digits, which the callers that cut the text with substr(6) rely
// on.
inline std::string Hex(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(8, '0');
  // Fills from the last digit back, four bits at a time: 0x44 gives "00000044". The test comes
  // before the decrement, so the unsigned index stops at 0 without wrapping inside the loop.
  for (std::size_t i = text.size(); i-- > 0; value >>= 4) text[i] = kDigits[value & 0xF];
  return text;
}

inline const char* StateName(platform::DeviceState state) {
  switch (state) {
    case platform::DeviceState::Usable: return "usable";
    case platform::DeviceState::Lost: return "lost";
    case platform::DeviceState::ReadyToReset: return "ready to reset";
  }
  // Reached only by a value outside the three cases above.
  return "?";
}

class FakeTexture final : public platform::Texture {
 public:
  FakeTexture(std::shared_ptr<FakeGraphicsState> state, int number)
      : m_state(std::move(state)), m_number(number) {}
  ~FakeTexture() override { m_state->Log("Release " + Name()); }
  base::Size Dimensions() const override { return {800, 600}; }
  std::string Name() const { return "texture#" + std::to_string(m_number); }

 private:
  std::shared_ptr<FakeGraphicsState> m_state;
  int m_number;
};

class FakeSprite final : public platform::Sprite {
 public:
  FakeSprite(std::shared_ptr<FakeGraphicsState> state, int number)
      : m_state(std::move(state)), m_number(number) {}
  ~FakeSprite() override { m_state->Log("Release sprite#" + std::to_string(m_number)); }
  platform::DeviceResult Draw(const platform::Texture& texture, const base::Rect& source,
                              base::Point at) override {
    const auto* fake = dynamic_cast<const FakeTexture*>(&texture);
    m_state->Log("Sprite.Draw " + (fake ? fake->Name() : std::string("foreign")) + " (" +
                 std::to_string(source.left) + "," + std::to_string(source.top) + "," +
                 std::to_string(source.width) + "," + std::to_string(source.height) + ") at (" +
                 std::to_string(at.x) + "," + std::to_string(at.y) + ")");
    return platform::DeviceResult::Ok;
  }

 private:
  std::shared_ptr<FakeGraphicsState> m_state;
  int m_number;
};

class FakeVertexBuffer final : public platform::VertexBuffer {
 public:
  // The number is taken before the bytes are added to the list: the first buffer sees an empty
  // list, becomes buffer#1 and has its bytes at index 0. The bytes start as zeros.
  FakeVertexBuffer(std::shared_ptr<FakeGraphicsState> state, std::uint32_t length)
      : m_state(std::move(state)),
        m_bytes(std::make_shared<std::vector<std::byte>>(length)),
        m_number(static_cast<int>(m_state->bufferBytes.size()) + 1) {
    m_state->bufferBytes.push_back(m_bytes);
  }
  ~FakeVertexBuffer() override { m_state->Log("Release " + Name()); }
  void* Lock(std::uint32_t offset, std::uint32_t length) override {
    m_state->Log("Lock " + Name() + " " + std::to_string(offset) + " " + std::to_string(length));
    // Widening offset first keeps the sum from wrapping at 32 bits where size_t is wider. In a
    // buffer of 7240 bytes, offset 0 with length 7240 fits, and offset 1 with the same length
    // gives null. A length of 0 is not taken to mean the whole buffer.
    if (m_state->lockFails || std::size_t{offset} + length > m_bytes->size()) return nullptr;
    return m_bytes->data() + offset;
  }
  // Only logs. Lock hands out the stored bytes themselves, so writes show in bufferBytes before
  // this call.
  void Unlock() override { m_state->Log("Unlock " + Name()); }
  std::uint32_t Length() const override { return static_cast<std::uint32_t>(m_bytes->size()); }
  std::string Name() const { return "buffer#" + std::to_string(m_number); }

 private:
  // Must stay declared before m_number, whose initialiser reads the state through this member;
  // members are initialised in declaration order.
  std::shared_ptr<FakeGraphicsState> m_state;
  std::shared_ptr<std::vector<std::byte>> m_bytes;
  int m_number;
};

class FakeDevice final : public platform::GraphicsDevice {
 public:
  explicit FakeDevice(std::shared_ptr<FakeGraphicsState> state) : m_state(std::move(state)) {}
  ~FakeDevice() override { m_state->Log("Release device"); }

  platform::DeviceState State() override {
    platform::DeviceState state = platform::DeviceState::Usable;
    if (!m_state->states.empty()) {
      state = m_state->states.front();
      m_state->states.pop_front();
    }
    m_state->Log(std::string("State ") + StateName(state));
    return state;
  }
  platform::DeviceResult Reset(const platform::PresentParameters& parameters) override {
    m_state->resetParameters = parameters;
    m_state->Log("Reset");
    return m_state->resetResult;
  }
  platform::DeviceResult CreateVertexBuffer(
      std::uint32_t length, std::uint32_t vertexFormat,
      std::unique_ptr<platform::VertexBuffer>& buffer) override {
    m_state->Log("CreateVertexBuffer " + std::to_string(length) + " 0x" +
                 Hex(vertexFormat).substr(6));
    if (m_state->vertexBufferResult != platform::DeviceResult::Ok) {
      return m_state->vertexBufferResult;
    }
    buffer = std::make_unique<FakeVertexBuffer>(m_state, length);
    return platform::DeviceResult::Ok;
  }
  platform::DeviceResult Clear(std::uint32_t colour) override {
    m_state->Log("Clear " + Hex(colour));
    return platform::DeviceResult::Ok;
  }
  platform::DeviceResult BeginDrawing() override {
    m_state->Log("BeginDrawing");
    return platform::DeviceResult::Ok;
  }
  platform::DeviceResult EndDrawing() override {
    m_state->Log("EndDrawing");
    return platform::DeviceResult::Ok;
  }
  platform::DeviceResult SetVertexBuffer(platform::VertexBuffer* buffer,
                                         std::uint32_t stride) override {
    const auto* fake = dynamic_cast<const FakeVertexBuffer*>(buffer);
    m_state->Log("SetVertexBuffer " +
                 (fake ? fake->Name() : std::string(buffer ? "foreign" : "none")) + " " +
                 std::to_string(stride));
    return platform::DeviceResult::Ok;
  }
  platform::DeviceResult SetVertexFormat(std::uint32_t vertexFormat) override {
    m_state->Log("SetVertexFormat 0x" + Hex(vertexFormat).substr(6));
    return platform::DeviceResult::Ok;
  }
  platform::DeviceResult DrawTriangles(platform::PrimitiveType type, std::uint32_t startVertex,
                                       std::uint32_t primitiveCount) override {
    m_state->Log("DrawTriangles " + std::to_string(static_cast<std::uint32_t>(type)) + " " +
                 std::to_string(startVertex) + " " + std::to_string(primitiveCount));
    return platform::DeviceResult::Ok;
  }
  platform::DeviceResult Present() override {
    m_state->Log("Present");
    m_lastPresent = m_state->stamp ? m_state->stamp() : std::nullopt;
    return platform::DeviceResult::Ok;
  }
  std::optional<platform::PresentStamp> LastPresent() const override { return m_lastPresent; }
  std::vector<platform::ScreenAnswer> TakeScreenAnswers() override {
    return m_state->answers ? m_state->answers() : std::vector<platform::ScreenAnswer>{};
  }
  platform::DeviceResult PrepareFrame() override {
    if (m_state->prepare) m_state->prepare();
    return platform::DeviceResult::Ok;
  }
  platform::PresentPath Path() const override { return m_state->path; }
  platform::DeviceResult CreateSprite(std::unique_ptr<platform::Sprite>& sprite) override {
    m_state->Log("CreateSprite");
    if (m_state->spriteResult != platform::DeviceResult::Ok) return m_state->spriteResult;
    sprite = std::make_unique<FakeSprite>(m_state, ++m_state->sprites);
    return platform::DeviceResult::Ok;
  }
  platform::DeviceResult CreateTextureFromFile(
      const std::filesystem::path& path, std::uint32_t colourKey,
      std::unique_ptr<platform::Texture>& texture) override {
    m_state->Log("CreateTextureFromFile \"" + path.string() + "\" " + Hex(colourKey));
    if (!m_state->textureFiles.contains(path)) return platform::DeviceResult::Refused;
    texture = std::make_unique<FakeTexture>(m_state, ++m_state->textures);
    return platform::DeviceResult::Ok;
  }

 private:
  std::shared_ptr<FakeGraphicsState> m_state;
  std::optional<platform::PresentStamp> m_lastPresent;
};

}  // namespace fake_graphics_detail

class FakeGraphics final : public platform::Graphics {
 public:
  explicit FakeGraphics(std::shared_ptr<FakeGraphicsState> state) : m_state(std::move(state)) {}
  ~FakeGraphics() override { m_state->Log("Release graphics"); }

  std::uint32_t AdapterCount() const override {
    return static_cast<std::uint32_t>(m_state->adapters.size());
  }
  std::uint32_t AdapterModeCount(std::uint32_t adapter,
                                 platform::PixelFormat format) const override {
    std::uint32_t count = 0;
    // An unknown adapter has 0 modes, in line with AdapterMode, which refuses it.
    if (adapter < m_state->adapters.size()) {
      for (const auto& mode : m_state->adapters[adapter]) count += mode.format == format ? 1 : 0;
    }
    return count;
  }
  platform::DeviceResult AdapterMode(std::uint32_t adapter, platform::PixelFormat format,
                                     std::uint32_t index,
                                     platform::DisplayMode& mode) const override {
    // Allowed in a const method because the constness of the shared pointer does not extend to the
    // state it points to.
    ++m_state->enumerations;
    if (adapter >= m_state->adapters.size()) return platform::DeviceResult::Refused;
    for (const auto& offered : m_state->adapters[adapter]) {
      if (offered.format != format) continue;
      // The index counts only modes of the wanted format. If the list holds formats A, B, A, then
      // format A with index 1 skips the first A, passes over B and gives the third mode. An index
      // past the last match ends in Refused with mode untouched.
      if (index-- == 0) {
        mode = offered;
        return platform::DeviceResult::Ok;
      }
    }
    return platform::DeviceResult::Refused;
  }
  platform::DeviceResult CreateDevice(std::uint32_t adapter, platform::NativeWindow* focusWindow,
                                      const platform::PresentParameters& parameters,
                                      std::unique_ptr<platform::GraphicsDevice>& device) override {
    // Recorded before the scripted answer is checked, so a refused attempt overwrites the values
    // of the call before it.
    m_state->deviceAdapter = adapter;
    m_state->focusWindow = focusWindow;
    m_state->createParameters = parameters;
    m_state->Log("CreateDevice " + std::to_string(adapter));
    if (m_state->createDeviceResult != platform::DeviceResult::Ok) {
      return m_state->createDeviceResult;
    }
    ++m_state->devices;
    device = std::make_unique<fake_graphics_detail::FakeDevice>(m_state);
    return platform::DeviceResult::Ok;
  }

 private:
  std::shared_ptr<FakeGraphicsState> m_state;
};

// A factory giving a new FakeGraphics over the state at every call.
inline auto FakeGraphicsFactory(std::shared_ptr<FakeGraphicsState> state) {
  // The lambda keeps its own reference and hands a copy to each FakeGraphics, so repeated calls
  // share one journal and the object numbers run on.
  return [state = std::move(state)]() -> std::unique_ptr<platform::Graphics> {
    state->Log("Graphics");
    return std::make_unique<FakeGraphics>(state);
  };
}

}  // namespace varnel::tests