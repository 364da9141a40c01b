// A KISS-over-TCP client for the command line: connects to a TNC, hands on what it sends,
// and reconnects with growing pauses when the connection drops, until told to stop.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/host_port.h"

namespace tovrik {

struct TncSessionHooks {
  std::function<void(std::span<const std::uint8_t>)> onBytes;
  std::function<void()> onConnectionLost;  // before reconnecting
  std::function<bool()> stopRequested;     // polled a few times a second
  // Waits before the next attempt; by default sleeps, waking early when stopped.
  std::function<void(std::chrono::milliseconds)> pause;
};

// Runs until stopRequested() says so. Status messages go to `err`. Every attempt that
// brought no bytes, a refused connection or one the TNC accepted and closed at once, makes
// the pause before the next one grow (TncBackoff: 1 s, then 2 s); a connection that brought
// bytes starts again from the first pause. Returns false when the platform has no sockets.
bool RunTncSession(const HostPort& address, const TncSessionHooks& hooks, std::FILE* err);

}  // namespace tovrik
