#pragma once
// Runs a piece of a test in a child process of its own, for what may not be
// undone in the test's process: lowering its limits, giving up privileges,
// a thread's real-time scheduling. The child's lines come back to the test,
// which checks them; the child itself asserts nothing. Fork it only while
// the test's process has no other thread.
//
//   const std::vector<std::string> lines = InChild([] {
//     return std::vector<std::string>{"had " + ...};
//   });

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace varnel::tests {

// The calling thread's effective CAP_SYS_NICE, which lets a root process
// past RLIMIT_RTPRIO and RLIMIT_NICE: a child without it is scheduled as
// an ordinary user's process (within its limits), and may take it back to
// stand for a privileged service. False when it cannot be changed.
inline bool SetSysNice(bool on) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  const unsigned bit = 1u << CAP_SYS_NICE;
  data[0].effective = on ? data[0].effective | bit : data[0].effective & ~bit;
  return ::syscall(SYS_capset, &header, data) == 0;
}

// The child's lines; one "child failed: ..." line when it did not end well.
inline std::vector<std::string> InChild(const std::function<std::vector<std::string>()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return {"child failed: no pipe"};
  const pid_t pid = ::fork();
  if (pid < 0) return {"child failed: no fork"};
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    for (const std::string& line : body()) out += line + "\n";
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) ::_exit(2);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return {"child failed: status " + std::to_string(status)};
  }
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace varnel::tests
