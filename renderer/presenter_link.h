#pragma once
// How a system's graphics services reach the presenter of the device they
// made last, for calls that come from outside the device: CancelPresents
// before a stop, and the display's form telling that its window was lost.

#include <functional>
#include <memory>
#include <mutex>

#include "platform/frame_presenter.h"

namespace varnel::renderer {

class PresenterLink {
 public:
  // The presenter as the device is to own it: linked while it lives, and
  // until a presenter made later takes the link over. Presenter has
  // SetLost(bool).
  template <class Presenter>
  static std::unique_ptr<platform::FramePresenter> Linked(std::unique_ptr<Presenter> presenter,
                                                          std::shared_ptr<PresenterLink> link) {
    Presenter* target = presenter.get();
    return Adopt(
        std::move(presenter), [target](bool lost) { target->SetLost(lost); }, std::move(link));
  }

  // From any thread; nothing while no presenter is linked.
  void CancelPresents();
  void SetDisplayLost(bool lost);

 private:
  class LinkedPresenter;
  static std::unique_ptr<platform::FramePresenter> Adopt(
      std::unique_ptr<platform::FramePresenter> presenter, std::function<void(bool)> setLost,
      std::shared_ptr<PresenterLink> link);

  std::mutex m_mutex;
  platform::FramePresenter* m_current = nullptr;
  std::function<void(bool)> m_setLost;
};

}  // namespace varnel::renderer
