#include "backends/sdl/sdl_graphics.h"

#include <SDL.h>

#include <mutex>
#include <utility>

#include "backends/sdl/sdl_presenter.h"
#include "renderer/software_device.h"

namespace varnel::platform {

// Which presenter the services' calls reach: the one of the device made
// last, until that device drops it.
struct SdlGraphicsServices::Link {
  std::mutex mutex;
  SdlPresenter* current = nullptr;
};

namespace {

// An SdlPresenter that the services can reach while it lives.
class LinkedPresenter final : public FramePresenter {
 public:
  LinkedPresenter(std::unique_ptr<SdlPresenter> presenter,
                  std::shared_ptr<SdlGraphicsServices::Link> link)
      : m_presenter(std::move(presenter)), m_link(std::move(link)) {
    std::lock_guard lock(m_link->mutex);
    m_link->current = m_presenter.get();
  }
  ~LinkedPresenter() override {
    std::lock_guard lock(m_link->mutex);
    if (m_link->current == m_presenter.get()) m_link->current = nullptr;
  }
  LinkedPresenter(const LinkedPresenter&) = delete;
  LinkedPresenter& operator=(const LinkedPresenter&) = delete;

  std::optional<PresentStamp> Present(const Bitmap& frame) override {
    return m_presenter->Present(frame);
  }
  PresentPath Path() const override { return m_presenter->Path(); }
  bool Lost() const override { return m_presenter->Lost(); }
  void Restore() override { m_presenter->Restore(); }
  void Cancel() override { m_presenter->Cancel(); }

 private:
  std::unique_ptr<SdlPresenter> m_presenter;
  std::shared_ptr<SdlGraphicsServices::Link> m_link;
};

DisplayMode FromSdlMode(const SDL_DisplayMode& mode) {
  DisplayMode result;
  result.width = mode.w > 0 ? static_cast<std::uint32_t>(mode.w) : 0;
  result.height = mode.h > 0 ? static_cast<std::uint32_t>(mode.h) : 0;
  result.refreshRate = mode.refresh_rate > 0 ? static_cast<std::uint32_t>(mode.refresh_rate) : 0;
  result.format = FromSdlPixelFormat(mode.format);
  return result;
}

}  // namespace

PixelFormat FromSdlPixelFormat(std::uint32_t sdlFormat) {
  switch (sdlFormat) {
    case SDL_PIXELFORMAT_RGB888: return PixelFormat::X8R8G8B8;  // XRGB8888
    case SDL_PIXELFORMAT_ARGB8888: return PixelFormat::A8R8G8B8;
    case SDL_PIXELFORMAT_ARGB2101010: return PixelFormat::A2R10G10B10;
    case SDL_PIXELFORMAT_RGB555: return PixelFormat::X1R5G5B5;  // XRGB1555
    case SDL_PIXELFORMAT_RGB565: return PixelFormat::R5G6B5;
    default: return PixelFormat::Unknown;
  }
}

std::vector<DisplayMode> SdlAdapterModes(int display) {
  std::vector<DisplayMode> real;
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(display, i, &mode) == 0) real.push_back(FromSdlMode(mode));
  }
  SDL_DisplayMode desktop{};
  DisplayMode desktopMode;
  if (SDL_GetDesktopDisplayMode(display, &desktop) == 0) desktopMode = FromSdlMode(desktop);
  return ModesOffered(real, desktopMode);
}

SdlGraphicsServices::SdlGraphicsServices(WindowSystem& system, PostToUi post)
    : m_system(system), m_post(std::move(post)), m_link(std::make_shared<Link>()) {}

SdlGraphicsServices::~SdlGraphicsServices() = default;

std::unique_ptr<Graphics> SdlGraphicsServices::CreateGraphics() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return nullptr;
  const int displays = SDL_GetNumVideoDisplays();
  if (displays < 1) return nullptr;
  std::vector<std::vector<DisplayMode>> adapters;
  for (int display = 0; display < displays; ++display) {
    adapters.push_back(SdlAdapterModes(display));
  }
  PresenterFactory factory =
      [&system = m_system, post = m_post, link = m_link](
          NativeWindow* window,
          const PresentParameters& parameters) -> std::unique_ptr<FramePresenter> {
    if (window == nullptr) return nullptr;
    return std::make_unique<LinkedPresenter>(
        std::make_unique<SdlPresenter>(window, system, post, parameters.refreshRate), link);
  };
  return std::make_unique<SoftwareGraphics>(std::move(adapters), std::move(factory));
}

void SdlGraphicsServices::CancelPresents() {
  std::lock_guard lock(m_link->mutex);
  if (m_link->current) m_link->current->Cancel();
}

void SdlGraphicsServices::SetDisplayLost(bool lost) {
  std::lock_guard lock(m_link->mutex);
  if (m_link->current) m_link->current->SetLost(lost);
}

}  // namespace varnel::platform
