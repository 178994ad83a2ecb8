#pragma once
// The session display's graphics services on SDL: each display SDL knows is
// an adapter offering its modes, and every device shows its frames in its
// window through a GlPresenter when the window was made for OpenGL and a
// context can be had, otherwise through an SdlPresenter.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/sdl_presenter.h"
#include "platform/graphics_device.h"
#include "platform/window_system.h"
#include "renderer/presenter_link.h"

namespace varnel::sdl {

// The modes of SDL's display `display` as the device sees them, 800x600 in
// the desktop's format included (see ModesOffered).
std::vector<platform::DisplayMode> SdlAdapterModes(int display);

// SDL's pixel format as the device's; Unknown for every format the device
// does not name.
platform::PixelFormat FromSdlPixelFormat(std::uint32_t sdlFormat);

class GlPresenter;

class SdlGraphicsServices {
 public:
  // Makes the GPU presenter of a window made for OpenGL; null, with the
  // reason in `failure`, when it cannot.
  using GpuPresenterMaker = std::function<std::unique_ptr<GlPresenter>(
      platform::NativeWindow* window, std::string& failure)>;

  // Made and used on the user-interface thread, the one running `app`'s loop;
  // CancelPresents may come from any thread. `makeGpu` empty: GlPresenter's.
  // The processor's presenters keep their frames where `serverPictures` says,
  // and learn when they were shown from `screenFeedback`.
  SdlGraphicsServices(platform::WindowSystem& system, platform::PostToUi post,
                      GpuPresenterMaker makeGpu = {}, OpenServerPictures serverPictures = {},
                      OpenScreenFeedback screenFeedback = {});
  ~SdlGraphicsServices();
  SdlGraphicsServices(const SdlGraphicsServices&) = delete;
  SdlGraphicsServices& operator=(const SdlGraphicsServices&) = delete;

  // The entry object of the graphics services; null when SDL's video is not
  // running or reports no display, which the display takes for missing
  // graphics services.
  std::unique_ptr<platform::Graphics> CreateGraphics();

  // Forwarded to the presenter of the device made last, while it exists.
  void CancelPresents() { m_link->CancelPresents(); }
  void SetDisplayLost(bool lost) { m_link->SetDisplayLost(lost); }

 private:
  platform::WindowSystem& m_system;
  platform::PostToUi m_post;
  GpuPresenterMaker m_makeGpu;
  OpenServerPictures m_serverPictures;
  OpenScreenFeedback m_screenFeedback;
  std::shared_ptr<renderer::PresenterLink> m_link;
  // Whether the fall-back from the GPU path was reported: once a run.
  std::shared_ptr<std::atomic<bool>> m_fallbackTold;
};

}  // namespace varnel::sdl
