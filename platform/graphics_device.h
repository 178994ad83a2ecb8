#pragma once
// The graphics services the session display takes from the system: display
// adapters and their modes, a full-screen device with an 800x600 back buffer,
// vertex buffers, a sprite and textures, presenting, and device loss.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "base/geometry.h"
#include "platform/present_stamp.h"
#include "platform/vertex.h"

namespace varnel::platform {

class NativeWindow;

enum class PixelFormat : std::uint32_t {
  Unknown,
  A8R8G8B8,
  X8R8G8B8,
  R5G6B5,
  X1R5G5B5,
  A2R10G10B10,
};

struct DisplayMode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t refreshRate = 0;  // Hz; 0 when unknown
  PixelFormat format = PixelFormat::Unknown;
};

// What a call on the graphics objects came to.
enum class DeviceResult {
  Ok,
  Lost,     // the device is lost: nothing is shown until it is reset
  Refused,  // arguments or the device's state do not allow the call
  OutOfMemory,
};

// Whether a device can draw. A lost device (another window took the screen)
// draws nothing; once the screen is back it waits for Reset before drawing.
enum class DeviceState {
  Usable,
  Lost,
  ReadyToReset,
};

struct PresentParameters {
  std::uint32_t backBufferWidth = 0;
  std::uint32_t backBufferHeight = 0;
  PixelFormat backBufferFormat = PixelFormat::Unknown;
  std::uint32_t backBufferCount = 0;
  std::uint32_t swapEffect = 0;  // 3: copy
  NativeWindow* deviceWindow = nullptr;
  bool windowed = false;                   // false: exclusive full screen
  std::uint32_t refreshRate = 0;           // Hz asked for
  std::uint32_t presentationInterval = 0;  // 0: wait for the vertical retrace
};

class VertexBuffer {
 public:
  virtual ~VertexBuffer() = default;
  // A writable view of `length` bytes from `offset`; null when out of range.
  virtual void* Lock(std::uint32_t offset, std::uint32_t length) = 0;
  virtual void Unlock() = 0;
  virtual std::uint32_t Length() const = 0;
};

class Texture {
 public:
  virtual ~Texture() = default;
  virtual base::Size Dimensions() const = 0;
};

class Sprite {
 public:
  virtual ~Sprite() = default;
  // Draws the source rectangle of the texture unscaled with its top-left at
  // `at`, untinted; texels made transparent by the colour key are skipped.
  virtual DeviceResult Draw(const Texture& texture, const base::Rect& source, base::Point at) = 0;
};

// Calls from two threads are serialised by the device.
class GraphicsDevice {
 public:
  virtual ~GraphicsDevice() = default;
  virtual DeviceState State() = 0;
  virtual DeviceResult Reset(const PresentParameters& parameters) = 0;
  // A buffer of `length` bytes in the managed pool: it survives resets.
  virtual DeviceResult CreateVertexBuffer(std::uint32_t length, std::uint32_t vertexFormat,
                                          std::unique_ptr<VertexBuffer>& buffer) = 0;
  virtual DeviceResult Clear(std::uint32_t colour) = 0;
  // Draws and sprite draws go between these two.
  virtual DeviceResult BeginDrawing() = 0;
  virtual DeviceResult EndDrawing() = 0;
  // The buffer later draws read their vertices from, `stride` bytes apart.
  virtual DeviceResult SetVertexBuffer(VertexBuffer* buffer, std::uint32_t stride) = 0;
  virtual DeviceResult SetVertexFormat(std::uint32_t vertexFormat) = 0;
  virtual DeviceResult DrawTriangles(PrimitiveType type, std::uint32_t startVertex,
                                     std::uint32_t primitiveCount) = 0;
  // Shows the back buffer; lasts one display refresh.
  virtual DeviceResult Present() = 0;
  // When the last Present's frame reached the screen; nothing when it was
  // not shown. Asked on the thread that presented.
  virtual std::optional<PresentStamp> LastPresent() const { return std::nullopt; }
  // The screen times that came late for frames presented earlier (see
  // FramePresenter::TakeScreenAnswers); by default none.
  virtual std::vector<ScreenAnswer> TakeScreenAnswers() { return {}; }
  virtual PresentPath Path() const { return {}; }
  // Hands the back buffer to be made ready for a later present of the same
  // picture, without showing it; by default nothing is done.
  virtual DeviceResult PrepareFrame() { return DeviceResult::Ok; }
  virtual DeviceResult CreateSprite(std::unique_ptr<Sprite>& sprite) = 0;
  // A texture from a bitmap file, size and format taken from the file; texels
  // equal to `colourKey` become transparent.
  virtual DeviceResult CreateTextureFromFile(const std::filesystem::path& path,
                                             std::uint32_t colourKey,
                                             std::unique_ptr<Texture>& texture) = 0;
};

// The entry object of the graphics services.
class Graphics {
 public:
  virtual ~Graphics() = default;
  virtual std::uint32_t AdapterCount() const = 0;
  virtual std::uint32_t AdapterModeCount(std::uint32_t adapter, PixelFormat format) const = 0;
  // The adapter's index-th mode in the format.
  virtual DeviceResult AdapterMode(std::uint32_t adapter, PixelFormat format, std::uint32_t index,
                                   DisplayMode& mode) const = 0;
  virtual DeviceResult CreateDevice(std::uint32_t adapter, NativeWindow* focusWindow,
                                    const PresentParameters& parameters,
                                    std::unique_ptr<GraphicsDevice>& device) = 0;
};

}  // namespace varnel::platform
