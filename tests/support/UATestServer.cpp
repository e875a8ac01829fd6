/*
 * Runs the OPC UA test server as a child process and learns its port from the first line the child
 * writes to a pipe. Start spawns the server and waits for "PORT <n>". Stop signals it, wakes it in
 * case it is frozen, and reaps it. Restart reuses the last port that was reported. Free helpers
 * check a library's mapping, poll the session count and retry a first connect.
 */
#include "support/UATestServer.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef ZR_UA_TEST_SERVER
// With an empty program path the file still compiles, and Start throws when a test runs.
#define ZR_UA_TEST_SERVER ""
#endif

extern char **environ;

namespace zr::test {

namespace {

// Seconds the server lives at most, so that no test leaves one behind.
constexpr const char *Lifetime = "300";

// Reads the "PORT <n>" line the server prints once it listens; 0 when it does not come.
int ReadPort(int fd) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Reads until a newline arrives, within one 30-second deadline. The time left is recomputed each
  // round, so several partial reads cannot stretch it. A time-out, poll error or end of pipe gives
  // 0.
  while (line.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n <= 0) return 0;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  int port = 0;
  // The number is parsed after the five characters of "PORT ". from_chars stops at the newline
  // without error, so "PORT 4840\n" gives 4840.
  if (line.rfind("PORT ", 0) != 0 ||
      std::from_chars(line.data() + 5, line.data() + line.size(), port).ec != std::errc())
    return 0;
  return port;
}

} // namespace

TUATestServer::TUATestServer() {
  Start(0);
}

TUATestServer::TUATestServer(int port) {
  Start(port);
}

void TUATestServer::Restart() {
  Stop(SIGKILL);
  Start(port_);
}

void TUATestServer::Start(int port) {
  const std::string program = ZR_UA_TEST_SERVER;
  if (program.empty())
    throw std::runtime_error("the OPC UA test server was not built (open62541 prefix missing?)");
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::string portText = port > 0 ? std::to_string(port) : std::string();
  // The arguments are the program, the lifetime in seconds, and the port only when one was asked
  // for. Otherwise the null ends the list after the lifetime.
  char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>(Lifetime),
                  port > 0 ? portText.data() : nullptr, nullptr};
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its copy of the write end. Once the child exits, read then returns 0 instead
  // of blocking until the deadline.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    pid_ = -1;
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
  }
  port_ = ReadPort(out[0]);
  close(out[0]);
  if (port_ <= 0 || (port > 0 && port_ != port)) {
    Stop(SIGKILL);
    throw std::runtime_error("the OPC UA test server did not report its port");
  }
}

TUATestServer::~TUATestServer() {
  Stop(SIGTERM);
}

std::string TUATestServer::Address() const {
  return "opc.tcp://127.0.0.1:" + std::to_string(port_);
}

void TUATestServer::Kill() {
  Stop(SIGKILL);
}

void TUATestServer::Freeze() {
  if (pid_ > 0) kill(pid_, SIGSTOP);
}

void TUATestServer::Thaw() {
  if (pid_ > 0) kill(pid_, SIGCONT);
}

void TUATestServer::Stop(int signal) {
  if (pid_ <= 0) return;
  kill(pid_, signal);
  // A frozen server takes its signal only once it runs again.
  kill(pid_, SIGCONT);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every 5 ms. After ten seconds the child is killed and reaped with a blocking wait, so no
  // zombie is left.
  while (waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
}

bool LibraryStillOpen(const std::string &path) {
  void *again = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (again) dlclose(again);
  return again != nullptr;
}

int OtherSessions(UA_Client *reader, int expected) {
  int count = -1;
  // Makes up to 50 reads 100 ms apart, about five seconds. The reader's own session is subtracted,
  // so a node value of 3 gives 2.
  for (int attempt = 0; attempt < 50 && count != expected; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    TUAVariant value;
    if (UAReadValue(reader, UANodeIdString(2, "Sessions").Get(), value.Get()) != UA_STATUSCODE_GOOD) continue;
    if (const auto held = UAVariantGet<UA_TYPES_UINT32>(value.Get())) count = static_cast<int>(*held) - 1;
  }
  return count;
}

UA_StatusCode UAConnectWhenReady(UA_Client *&client, const std::string &address) {
  UA_StatusCode rc = UAConnect(client, address);
  // Makes up to 20 attempts in all, each after replacing the client with a new one. A null new
  // client ends the loop with the last status.
  for (int attempt = 1; attempt < 20 && rc != UA_STATUSCODE_GOOD; ++attempt) {
    UAFreeClient(client);
    client = UANewClient();
    if (!client) break;
    rc = UAConnect(client, address);
  }
  return rc;
}

} // namespace zr::test
