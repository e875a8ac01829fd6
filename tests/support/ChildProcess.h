#pragma once
// Runs a piece of a test in a forked child, so that resource limits, signals and kills stay out of
// the test process.
#include <csignal>
#include <functional>
#include <ostream>
#include <string>

#include <sys/types.h>

namespace zr::test {

// How a child ended, and what it reported.
struct ChildEnd {
  bool Exited = false; // by exit; otherwise by a signal
  int Code = -1;       // the exit code, or the signal's number
  std::string Report;
};
void PrintTo(const ChildEnd &end, std::ostream *out);

class ChildProcess {
public:
  // Forks; the child runs body and exits with its result after sending its report back. A body that
  // throws ends the child with exit code 1 and the error's text as its report.
  explicit ChildProcess(const std::function<int(std::string &report)> &body);
  // A child still running is killed and reaped.
  ~ChildProcess();
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;

  // Waits for the child's end.
  ChildEnd Wait();
  // Sends the signal, then waits for the end.
  ChildEnd Kill(int signal = SIGKILL);

private:
  pid_t pid_ = -1;
  int pipe_ = -1;
};

// Runs body in a child to its end.
ChildEnd RunInChild(const std::function<int(std::string &report)> &body);

} // namespace zr::test
