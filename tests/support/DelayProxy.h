#pragma once
// A TCP proxy on 127.0.0.1 in front of a local port that hands every byte on after a delay, each
// way, as a network with that latency would. It runs on a thread of its own and takes any number of
// connections, each to a fresh connection of the target.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace zr::test {

class TDelayProxy {
public:
  // Listens on a free port of 127.0.0.1; raises std::runtime_error when it cannot.
  TDelayProxy(int targetPort, std::chrono::milliseconds delay);
  // Closes every connection and the listener.
  ~TDelayProxy();
  TDelayProxy(const TDelayProxy &) = delete;
  TDelayProxy &operator=(const TDelayProxy &) = delete;

  int Port() const { return port_; }
  // "opc.tcp://127.0.0.1:<port>"
  std::string Address() const;
  // Connections taken so far.
  int Accepted() const { return accepted_.load(); }
  // Reads taken from the clients' side so far: about one per message a client sent.
  int ClientReads() const { return clientReads_.load(); }

private:
  void Run();

  int target_;
  std::chrono::milliseconds delay_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::atomic<int> clientReads_{0};
  std::thread thread_;
};

} // namespace zr::test
