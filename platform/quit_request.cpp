#include "platform/quit_request.h"

#include <utility>

namespace varnel::platform {

void QuitRequest::OnQuit(std::function<void()> handler) {
  const std::lock_guard lock(m_mutex);
  m_handler = std::move(handler);
  if (m_pending && m_handler) {
    m_pending = false;
    m_handler();
  }
}

void QuitRequest::Ask() {
  // Under the lock, so that once OnQuit has replaced the handler the old one
  // is no longer running.
  const std::lock_guard lock(m_mutex);
  if (m_handler) {
    m_handler();
  } else {
    m_pending = true;
  }
}

}  // namespace varnel::platform
