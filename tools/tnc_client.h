// A KISS-over-TCP client for the command line: connects to a TNC, hands on what it sends,
// and reconnects with growing pauses when the connection drops, until told to stop.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "decoding/host_port.h"

namespace tovrik {

struct TncSessionHooks {
  std::function<void(std::span<const std::uint8_t>)> onBytes;
  std::function<void()> onConnectionLost;  // before reconnecting
  std::function<bool()> stopRequested;     // polled a few times a second
};

// Runs until stopRequested() says so. Status messages go to `err`. Returns false when the
// platform has no sockets.
bool RunTncSession(const HostPort& address, const TncSessionHooks& hooks, std::FILE* err);

}  // namespace tovrik
