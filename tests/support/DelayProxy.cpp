/*
 * A loopback TCP proxy that holds every byte for a fixed delay in each direction, so a client can
 * be tested against a slow OPC UA server. The constructor binds a listener on a system-chosen port
 * and starts a thread running Run. Run is a single poll loop that accepts clients, connects each
 * one to the target port, and moves data through per-direction Flow queues: Take reads and stamps
 * chunks with a due time, and Give sends those that are due. The destructor wakes the loop through
 * a pipe and joins the thread before closing the descriptors it shares.
 */
#include "support/DelayProxy.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <list>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace zr::test {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes read from one side, due for the other at a time; an empty chunk with End passes the end on.
struct Chunk {
  Clock::time_point Due;
  std::string Bytes;
  bool End = false;
};

// One direction of a connection.
struct Flow {
  int From = -1;
  int To = -1;
  std::deque<Chunk> Queue;
  bool Ended = false; // From sent its end (or failed)
  bool Shut = false;  // the end was passed on to To

  // Only the front is checked because chunks are queued in arrival order with the same delay on a
  // steady clock, so due times never decrease.
  bool FrontDue(Clock::time_point now) const { return !Queue.empty() && Queue.front().Due <= now; }
};

struct Connection {
  Flow Up;   // client to target
  Flow Down; // target to client
  // A connection is closed once both directions have passed their end on.
  bool Done() const { return Up.Shut && Down.Shut; }
};

void NoDelay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

int ConnectTarget(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
    close(fd);
    return -1;
  }
  NoDelay(fd);
  return fd;
}

// Reads what From has and queues it for its time; the end (or an error) is queued as well.
void Take(Flow &flow, Clock::duration delay) {
  char buffer[16384];
  const ssize_t n = recv(flow.From, buffer, sizeof(buffer), MSG_DONTWAIT);
  // Nothing to read leaves the flow unchanged, while an orderly close (n of 0) or another error is
  // queued as an end after the same delay, so the end never overtakes earlier data.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  const Clock::time_point due = Clock::now() + delay;
  if (n <= 0) {
    flow.Ended = true;
    flow.Queue.push_back({due, {}, true});
    return;
  }
  flow.Queue.push_back({due, std::string(buffer, static_cast<std::size_t>(n)), false});
}

// Hands on every chunk that is due, as far as To takes it.
void Give(Flow &flow, Clock::time_point now) {
  while (flow.FrontDue(now)) {
    Chunk &chunk = flow.Queue.front();
    if (chunk.End) {
      // Half-closes To for writing, so the peer sees the end while the other direction keeps
      // working.
      shutdown(flow.To, SHUT_WR);
      flow.Shut = true;
      flow.Queue.clear();
      return;
    }
    const ssize_t n = send(flow.To, chunk.Bytes.data(), chunk.Bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n < 0) {
      // The other side is gone: nothing more goes either way.
      flow.Queue.clear();
      flow.Ended = true;
      flow.Shut = true;
      return;
    }
    chunk.Bytes.erase(0, static_cast<std::size_t>(n));
    // A partial send leaves the rest of the chunk at the front for a later pass.
    if (!chunk.Bytes.empty()) return;
    flow.Queue.pop_front();
  }
}

} // namespace

TDelayProxy::TDelayProxy(int targetPort, std::chrono::milliseconds delay)
    : target_(targetPort), delay_(delay) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("proxy socket: " + std::string(std::strerror(errno)));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(addr);
  // The zeroed addr asks for port 0, so the system picks a free port, which getsockname then reads
  // back.
  if (bind(listener_, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || listen(listener_, 64) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr *>(&addr), &length) != 0 ||
      pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    const std::string reason = std::strerror(errno);
    close(listener_);
    throw std::runtime_error("proxy listener: " + reason);
  }
  port_ = ntohs(addr.sin_port);
  // Started last, after listener_, wake_ and port_ are ready, because Run uses them.
  thread_ = std::thread([this] { Run(); });
}

TDelayProxy::~TDelayProxy() {
  const char stop = 1;
  // Any byte in the wake pipe makes poll report fds[0], which ends Run.
  [[maybe_unused]] const ssize_t written = write(wake_[1], &stop, 1);
  thread_.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

std::string TDelayProxy::Address() const {
  return "opc.tcp://127.0.0.1:" + std::to_string(port_);
}

void TDelayProxy::Run() {
  std::list<Connection> connections;
  std::vector<pollfd> fds;
  for (;;) {
    const Clock::time_point now = Clock::now();
    fds.clear();
    fds.push_back({wake_[0], POLLIN, 0});
    fds.push_back({listener_, POLLIN, 0});
    Clock::time_point next = Clock::time_point::max();
    for (Connection &c : connections) {
      for (Flow *flow : {&c.Up, &c.Down}) {
        // Ended flows are no longer read, but their queued chunks are still handed on.
        if (!flow->Ended) fds.push_back({flow->From, POLLIN, 0});
        if (flow->Queue.empty()) continue;
        // A due chunk that Give could not send waits for To to become writable; otherwise the
        // earliest due time sets the poll timeout.
        if (flow->FrontDue(now))
          fds.push_back({flow->To, POLLOUT, 0}); // due but not taken yet
        else
          next = std::min(next, flow->Queue.front().Due);
      }
    }
    int timeout = -1;
    if (next != Clock::time_point::max())
      timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) break;
    if (fds[1].revents & POLLIN) {
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        const int server = ConnectTarget(target_);
        // A client whose target cannot be reached is closed at once.
        if (server < 0) {
          close(client);
        } else {
          NoDelay(client);
          Connection &c = connections.emplace_back();
          c.Up.From = client;
          c.Up.To = server;
          c.Down.From = server;
          c.Down.To = client;
          ++accepted_;
        }
      }
    }
    // Index 0 is the wake pipe and index 1 the listener, so connection descriptors start at 2.
    for (std::size_t k = 2; k < fds.size(); ++k) {
      // POLLOUT entries only wake the loop, since Give below is tried for every flow anyway.
      if (fds[k].events != POLLIN || fds[k].revents == 0) continue;
      for (Connection &c : connections)
        for (Flow *flow : {&c.Up, &c.Down})
          if (flow->From == fds[k].fd && !flow->Ended) {
            // Counts reads taken from a client, so a test can see how many times request bytes
            // arrived.
            if (flow == &c.Up) ++clientReads_;
            Take(*flow, delay_);
          }
    }
    // The time is read again after poll, so chunks that became due during the wait are sent in
    // this pass.
    const Clock::time_point then = Clock::now();
    for (auto it = connections.begin(); it != connections.end();) {
      Give(it->Up, then);
      Give(it->Down, then);
      if (it->Done()) {
        // Up.From is the client and Down.From the target, so these two closes release both
        // sockets.
        close(it->Up.From);
        close(it->Down.From);
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Connections still open when the loop stops are closed without passing on what is still queued.
  for (Connection &c : connections) {
    close(c.Up.From);
    close(c.Down.From);
  }
}

} // namespace zr::test
