// The pause before the next try of something that failed: it doubles with every failure in
// a row, up to a cap, and starts again from the first pause after a success.
#pragma once

#include <algorithm>
#include <chrono>

namespace tovrik {

class Backoff {
 public:
  using Duration = std::chrono::milliseconds;

  constexpr Backoff(Duration first = std::chrono::seconds(1),
                    Duration cap = std::chrono::seconds(30))
      : first_(first), cap_(std::max(first, cap)), next_(first) {}

  // A try failed: the pause to wait before the next one. Each call doubles the next pause.
  constexpr Duration Failed() {
    const Duration pause = next_;
    next_ = std::min(next_ * 2, cap_);
    return pause;
  }
  // A try succeeded: the next failure waits the first pause again.
  constexpr void Succeeded() { next_ = first_; }
  // The pause the next failure will get.
  constexpr Duration next() const { return next_; }

 private:
  Duration first_;
  Duration cap_;
  Duration next_;
};

// The pauses between attempts to reach a TNC: 1 s, then 2 s at most. A KISS TCP server
// keeps nothing for a client that is not connected, so every second away loses beacons;
// asking a local TNC every 2 s costs nothing.
constexpr Backoff TncBackoff() { return Backoff(std::chrono::seconds(1), std::chrono::seconds(2)); }

}  // namespace tovrik
