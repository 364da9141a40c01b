// AX.25 addresses and call-sign texts: see ax25_address.h.
#include "base/ax25_address.h"

namespace tovrik {

// The call field is space-padded, so a shorter call must be followed only by spaces, and a call
// longer than kAx25CallLength never matches.
bool Ax25AddressIs(const Ax25Address& address, std::string_view call, int ssid) noexcept {
  if (call.size() > kAx25CallLength || address.ssid != ssid) return false;
  for (std::size_t i = 0; i < kAx25CallLength; ++i) {
    if (address.call[i] != (i < call.size() ? call[i] : ' ')) return false;
  }
  return true;
}

// A text without a dash has no SSID; after the first dash, one or two digits no greater than
// kAx25MaxSsid are required, so "CALL-7" gives ("CALL", 7) while "CALL-", "CALL-123", "CALL-x" and
// "A-1-2" give none.
std::optional<CallAndSsid> SplitSsid(std::string_view text) noexcept {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return CallAndSsid{text, std::nullopt};
  const std::string_view digits = text.substr(dash + 1);
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  int ssid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    ssid = ssid * 10 + (c - '0');
  }
  if (ssid > kAx25MaxSsid) return std::nullopt;
  return CallAndSsid{text.substr(0, dash), ssid};
}

}  // namespace tovrik
