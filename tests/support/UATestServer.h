#pragma once
// The OPC UA test server (tests/opcua_server) as a child process on a port of its own.
#include "servers/uOPCUA.h"

#include <string>
#include <sys/types.h>

namespace zr::test {

class TUATestServer {
public:
  // Starts the server and returns once it accepts connections; raises std::runtime_error when it
  // does not come up, which fails the test.
  TUATestServer();
  // The same on the port given, as a server started again where one went away.
  explicit TUATestServer(int port);
  // Stops the server by its process id.
  ~TUATestServer();
  TUATestServer(const TUATestServer &) = delete;
  TUATestServer &operator=(const TUATestServer &) = delete;

  int Port() const { return port_; }
  // "opc.tcp://127.0.0.1:<port>"
  std::string Address() const;
  pid_t Pid() const { return pid_; }
  // Ends the server at once, as a server that goes away in the middle of a run.
  void Kill();
  // After Kill: a fresh server on the same port, with every node at its first value.
  void Restart();
  // Stops the process (SIGSTOP): its port still takes connections, and nothing answers on them.
  void Freeze();
  // Lets a frozen server go on (SIGCONT).
  void Thaw();

private:
  void Start(int port);
  void Stop(int signal);

  pid_t pid_ = -1;
  int port_ = 0;
};

} // namespace zr::test

namespace zr::test {

// Whether the shared library at path is mapped in this process (without opening it).
bool LibraryStillOpen(const std::string &path);

// The sessions the test server holds besides the reader's own, read through the reader from the
// server's node ns=2;s=Sessions. A session closed just before may be counted for a moment, so the
// count is read again until it equals expected or five seconds pass; -1 when it cannot be read.
int OtherSessions(UA_Client *reader, int expected);

// The first connect to a test server just started. On a loaded machine its first answers may
// come later than the client's time-out, so a fresh client tries again a few times; every later
// connect in a test meets a server that has answered once.
UA_StatusCode UAConnectWhenReady(UA_Client *&client, const std::string &address);

} // namespace zr::test
