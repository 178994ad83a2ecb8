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

namespace varnel::renderer {

// The modes a display offers to the device: its real ones and, when none of
// them is 800x600 in the desktop's format, also 800x600 in that format (at
// the desktop's refresh rate), which the presenter shows scaled to the whole
// screen with black bars. Nothing is added while the desktop's format is
// unknown.
std::vector<platform::DisplayMode> ModesOffered(const std::vector<platform::DisplayMode>& real,
                                                const platform::DisplayMode& desktop);

// Makes the presenter of a new device for its window; null when it cannot.
using PresenterFactory = std::function<std::unique_ptr<platform::FramePresenter>(
    platform::NativeWindow* window, const platform::PresentParameters& parameters)>;

class SoftwareGraphics final : public platform::Graphics {
 public:
  // One list of modes per adapter, in the order they are enumerated.
  SoftwareGraphics(std::vector<std::vector<platform::DisplayMode>> adapters,
                   PresenterFactory factory);

  std::uint32_t AdapterCount() const override;
  std::uint32_t AdapterModeCount(std::uint32_t adapter,
                                 platform::PixelFormat format) const override;
  platform::DeviceResult AdapterMode(std::uint32_t adapter, platform::PixelFormat format,
                                     std::uint32_t index,
                                     platform::DisplayMode& mode) const override;
  // Refused for an unknown adapter, a back buffer of no or excessive size, a
  // full-screen size and format the adapter has no mode for, or when no
  // presenter can be made.
  platform::DeviceResult CreateDevice(std::uint32_t adapter, platform::NativeWindow* focusWindow,
                                      const platform::PresentParameters& parameters,
                                      std::unique_ptr<platform::GraphicsDevice>& device) override;

 private:
  std::vector<std::vector<platform::DisplayMode>> m_adapters;
  PresenterFactory m_factory;
};

class SoftwareGraphicsDevice final : public platform::GraphicsDevice {
 public:
  // The parameters must give a back buffer size the rasteriser accepts.
  SoftwareGraphicsDevice(const platform::PresentParameters& parameters,
                         std::unique_ptr<platform::FramePresenter> presenter);
  // Cancels the presenter first, so no Present is left waiting on it.
  ~SoftwareGraphicsDevice() override;
  SoftwareGraphicsDevice(const SoftwareGraphicsDevice&) = delete;
  SoftwareGraphicsDevice& operator=(const SoftwareGraphicsDevice&) = delete;

  // From any thread, without waiting for a Present in progress: see
  // FramePresenter::Cancel.
  void CancelPresents();

  platform::DeviceState State() override;
  platform::DeviceResult Reset(const platform::PresentParameters& parameters) override;
  platform::DeviceResult CreateVertexBuffer(
      std::uint32_t length, std::uint32_t vertexFormat,
      std::unique_ptr<platform::VertexBuffer>& buffer) override;
  platform::DeviceResult Clear(std::uint32_t colour) override;
  platform::DeviceResult BeginDrawing() override;
  platform::DeviceResult EndDrawing() override;
  platform::DeviceResult SetVertexBuffer(platform::VertexBuffer* buffer,
                                         std::uint32_t stride) override;
  platform::DeviceResult SetVertexFormat(std::uint32_t vertexFormat) override;
  platform::DeviceResult DrawTriangles(platform::PrimitiveType type, std::uint32_t startVertex,
                                       std::uint32_t primitiveCount) override;
  platform::DeviceResult Present() override;
  std::optional<platform::PresentStamp> LastPresent() const override;
  std::vector<platform::ScreenAnswer> TakeScreenAnswers() override;
  platform::PresentPath Path() const override;
  platform::DeviceResult PrepareFrame() override;
  platform::DeviceResult CreateSprite(std::unique_ptr<platform::Sprite>& sprite) override;
  platform::DeviceResult CreateTextureFromFile(
      const std::filesystem::path& path, std::uint32_t colourKey,
      std::unique_ptr<platform::Texture>& texture) override;

  struct Core;

 private:
  std::shared_ptr<Core> m_core;
};

}  // namespace varnel::renderer
