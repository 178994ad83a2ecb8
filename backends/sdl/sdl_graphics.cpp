/*
 * Turns SDL's displays into adapters with their modes and supplies the factory that picks a
 * presenter for each device's window. CreateGraphics gathers the modes and hands them to
 * SoftwareGraphics together with the factory. The factory tries the GPU presenter where the window
 * allows it and otherwise makes an SdlPresenter; either is tied to the one PresenterLink, through
 * which CancelPresents and SetDisplayLost reach it.
 */
#include "backends/sdl/sdl_graphics.h"

#include <SDL.h>

#include <cstdio>
#include <utility>

#include "backends/sdl/gl_presenter.h"
#include "backends/sdl/sdl_presenter.h"
#include "backends/sdl/sdl_window_system.h"
#include "renderer/software_device.h"

namespace varnel::sdl {

using platform::DisplayMode;
using platform::FramePresenter;
using platform::PixelFormat;

namespace {

// Zero and negative values become 0 before the cast to unsigned: a refresh rate of -1 would
// otherwise turn into 4294967295.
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
  // SDL returns a negative count on error; the loop then does not run and ModesOffered gets an
  // empty list.
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(display, i, &mode) == 0) real.push_back(FromSdlMode(mode));
  }
  SDL_DisplayMode desktop{};
  DisplayMode desktopMode;
  // When SDL cannot tell the desktop's mode, ModesOffered is given a default DisplayMode instead.
  if (SDL_GetDesktopDisplayMode(display, &desktop) == 0) desktopMode = FromSdlMode(desktop);
  return renderer::ModesOffered(real, desktopMode);
}

SdlGraphicsServices::SdlGraphicsServices(platform::WindowSystem& system, platform::PostToUi post,
                                         GpuPresenterMaker makeGpu,
                                         OpenServerPictures serverPictures,
                                         OpenScreenFeedback screenFeedback)
    : m_system(system),
      m_post(std::move(post)),
      m_makeGpu(std::move(makeGpu)),
      m_serverPictures(std::move(serverPictures)),
      m_screenFeedback(std::move(screenFeedback)),
      m_link(std::make_shared<renderer::PresenterLink>()),
      m_fallbackTold(std::make_shared<std::atomic<bool>>(false)) {
  // An empty maker is filled in here, so the factory can call its copy without testing it.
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
    // A display without modes still gets its entry, so an adapter's index stays equal to SDL's
    // display index.
    adapters.push_back(SdlAdapterModes(display));
  }
  // Captures copies and shared pointers rather than this, so the factory does not depend on the
  // services object staying alive. The window system is held by reference and must outlive it.
  renderer::PresenterFactory factory =
      [&system = m_system, post = m_post, makeGpu = m_makeGpu, pictures = m_serverPictures,
       feedback = m_screenFeedback, link = m_link, told = m_fallbackTold](
          platform::NativeWindow* window,
          const platform::PresentParameters& parameters) -> std::unique_ptr<FramePresenter> {
    if (window == nullptr) return nullptr;
    // The window system made the window for OpenGL when the GPU path was
    // chosen; the processor's path still works in it when no context can be
    // had after all.
    SDL_Window* sdl = SdlWindowOf(window);
    // The GPU path needs both SDL's OpenGL flag and MadeForGpu; a window that fails either goes
    // straight to the processor's presenter, with no message.
    if (sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL) != 0 && MadeForGpu(sdl)) {
      std::string failure;
      if (auto gpu = makeGpu(window, failure)) {
        return renderer::PresenterLink::Linked(std::move(gpu), link);
      }
      // exchange returns the old value: the first failure sees false and prints, later ones see
      // true and stay quiet. The flag is shared by the factories of every CreateGraphics call.
      if (!told->exchange(true)) {
        std::fprintf(stderr, "varnel: frames go through the processor, not the GPU: %s\n",
                     failure.c_str());
      }
    }
    return renderer::PresenterLink::Linked(
        std::make_unique<SdlPresenter>(window, system, post, parameters.refreshRate, pictures,
                                       feedback),
        link);
  };
  return std::make_unique<renderer::SoftwareGraphics>(std::move(adapters), std::move(factory));
}

}  // namespace varnel::sdl
