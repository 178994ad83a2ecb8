#pragma once
// The handler that a request from outside the program to end runs (a quit
// signal on Linux, a console event on Windows), kept by the system's side
// that hears the requests on a thread of its own.

#include <functional>
#include <mutex>

namespace varnel::platform {

class QuitRequest {
 public:
  // Replaces the handler; a request that came while there was none runs the
  // new one at once. Once it returns, the handler replaced is no longer
  // running.
  void OnQuit(std::function<void()> handler);
  // From any thread: runs the handler, or keeps the request for the next
  // one set.
  void Ask();

 private:
  std::mutex m_mutex;
  std::function<void()> m_handler;
  bool m_pending = false;  // a request came while there was no handler
};

}  // namespace varnel::platform
