#pragma once
// How the calling thread is scheduled, for the timer benchmarks' reports.

#include <pthread.h>
#include <sched.h>

#include <string>

inline std::string ThreadPolicy() {
  int policy = 0;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &policy, &param);
  if (policy == SCHED_FIFO) return "SCHED_FIFO " + std::to_string(param.sched_priority);
  if (policy == SCHED_RR) return "SCHED_RR " + std::to_string(param.sched_priority);
  return "SCHED_OTHER";
}
