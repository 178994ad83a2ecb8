/*
 * Routes one refusal line: a callback receives it bare, stderr gets a newline added.
 */
#include "platform/thread_scheduling.h"

#include <cstdio>

namespace varnel::platform {

void ReportRefusal(const SchedulingReport& report, const std::string& line) {
  if (report) {
    report(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

}  // namespace varnel::platform
