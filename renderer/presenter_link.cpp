/*
 * Lets code that does not own the presenter cancel its presents and report a lost display.
 * Adopting wraps a presenter so that construction registers it and its callback in the shared link
 * and destruction withdraws them, while frame calls go straight through. The link's mutex guards
 * the two registered entries, not the forwarded calls.
 */
#include "renderer/presenter_link.h"

#include <utility>
#include <vector>

namespace varnel::renderer {

class PresenterLink::LinkedPresenter final : public platform::FramePresenter {
 public:
  LinkedPresenter(std::unique_ptr<FramePresenter> presenter, std::function<void(bool)> setLost,
                  std::shared_ptr<PresenterLink> link)
      : m_presenter(std::move(presenter)), m_link(std::move(link)) {
    std::lock_guard lock(m_link->m_mutex);
    m_link->m_current = m_presenter.get();
    m_link->m_setLost = std::move(setLost);
  }
  ~LinkedPresenter() override {
    std::lock_guard lock(m_link->m_mutex);
    // A later adoption may have replaced the entry, and then it must stay. Clearing under the
    // mutex, before the presenter member is destroyed, keeps CancelPresents from reaching a
    // destroyed object.
    if (m_link->m_current == m_presenter.get()) {
      m_link->m_current = nullptr;
      m_link->m_setLost = nullptr;
    }
  }
  LinkedPresenter(const LinkedPresenter&) = delete;
  LinkedPresenter& operator=(const LinkedPresenter&) = delete;

  std::optional<platform::PresentStamp> Present(const base::Bitmap& frame) override {
    // Forwarded without the link's mutex, so CancelPresents can get in while a present is still
    // running.
    return m_presenter->Present(frame);
  }
  std::optional<platform::PresentStamp> PresentDrawnSince(
      const base::Bitmap& frame, std::chrono::steady_clock::time_point began) override {
    return m_presenter->PresentDrawnSince(frame, began);
  }
  platform::PresentPath Path() const override { return m_presenter->Path(); }
  std::vector<platform::ScreenAnswer> TakeScreenAnswers() override {
    return m_presenter->TakeScreenAnswers();
  }
  void Prepare(const base::Bitmap& frame) override { m_presenter->Prepare(frame); }
  bool Lost() const override { return m_presenter->Lost(); }
  void Restore() override { m_presenter->Restore(); }
  void Cancel() override { m_presenter->Cancel(); }

 private:
  std::unique_ptr<FramePresenter> m_presenter;
  std::shared_ptr<PresenterLink> m_link;
};

std::unique_ptr<platform::FramePresenter> PresenterLink::Adopt(
    std::unique_ptr<platform::FramePresenter> presenter, std::function<void(bool)> setLost,
    std::shared_ptr<PresenterLink> link) {
  return std::make_unique<LinkedPresenter>(std::move(presenter), std::move(setLost),
                                           std::move(link));
}

void PresenterLink::CancelPresents() {
  std::lock_guard lock(m_mutex);
  if (m_current) m_current->Cancel();
}

void PresenterLink::SetDisplayLost(bool lost) {
  // Held through the callback, so destroying the wrapper on another thread waits until it returns.
  std::lock_guard lock(m_mutex);
  if (m_setLost) m_setLost(lost);
}

}  // namespace varnel::renderer
