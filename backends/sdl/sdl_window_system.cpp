#include "backends/sdl/sdl_window_system.h"

#include "backends/sdl/gl_probe.h"
#include "backends/sdl/sdl_native_window.h"
#include "backends/sdl/video_start.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace varnel::sdl {

using base::Point;
using base::Rect;
using platform::Event;

namespace {

// The window data that marks a window made for the GPU path by choice.
constexpr const char* kGpuChosen = "varnel.gpu";

// The program's windows have the sizes of their skins and texts: window
// managers are told they may not resize them (tiling ones float them then).
void FixSize(SDL_Window* window, int width, int height) {
  int maxWidth = 0;
  int maxHeight = 0;
  SDL_GetWindowMaximumSize(window, &maxWidth, &maxHeight);
  // SDL refuses a minimum above the maximum in force, and the reverse.
  SDL_SetWindowMaximumSize(window, std::max(maxWidth, width), std::max(maxHeight, height));
  SDL_SetWindowMinimumSize(window, width, height);
  SDL_SetWindowMaximumSize(window, width, height);
}

[[noreturn]] void ThrowSdlError(const std::string& what) {
  throw std::runtime_error(what + ": " + SDL_GetError());
}

// Sizes in SDL's window coordinates (points) for a rectangle of pixels.
int PointsOf(int pixels, int pixelsPerPoint) {
  return pixels >= 0 ? (pixels + pixelsPerPoint - 1) / pixelsPerPoint : pixels / pixelsPerPoint;
}

class SdlWindow final : public platform::NativeWindow {
 public:
  using PlaceOfXWindow = std::function<std::optional<Point>(unsigned long)>;

  // `pixelsPerPoint`: how many of the screen's pixels a point of SDL's
  // window coordinates covers (the Wayland output's scale); the window's
  // bounds are told in pixels. A window of `highDensity` has as many pixels
  // and shows its pictures through a renderer of its own (SDL's window
  // surface has one pixel a point); any other is scaled by the compositor.
  SdlWindow(SDL_Window* window, bool fullScreen, PlaceOfXWindow placeOfXWindow, int pixelsPerPoint,
            bool highDensity)
      : m_window(window),
        m_fullScreen(fullScreen),
        m_placeOfXWindow(std::move(placeOfXWindow)),
        m_pixelsPerPoint(pixelsPerPoint),
        m_highDensity(highDensity) {
    SDL_SetWindowData(m_window, kSelf, this);
  }
  ~SdlWindow() override {
    if (m_texture) SDL_DestroyTexture(m_texture);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    SDL_DestroyWindow(m_window);
  }

  // The window of an SDL window that this system made; null for another.
  static SdlWindow* Of(SDL_Window* window) {
    return window ? static_cast<SdlWindow*>(SDL_GetWindowData(window, kSelf)) : nullptr;
  }
  // Where the window manager put the window, from its move events: SDL
  // reports a full-screen window at the screen's origin wherever it is.
  void Moved(Point topLeft) { m_placed = topLeft; }
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SDL_Window* Handle() const { return m_window; }

  platform::WindowId Id() const override { return SDL_GetWindowID(m_window); }

  void SetBounds(const Rect& requestedPixels) override {
    const int k = m_pixelsPerPoint;
    const Rect requested{requestedPixels.left / k, requestedPixels.top / k,
                         PointsOf(requestedPixels.width, k), PointsOf(requestedPixels.height, k)};
    // A full-screen window stands for a display mode of its own, which is
    // shown scaled over the whole screen: it keeps covering the screen
    // whatever size that mode has.
    Rect screenBounds = requested;
    if (m_fullScreen) {
      SDL_DisplayMode mode{};
      if (SDL_GetDesktopDisplayMode(0, &mode) == 0) screenBounds = {0, 0, mode.w, mode.h};
    }
    // SDL waits for the window manager after a move, so only what changes
    // is asked for.
    const Rect now = PointBounds();
    if (now.left != screenBounds.left || now.top != screenBounds.top) {
      SDL_SetWindowPosition(m_window, screenBounds.left, screenBounds.top);
    }
    const int width = std::max(1, screenBounds.width);
    const int height = std::max(1, screenBounds.height);
    if (now.width != width || now.height != height) {
      if (!m_fullScreen) FixSize(m_window, width, height);
      SDL_SetWindowSize(m_window, width, height);
    }
  }

  Rect Bounds() const override {
    const Rect r = PointBounds();
    const int k = m_pixelsPerPoint;
    return {r.left * k, r.top * k, r.width * k, r.height * k};
  }

  // In SDL's window coordinates.
  Rect PointBounds() const {
    Rect r;
    SDL_GetWindowPosition(m_window, &r.left, &r.top);
    if (const std::optional<Point> placed = FullScreenPlace()) {
      r.left = placed->x;
      r.top = placed->y;
    }
    SDL_GetWindowSize(m_window, &r.width, &r.height);
    return r;
  }

  void SetTitle(const std::string& utf8) override { SDL_SetWindowTitle(m_window, utf8.c_str()); }
  void Show() override {
    SDL_ShowWindow(m_window);
    // SDL's Wayland driver makes the toplevel only now and forgets the size
    // limits set before; tiling compositors float a window only when they
    // have them before its first picture.
    if (!m_fullScreen && !SdlWindowsOnX11()) {
      int width = 0;
      int height = 0;
      SDL_GetWindowSize(m_window, &width, &height);
      FixSize(m_window, width, height);
    }
  }

  void AskFullScreenAgain() override {
    if (!m_fullScreen) return;
    SDL_SetWindowFullscreen(m_window, 0);
    SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  void Hide() override { SDL_HideWindow(m_window); }

  bool OnScreen() const override {
    const Uint32 flags = SDL_GetWindowFlags(m_window);
    return (flags & SDL_WINDOW_SHOWN) != 0 &&
           (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
  }

  void Raise() override {
    SDL_RaiseWindow(m_window);
    // Without a window manager raising does not move the focus; with one
    // this only asks for what the raise already requested.
    SDL_SetWindowInputFocus(m_window);
  }

  void Present(const base::Bitmap& picture) override {
    if (m_highDensity) {
      PresentThroughRenderer(picture);
      return;
    }
    // SDL makes the surface anew after a resize and returns the same one
    // otherwise, so it is asked for on every call.
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface) ThrowSdlError("cannot get the window surface");
    const int width = std::min(picture.width, surface->w);
    const int height = std::min(picture.height, surface->h);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) ThrowSdlError("cannot lock");
    if (width < surface->w || height < surface->h) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    if (width > 0 && height > 0) Copy(picture, width, height, *surface);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (SDL_UpdateWindowSurface(m_window) != 0) ThrowSdlError("cannot show the picture");
  }

 private:
  static void Copy(const base::Bitmap& picture, int width, int height, SDL_Surface& surface) {
    const Uint32 format = surface.format->format;
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
      // The usual case on X11: the same layout, only the alpha byte differs.
      // It is set opaque so that a window with an alpha visual is not seen
      // through.
      for (int y = 0; y < height; ++y) {
        const std::uint32_t* from = picture.pixels.data() + std::size_t(y) * picture.width;
        auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface.pixels) +
                                             std::size_t(y) * surface.pitch);
        for (int x = 0; x < width; ++x) to[x] = from[x] | 0xFF000000u;
      }
      return;
    }
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, picture.pixels.data(),
                      picture.width * 4, format, surface.pixels, surface.pitch);
  }

  void PresentThroughRenderer(const base::Bitmap& picture) {
    if (!m_renderer) {
      m_renderer = SDL_CreateRenderer(m_window, -1, 0);
      if (!m_renderer) ThrowSdlError("cannot make a renderer");
    }
    if (picture.width <= 0 || picture.height <= 0) return;
    if (m_texture &&
        (m_textureSize.width != picture.width || m_textureSize.height != picture.height)) {
      SDL_DestroyTexture(std::exchange(m_texture, nullptr));
    }
    if (!m_texture) {
      m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
      if (!m_texture) ThrowSdlError("cannot make a texture");
      SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
      m_textureSize = {picture.width, picture.height};
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(m_texture, nullptr, &pixels, &pitch) != 0) ThrowSdlError("cannot lock");
    for (int y = 0; y < picture.height; ++y) {
      const std::uint32_t* from = picture.pixels.data() + std::size_t(y) * picture.width;
      auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + std::size_t(y) * pitch);
      // Opaque, as on X: the compositor must not see through the window.
      for (int x = 0; x < picture.width; ++x) to[x] = from[x] | 0xFF000000u;
    }
    SDL_UnlockTexture(m_texture);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    // The renderer draws in the window's pixels: the picture one to one.
    const SDL_Rect to{0, 0, picture.width, picture.height};
    SDL_RenderCopy(m_renderer, m_texture, nullptr, &to);
    SDL_RenderPresent(m_renderer);
  }

  // SDL reports a full-screen window at the screen's origin. Its move
  // events can miss the last of a window manager's moves (weston's, when it
  // turns a framed window full-screen), so on X the server is asked.
  std::optional<Point> FullScreenPlace() const {
    if (!m_fullScreen) return std::nullopt;
    if (m_placeOfXWindow) {
      if (const unsigned long x = X11WindowOf(m_window)) {
        if (std::optional<Point> placed = m_placeOfXWindow(x)) return placed;
      }
    }
    return m_placed;
  }

  SDL_Window* m_window;
  bool m_fullScreen;
  PlaceOfXWindow m_placeOfXWindow;
  int m_pixelsPerPoint;
  bool m_highDensity;
  SDL_Renderer* m_renderer = nullptr;
  SDL_Texture* m_texture = nullptr;
  base::Size m_textureSize;
  std::optional<Point> m_placed;
  static constexpr const char* kSelf = "varnel.window";
};

}  // namespace

SDL_Window* SdlWindowOf(platform::NativeWindow* window) {
  auto* sdl = dynamic_cast<SdlWindow*>(window);
  return sdl ? sdl->Handle() : nullptr;
}

bool MadeForGpu(SDL_Window* window) {
  return window != nullptr && SDL_GetWindowData(window, kGpuChosen) != nullptr;
}

bool SdlWindowsOnX11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "x11") == 0;
}

int VirtualKeyFromSdl(std::int32_t keycode, int scancode) {
  if (keycode >= 'a' && keycode <= 'z') return keycode - 'a' + 'A';
  if (keycode >= '0' && keycode <= '9') return keycode;
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return platform::keys::kF1 + (keycode - SDLK_F1);
  switch (keycode) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return platform::keys::kReturn;
    case SDLK_ESCAPE: return platform::keys::kEscape;
    case SDLK_SPACE: return platform::keys::kSpace;
    case SDLK_TAB: return platform::keys::kTab;
    case SDLK_BACKSPACE: return platform::keys::kBackspace;
    case SDLK_PAGEUP: return platform::keys::kPageUp;
    case SDLK_PAGEDOWN: return platform::keys::kPageDown;
    case SDLK_END: return platform::keys::kEnd;
    case SDLK_HOME: return platform::keys::kHome;
    case SDLK_LEFT: return platform::keys::kLeft;
    case SDLK_UP: return platform::keys::kUp;
    case SDLK_RIGHT: return platform::keys::kRight;
    case SDLK_DOWN: return platform::keys::kDown;
    case SDLK_INSERT: return platform::keys::kInsert;
    case SDLK_DELETE: return platform::keys::kDelete;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return platform::keys::kShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return platform::keys::kControl;
    case SDLK_LALT:
    case SDLK_RALT: return platform::keys::kAlt;
    default: break;
  }
  if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9) {
    return platform::keys::kNumpad0 + 1 + (keycode - SDLK_KP_1);
  }
  if (keycode == SDLK_KP_0) return platform::keys::kNumpad0;
  // Under a non-Latin layout letter keys bring other characters; the codes
  // of letters and digits follow the key's place, as they do on the
  // original platform.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return 'A' + (scancode - SDL_SCANCODE_A);
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return '1' + (scancode - SDL_SCANCODE_1);
  }
  if (scancode == SDL_SCANCODE_0) return '0';
  return 0;
}

SdlWindowSystem::SdlWindowSystem(Parts parts) : m_parts(std::move(parts)) {
  // Programs of the original platform leave the screen saver alone; SDL
  // would keep it off for as long as its video runs.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Closing the last window is a close request like any other; the program
  // decides whether it ends.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The program watches the signals that ask it to end itself (they reach
  // it as RequestQuit), SIGHUP included, which SDL's own handlers miss.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A click that activates a window also acts on it, and a double click
  // needs the second press near the first, as on the original platform.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");
  // The session's full-screen window stays up when another window takes the
  // focus for a moment; the session decides what a lost focus means.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Every window of the program is borderless: on Wayland no decoration
  // library is needed (nor its complaints when it has no plugins).
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  StartVideo();
  // On X11 window surfaces live in memory and are shown with XShm, which
  // spares the OpenGL start-up. Wayland has no such surfaces: there SDL shows
  // them through a renderer of its own, so the choice is left to it.
  if (SdlWindowsOnX11()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  m_pixelsPerPoint = ProbePixelsPerPoint();
  // Keys are all the program reads; text input would only open an input
  // method connection.
  SDL_StopTextInput();
  m_wakeEventType = SDL_RegisterEvents(1);
  if (m_wakeEventType == std::uint32_t(-1)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ThrowSdlError("cannot register an event");
  }
}

// Natively on Wayland a window that asks for high density gets the output's
// scale at once, before it is shown; on X a point is a pixel.
int SdlWindowSystem::ProbePixelsPerPoint() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "wayland") != 0) return 1;
  SDL_Window* probe =
      SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!probe) return 1;
  int points = 0;
  int height = 0;
  int pixels = 0;
  SDL_GetWindowSize(probe, &points, &height);
  SDL_GetWindowSizeInPixels(probe, &pixels, &height);
  SDL_DestroyWindow(probe);
  return points > 0 && pixels >= points ? pixels / points : 1;
}

SdlWindowSystem::~SdlWindowSystem() {
  m_parts.fonts.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<platform::NativeWindow> SdlWindowSystem::CreateWindow(
    const platform::WindowOptions& options) {
  Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
  if (options.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  // The session display's frames stay as the compositor scales them.
  const bool highDensity = m_pixelsPerPoint > 1 && !options.presentsFrames;
  if (highDensity) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  const int k = m_pixelsPerPoint;
  Rect bounds{options.bounds.left / k, options.bounds.top / k, PointsOf(options.bounds.width, k),
              PointsOf(options.bounds.height, k)};
  if (options.fullScreen) {
    // The desktop's full-screen state, never a change of the display mode:
    // window managers and compositors then put the window over panels and
    // docks and give it the focus, which some refuse a plain borderless
    // window. Created over the whole screen as well, for a screen without a
    // window manager.
    SDL_DisplayMode mode{};
    SDL_GetDesktopDisplayMode(0, &mode);
    bounds = {0, 0, mode.w, mode.h};
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  const bool gpu =
      options.presentsFrames && m_parts.openGlForFrameWindows && m_parts.openGlForFrameWindows();
  if (gpu) flags |= SDL_WINDOW_OPENGL;
  // A compositor may leave a full-screen window alone, which keeps its
  // frames on time; any other window it should draw as usual. SDL reads the
  // hint as it creates the window.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, options.fullScreen ? "1" : "0");
  SDL_Window* window =
      SDL_CreateWindow(options.title.c_str(), bounds.left, bounds.top, std::max(1, bounds.width),
                       std::max(1, bounds.height), flags);
  if (!window) ThrowSdlError("cannot create a window");
  // Making the window loaded the GL stack, whether or not a context follows.
  if ((flags & SDL_WINDOW_OPENGL) != 0) KeepGlDriverLoaded();
  // On Wayland SDL makes every window for OpenGL, chosen or not.
  if (gpu) SDL_SetWindowData(window, kGpuChosen, window);
  if (!options.fullScreen) FixSize(window, std::max(1, bounds.width), std::max(1, bounds.height));
  // On X11 this is the transient-for hint: the window manager keeps the
  // window above its owner and may centre it there.
  if (SDL_Window* owner = SdlWindowOf(options.owner)) SDL_SetWindowModalFor(window, owner);
  return std::make_unique<SdlWindow>(window, options.fullScreen, m_parts.placeOfXWindow,
                                     m_pixelsPerPoint, highDensity);
}

base::Size SdlWindowSystem::ScreenSize() const {
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return {};
  return {mode.w * m_pixelsPerPoint, mode.h * m_pixelsPerPoint};
}

bool SdlWindowSystem::WaitEvent(Event& event, int timeoutMs) {
  // Events the program ignores must not restart the wait, so it runs to a
  // deadline.
  const std::uint64_t deadline = timeoutMs < 0 ? 0 : SDL_GetTicks64() + std::uint64_t(timeoutMs);
  for (;;) {
    SDL_Event sdl;
    int got = 0;
    if (timeoutMs < 0) {
      got = SDL_WaitEvent(&sdl);
    } else {
      const std::uint64_t now = SDL_GetTicks64();
      got = now >= deadline ? SDL_PollEvent(&sdl)
                            : SDL_WaitEventTimeout(&sdl, static_cast<int>(deadline - now));
    }
    if (!got) return false;
    event = Event{};
    if (Translate(sdl, event)) {
      event.position = {event.position.x * m_pixelsPerPoint, event.position.y * m_pixelsPerPoint};
      return true;
    }
  }
}

void SdlWindowSystem::Wake() {
  // One wake event in the queue is enough however often Wake is called; the
  // exchanges also make whatever the caller did before visible to the
  // thread that takes the event.
  if (m_wakePending.exchange(true, std::memory_order_acq_rel)) return;
  SDL_Event sdl{};
  sdl.type = m_wakeEventType;
  if (SDL_PushEvent(&sdl) != 1) m_wakePending.store(false, std::memory_order_release);
}

void SdlWindowSystem::RequestQuit() {
  SDL_Event sdl{};
  sdl.type = SDL_QUIT;
  SDL_PushEvent(&sdl);
}

std::uint64_t SdlWindowSystem::Milliseconds() const { return SDL_GetTicks64(); }

platform::FontProvider& SdlWindowSystem::Fonts() { return *m_parts.fonts; }

void SdlWindowSystem::Beep() {
  // Only where the windows are on X: under SDL's other drivers the bell of
  // $DISPLAY belongs to someone else.
  if (SdlWindowsOnX11() && m_parts.ringBell) m_parts.ringBell();
}

void SdlWindowSystem::SetPointerVisible(bool visible) {
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

Point SdlWindowSystem::PointerPosition() const {
  Point p;
  SDL_GetGlobalMouseState(&p.x, &p.y);
  return p;
}

void SdlWindowSystem::MovePointer(Point screen) { SDL_WarpMouseGlobal(screen.x, screen.y); }

bool SdlWindowSystem::Translate(const SDL_Event& from, Event& to) {
  using Type = Event::Type;
  if (from.type == m_wakeEventType) {
    m_wakePending.exchange(false, std::memory_order_acq_rel);
    to.type = Type::Wake;
    return true;
  }
  switch (from.type) {
    case SDL_QUIT: to.type = Type::Quit; return true;

    case SDL_WINDOWEVENT:
      to.window = from.window.windowID;
      switch (from.window.event) {
        case SDL_WINDOWEVENT_EXPOSED: to.type = Type::Expose; return true;
        case SDL_WINDOWEVENT_MOVED:
          if (SdlWindow* window = SdlWindow::Of(SDL_GetWindowFromID(from.window.windowID))) {
            window->Moved({from.window.data1, from.window.data2});
          }
          return false;
        case SDL_WINDOWEVENT_LEAVE: to.type = Type::MouseLeave; return true;
        case SDL_WINDOWEVENT_CLOSE: to.type = Type::CloseRequest; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: to.type = Type::FocusGained; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: to.type = Type::FocusLost; return true;
        case SDL_WINDOWEVENT_MINIMIZED: to.type = Type::Minimised; return true;
        case SDL_WINDOWEVENT_RESTORED: to.type = Type::Restored; return true;
        default: return false;
      }

    case SDL_MOUSEMOTION:
      to.type = Type::MouseMove;
      to.window = from.motion.windowID;
      to.position = {from.motion.x, from.motion.y};
      return true;

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const SDL_MouseButtonEvent& b = from.button;
      if (b.button != SDL_BUTTON_LEFT && b.button != SDL_BUTTON_MIDDLE &&
          b.button != SDL_BUTTON_RIGHT) {
        return false;
      }
      to.type = from.type == SDL_MOUSEBUTTONDOWN ? Type::MouseDown : Type::MouseUp;
      to.window = b.windowID;
      to.position = {b.x, b.y};
      to.button = static_cast<platform::MouseButton>(b.button);
      // SDL counts on (3 for a triple click); the original platform makes
      // every other press a double click.
      to.clicks = b.clicks > 0 && b.clicks % 2 == 0 ? 2 : 1;
      return true;
    }

    case SDL_MOUSEWHEEL: {
      const SDL_MouseWheelEvent& w = from.wheel;
      const int notches = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -w.y : w.y;
      if (notches == 0) return false;  // sideways only
      to.type = Type::MouseWheel;
      to.window = w.windowID;
      to.position = {w.mouseX, w.mouseY};
      to.wheel = notches;
      return true;
    }

    case SDL_KEYDOWN: {
      const SDL_Keysym& k = from.key.keysym;
      to.window = from.key.windowID;
      // Without a window manager nobody else turns Alt+F4 into a close
      // request; with one the key never reaches the window.
      if (k.sym == SDLK_F4 && (k.mod & KMOD_ALT) != 0) {
        to.type = Type::CloseRequest;
        return true;
      }
      to.key = VirtualKeyFromSdl(k.sym, k.scancode);
      if (to.key == 0) return false;
      to.shift = (k.mod & KMOD_SHIFT) != 0;
      to.repeat = from.key.repeat != 0;
      to.type = Type::KeyDown;
      return true;
    }

    default: return false;
  }
}

void SdlWindowSystem::KeepScreenAwakeOnWayland(bool awake) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "wayland") != 0) return;
  if (awake) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
}

}  // namespace varnel::sdl
