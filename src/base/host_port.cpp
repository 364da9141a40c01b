// Parsing "HOST:PORT": see host_port.h.
#include "base/host_port.h"

#include <algorithm>

#include "base/trim.h"

namespace tovrik {

// A host holding a ':' is an IPv6 address, and the brackets let ParseHostPort read the text back:
// host "::1" with port 80 gives "[::1]:80".
std::string HostPort::ToString() const {
  const bool bracketed = host.find(':') != std::string::npos;
  return (bracketed ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<HostPort> ParseHostPort(std::string_view text) {
  text = Trim(text);
  std::string_view host, port;
  if (text.starts_with('[')) {
    // The port must follow "]:" at once, so "[::1]80" and "[::1]" are refused; the host is what
    // lies between the brackets.
    const std::size_t close = text.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    // The split is at the last ':', so an unbracketed "::1:80" still gives host "::1" and port 80.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  // Digits only: "+80" and " 80" are no ports.
  if (port.empty() || port.size() > 5 ||
      !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  unsigned number = 0;
  // The port has at most five digits, so the number stays below 100000 and cannot overflow before
  // the range check.
  for (char c : port) number = number * 10 + static_cast<unsigned>(c - '0');
  if (host.empty() || host.find_first_of(kBlanks) != std::string_view::npos || number < 1 ||
      number > 65535) {
    return std::nullopt;
  }
  return HostPort{std::string(host), static_cast<std::uint16_t>(number)};
}

}  // namespace tovrik
