#include "backends/sdl/scaled_frames.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

namespace varnel::sdl {

using base::Bitmap;

namespace {

// Exact: two frames that differ anywhere are two frames.
bool SameFrame(const Bitmap& a, const Bitmap& b) {
  return a.width == b.width && a.height == b.height && a.pixels.size() == b.pixels.size() &&
         std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(a.pixels[0])) == 0;
}

}  // namespace

ScaledFrames::ScaledFrames(std::unique_ptr<platform::ServerPictures> server, std::size_t capacity)
    : m_server(std::move(server)), m_capacity(std::max<std::size_t>(1, capacity)) {}

ScaledFrames::~ScaledFrames() { Clear(); }

void ScaledFrames::Clear() {
  m_ready = nullptr;
  for (Entry& entry : m_entries) {
    if (entry.picture && m_server) m_server->Drop(*entry.picture);
  }
  m_entries.clear();
}

void ScaledFrames::LeaveServer() {
  for (Entry& entry : m_entries) {
    if (entry.picture) m_server->Drop(*entry.picture);
    entry.picture.reset();
  }
  m_server.reset();
}

ScaledFrames::Entry& ScaledFrames::EntryFor(const Bitmap& frame) {
  for (Entry& entry : m_entries) {
    if (SameFrame(entry.frame, frame)) {
      entry.lastUse = ++m_uses;
      return entry;
    }
  }
  if (m_entries.size() >= m_capacity) {
    // The one shown longest ago makes room.
    const auto oldest =
        std::min_element(m_entries.begin(), m_entries.end(),
                         [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    if (oldest->picture && m_server) m_server->Drop(*oldest->picture);
    if (m_ready == &*oldest) m_ready = nullptr;
    m_entries.erase(oldest);
  }
  Entry& entry = m_entries.emplace_back();
  entry.frame = frame;
  entry.lastUse = ++m_uses;
  return entry;
}

const Bitmap& ScaledFrames::Scaled(Entry& entry) {
  if (entry.scaled.Empty()) {
    ScaleInto(entry.frame, m_map, m_size, entry.scaled);
    ++m_scalings;
  }
  return entry.scaled;
}

void ScaledFrames::Prepare(base::Size size) {
  if (m_server && size.width > 0 && size.height > 0) m_server->Prepare(size, m_capacity);
}

void ScaledFrames::Ready(const Bitmap& frame, base::Size size) {
  const base::Size frameSize{frame.width, frame.height};
  if (!(size == m_size) || !(frameSize == m_frameSize)) {
    Clear();
    m_size = size;
    m_frameSize = frameSize;
    m_map = MakeScaleMap(frameSize, size);
  }
  // Erasing an entry moves the later ones: the pointer is taken last.
  m_ready = nullptr;
  Entry& entry = EntryFor(frame);
  m_ready = &entry;
  if (m_server && !entry.picture) {
    // Scaled straight into what the server reads: the server keeps the
    // picture, the program need not.
    const std::span<std::uint32_t> canvas = m_server->NewPicture(size);
    if (canvas.size() == std::size_t(size.width) * std::size_t(size.height) && !canvas.empty()) {
      ScaleInto(entry.frame, m_map, size, canvas.data());
      ++m_scalings;
      entry.picture = m_server->KeepNew();
      if (entry.picture) return;
    }
    LeaveServer();
  }
  // Where the server keeps nothing the scaled frame is kept here.
  if (!m_server && !(frameSize == size)) Scaled(entry);
}

std::optional<platform::PresentStamp> ScaledFrames::ShowReady(platform::NativeWindow& window) {
  if (m_ready == nullptr) return std::nullopt;
  Entry& entry = *m_ready;
  if (m_server && entry.picture) {
    if (m_server->Show(*entry.picture)) return m_server->LastShown();
    LeaveServer();
  }
  // A frame as large as the window goes as it is.
  if (m_frameSize == m_size) {
    window.Present(entry.frame);
    return std::nullopt;
  }
  window.Present(Scaled(entry));
  return std::nullopt;
}

}  // namespace varnel::sdl
