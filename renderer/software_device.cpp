/*
 * Turns device calls into work on two partners, a rasteriser that owns the back buffer and a
 * presenter that shows it. CreateDevice checks the request against the adapter's modes, has the
 * factory make a presenter and puts both into a Core, which the device shares with its sprites. A
 * frame then runs from Clear or BeginDrawing through the draw calls to Present, and triangles also
 * need a stream and the expected vertex format set beforehand. Loss is noticed by asking the
 * presenter, and once seen it keeps Present refusing until Reset succeeds. Vertex storage has a
 * mutex of its own, taken after the device's when both are needed.
 */
#include "renderer/software_device.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "base/frame_size.h"
#include "renderer/bmp_texture.h"
#include "renderer/software_rasteriser.h"

namespace varnel::renderer {

using base::Bitmap;
using platform::DeviceResult;
using platform::DeviceState;
using platform::DisplayMode;
using platform::FramePresenter;
using platform::PresentParameters;
using platform::Vertex;

namespace {

// Far beyond the figures' few thousand vertices; refuses absurd requests
// before anything is allocated.
constexpr std::uint32_t kMaxBufferLength = 64u << 20;

// Accepts the same range as the rasteriser's constructor, 1 to kMaxSide a side, which throws
// outside it. CreateDevice and Reset ask here first, so a bad size comes back as Refused instead
// of an exception.
bool SizeAccepted(const PresentParameters& parameters) {
  const auto side = [](std::uint32_t v) {
    return v >= 1 && v <= std::uint32_t(SoftwareRasteriser::kMaxSide);
  };
  return side(parameters.backBufferWidth) && side(parameters.backBufferHeight);
}

// A vertex buffer's contents, shared by the buffer and the stream that reads
// them, so a buffer released while set as the stream leaves nothing dangling.
struct BufferStorage {
  std::mutex mutex;
  std::vector<Vertex> vertices;  // whole vertices; bytes are written through Lock
  std::uint32_t length = 0;      // bytes
  // Set from Lock to Unlock. The mutex is held only inside those calls, so this flag is what keeps
  // a draw off bytes still being written.
  bool locked = false;
};

class SoftwareVertexBuffer final : public platform::VertexBuffer {
 public:
  explicit SoftwareVertexBuffer(std::uint32_t length)
      : m_storage(std::make_shared<BufferStorage>()) {
    m_storage->length = length;
    // Rounded up, so that a length ending partway through a vertex still has storage behind its
    // last bytes. One byte more than a whole vertex makes two vertices here, while Length still
    // tells the bytes asked for.
    m_storage->vertices.resize((length + sizeof(Vertex) - 1) / sizeof(Vertex));
  }

  // A length of 0 takes the rest of the buffer from the offset.
  void* Lock(std::uint32_t offset, std::uint32_t length) override {
    std::lock_guard lock(m_storage->mutex);
    const std::uint32_t total = m_storage->length;
    // One lock at a time, and an offset equal to the length is already outside. An empty buffer
    // therefore can't be locked at all.
    if (m_storage->locked || offset >= total) return nullptr;
    if (length == 0) length = total - offset;
    // Compared by subtraction, since offset + length could wrap in 32 bits. With 100 bytes and
    // offset 40, a length of 0 becomes 60, 60 passes and 61 is refused.
    if (length > total - offset) return nullptr;
    m_storage->locked = true;
    return reinterpret_cast<std::byte*>(m_storage->vertices.data()) + offset;
  }

  void Unlock() override {
    std::lock_guard lock(m_storage->mutex);
    m_storage->locked = false;
  }

  // Read without the mutex: the length is set in the constructor and not changed afterwards.
  std::uint32_t Length() const override { return m_storage->length; }

  const std::shared_ptr<BufferStorage>& Storage() const { return m_storage; }

 private:
  std::shared_ptr<BufferStorage> m_storage;
};

// Holds its pixels unchanged from construction on, so sprites can read them without a lock on the
// texture.
class SoftwareTexture final : public platform::Texture {
 public:
  explicit SoftwareTexture(Bitmap bitmap) : m_bitmap(std::move(bitmap)) {}
  base::Size Dimensions() const override { return {m_bitmap.width, m_bitmap.height}; }
  const Bitmap& Pixels() const { return m_bitmap; }

 private:
  Bitmap m_bitmap;
};

}  // namespace

std::vector<DisplayMode> ModesOffered(const std::vector<DisplayMode>& real,
                                      const DisplayMode& desktop) {
  std::vector<DisplayMode> modes = real;
  if (desktop.format == platform::PixelFormat::Unknown) return modes;
  // The refresh rate is left out of the match: a real 800x600 mode in the desktop's format at
  // another rate is enough to keep the extra one from being added.
  const bool present = std::any_of(real.begin(), real.end(), [&](const DisplayMode& m) {
    return m.width == base::kFrameWidth && m.height == base::kFrameHeight &&
           m.format == desktop.format;
  });
  if (!present) {
    modes.push_back({base::kFrameWidth, base::kFrameHeight, desktop.refreshRate, desktop.format});
  }
  return modes;
}

// Everything a device's calls touch, behind one mutex. Sprites keep it alive,
// so one used after its device is released draws into a dead back buffer
// rather than freed memory.
struct SoftwareGraphicsDevice::Core {
  Core(const PresentParameters& p, std::unique_ptr<FramePresenter> presenterIn)
      : parameters(p),
        rasteriser(int(p.backBufferWidth), int(p.backBufferHeight)),
        presenter(std::move(presenterIn)) {}

  // Follows the presenter: lost while it is, then waiting for a reset.
  void UpdateState() {
    // Call with the mutex held. A presenter that recovers moves the state from Lost to
    // ReadyToReset, not to Usable; only Reset does that. A second loss while waiting goes back to
    // Lost.
    if (presenter->Lost()) {
      state = DeviceState::Lost;
    } else if (state == DeviceState::Lost) {
      state = DeviceState::ReadyToReset;
    }
  }

  std::mutex mutex;
  PresentParameters parameters;
  SoftwareRasteriser rasteriser;
  // The pointer is const so that Cancel, Path and TakeScreenAnswers can be reached through it
  // without the mutex, even while a Present holds that.
  const std::unique_ptr<FramePresenter> presenter;
  DeviceState state = DeviceState::Usable;
  bool drawing = false;  // between BeginDrawing and EndDrawing
  std::shared_ptr<BufferStorage> stream;
  std::uint32_t vertexFormat = 0;
  // Empty until a present succeeds, and again after one that fails.
  std::optional<platform::PresentStamp> lastPresent;
  // When the frame to be presented next began to be drawn: the first Clear
  // or BeginDrawing since the last present or prepared frame.
  std::optional<std::chrono::steady_clock::time_point> drawingBegan;
  void NoteDrawing() {
    // Later calls in the same frame leave the time alone, so it marks the start of the drawing and
    // not its last step.
    if (!drawingBegan) drawingBegan = std::chrono::steady_clock::now();
  }
};

namespace {

class SoftwareSprite final : public platform::Sprite {
 public:
  explicit SoftwareSprite(std::shared_ptr<SoftwareGraphicsDevice::Core> core)
      : m_core(std::move(core)) {}

  DeviceResult Draw(const platform::Texture& texture, const base::Rect& source,
                    base::Point at) override {
    // Only textures made by this renderer have pixels it can read; another implementation's gives
    // null here and is refused below.
    const auto* own = dynamic_cast<const SoftwareTexture*>(&texture);
    std::lock_guard lock(m_core->mutex);
    if (!own || !m_core->drawing) return DeviceResult::Refused;
    m_core->rasteriser.DrawSprite(own->Pixels(), source, at);
    return DeviceResult::Ok;
  }

 private:
  std::shared_ptr<SoftwareGraphicsDevice::Core> m_core;
};

}  // namespace

SoftwareGraphics::SoftwareGraphics(std::vector<std::vector<DisplayMode>> adapters,
                                   PresenterFactory factory)
    : m_adapters(std::move(adapters)), m_factory(std::move(factory)) {}

std::uint32_t SoftwareGraphics::AdapterCount() const {
  return static_cast<std::uint32_t>(m_adapters.size());
}

std::uint32_t SoftwareGraphics::AdapterModeCount(std::uint32_t adapter,
                                                 platform::PixelFormat format) const {
  if (adapter >= m_adapters.size()) return 0;
  const auto& modes = m_adapters[adapter];
  return static_cast<std::uint32_t>(std::count_if(
      modes.begin(), modes.end(), [format](const DisplayMode& m) { return m.format == format; }));
}

// The index counts only modes of the given format. In a list of formats A, B, A, index 1 for A
// passes over B and gives the third entry. Valid indices run from 0 to AdapterModeCount - 1 for
// the same format; beyond them the mode is left untouched.
DeviceResult SoftwareGraphics::AdapterMode(std::uint32_t adapter, platform::PixelFormat format,
                                           std::uint32_t index, DisplayMode& mode) const {
  if (adapter >= m_adapters.size()) return DeviceResult::Refused;
  for (const DisplayMode& m : m_adapters[adapter]) {
    if (m.format != format) continue;
    if (index == 0) {
      mode = m;
      return DeviceResult::Ok;
    }
    --index;
  }
  return DeviceResult::Refused;
}

DeviceResult SoftwareGraphics::CreateDevice(std::uint32_t adapter,
                                            platform::NativeWindow* focusWindow,
                                            const PresentParameters& parameters,
                                            std::unique_ptr<platform::GraphicsDevice>& device) {
  // Emptied before the checks, so a refusal leaves null, and a device the caller still held here
  // is destroyed before a presenter is made for the new one.
  device.reset();
  if (adapter >= m_adapters.size() || !SizeAccepted(parameters)) return DeviceResult::Refused;
  // A window can have any accepted size, but full screen needs a mode with exactly this width,
  // height and format. The refresh rate isn't compared.
  if (!parameters.windowed) {
    const auto& modes = m_adapters[adapter];
    const bool hasMode = std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& m) {
      return m.width == parameters.backBufferWidth && m.height == parameters.backBufferHeight &&
             m.format == parameters.backBufferFormat;
    });
    if (!hasMode) return DeviceResult::Refused;
  }
  platform::NativeWindow* window = parameters.deviceWindow ? parameters.deviceWindow : focusWindow;
  // An empty factory is tested for because calling an empty std::function throws; it ends in
  // Refused like a factory that returns null.
  std::unique_ptr<FramePresenter> presenter = m_factory ? m_factory(window, parameters) : nullptr;
  if (!presenter) return DeviceResult::Refused;
  device = std::make_unique<SoftwareGraphicsDevice>(parameters, std::move(presenter));
  return DeviceResult::Ok;
}

SoftwareGraphicsDevice::SoftwareGraphicsDevice(const PresentParameters& parameters,
                                               std::unique_ptr<FramePresenter> presenter)
    : m_core(std::make_shared<Core>(parameters, std::move(presenter))) {}

// Destroying the device needn't destroy the presenter, since a sprite may still hold the Core that
// owns it. The cancel is therefore made explicitly.
SoftwareGraphicsDevice::~SoftwareGraphicsDevice() { CancelPresents(); }

void SoftwareGraphicsDevice::CancelPresents() {
  // The presenter is fixed for the device's life and cancels from any
  // thread, so the mutex a waiting Present holds is not taken here.
  m_core->presenter->Cancel();
}

DeviceState SoftwareGraphicsDevice::State() {
  std::lock_guard lock(m_core->mutex);
  m_core->UpdateState();
  return m_core->state;
}

DeviceResult SoftwareGraphicsDevice::Reset(const PresentParameters& parameters) {
  std::lock_guard lock(m_core->mutex);
  Core& core = *m_core;
  // Refusals come before any change: after Refused the old parameters, back buffer and stream
  // still stand.
  if (!SizeAccepted(parameters)) return DeviceResult::Refused;
  core.UpdateState();
  if (core.state == DeviceState::Lost) return DeviceResult::Lost;
  // The back buffer is replaced, and so starts black, only when its size changes; at the same size
  // its pixels survive the reset.
  if (parameters.backBufferWidth != core.parameters.backBufferWidth ||
      parameters.backBufferHeight != core.parameters.backBufferHeight) {
    core.rasteriser =
        SoftwareRasteriser(int(parameters.backBufferWidth), int(parameters.backBufferHeight));
  }
  core.parameters = parameters;
  core.presenter->Restore();
  core.state = DeviceState::Usable;
  // Drawing state doesn't outlive a reset: the caller has to begin drawing and set the stream and
  // vertex format again before triangles are accepted.
  core.drawing = false;
  core.stream.reset();
  core.vertexFormat = 0;
  return DeviceResult::Ok;
}

DeviceResult SoftwareGraphicsDevice::CreateVertexBuffer(
    std::uint32_t length, std::uint32_t /*vertexFormat*/,
    std::unique_ptr<platform::VertexBuffer>& buffer) {
  buffer.reset();
  if (length == 0) return DeviceResult::Refused;
  // Checked before the buffer is made, because its constructor allocates the whole length at once.
  if (length > kMaxBufferLength) return DeviceResult::OutOfMemory;
  buffer = std::make_unique<SoftwareVertexBuffer>(length);
  return DeviceResult::Ok;
}

DeviceResult SoftwareGraphicsDevice::Clear(std::uint32_t colour) {
  std::lock_guard lock(m_core->mutex);
  m_core->NoteDrawing();
  m_core->rasteriser.Clear(colour);
  return DeviceResult::Ok;
}

DeviceResult SoftwareGraphicsDevice::BeginDrawing() {
  std::lock_guard lock(m_core->mutex);
  if (m_core->drawing) return DeviceResult::Refused;
  m_core->NoteDrawing();
  m_core->drawing = true;
  return DeviceResult::Ok;
}

DeviceResult SoftwareGraphicsDevice::EndDrawing() {
  std::lock_guard lock(m_core->mutex);
  if (!m_core->drawing) return DeviceResult::Refused;
  m_core->drawing = false;
  return DeviceResult::Ok;
}

DeviceResult SoftwareGraphicsDevice::SetVertexBuffer(platform::VertexBuffer* buffer,
                                                     std::uint32_t stride) {
  std::lock_guard lock(m_core->mutex);
  if (!buffer) {
    m_core->stream.reset();
    return DeviceResult::Ok;
  }
  const auto* own = dynamic_cast<const SoftwareVertexBuffer*>(buffer);
  // The stride must be that of Vertex, as draws read the storage as an array of Vertex. A refusal
  // keeps the stream set before.
  if (!own || stride != sizeof(Vertex)) return DeviceResult::Refused;
  m_core->stream = own->Storage();
  return DeviceResult::Ok;
}

DeviceResult SoftwareGraphicsDevice::SetVertexFormat(std::uint32_t vertexFormat) {
  std::lock_guard lock(m_core->mutex);
  // Any value is stored; one other than kVertexFormat shows up only when DrawTriangles refuses.
  m_core->vertexFormat = vertexFormat;
  return DeviceResult::Ok;
}

DeviceResult SoftwareGraphicsDevice::DrawTriangles(platform::PrimitiveType type,
                                                   std::uint32_t startVertex,
                                                   std::uint32_t primitiveCount) {
  std::lock_guard lock(m_core->mutex);
  Core& core = *m_core;
  if (!core.drawing || !core.stream || core.vertexFormat != platform::kVertexFormat) {
    return DeviceResult::Refused;
  }
  BufferStorage& storage = *core.stream;
  // Unlock released this mutex after the bytes were written, so the draw
  // sees them whole; a buffer still locked is being written.
  std::lock_guard bufferLock(storage.mutex);
  if (storage.locked) return DeviceResult::Refused;
  // Rounded down, unlike the storage: a buffer of two and a half vertices stores three but offers
  // two, so a partly backed vertex is never drawn. The rasteriser checks the requested range
  // against this count.
  const std::span<const Vertex> vertices(storage.vertices.data(), storage.length / sizeof(Vertex));
  return core.rasteriser.DrawTriangles(type, vertices, startVertex, primitiveCount)
             ? DeviceResult::Ok
             : DeviceResult::Refused;
}

DeviceResult SoftwareGraphicsDevice::Present() {
  // Held through the presenter's wait: that wait is the refresh the caller
  // paces itself by, and the other thread's calls queue behind it.
  std::lock_guard lock(m_core->mutex);
  Core& core = *m_core;
  // Cleared first, so that LastPresent can't give an earlier frame's stamp after a failure below.
  core.lastPresent.reset();
  // With nothing drawn since the last frame the start is taken as now. The mark is then cleared
  // even if the present fails, and the next Clear or BeginDrawing starts a new one.
  const auto began = core.drawingBegan.value_or(std::chrono::steady_clock::now());
  core.drawingBegan.reset();
  core.UpdateState();
  if (core.state != DeviceState::Usable) return DeviceResult::Lost;
  core.lastPresent = core.presenter->PresentDrawnSince(core.rasteriser.BackBuffer(), began);
  // No stamp from the presenter counts as a loss for this call, but the state is left alone: the
  // next UpdateState asks the presenter itself.
  return core.lastPresent ? DeviceResult::Ok : DeviceResult::Lost;
}

std::optional<platform::PresentStamp> SoftwareGraphicsDevice::LastPresent() const {
  std::lock_guard lock(m_core->mutex);
  return m_core->lastPresent;
}

DeviceResult SoftwareGraphicsDevice::PrepareFrame() {
  std::lock_guard lock(m_core->mutex);
  Core& core = *m_core;
  // A prepared frame ends its drawing time as a presented one does, so the next frame's start
  // isn't counted from this one. The last present's stamp stays.
  core.drawingBegan.reset();
  core.UpdateState();
  if (core.state != DeviceState::Usable) return DeviceResult::Lost;
  core.presenter->Prepare(core.rasteriser.BackBuffer());
  return DeviceResult::Ok;
}

platform::PresentPath SoftwareGraphicsDevice::Path() const { return m_core->presenter->Path(); }

// Not under the device's mutex, which a Present holds through its refresh:
// the presenter guards its own answers.
std::vector<platform::ScreenAnswer> SoftwareGraphicsDevice::TakeScreenAnswers() {
  return m_core->presenter->TakeScreenAnswers();
}

DeviceResult SoftwareGraphicsDevice::CreateSprite(std::unique_ptr<platform::Sprite>& sprite) {
  // The sprite shares the Core and not the device, so it may be released in either order with it.
  sprite = std::make_unique<SoftwareSprite>(m_core);
  return DeviceResult::Ok;
}

DeviceResult SoftwareGraphicsDevice::CreateTextureFromFile(
    const std::filesystem::path& path, std::uint32_t colourKey,
    std::unique_ptr<platform::Texture>& texture) {
  texture.reset();
  // Runs without the device's mutex, as nothing in the Core is touched; a slow file read doesn't
  // hold up drawing or presenting.
  std::optional<Bitmap> bitmap = LoadTextureFromBmpFile(path, colourKey);
  if (!bitmap) return DeviceResult::Refused;
  texture = std::make_unique<SoftwareTexture>(std::move(*bitmap));
  return DeviceResult::Ok;
}

}  // namespace varnel::renderer
