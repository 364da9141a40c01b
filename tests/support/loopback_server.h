// The connections of a test's own server on the loopback: a listening socket, a thread a
// connection, and a stop that ends both (a held connection included) and joins them.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "support/loopback.h"

namespace tovrik::testing {

class LoopbackConnections {
 public:
  // `serve` answers one connection, on a thread of its own; the socket is closed after it.
  LoopbackConnections(int backlog, std::function<void(int fd)> serve) : serve_(std::move(serve)) {
    listener_ = ListenOnLoopback(port_, backlog);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }
  ~LoopbackConnections() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    {
      const std::lock_guard lock(mutex_);
      for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    acceptor_.join();
    for (std::thread& t : connections_) t.join();
    ::close(listener_);
  }
  LoopbackConnections(const LoopbackConnections&) = delete;
  LoopbackConnections& operator=(const LoopbackConnections&) = delete;

  std::uint16_t port() const { return port_; }
  // True once the server stops: a connection held open should end.
  bool stopping() const { return stopping_; }

 private:
  void AcceptLoop() {
    while (!stopping_) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const std::lock_guard lock(mutex_);
      open_.insert(fd);
      connections_.emplace_back([this, fd] {
        serve_(fd);
        {
          const std::lock_guard inner(mutex_);
          open_.erase(fd);
        }
        ::close(fd);
      });
    }
  }

  const std::function<void(int fd)> serve_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::set<int> open_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace tovrik::testing
