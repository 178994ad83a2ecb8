#pragma once
// The graphics device of one display window: a full-screen, exclusive
// 800x600 device, the sprite that draws the code image, the code-image
// texture and the figures' vertex buffer; their set-up, the frames drawn on
// them, recovery from device loss and their release in a fixed order.
//
// Every set-up failure is raised as a DisplayError carrying the text the
// user is shown. The window catches it, releases what was created and
// shows the text.
//
// The device is set up and released on the window's thread and drawn from
// the timer's thread in between; the graphics device serialises the calls
// of the two. The window stops the timer before it releases.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "base/frame_size.h"
#include "display/figure_frame.h"
#include "display/figures.h"
#include "platform/graphics_device.h"
#include "platform/vertex.h"

namespace varnel::display {

inline constexpr std::uint32_t kDisplayRefreshRate = 60;  // Hz; the fades count frames

// The back-buffer formats tried for the 800x600 mode, best first.
inline constexpr std::array<platform::PixelFormat, 4> kDisplayModeFormats = {
    platform::PixelFormat::X8R8G8B8,
    platform::PixelFormat::A8R8G8B8,
    platform::PixelFormat::A2R10G10B10,
    platform::PixelFormat::X1R5G5B5,
};

inline constexpr std::uint32_t kFrameClearColour = 0xFF000000;  // opaque black
// Opaque pure green in the code image is transparent.
inline constexpr std::uint32_t kCodeImageColourKey = 0xFF00FF00;
inline constexpr std::uint32_t kVertexStride = sizeof(platform::Vertex);

// A failure of the display's set-up; what() is the UTF-8 text shown to the user.
class DisplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether a figure frame is drawn after the device test.
enum class DeviceCheck { Draw, Skip };

// Gives the entry object of the graphics services, or none when they are
// not available on this machine.
using GraphicsFactory = std::function<std::unique_ptr<platform::Graphics>()>;

// The figures' uploads and draws through one vertex buffer of a device.
// Every draw sets the stream and the vertex format first, so a part drawn
// after another upload needs nothing more.
class VertexBufferFigureTarget final : public FigureTarget {
 public:
  // `buffer` may be null: uploads then do nothing and draws have no stream.
  VertexBufferFigureTarget(platform::GraphicsDevice& device, platform::VertexBuffer* buffer)
      : m_device(device), m_buffer(buffer) {}
  // Locks the buffer from its start for the vertices' bytes, copies, unlocks.
  // A lock that fails copies nothing, and the buffer keeps what it held.
  void Upload(std::span<const platform::Vertex> vertices) override;
  void Draw(platform::PrimitiveType type, std::uint32_t primitiveCount) override;

 private:
  platform::GraphicsDevice& m_device;
  platform::VertexBuffer* m_buffer;
};

class DisplayDevice {
 public:
  explicit DisplayDevice(GraphicsFactory graphicsFactory);
  // Releases whatever is still held, in the order ReleaseDisplayDevice keeps.
  ~DisplayDevice();
  DisplayDevice(const DisplayDevice&) = delete;
  DisplayDevice& operator=(const DisplayDevice&) = delete;

  // Graphics object, display mode, device and sprite for `window` (the
  // device's window and focus window), then the window's bounds to the
  // whole 800x600 screen. Raises DisplayError; what was created before the
  // failure stays held until ReleaseDisplayDevice.
  void CreateDisplayDevice(platform::NativeWindow* window);

  // Looks for an 800x600 mode in each format of kDisplayModeFormats on every
  // adapter; at the first found fills PresentParams for it and gives true.
  // The device is created on adapter 0 whichever adapter offered the mode.
  // Needs the Graphics object: false without it.
  bool FindDisplayMode();

  // The code-image texture from the bitmap file; any previous one is
  // dropped first. An empty, missing or unreadable file leaves no texture
  // and nothing is raised: the frames are then drawn without the image.
  void LoadCodeImage(const std::filesystem::path& path);

  // Between BeginDrawing and EndDrawing: the code image over the whole
  // screen, when it is to be shown and was loaded.
  void DrawCodeImage(bool showCodeImage);

  // Before every figure frame: Draw when the device is usable; a device
  // waiting for a reset is reset first; Skip while it is lost (or when there
  // is no device).
  DeviceCheck CheckDevice();

  // Resets the device with the present parameters kept since creation.
  platform::DeviceResult ResetDevice();

  // Texture, sprite, vertex buffer, device and Graphics object, in this
  // order, each only if held.
  void ReleaseDisplayDevice();

  // (Re)creates the vertex buffer for the figure's vertex count. Raises
  // DisplayError when the device refuses.
  void CreateFigureBuffer(int figure);

  // One figure frame of `figure` at `size` in the colours' current colour:
  // device test, build and upload, clear, code image, the figure's parts,
  // present. Skipped as a whole while the device is lost.
  DeviceCheck RenderFigureFrame(int size, int figure, const FrameColours& colours,
                                bool showCodeImage);

  // The figure frame RenderFigureFrame would draw, made ready for its
  // present ahead of time and not shown. Skipped while the device is lost.
  void ReadyFigureFrame(int size, int figure, const FrameColours& colours, bool showCodeImage);

  // The frame between figure frames: black with the code image. Drawn
  // without a device test: on a lost device the calls simply fail.
  void DrawDarkFrame(bool showCodeImage);

  // A frame of one colour, drawn as the dark frame is.
  void DrawPlainFrame(std::uint32_t colour);

  // When the frame drawn last reached the screen; nothing when it was not
  // shown (skipped, lost, cancelled). On the thread that drew it.
  const std::optional<platform::PresentStamp>& LastPresent() const { return m_lastPresent; }
  // The screen times that came late for frames presented earlier.
  std::vector<platform::ScreenAnswer> TakeScreenAnswers() {
    return m_device ? m_device->TakeScreenAnswers() : std::vector<platform::ScreenAnswer>{};
  }
  // How the device shows its frames; empty without a device.
  platform::PresentPath Path() const;

  const platform::PresentParameters& PresentParams() const { return m_presentParams; }
  const FigureStores& Stores() const { return m_stores; }
  bool HasDevice() const { return m_device != nullptr; }
  bool HasCodeImage() const { return m_codeImage != nullptr; }

 private:
  GraphicsFactory m_graphicsFactory;
  platform::NativeWindow* m_window = nullptr;
  platform::PresentParameters m_presentParams;
  FigureStores m_stores;
  std::unique_ptr<platform::Graphics> m_graphics;
  std::unique_ptr<platform::GraphicsDevice> m_device;
  std::unique_ptr<platform::Sprite> m_sprite;
  std::unique_ptr<platform::Texture> m_codeImage;
  std::unique_ptr<platform::VertexBuffer> m_vertexBuffer;
  std::optional<platform::PresentStamp> m_lastPresent;

  void PresentFrame();
  // Builds and draws a figure frame into the back buffer.
  void DrawFigure(int size, int figure, const FrameColours& colours, bool showCodeImage);
};

}  // namespace varnel::display
