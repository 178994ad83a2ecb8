#include "backends/win32/gdi_presenter.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "backends/win32/periodic_timers.h"
#include "backends/win32/win32_window_system.h"
#include "base/geometry.h"
#include "renderer/frame_target.h"

// After the project's headers, whose names (CreateWindow) its macros would
// rename.
// clang-format off
#include <windows.h>
#include <dwmapi.h>
// clang-format on

namespace varnel::win32 {

using base::Bitmap;
using base::Rect;
using base::Size;
using platform::PresentStamp;

namespace {

// The last part of the wait for a show spent reading the clock (see the
// constructor).
constexpr std::chrono::milliseconds kShowSpin{3};

// Exact: two frames that differ anywhere are two frames.
bool SameFrame(const Bitmap& a, const Bitmap& b) {
  return a.width == b.width && a.height == b.height && a.pixels.size() == b.pixels.size() &&
         std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(a.pixels[0])) == 0;
}

// Where two frames of one size differ, in the frames' pixels: the smallest
// rectangle that holds every pixel that differs; empty when none does.
Rect ChangedArea(const Bitmap& a, const Bitmap& b) {
  const int width = a.width;
  const auto row = [width](const Bitmap& frame, int y) {
    return frame.pixels.data() + std::size_t(y) * std::size_t(width);
  };
  const auto rowsDiffer = [&](int y) {
    return std::memcmp(row(a, y), row(b, y), std::size_t(width) * sizeof(a.pixels[0])) != 0;
  };
  int top = 0;
  while (top < a.height && !rowsDiffer(top)) ++top;
  if (top == a.height) return {};
  int bottom = a.height;
  while (!rowsDiffer(bottom - 1)) --bottom;
  int left = width;
  int right = 0;
  for (int y = top; y < bottom; ++y) {
    const std::uint32_t* pa = row(a, y);
    const std::uint32_t* pb = row(b, y);
    int x = 0;
    while (x < left && pa[x] == pb[x]) ++x;
    left = std::min(left, x);
    int end = width;
    while (end > right && pa[end - 1] == pb[end - 1]) --end;
    right = std::max(right, end);
  }
  return {left, top, right - left, bottom - top};
}

// The window's pixels that show a frame's `area` when the frame is scaled
// to `target` (nearest texel): rounded outwards, with a margin for GDI's own
// rounding, and within the target.
Rect WindowArea(const Rect& area, Size frame, const Rect& target) {
  if (area.Empty() || frame.width <= 0 || frame.height <= 0) return {};
  constexpr std::int64_t kMargin = 2;
  const auto from = [](int at, int size, int frameSize, int origin) {
    return origin + int(std::int64_t(at) * size / frameSize - kMargin);
  };
  const auto to = [](int at, int size, int frameSize, int origin) {
    return origin + int((std::int64_t(at) * size + frameSize - 1) / frameSize + kMargin);
  };
  const int left = std::max(target.left, from(area.left, target.width, frame.width, target.left));
  const int top = std::max(target.top, from(area.top, target.height, frame.height, target.top));
  const int right =
      std::min(target.Right(), to(area.Right(), target.width, frame.width, target.left));
  const int bottom =
      std::min(target.Bottom(), to(area.Bottom(), target.height, frame.height, target.top));
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

// 32 bits a pixel, top row first: the layout of Bitmap's 0xAARRGGBB pixels.
BITMAPINFO TopDown(Size size) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size.width;
  info.bmiHeader.biHeight = -size.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// A DIB section of the window's size.
struct Dib {
  HBITMAP bitmap = nullptr;
  std::uint32_t* bits = nullptr;
  // Where a picture may have been drawn; black everywhere else. Empty: all
  // black.
  Rect drawn;
};

// A new black DIB section; its pages are touched here, so that the first
// frame scaled into it does not pay for them. No bitmap when there is no
// memory for it.
Dib NewDib(Size size) {
  Dib dib;
  const BITMAPINFO info = TopDown(size);
  void* bits = nullptr;
  dib.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib.bitmap || !bits) {
    if (dib.bitmap) DeleteObject(dib.bitmap);
    return {};
  }
  dib.bits = static_cast<std::uint32_t*>(bits);
  std::fill_n(dib.bits, std::size_t(size.width) * std::size_t(size.height), base::kBlack);
  return dib;
}

// The frames shown lately, each with its DIB section of the window's size:
// the Windows counterpart of ScaledFrames. Used with the state's mutex held;
// GDI's objects may be used from any thread, one at a time.
class KeptFrames {
 public:
  KeptFrames() : m_dc(CreateCompatibleDC(nullptr)) {
    // Nearest texel, as the Linux presenter scales: no smoothing of the
    // figures' edges.
    if (m_dc) SetStretchBltMode(m_dc, COLORONCOLOR);
  }
  ~KeptFrames() {
    Clear();
    if (m_dc) DeleteDC(m_dc);
  }
  KeptFrames(const KeptFrames&) = delete;
  KeptFrames& operator=(const KeptFrames&) = delete;

  // Makes as many DIB sections as frames are kept at this window size, so
  // that a phase's first frames are not late.
  void Prepare(Size size) {
    if (size.width <= 0 || size.height <= 0 || !m_dc) return;
    if (!(size == m_size)) {
      Clear();
      m_size = size;
      m_frameSize = {};
    }
    while (m_spare.size() + m_entries.size() < GdiPresenter::kCapacity) {
      Dib dib = NewDib(size);
      if (!dib.bitmap) return;
      m_spare.push_back(dib);
    }
  }

  // Makes the frame, scaled to `size`, the one ShowReady shows: its kept DIB
  // section, or a new one drawn now. False when GDI refuses.
  bool Ready(const Bitmap& frame, Size size) {
    m_ready = nullptr;
    if (!m_dc || frame.Empty() || size.width <= 0 || size.height <= 0 ||
        frame.pixels.size() < std::size_t(frame.width) * std::size_t(frame.height)) {
      return false;
    }
    const Size frameSize{frame.width, frame.height};
    if (!(size == m_size)) {
      Clear();
      m_size = size;
      m_frameSize = {};
    }
    if (!(frameSize == m_frameSize)) {
      ForgetFrames();
      m_frameSize = frameSize;
      m_target = renderer::FrameTarget(frameSize, size);
    }
    for (const auto& entry : m_entries) {
      if (SameFrame(entry->frame, frame)) {
        entry->lastUse = ++m_uses;
        m_ready = entry.get();
        NoteChange();
        return true;
      }
    }
    if (m_entries.size() >= GdiPresenter::kCapacity) {
      // The one shown longest ago makes room, and leaves its DIB section.
      const auto oldest =
          std::min_element(m_entries.begin(), m_entries.end(),
                           [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
      m_spare.push_back((*oldest)->dib);
      if (m_onScreen == oldest->get()) m_onScreen = nullptr;
      m_entries.erase(oldest);
    }
    Dib dib;
    if (!m_spare.empty()) {
      dib = m_spare.back();
      m_spare.pop_back();
    } else {
      dib = NewDib(size);
      if (!dib.bitmap) return false;
    }
    if (!Draw(frame, dib)) {
      m_spare.push_back(dib);
      return false;
    }
    auto entry = std::make_unique<Entry>();
    entry->frame = frame;
    entry->dib = dib;
    entry->lastUse = ++m_uses;
    entry->serial = ++m_serials;
    m_ready = entry.get();
    m_entries.push_back(std::move(entry));
    NoteChange();
    return true;
  }

  // Copies the frame made ready last into the window's DC: only where it
  // differs from the frame the window shows, unless `whole` or the window's
  // picture is not known to be that frame. At 3840x2160 a whole copy costs
  // about 4 ms under Wine (and as much again when Wine hands it to the X
  // server), and its time varies with the machine's memory traffic; a
  // phase's figure and dark frames differ only where the figure lies.
  bool ShowReady(HDC window, bool whole) {
    if (!m_ready || !Select(m_ready->dib)) {
      m_onScreen = nullptr;
      return false;
    }
    Rect area{0, 0, m_size.width, m_size.height};
    if (!whole && m_onScreen) {
      NoteChange();
      area = m_ready->change;
    }
    const bool copied = area.Empty() || BitBlt(window, area.left, area.top, area.width, area.height,
                                               m_dc, area.left, area.top, SRCCOPY);
    m_onScreen = copied ? m_ready : nullptr;
    return copied;
  }

  // The frame the window shows, as far as its copies go; nothing when not
  // known.
  void ForgetOnScreen() { m_onScreen = nullptr; }

  std::uint64_t Scalings() const { return m_scalings; }

 private:
  struct Entry {
    Bitmap frame;
    Dib dib;
    std::uint64_t lastUse = 0;
    std::uint64_t serial = 0;  // unique among the entries ever made
    // Where the window's picture changes when this frame follows the one of
    // changeFrom (a serial; 0: not worked out yet).
    std::uint64_t changeFrom = 0;
    Rect change;
  };

  // Works out, ahead of its show, where the frame made ready differs from
  // the one on screen.
  void NoteChange() {
    if (!m_ready || !m_onScreen || m_ready->changeFrom == m_onScreen->serial) return;
    m_ready->changeFrom = m_onScreen->serial;
    m_ready->change =
        m_ready == m_onScreen
            ? Rect{}
            : WindowArea(ChangedArea(m_onScreen->frame, m_ready->frame), m_frameSize, m_target);
  }

  bool Select(const Dib& dib) {
    if (m_selected == dib.bitmap) return true;
    HGDIOBJ previous = SelectObject(m_dc, dib.bitmap);
    if (!previous || previous == HGDI_ERROR) return false;
    if (!m_original) m_original = previous;
    m_selected = dib.bitmap;
    return true;
  }

  void Deselect() {
    if (m_selected && m_original) SelectObject(m_dc, m_original);
    m_selected = nullptr;
  }

  // The frame into the DIB section: scaled to the target area, or copied
  // when it is as large as the window. The bars stay black.
  bool Draw(const Bitmap& frame, Dib& dib) {
    if (!dib.drawn.Empty() && !(dib.drawn == m_target)) {
      // Drawn for another frame size: the new bars lie where a picture was.
      std::fill_n(dib.bits, std::size_t(m_size.width) * std::size_t(m_size.height), base::kBlack);
      dib.drawn = {};
    }
    const Size frameSize{frame.width, frame.height};
    if (frameSize == m_size) {
      std::memcpy(dib.bits, frame.pixels.data(),
                  std::size_t(frame.width) * std::size_t(frame.height) * sizeof(std::uint32_t));
    } else {
      if (!Select(dib)) return false;
      const BITMAPINFO info = TopDown(frameSize);
      const Rect& t = m_target;
      if (StretchDIBits(m_dc, t.left, t.top, t.width, t.height, 0, 0, frame.width, frame.height,
                        frame.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY) == 0) {
        return false;
      }
      // The next BitBlt reads the bits through the same DC; a later direct
      // write (a copy) must find GDI done with them.
      GdiFlush();
    }
    dib.drawn = m_target;
    ++m_scalings;
    return true;
  }

  // Forgets every frame; their DIB sections stay for the next frames.
  void ForgetFrames() {
    m_ready = nullptr;
    m_onScreen = nullptr;
    for (const auto& entry : m_entries) m_spare.push_back(entry->dib);
    m_entries.clear();
  }

  // Forgets every frame and DIB section (the window's size changed).
  void Clear() {
    ForgetFrames();
    Deselect();
    for (const Dib& dib : m_spare) DeleteObject(dib.bitmap);
    m_spare.clear();
  }

  HDC m_dc;
  HGDIOBJ m_original = nullptr;  // the DC's own bitmap, put back before a delete
  HBITMAP m_selected = nullptr;
  std::vector<std::unique_ptr<Entry>> m_entries;
  std::vector<Dib> m_spare;
  Size m_size;
  Size m_frameSize;
  Rect m_target;
  Entry* m_ready = nullptr;
  Entry* m_onScreen = nullptr;  // what the window shows, where known
  std::uint64_t m_uses = 0;
  std::uint64_t m_serials = 0;
  std::uint64_t m_scalings = 0;
};

// Whether a compositor runs that DwmFlush waits for.
bool Composing() {
  BOOL enabled = FALSE;
  if (FAILED(DwmIsCompositionEnabled(&enabled)) || !enabled) return false;
  DWM_TIMING_INFO timing{};
  timing.cbSize = sizeof(timing);
  return SUCCEEDED(DwmGetCompositionTimingInfo(nullptr, &timing)) && timing.qpcRefreshPeriod > 0;
}

std::uint32_t MonitorRefreshRate(HWND window) {
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  const wchar_t* device = nullptr;
  if (monitor && GetMonitorInfoW(monitor, &info)) device = info.szDevice;
  DEVMODEW mode{};
  mode.dmSize = sizeof(mode);
  if (!EnumDisplaySettingsW(device, ENUM_CURRENT_SETTINGS, &mode)) return 0;
  // 0 and 1 stand for the hardware's default rate, which is not told.
  return mode.dmDisplayFrequency > 1 ? mode.dmDisplayFrequency : 0;
}

}  // namespace

struct GdiPresenter::State final : platform::LoopPresenter::Shared {
  HWND hwnd = nullptr;
  bool composing = false;
  KeptFrames frames;
  // The window's count of paint requests at the last show: one since then
  // may mean a part of it lost the picture (where no compositor keeps it).
  std::optional<std::uint64_t> paintRequests;

  // Scales the frame into its DIB section.
  bool Ready(const Bitmap& frame) override {
    if (cancelled || !hwnd) return false;
    if (!IsWindowVisible(hwnd) || IsIconic(hwnd)) {
      frames.ForgetOnScreen();
      return false;
    }
    RECT client{};
    if (!GetClientRect(hwnd, &client)) return false;
    try {
      return frames.Ready(frame,
                          {int(client.right - client.left), int(client.bottom - client.top)});
    } catch (const std::exception&) {  // no memory for the frame's copy
      return false;
    }
  }

  // One BitBlt, stamped when it reached the screen.
  std::optional<PresentStamp> ShowReady() override {
    if (cancelled || !hwnd) return std::nullopt;
    HDC dc = GetDC(hwnd);
    if (!dc) return std::nullopt;
    auto* handled = dynamic_cast<HandleWindow*>(window);
    const std::optional<std::uint64_t> requests = handled ? handled->PaintRequests() : std::nullopt;
    const bool whole = !requests || requests != paintRequests;
    paintRequests = requests;
    const bool copied = frames.ShowReady(dc, whole);
    GdiFlush();
    ReleaseDC(hwnd, dc);
    if (!copied) return std::nullopt;
    PresentStamp stamp;
    BOOL enabled = FALSE;
    if (composing && SUCCEEDED(DwmIsCompositionEnabled(&enabled)) && enabled &&
        SUCCEEDED(DwmFlush())) {
      // The compositor has taken the window's new picture to the screen.
      DWM_TIMING_INFO timing{};
      timing.cbSize = sizeof(timing);
      if (SUCCEEDED(DwmGetCompositionTimingInfo(nullptr, &timing)) && timing.cRefresh > 0) {
        stamp.refresh = timing.cRefresh;
      }
    }
    stamp.shownUs = PerformanceMicroseconds();
    return stamp;
  }
};

namespace {

std::shared_ptr<GdiPresenter::State> NewState(platform::NativeWindow* window) {
  auto state = std::make_shared<GdiPresenter::State>();
  state->window = window;
  state->hwnd = window ? static_cast<HWND>(WindowHandleOf(window)) : nullptr;
  state->composing = Composing();
  // Here rather than on the first frame, which would be late by the time
  // its DIB section takes to be made.
  RECT client{};
  if (state->hwnd && GetClientRect(state->hwnd, &client)) {
    state->frames.Prepare({int(client.right - client.left), int(client.bottom - client.top)});
  }
  return state;
}

}  // namespace

GdiPresenter::GdiPresenter(platform::NativeWindow* window, platform::WindowSystem& system,
                           platform::PostToUi post, std::uint32_t refreshRate)
    : GdiPresenter(NewState(window), system, std::move(post), refreshRate) {}

// The refresh after the one a show was asked in: a show that took past it
// (DwmFlush waits for the compositor's) has waited long enough. Timed waits
// end up to about 2.3 ms late under Wine (its server counts whole
// milliseconds) and a little less on Windows: the last 3 ms before a show
// are spent reading the clock.
GdiPresenter::GdiPresenter(std::shared_ptr<State> state, platform::WindowSystem& system,
                           platform::PostToUi post, std::uint32_t refreshRate)
    : LoopPresenter(state, system, std::move(post),
                    refreshRate != 0 ? refreshRate : MonitorRefreshRate(state->hwnd),
                    PaceFrom::ShowAsked, kShowSpin),
      m_state(*state),
      m_lockedToRetrace(state->composing) {
  m_uiThread =
      m_state.hwnd ? GetWindowThreadProcessId(m_state.hwnd, nullptr) : GetCurrentThreadId();
  if (m_uiThread == 0) m_uiThread = GetCurrentThreadId();
}

bool GdiPresenter::OnUiThread() const { return GetCurrentThreadId() == m_uiThread; }

std::uint64_t GdiPresenter::Scalings() const {
  std::lock_guard lock(m_state.mutex);
  return m_state.frames.Scalings();
}

platform::PresentPath GdiPresenter::Path() const {
  return {"software", Pacing().Hz(), m_lockedToRetrace};
}

}  // namespace varnel::win32
