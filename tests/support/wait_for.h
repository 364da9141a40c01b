// A wait of the tests for what another thread or process does, with a bound.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace tovrik::testing {

// Waits until `done`, `bound` at most; false when that passed.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::seconds bound = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace tovrik::testing
