#pragma once
// The graphics services done by the program itself: a device drawing with the
// software rasteriser into an in-memory back buffer whose frames a
// FramePresenter shows, over the display modes the window system reports.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/frame_presenter.h"
#include "platform/graphics_device.h"

namespace varnel::platform {

// The modes a display offers to the device: its real ones and, when none of
// them is 800x600 in the desktop's format, also 800x600 in that format (at
// the desktop's refresh rate), which the presenter shows scaled to the whole
// screen with black bars. Nothing is added while the desktop's format is
// unknown.
std::vector<DisplayMode> ModesOffered(const std::vector<DisplayMode>& real,
                                      const DisplayMode& desktop);

// Makes the presenter of a new device for its window; null when it cannot.
using PresenterFactory = std::function<std::unique_ptr<FramePresenter>(
    NativeWindow* window, const PresentParameters& parameters)>;

class SoftwareGraphics final : public Graphics {
 public:
  // One list of modes per adapter, in the order they are enumerated.
  SoftwareGraphics(std::vector<std::vector<DisplayMode>> adapters, PresenterFactory factory);

  std::uint32_t AdapterCount() const override;
  std::uint32_t AdapterModeCount(std::uint32_t adapter, PixelFormat format) const override;
  DeviceResult AdapterMode(std::uint32_t adapter, PixelFormat format, std::uint32_t index,
                           DisplayMode& mode) const override;
  // Refused for an unknown adapter, a back buffer of no or excessive size, a
  // full-screen size and format the adapter has no mode for, or when no
  // presenter can be made.
  DeviceResult CreateDevice(std::uint32_t adapter, NativeWindow* focusWindow,
                            const PresentParameters& parameters,
                            std::unique_ptr<GraphicsDevice>& device) override;

 private:
  std::vector<std::vector<DisplayMode>> m_adapters;
  PresenterFactory m_factory;
};

class SoftwareGraphicsDevice final : public GraphicsDevice {
 public:
  // The parameters must give a back buffer size the rasteriser accepts.
  SoftwareGraphicsDevice(const PresentParameters& parameters,
                         std::unique_ptr<FramePresenter> presenter);
  // Cancels the presenter first, so no Present is left waiting on it.
  ~SoftwareGraphicsDevice() override;
  SoftwareGraphicsDevice(const SoftwareGraphicsDevice&) = delete;
  SoftwareGraphicsDevice& operator=(const SoftwareGraphicsDevice&) = delete;

  // From any thread, without waiting for a Present in progress: see
  // FramePresenter::Cancel.
  void CancelPresents();

  DeviceState State() override;
  DeviceResult Reset(const PresentParameters& parameters) override;
  DeviceResult CreateVertexBuffer(std::uint32_t length, std::uint32_t vertexFormat,
                                  std::unique_ptr<VertexBuffer>& buffer) override;
  DeviceResult Clear(std::uint32_t colour) override;
  DeviceResult BeginDrawing() override;
  DeviceResult EndDrawing() override;
  DeviceResult SetVertexBuffer(VertexBuffer* buffer, std::uint32_t stride) override;
  DeviceResult SetVertexFormat(std::uint32_t vertexFormat) override;
  DeviceResult DrawTriangles(PrimitiveType type, std::uint32_t startVertex,
                             std::uint32_t primitiveCount) override;
  DeviceResult Present() override;
  std::optional<PresentStamp> LastPresent() const override;
  PresentPath Path() const override;
  DeviceResult PrepareFrame() override;
  DeviceResult CreateSprite(std::unique_ptr<Sprite>& sprite) override;
  DeviceResult CreateTextureFromFile(const std::filesystem::path& path, std::uint32_t colourKey,
                                     std::unique_ptr<Texture>& texture) override;

  struct Core;

 private:
  std::shared_ptr<Core> m_core;
};

}  // namespace varnel::platform
