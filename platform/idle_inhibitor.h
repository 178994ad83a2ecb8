#pragma once
// Keeping the screen awake while the user only watches: the desktop would
// otherwise count the user as idle and blank or lock the screen. A desktop
// may be asked through several channels at once; each is one IdleInhibitor.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace varnel::platform {

class IdleInhibitor {
 public:
  virtual ~IdleInhibitor() = default;

  // Asks the system to keep the screen awake, with the reason a desktop may
  // show in its list of inhibitors. Never fails: a system that cannot be
  // asked is left alone. Does nothing while an inhibition is held.
  virtual void Inhibit(const std::string& reason) = 0;
  // Undoes what Inhibit did; does nothing when nothing is held.
  virtual void Release() = 0;
  // Whether the system granted the inhibition: Inhibit reached someone who
  // keeps the screen awake now.
  virtual bool Held() const = 0;
};

// Several inhibitors as one: inhibits in order and releases in reverse.
class IdleInhibitorGroup final : public IdleInhibitor {
 public:
  explicit IdleInhibitorGroup(std::vector<std::unique_ptr<IdleInhibitor>> members)
      : m_members(std::move(members)) {}
  ~IdleInhibitorGroup() override { Release(); }

  void Inhibit(const std::string& reason) override {
    for (const auto& member : m_members) member->Inhibit(reason);
  }
  void Release() override {
    for (auto member = m_members.rbegin(); member != m_members.rend(); ++member) {
      (*member)->Release();
    }
  }
  bool Held() const override {
    for (const auto& member : m_members) {
      if (member->Held()) return true;
    }
    return false;
  }

 private:
  std::vector<std::unique_ptr<IdleInhibitor>> m_members;
};

// A second way, asked only when the first got nothing: for two ways that
// may reach the same service, which should not be asked twice.
class FallbackIdleInhibitor final : public IdleInhibitor {
 public:
  FallbackIdleInhibitor(std::unique_ptr<IdleInhibitor> first,
                        std::unique_ptr<IdleInhibitor> fallback)
      : m_first(std::move(first)), m_fallback(std::move(fallback)) {}
  ~FallbackIdleInhibitor() override { Release(); }

  void Inhibit(const std::string& reason) override {
    if (Held()) return;
    m_first->Inhibit(reason);
    if (!m_first->Held()) m_fallback->Inhibit(reason);
  }
  void Release() override {
    m_fallback->Release();
    m_first->Release();
  }
  bool Held() const override { return m_first->Held() || m_fallback->Held(); }

 private:
  std::unique_ptr<IdleInhibitor> m_first;
  std::unique_ptr<IdleInhibitor> m_fallback;
};

// Holds an inhibition for one scope, so that every way out of it (an
// exception too) releases it.
class ScopedIdleInhibition {
 public:
  ScopedIdleInhibition(IdleInhibitor& inhibitor, const std::string& reason)
      : m_inhibitor(inhibitor) {
    m_inhibitor.Inhibit(reason);
  }
  ~ScopedIdleInhibition() { m_inhibitor.Release(); }
  ScopedIdleInhibition(const ScopedIdleInhibition&) = delete;
  ScopedIdleInhibition& operator=(const ScopedIdleInhibition&) = delete;

 private:
  IdleInhibitor& m_inhibitor;
};

}  // namespace varnel::platform
