/*
 * Forks a child that runs a test body, sends the body's report text back over a pipe and exits
 * with the body's result, while the parent collects the report and the exit status. Wait reads the
 * pipe to its end before reaping, so the report is complete by the time the child is gone. Kill
 * signals and then waits, and the destructor kills any child not yet waited for.
 */
#include "support/ChildProcess.h"

#include <cerrno>
#include <exception>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

namespace zr::test {

void PrintTo(const ChildEnd &end, std::ostream *out) {
  *out << (end.Exited ? "exit " : "signal ") << end.Code << " \"" << end.Report << "\"";
}

ChildProcess::ChildProcess(const std::function<int(std::string &report)> &body) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    ::close(fds[0]);
    std::string report;
    // Stays 1 when body throws, so an exception ends the child with exit code 1.
    int code = 1;
    try {
      code = body(report);
    } catch (const std::exception &e) {
      report = e.what();
    } catch (...) {
      report = "unknown exception";
    }
    const char *p = report.data();
    std::size_t left = report.size();
    // Writes in a loop because a pipe write may take only part of the report; a failed write drops
    // the rest.
    while (left > 0) {
      const ssize_t n = ::write(fds[1], p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    // No exit handlers: the parent's test state is not the child's to tear down.
    ::_exit(code);
  }
  ::close(fds[1]);
  pipe_ = fds[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) Kill();
}

ChildEnd ChildProcess::Wait() {
  ChildEnd end;
  if (pid_ <= 0) return end;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(pipe_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    end.Report.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipe_);
  pipe_ = -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  end.Exited = WIFEXITED(status);
  // For example, exit(3) gives Exited true and Code 3, and a SIGKILL gives Exited false and Code
  // 9.
  end.Code = end.Exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return end;
}

ChildEnd ChildProcess::Kill(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
  return Wait();
}

ChildEnd RunInChild(const std::function<int(std::string &report)> &body) {
  return ChildProcess(body).Wait();
}

} // namespace zr::test
