#pragma once
// Real-time scheduling for the two threads that keep a session's time, from
// the moment its phases are about to begin to its end: the window's thread,
// which shows every frame, and the timer thread, which draws them on the
// ticks. The window's thread asks for itself before the first phase; the
// timer thread asks once its first tick is over, since a request may take
// a round trip to a system service and no frame is to wait for that. At the
// session's end both go back to what they had. Nothing is asked without a
// scheduling service (the request switched off).

#include <memory>
#include <mutex>

#include "display/session_record.h"
#include "platform/thread_scheduling.h"

namespace varnel::display {

class TimingThreads {
 public:
  explicit TimingThreads(platform::ThreadScheduling* scheduling) : m_scheduling(scheduling) {}
  // Puts back whatever is still raised.
  ~TimingThreads() { Restore(); }
  TimingThreads(const TimingThreads&) = delete;
  TimingThreads& operator=(const TimingThreads&) = delete;

  // On the window's thread as the session's phases are about to begin.
  void RaisePresenter();
  // On the timer thread after each tick of the session; only the first asks.
  void RaiseTimer();
  // As the session ends, from any thread: both threads back as they were;
  // a timer thread that had not asked yet does not any more.
  void Restore();
  // What each thread had while the session played; kept after Restore.
  SchedulingRecord Record() const;

 private:
  platform::ThreadScheduling* m_scheduling;
  mutable std::mutex m_mutex;
  bool m_playing = false;  // between RaisePresenter and Restore
  std::unique_ptr<platform::RaisedThread> m_timer;
  std::unique_ptr<platform::RaisedThread> m_presenter;
  SchedulingRecord m_record;
};

}  // namespace varnel::display
