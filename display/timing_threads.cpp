#include "display/timing_threads.h"

namespace varnel::display {

using platform::TimingThread;

void TimingThreads::RaisePresenter() {
  const std::lock_guard lock(m_mutex);
  if (!m_scheduling || m_playing) return;
  m_playing = true;
  m_record = {};
  m_presenter = m_scheduling->RaiseCallingThread(TimingThread::Presenter);
  m_record.presenter = m_presenter->Had();
}

void TimingThreads::RaiseTimer() {
  // Held while the system answers: a Restore meanwhile waits for the answer
  // and then puts the thread back.
  const std::lock_guard lock(m_mutex);
  if (!m_playing || m_timer) return;
  m_timer = m_scheduling->RaiseCallingThread(TimingThread::Timer);
  m_record.timer = m_timer->Had();
}

void TimingThreads::Restore() {
  const std::lock_guard lock(m_mutex);
  m_playing = false;
  m_timer.reset();
  m_presenter.reset();
}

SchedulingRecord TimingThreads::Record() const {
  const std::lock_guard lock(m_mutex);
  return m_record;
}

}  // namespace varnel::display
