// A TNC of the tests' own on a loopback port: serves one block of KISS bytes per
// connection, in small pieces. After a block it either drops the connection (the last block
// excepted) or keeps it open until the client goes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback.h"

namespace tovrik::testing {

class LoopbackTnc {
 public:
  enum class AfterBlock { kDrop, kKeepOpen };

  // One block of bytes for each connection, in order.
  LoopbackTnc(std::vector<std::vector<std::uint8_t>> blocks, AfterBlock after)
      : blocks_(std::move(blocks)), after_(after) {
    listener_ = ListenOnLoopback(port_);
    thread_ = std::thread([this] { Run(); });
  }
  ~LoopbackTnc() {
    release_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }

  std::uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  void Run() {
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      const auto& block = blocks_[i];
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      for (std::size_t at = 0; at < block.size() && !release_;) {
        const std::size_t n = std::min<std::size_t>(block.size() - at, 61);
        if (::send(fd, block.data() + at, n, MSG_NOSIGNAL) <= 0) break;
        at += n;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // Kept open until the client goes or the test ends; then the next block.
      char byte;
      const bool last = i + 1 == blocks_.size();
      while (!release_ && (last || after_ == AfterBlock::kKeepOpen)) {
        timeval wait{0, 50'000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        const ssize_t n = ::recv(fd, &byte, 1, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
      }
      ::close(fd);
    }
  }

  std::vector<std::vector<std::uint8_t>> blocks_;
  AfterBlock after_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> release_ = false;
  std::thread thread_;
};

}  // namespace tovrik::testing
