#pragma once
// Presents whose screen time comes later than the present itself: a
// compositor that tells when a frame was shown only once the next frame is
// committed (sway nested in an X server answers so). Each such present is
// held, with what the caller knows of it (`Info`), until its answer comes;
// then it is given back with the screen stamp in its hand-over stamp's
// place, always in the order presented, so that intervals between
// consecutive stamps stay right. A frame the compositor discarded never
// reached the screen and is left out; one whose answer cannot come any more
// keeps its hand-over stamp.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/present_stamp.h"

namespace varnel::display {

template <class Info>
class LateStamps {
 public:
  struct Shown {
    Info info;
    platform::PresentStamp stamp;
  };

  // How many presents wait for their answers at most: a compositor that
  // falls this far behind has stopped answering.
  static constexpr std::size_t kMaxWaiting = 16;

  // A present and its stamp: given back at once where the stamp is the last
  // word, else when its answer comes. `answers`: those that came since the
  // last call.
  std::vector<Shown> Presented(Info info, const platform::PresentStamp& stamp,
                               const std::vector<platform::ScreenAnswer>& answers) {
    if (stamp.frame != 0) m_waiting.push_back({std::move(info), stamp, std::nullopt, false});
    std::vector<Shown> ready = Answered(answers);
    if (stamp.frame == 0) {
      // Only the frames that came before it can wait; those are given back
      // first, with what they have.
      Release(ready, m_waiting.size());
      ready.push_back({std::move(info), stamp});
    }
    return ready;
  }

  // Answers alone: the presents now complete.
  std::vector<Shown> Answered(const std::vector<platform::ScreenAnswer>& answers) {
    std::size_t lastAnswered = 0;  // one past the latest present answered
    for (const platform::ScreenAnswer& answer : answers) {
      for (std::size_t i = 0; i < m_waiting.size(); ++i) {
        Waiting& waiting = m_waiting[i];
        if (waiting.handover.frame != answer.frame || waiting.answered) continue;
        waiting.answered = true;
        waiting.shown = answer.shown;
        lastAnswered = std::max(lastAnswered, i + 1);
      }
    }
    std::vector<Shown> ready;
    // A compositor answers in the order frames were committed: one still
    // unanswered before a later one's answer will not be answered.
    Release(ready, lastAnswered);
    Release(ready, m_waiting.size() > kMaxWaiting ? m_waiting.size() - kMaxWaiting : 0);
    return ready;
  }

  // At the end: what still waits. Where screen stamps came, the last frames'
  // answers are only missing because no frame followed them, and they are
  // left out rather than turning the whole run into hand-over times; where
  // none came they keep their hand-over stamps.
  std::vector<Shown> Finish(const std::vector<platform::ScreenAnswer>& answers) {
    std::vector<Shown> ready = Answered(answers);
    if (m_screenGiven) {
      m_waiting.clear();
    } else {
      Release(ready, m_waiting.size());
    }
    return ready;
  }

  std::size_t WaitingCount() const { return m_waiting.size(); }

 private:
  struct Waiting {
    Info info;
    platform::PresentStamp handover;
    std::optional<platform::PresentStamp> shown;
    bool answered = false;
  };

  // Gives back the first `count` waiting presents, then every answered one
  // that follows them.
  void Release(std::vector<Shown>& ready, std::size_t count) {
    for (; !m_waiting.empty() && (count > 0 || m_waiting.front().answered);
         count = count > 0 ? count - 1 : 0) {
      Waiting& front = m_waiting.front();
      if (front.answered && !front.shown) {
        // Discarded: it never reached the screen.
      } else if (front.shown) {
        m_screenGiven = true;
        ready.push_back({std::move(front.info), *front.shown});
      } else {
        platform::PresentStamp handover = front.handover;
        handover.frame = 0;
        ready.push_back({std::move(front.info), handover});
      }
      m_waiting.pop_front();
    }
  }

  std::deque<Waiting> m_waiting;
  bool m_screenGiven = false;
};

}  // namespace varnel::display
