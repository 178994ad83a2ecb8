/*
 * Sets up a full-screen 800x600 graphics device and draws and presents the frames on it.
 * CreateDisplayDevice has FindDisplayMode fill the present parameters before it creates the
 * device, and later resets reuse them. CreateFigureBuffer then sizes the one vertex buffer for a
 * figure, and has to run before that figure's frames. A figure frame tests the device, uploads,
 * clears, draws and presents; dark and plain frames skip the test. Frames that are presented leave
 * their stamp, or none, in m_lastPresent.
 */
#include "display/display_device.h"

#include <cstring>
#include <utility>

#include "platform/window_system.h"

namespace varnel::display {

using base::kFrameHeight;
using base::kFrameWidth;

namespace {

using platform::DeviceResult;
using platform::DeviceState;
using platform::DisplayMode;
using platform::PixelFormat;

constexpr char kNoGraphicsMessage[] = "DirectX 9.0 или выше не установлен!";
constexpr char kNoModeMessage[] = "Невозможно выбрать подходящий режим!";
// Line feed, then carriage return, between the two sentences.
constexpr char kNoDeviceMessage[] =
    "Невозможно инициализировать устройство DirectX\n\r"
    "Ваша видеокарта должна иметь аппаратное ускорение";
constexpr char kNoSpriteMessage[] = "Невозможно создать спрайт";
constexpr char kNoVertexBufferMessage[] = "Error Creating Vertex Buffer";

constexpr std::uint32_t kDefaultAdapter = 0;
// Direct3D 9 allows just one back buffer with the copy swap effect, so backBufferCount has to stay
// 1 while this value is used.
constexpr std::uint32_t kSwapEffectCopy = 3;
constexpr std::uint32_t kPresentIntervalDefault = 0;  // waits for the vertical retrace

platform::PresentParameters ParametersFor(PixelFormat format, platform::NativeWindow* window) {
  platform::PresentParameters parameters;
  parameters.backBufferWidth = kFrameWidth;
  parameters.backBufferHeight = kFrameHeight;
  parameters.backBufferFormat = format;
  parameters.backBufferCount = 1;
  parameters.swapEffect = kSwapEffectCopy;
  parameters.deviceWindow = window;
  // Direct3D 9 takes a non-zero refresh rate only in full-screen mode, so this flag and
  // refreshRate have to change together.
  parameters.windowed = false;
  parameters.refreshRate = kDisplayRefreshRate;
  parameters.presentationInterval = kPresentIntervalDefault;
  return parameters;
}

}  // namespace

void VertexBufferFigureTarget::Upload(std::span<const platform::Vertex> vertices) {
  if (m_buffer == nullptr) return;
  const auto length = static_cast<std::uint32_t>(vertices.size_bytes());
  void* data = m_buffer->Lock(0, length);
  if (data == nullptr) return;
  std::memcpy(data, vertices.data(), length);
  m_buffer->Unlock();
}

void VertexBufferFigureTarget::Draw(platform::PrimitiveType type, std::uint32_t primitiveCount) {
  m_device.SetVertexBuffer(m_buffer, kVertexStride);
  m_device.SetVertexFormat(platform::kVertexFormat);
  m_device.DrawTriangles(type, 0, primitiveCount);
}

DisplayDevice::DisplayDevice(GraphicsFactory graphicsFactory)
    : m_graphicsFactory(std::move(graphicsFactory)) {}

DisplayDevice::~DisplayDevice() { ReleaseDisplayDevice(); }

void DisplayDevice::CreateDisplayDevice(platform::NativeWindow* window) {
  m_window = window;
  // A Graphics object kept from an earlier call is reused; the factory runs again only after
  // ReleaseDisplayDevice has dropped it.
  if (m_graphics == nullptr && m_graphicsFactory) m_graphics = m_graphicsFactory();
  if (m_graphics == nullptr) throw DisplayError(kNoGraphicsMessage);

  // Cleared first, so a failed search leaves no parameters from an earlier window.
  m_presentParams = {};
  if (!FindDisplayMode()) throw DisplayError(kNoModeMessage);

  m_device.reset();
  if (m_graphics->CreateDevice(kDefaultAdapter, m_window, m_presentParams, m_device) !=
          DeviceResult::Ok ||
      m_device == nullptr) {
    m_device.reset();
    throw DisplayError(kNoDeviceMessage);
  }

  m_sprite.reset();
  if (m_device->CreateSprite(m_sprite) != DeviceResult::Ok || m_sprite == nullptr) {
    m_sprite.reset();
    throw DisplayError(kNoSpriteMessage);
  }

  // Comes last, so a failed set-up leaves the window's bounds as they were.
  if (m_window != nullptr) {
    m_window->SetBounds({0, 0, kFrameWidth, kFrameHeight});
  }
}

// Adapters are the outer loop, so adapter order outranks format order: if adapter 0 offers 800x600
// only in X1R5G5B5 and adapter 1 offers it in X8R8G8B8, the result is X1R5G5B5.
bool DisplayDevice::FindDisplayMode() {
  if (m_graphics == nullptr) return false;
  const std::uint32_t adapters = m_graphics->AdapterCount();
  for (std::uint32_t adapter = 0; adapter < adapters; ++adapter) {
    for (const PixelFormat format : kDisplayModeFormats) {
      const std::uint32_t modes = m_graphics->AdapterModeCount(adapter, format);
      for (std::uint32_t index = 0; index < modes; ++index) {
        DisplayMode mode;
        // A mode that cannot be read stays zero and does not match.
        m_graphics->AdapterMode(adapter, format, index, mode);
        if (mode.width == kFrameWidth && mode.height == kFrameHeight && mode.format == format) {
          m_presentParams = ParametersFor(format, m_window);
          return true;
        }
      }
    }
  }
  return false;
}

// Needs the device, so it has to follow CreateDisplayDevice; called without one, it still drops
// the previous texture.
void DisplayDevice::LoadCodeImage(const std::filesystem::path& path) {
  m_codeImage.reset();
  if (m_device == nullptr) return;
  // A refused file is no error here: the session runs without the image.
  if (m_device->CreateTextureFromFile(path, kCodeImageColourKey, m_codeImage) != DeviceResult::Ok) {
    m_codeImage.reset();
  }
}

void DisplayDevice::DrawCodeImage(bool showCodeImage) {
  if (!showCodeImage || m_codeImage == nullptr || m_sprite == nullptr) return;
  const base::Rect source{0, 0, kFrameWidth, kFrameHeight};
  m_sprite->Draw(*m_codeImage, source, base::Point{0, 0});
}

DeviceCheck DisplayDevice::CheckDevice() {
  if (m_device == nullptr) return DeviceCheck::Skip;
  if (m_device->State() == DeviceState::Usable) return DeviceCheck::Draw;
  // Asked again: the state may have moved on since the first answer.
  switch (m_device->State()) {
    case DeviceState::Usable: return DeviceCheck::Draw;
    case DeviceState::Lost: return DeviceCheck::Skip;
    case DeviceState::ReadyToReset: break;
  }
  // A reset that fails for another reason than loss still draws: the calls
  // then simply fail.
  return ResetDevice() == DeviceResult::Lost ? DeviceCheck::Skip : DeviceCheck::Draw;
}

// The parameters are those FindDisplayMode filled last, so calling it again after creation changes
// what a reset asks for.
DeviceResult DisplayDevice::ResetDevice() {
  if (m_device == nullptr) return DeviceResult::Refused;
  return m_device->Reset(m_presentParams);
}

// Can be called repeatedly, since resetting an empty pointer does nothing; the destructor relies
// on this after an explicit release.
void DisplayDevice::ReleaseDisplayDevice() {
  // Everything else was made by the device, and the device by the Graphics
  // object: each goes before what made it.
  m_codeImage.reset();
  m_sprite.reset();
  m_vertexBuffer.reset();
  m_device.reset();
  m_graphics.reset();
}

// The buffer fits one figure and its second part, which has the same vertex count: figure 2 and
// its part 11 both need 182. Changing to a larger figure needs a new call first.
void DisplayDevice::CreateFigureBuffer(int figure) {
  m_vertexBuffer.reset();
  const std::uint32_t length = FigureVertexCount(figure) * kVertexStride;
  if (m_device == nullptr ||
      m_device->CreateVertexBuffer(length, platform::kVertexFormat, m_vertexBuffer) !=
          DeviceResult::Ok ||
      m_vertexBuffer == nullptr) {
    m_vertexBuffer.reset();
    throw DisplayError(kNoVertexBufferMessage);
  }
}

platform::PresentPath DisplayDevice::Path() const {
  return m_device ? m_device->Path() : platform::PresentPath{};
}

// Callers must have ruled out a null device. The stamp is taken only after a present that
// succeeded, so an older frame's stamp is never passed off as this one's.
void DisplayDevice::PresentFrame() {
  m_lastPresent = m_device->Present() == DeviceResult::Ok ? m_device->LastPresent() : std::nullopt;
}

DeviceCheck DisplayDevice::RenderFigureFrame(int size, int figure, const FrameColours& colours,
                                             bool showCodeImage) {
  // Cleared before the device test, so a skipped frame reports no stamp.
  m_lastPresent.reset();
  if (CheckDevice() == DeviceCheck::Skip) return DeviceCheck::Skip;
  DrawFigure(size, figure, colours, showCodeImage);
  PresentFrame();
  return DeviceCheck::Draw;
}

// Leaves m_lastPresent alone, so the stamp of the frame drawn before stays readable.
void DisplayDevice::ReadyFigureFrame(int size, int figure, const FrameColours& colours,
                                     bool showCodeImage) {
  if (CheckDevice() == DeviceCheck::Skip) return;
  DrawFigure(size, figure, colours, showCodeImage);
  m_device->PrepareFrame();
}

// Uses the device without a null test, so CheckDevice must have answered Draw first.
void DisplayDevice::DrawFigure(int size, int figure, const FrameColours& colours,
                               bool showCodeImage) {
  VertexBufferFigureTarget target(*m_device, m_vertexBuffer.get());
  // Fills the buffer with the first part, which DrawFigureFrame draws without uploading again. A
  // second part may share its store, as figures 2 and 11 do, so it is built only after the first
  // is drawn. Figure 7 rebuilds the disc before each of its 13 draws.
  PrepareFigureFrame(m_stores, figure, size, colours.state.Colour(), target);
  m_device->Clear(kFrameClearColour);
  m_device->BeginDrawing();
  // First, so the figure lies over the code image.
  DrawCodeImage(showCodeImage);
  DrawFigureFrame(m_stores, figure, size, colours, target);
  m_device->EndDrawing();
}

void DisplayDevice::DrawDarkFrame(bool showCodeImage) {
  m_lastPresent.reset();
  if (m_device == nullptr) return;
  m_device->Clear(kFrameClearColour);
  m_device->BeginDrawing();
  DrawCodeImage(showCodeImage);
  m_device->EndDrawing();
  PresentFrame();
}

// Clearing fills the whole frame and no geometry follows, so no BeginDrawing and EndDrawing pair
// is used.
void DisplayDevice::DrawPlainFrame(std::uint32_t colour) {
  m_lastPresent.reset();
  if (m_device == nullptr) return;
  m_device->Clear(colour);
  PresentFrame();
}

}  // namespace varnel::display
