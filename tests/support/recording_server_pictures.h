#pragma once
// A display server's picture store that keeps its pictures in memory and
// records what was asked of it, for the presenter's tests; told to, it
// refuses pictures or fails to show them, as a server may.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/bitmap.h"
#include "platform/server_pictures.h"

namespace varnel::tests {

class RecordingServerPictures final : public platform::ServerPictures {
 public:
  // Outlives the store, which its user owns.
  struct Log {
    std::map<PictureId, base::Bitmap> kept;  // the pictures kept now
    std::vector<PictureId> shown;
    std::vector<PictureId> dropped;
    int newPictures = 0;  // asked for, refused or not
    std::vector<std::pair<base::Size, std::size_t>> prepared;
    bool refuseNew = false;
    bool failShow = false;
  };

  explicit RecordingServerPictures(std::shared_ptr<Log> log) : m_log(std::move(log)) {}

  void Prepare(base::Size size, std::size_t pictures) override {
    m_log->prepared.emplace_back(size, pictures);
  }
  std::span<std::uint32_t> NewPicture(base::Size size) override {
    ++m_log->newPictures;
    if (m_log->refuseNew) return {};
    m_staged = {size.width, size.height,
                std::vector<std::uint32_t>(std::size_t(size.width) * std::size_t(size.height))};
    return m_staged.pixels;
  }
  std::optional<PictureId> KeepNew() override {
    if (m_log->failShow || m_staged.Empty()) return std::nullopt;
    m_log->kept[++m_lastId] = std::move(m_staged);
    m_staged = {};
    return m_lastId;
  }
  bool Show(PictureId picture) override {
    if (m_log->failShow || !m_log->kept.count(picture)) return false;
    m_log->shown.push_back(picture);
    return true;
  }
  void Drop(PictureId picture) override {
    m_log->kept.erase(picture);
    m_log->dropped.push_back(picture);
  }

 private:
  std::shared_ptr<Log> m_log;
  base::Bitmap m_staged;
  PictureId m_lastId = 0;
};

}  // namespace varnel::tests
