#include "backends/x11/x_window_pictures.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xpresent.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "backends/x11/x_display.h"
#include "backends/x11/x_errors.h"

namespace varnel::x11 {

using base::Size;

namespace {

// Where a new picture is written before it goes to the server: a shared
// memory segment the server reads from (MIT-SHM), else memory of the
// program's own sent in ordinary requests. Made for one size and used again
// for every picture of that size.
class Staging {
 public:
  Staging(Display* display, Visual* visual, int depth)
      : m_display(display), m_visual(visual), m_depth(depth) {
    m_useShm = XShmQueryExtension(m_display);
  }
  ~Staging() { Release(); }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  std::span<std::uint32_t> For(Size size) {
    if (!(size == m_size)) {
      Release();
      if (!(m_useShm && MakeShared(size)) && !MakePlain(size)) return {};
      m_size = size;
    }
    return {reinterpret_cast<std::uint32_t*>(m_image->data),
            std::size_t(size.width) * std::size_t(size.height)};
  }

  // Requests the picture written last be put into the drawable's corner.
  void PutInto(Drawable drawable, GC gc) {
    const auto width = unsigned(m_size.width);
    const auto height = unsigned(m_size.height);
    if (m_attached) {
      XShmPutImage(m_display, drawable, gc, m_image, 0, 0, 0, 0, width, height, False);
    } else {
      XPutImage(m_display, drawable, gc, m_image, 0, 0, 0, 0, width, height);
    }
  }

 private:
  bool MakeShared(Size size) {
    XImage* image = XShmCreateImage(m_display, m_visual, unsigned(m_depth), ZPixmap, nullptr,
                                    &m_segment, unsigned(size.width), unsigned(size.height));
    if (!image) return RefuseShared();
    m_image = image;
    if (image->bits_per_pixel != 32 || image->bytes_per_line != size.width * 4) {
      return RefuseShared();
    }
    const int id = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * unsigned(size.height),
                          IPC_CREAT | 0600);
    if (id < 0) return RefuseShared();
    void* address = shmat(id, nullptr, 0);
    bool attached = false;
    if (address != reinterpret_cast<void*>(-1)) {
      m_segment.shmid = id;
      m_segment.shmaddr = image->data = static_cast<char*>(address);
      m_segment.readOnly = True;
      XErrorTrap trap(m_display);
      attached = XShmAttach(m_display, &m_segment) && !trap.Failed();
    }
    // Marked for removal at once: it goes when both sides have detached,
    // even if the program ends without doing so.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) return RefuseShared();
    m_attached = true;
    return true;
  }

  bool RefuseShared() {
    Release();
    m_useShm = false;
    return false;
  }

  bool MakePlain(Size size) {
    m_plain.assign(std::size_t(size.width) * std::size_t(size.height), 0);
    m_image = XCreateImage(m_display, m_visual, unsigned(m_depth), ZPixmap, 0,
                           reinterpret_cast<char*>(m_plain.data()), unsigned(size.width),
                           unsigned(size.height), 32, size.width * 4);
    if (!m_image) return false;
    m_image->byte_order = LSBFirst;  // the program's pixels as they lie in memory
    return true;
  }

  void Release() {
    if (m_attached) XShmDetach(m_display, &m_segment);
    if (m_image) {
      m_image->data = nullptr;  // not Xlib's to free
      XDestroyImage(m_image);
    }
    if (m_segment.shmaddr) shmdt(m_segment.shmaddr);
    m_segment = {};
    m_attached = false;
    m_image = nullptr;
    m_plain.clear();
    m_size = {};
  }

  Display* m_display;
  Visual* m_visual;
  int m_depth;
  bool m_useShm = false;
  XShmSegmentInfo m_segment{};
  bool m_attached = false;
  std::vector<std::uint32_t> m_plain;
  XImage* m_image = nullptr;
  Size m_size;
};

// Pictures shown with the Present extension: the server puts a pixmap into
// the window on the refresh after the request (a compositor's, under
// Xwayland) and tells when it did, on the screen's clock, with the refresh
// counter (UST and MSC). A pixmap stays the server's until its idle event.
class XPresent {
 public:
  // Not usable when the server lacks the extension, or has no refresh to
  // show on: a virtual server (Xvfb) completes presents on a made-up 60 Hz
  // tick that no screen follows, and there the copy, stamped when it was
  // handed over, tells no less.
  XPresent(Display* display, ::Window window) : m_display(display), m_window(window) {
    int event = 0;
    int error = 0;
    if (!XPresentQueryExtension(m_display, &m_opcode, &event, &error)) return;
    if (!HasRefresh()) return;
    XErrorTrap trap(m_display);
    m_events =
        XPresentSelectInput(m_display, m_window, PresentCompleteNotifyMask | PresentIdleNotifyMask);
    XSync(m_display, False);
    m_usable = !trap.Failed();
  }

  bool Usable() const { return m_usable; }

  // Whether a CRTC of the window's screen shows a mode with a pixel clock.
  bool HasRefresh() const {
    int event = 0;
    int error = 0;
    if (!XRRQueryExtension(m_display, &event, &error)) return false;
    XErrorTrap trap(m_display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(m_display, m_window);
    if (!resources) return false;
    bool refresh = false;
    for (int i = 0; i < resources->ncrtc && !refresh; ++i) {
      XRRCrtcInfo* crtc = XRRGetCrtcInfo(m_display, resources, resources->crtcs[i]);
      if (!crtc) continue;
      for (int m = 0; m < resources->nmode; ++m) {
        const XRRModeInfo& mode = resources->modes[m];
        if (mode.id == crtc->mode && mode.dotClock > 0 && mode.hTotal > 0 && mode.vTotal > 0) {
          refresh = true;
        }
      }
      XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);
    return refresh && !trap.Failed();
  }
  bool Busy(Pixmap pixmap) const { return m_busy.contains(pixmap); }

  // Presents the pixmap on the next refresh and waits for its completion;
  // false when the server gave none in time (Present is then given up).
  bool Show(Pixmap pixmap) {
    const std::uint32_t serial = ++m_serial;
    m_shown.reset();
    XErrorTrap trap(m_display);
    XPresentPixmap(m_display, m_window, pixmap, serial, None, None, 0, 0, None, None, None,
                   PresentOptionNone, 0, 0, 0, nullptr, 0);
    m_busy.insert(pixmap);
    if (!WaitForCompletion(serial) || trap.Failed()) {
      m_usable = false;
      return false;
    }
    return true;
  }

  const std::optional<platform::PresentStamp>& Shown() const { return m_shown; }

 private:
  // A refresh at 24 Hz is 42 ms; a server that took this long has stalled.
  static constexpr int kCompletionTimeoutMs = 500;

  bool WaitForCompletion(std::uint32_t serial) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kCompletionTimeoutMs);
    for (;;) {
      while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (Handle(event, serial)) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
      poll(&connection, 1, static_cast<int>(left.count()) + 1);
    }
  }

  // True for the completion of `serial`.
  bool Handle(XEvent& event, std::uint32_t serial) {
    XGenericEventCookie& cookie = event.xcookie;
    if (event.type != GenericEvent || cookie.extension != m_opcode) return false;
    if (!XGetEventData(m_display, &cookie)) return false;
    bool done = false;
    if (cookie.evtype == PresentIdleNotify) {
      m_busy.erase(static_cast<XPresentIdleNotifyEvent*>(cookie.data)->pixmap);
    } else if (cookie.evtype == PresentCompleteNotify) {
      const auto* complete = static_cast<XPresentCompleteNotifyEvent*>(cookie.data);
      if (complete->kind == PresentCompleteKindPixmap && complete->serial_number == serial) {
        done = true;
        if (complete->mode != PresentCompleteModeSkip) m_shown = StampOf(*complete);
      }
    }
    XFreeEventData(m_display, &cookie);
    return done;
  }

  static platform::PresentStamp StampOf(const XPresentCompleteNotifyEvent& complete) {
    const std::int64_t nowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
    platform::PresentStamp stamp{nowUs, complete.msc};
    // The server's clock is the monotonic one the program's steady clock
    // reads; a time far off it is not (or stale) and says nothing.
    constexpr std::int64_t kFarOffUs = 100'000;
    const auto ust = static_cast<std::int64_t>(complete.ust);
    if (ust != 0 && std::llabs(ust - nowUs) <= kFarOffUs) {
      stamp.shownUs = ust;
      stamp.kind = platform::StampKind::Screen;
    }
    return stamp;
  }

  Display* m_display;
  ::Window m_window;
  int m_opcode = 0;
  XID m_events = 0;
  bool m_usable = false;
  std::uint32_t m_serial = 0;
  std::set<Pixmap> m_busy;
  std::optional<platform::PresentStamp> m_shown;
};

class XWindowPictures final : public platform::ServerPictures {
 public:
  XWindowPictures(std::unique_ptr<XDisplayConnection> connection, ::Window window, int depth,
                  Visual* visual)
      : m_connection(std::move(connection)),
        m_display(m_connection->Get()),
        m_window(window),
        m_depth(depth),
        m_staging(m_display, visual, depth),
        m_present(m_display, window) {
    XGCValues values{};
    // A copy whose source is a pixmap has nothing to expose; without this
    // each copy would queue a NoExpose event nobody reads.
    values.graphics_exposures = False;
    m_gc = XCreateGC(m_display, m_window, GCGraphicsExposures, &values);
  }

  ~XWindowPictures() override {
    for (const auto& [id, pixmap] : m_pixmaps) XFreePixmap(m_display, pixmap);
    for (const Pixmap pixmap : m_free) XFreePixmap(m_display, pixmap);
    XFreeGC(m_display, m_gc);
    XSync(m_display, False);
  }

  XWindowPictures(const XWindowPictures&) = delete;
  XWindowPictures& operator=(const XWindowPictures&) = delete;

  void Prepare(Size size, std::size_t pictures) override {
    const std::span<std::uint32_t> staging = NewPicture(size);
    if (staging.empty()) return;
    std::fill(staging.begin(), staging.end(), 0u);
    m_staged = {};
    XErrorTrap trap(m_display);
    while (m_free.size() + m_pixmaps.size() < pictures) {
      const Pixmap pixmap = XCreatePixmap(m_display, m_window, unsigned(size.width),
                                          unsigned(size.height), unsigned(m_depth));
      XFillRectangle(m_display, pixmap, m_gc, 0, 0, unsigned(size.width), unsigned(size.height));
      m_free.push_back(pixmap);
    }
    trap.Failed();  // waited for: the pixmaps are ready; one refused shows later
  }

  std::span<std::uint32_t> NewPicture(Size size) override {
    if (size.width <= 0 || size.height <= 0) return {};
    if (!(size == m_freeSize)) {
      for (const Pixmap pixmap : m_free) XFreePixmap(m_display, pixmap);
      m_free.clear();
      m_freeSize = size;
    }
    m_staged = m_staging.For(size);
    m_stagedSize = size;
    return m_staged;
  }

  std::optional<PictureId> KeepNew() override {
    if (m_staged.empty()) return std::nullopt;
    m_staged = {};
    XErrorTrap trap(m_display);
    Pixmap pixmap = 0;
    // One the server still shows (flipped to the screen) is not written to.
    const auto idle = std::find_if(m_free.rbegin(), m_free.rend(),
                                   [this](Pixmap free) { return !m_present.Busy(free); });
    if (idle != m_free.rend()) {
      pixmap = *idle;
      m_free.erase(std::next(idle).base());
    } else {
      pixmap = XCreatePixmap(m_display, m_window, unsigned(m_stagedSize.width),
                             unsigned(m_stagedSize.height), unsigned(m_depth));
    }
    m_staging.PutInto(pixmap, m_gc);
    // The round trip: once it returns the server holds the picture.
    if (trap.Failed()) {
      XFreePixmap(m_display, pixmap);
      XFlush(m_display);
      return std::nullopt;
    }
    const PictureId id = ++m_lastId;
    m_pixmaps[id] = pixmap;
    m_sizes[id] = m_stagedSize;
    return id;
  }

  bool Show(PictureId id) override {
    const auto found = m_pixmaps.find(id);
    if (found == m_pixmaps.end()) return false;
    const Size size = m_sizes[id];
    m_shown.reset();
    if (m_present.Usable()) {
      if (m_present.Show(found->second)) {
        m_shown = m_present.Shown();
        return true;
      }
      // No completion came: copied from now on, as without Present.
    }
    XErrorTrap trap(m_display);
    XCopyArea(m_display, found->second, m_window, m_gc, 0, 0, unsigned(size.width),
              unsigned(size.height), 0, 0);
    // The round trip: once it returns the server has copied the picture.
    return !trap.Failed();
  }

  bool ShowsOnRefresh() const override { return m_present.Usable(); }
  std::optional<platform::PresentStamp> LastShown() const override { return m_shown; }

  void Drop(PictureId id) override {
    const auto found = m_pixmaps.find(id);
    if (found == m_pixmaps.end()) return;
    // Kept for the next new picture: a new pixmap's memory costs the server
    // much more to touch than the copy itself.
    if (m_sizes[id] == m_freeSize) {
      m_free.push_back(found->second);
    } else {
      XFreePixmap(m_display, found->second);
      XFlush(m_display);
    }
    m_pixmaps.erase(found);
    m_sizes.erase(id);
  }

 private:
  std::unique_ptr<XDisplayConnection> m_connection;
  Display* m_display;
  ::Window m_window;
  int m_depth;
  GC m_gc = nullptr;
  Staging m_staging;
  std::span<std::uint32_t> m_staged;
  Size m_stagedSize;
  std::map<PictureId, Pixmap> m_pixmaps;
  std::map<PictureId, Size> m_sizes;
  std::vector<Pixmap> m_free;  // made and touched, of m_freeSize
  Size m_freeSize;
  PictureId m_lastId = 0;
  XPresent m_present;
  std::optional<platform::PresentStamp> m_shown;
};

}  // namespace

std::unique_ptr<platform::ServerPictures> OpenXWindowPictures(unsigned long window) {
  auto connection = std::make_unique<XDisplayConnection>();
  Display* display = connection->Get();
  if (!display || window == 0) return nullptr;
  XWindowAttributes attributes{};
  {
    XErrorTrap trap(display);
    const Status status = XGetWindowAttributes(display, window, &attributes);
    if (trap.Failed() || status == 0) return nullptr;
  }
  // The program's pixels as they are, as SDL puts them into its windows: 8
  // bits each of red, green and blue, the top byte unused (with an alpha
  // channel it would have to be opaque). A virtual server's default visual
  // is direct colour, with the same layout.
  const Visual* visual = attributes.visual;
  if (attributes.depth != 24 || !visual ||
      (visual->c_class != TrueColor && visual->c_class != DirectColor) ||
      visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
    return nullptr;
  }
  return std::make_unique<XWindowPictures>(std::move(connection), window, attributes.depth,
                                           attributes.visual);
}

}  // namespace varnel::x11
