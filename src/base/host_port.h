// A TNC's or server's address as the user writes it: "HOST:PORT" or "[IPv6]:PORT".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrik {

struct HostPort {
  std::string host;
  std::uint16_t port = 0;

  // "HOST:PORT", with brackets around a host that holds a ':'.
  std::string ToString() const;
  friend bool operator==(const HostPort&, const HostPort&) = default;
};

// The TNC address when nothing else is said: Dire Wolf's KISS port on this computer.
inline constexpr std::string_view kDefaultTncAddress = "127.0.0.1:8001";

// "HOST:PORT" or "[IPv6]:PORT", surrounding blanks ignored, with a port of 1..65535 in
// digits and a host without blanks; nothing otherwise.
std::optional<HostPort> ParseHostPort(std::string_view text);

}  // namespace tovrik
