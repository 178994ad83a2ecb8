#include "backends/sdl/sdl_graphics.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>
#include <utility>

#include "backends/sdl/gl_presenter.h"
#include "backends/sdl/sdl_presenter.h"
#include "backends/sdl/sdl_window_system.h"
#include "renderer/software_device.h"

namespace varnel::sdl {

using platform::DisplayMode;
using platform::FramePresenter;
using platform::PixelFormat;

// Which presenter the services' calls reach: the one of the device made
// last, until that device drops it.
struct SdlGraphicsServices::Link {
  std::mutex mutex;
  FramePresenter* current = nullptr;
  std::function<void(bool)> setLost;
  // Whether the fall-back from the GPU path was reported: once a run.
  bool fallbackTold = false;
};

namespace {

// A window presenter that the services can reach while it lives.
class LinkedPresenter final : public FramePresenter {
 public:
  template <typename Presenter>
  LinkedPresenter(std::unique_ptr<Presenter> presenter,
                  std::shared_ptr<SdlGraphicsServices::Link> link)
      : m_link(std::move(link)) {
    std::lock_guard lock(m_link->mutex);
    m_link->current = presenter.get();
    m_link->setLost = [target = presenter.get()](bool lost) { target->SetLost(lost); };
    m_presenter = std::move(presenter);
  }
  ~LinkedPresenter() override {
    std::lock_guard lock(m_link->mutex);
    if (m_link->current == m_presenter.get()) {
      m_link->current = nullptr;
      m_link->setLost = nullptr;
    }
  }
  LinkedPresenter(const LinkedPresenter&) = delete;
  LinkedPresenter& operator=(const LinkedPresenter&) = delete;

  std::optional<platform::PresentStamp> Present(const base::Bitmap& frame) override {
    return m_presenter->Present(frame);
  }
  platform::PresentPath Path() const override { return m_presenter->Path(); }
  void Prepare(const base::Bitmap& frame) override { m_presenter->Prepare(frame); }
  bool Lost() const override { return m_presenter->Lost(); }
  void Restore() override { m_presenter->Restore(); }
  void Cancel() override { m_presenter->Cancel(); }

 private:
  std::unique_ptr<FramePresenter> m_presenter;
  std::shared_ptr<SdlGraphicsServices::Link> m_link;
};

template <typename Presenter>
std::unique_ptr<FramePresenter> WithLink(std::unique_ptr<Presenter> presenter,
                                         std::shared_ptr<SdlGraphicsServices::Link> link) {
  return std::make_unique<LinkedPresenter>(std::move(presenter), std::move(link));
}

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
  return renderer::ModesOffered(real, desktopMode);
}

SdlGraphicsServices::SdlGraphicsServices(platform::WindowSystem& system, platform::PostToUi post,
                                         GpuPresenterMaker makeGpu,
                                         OpenServerPictures serverPictures)
    : m_system(system),
      m_post(std::move(post)),
      m_makeGpu(std::move(makeGpu)),
      m_serverPictures(std::move(serverPictures)),
      m_link(std::make_shared<Link>()) {
  if (!m_makeGpu) {
    m_makeGpu = [&system = m_system, post = m_post](platform::NativeWindow* window,
                                                    std::string& failure) {
      return GlPresenter::Create(window, system, post, failure);
    };
  }
}

SdlGraphicsServices::~SdlGraphicsServices() = default;

std::unique_ptr<platform::Graphics> SdlGraphicsServices::CreateGraphics() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return nullptr;
  const int displays = SDL_GetNumVideoDisplays();
  if (displays < 1) return nullptr;
  std::vector<std::vector<DisplayMode>> adapters;
  for (int display = 0; display < displays; ++display) {
    adapters.push_back(SdlAdapterModes(display));
  }
  renderer::PresenterFactory factory =
      [&system = m_system, post = m_post, makeGpu = m_makeGpu, pictures = m_serverPictures,
       link = m_link](
          platform::NativeWindow* window,
          const platform::PresentParameters& parameters) -> std::unique_ptr<FramePresenter> {
    if (window == nullptr) return nullptr;
    // The window system made the window for OpenGL when the GPU path was
    // chosen; the processor's path still works in it when no context can be
    // had after all.
    SDL_Window* sdl = SdlWindowOf(window);
    if (sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL) != 0) {
      std::string failure;
      if (auto gpu = makeGpu(window, failure)) return WithLink(std::move(gpu), link);
      std::lock_guard lock(link->mutex);
      if (!std::exchange(link->fallbackTold, true)) {
        std::fprintf(stderr, "varnel: frames go through the processor, not the GPU: %s\n",
                     failure.c_str());
      }
    }
    return WithLink(
        std::make_unique<SdlPresenter>(window, system, post, parameters.refreshRate, pictures),
        link);
  };
  return std::make_unique<renderer::SoftwareGraphics>(std::move(adapters), std::move(factory));
}

void SdlGraphicsServices::CancelPresents() {
  std::lock_guard lock(m_link->mutex);
  if (m_link->current) m_link->current->Cancel();
}

void SdlGraphicsServices::SetDisplayLost(bool lost) {
  std::lock_guard lock(m_link->mutex);
  if (m_link->setLost) m_link->setLost(lost);
}

}  // namespace varnel::sdl
