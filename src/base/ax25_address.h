// AX.25 addresses: six call-sign characters, each shifted left by one bit and padded with
// spaces, then a byte with the SSID in bits 1..4; and the "CALL-SSID" text users write.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tovrik {

inline constexpr std::size_t kAx25CallLength = 6;
inline constexpr std::size_t kAx25AddressLength = 7;  // the call sign, then the SSID byte
inline constexpr int kAx25MaxSsid = 15;

// The character of a call-sign byte: the byte halved, an odd byte's half going to the even
// neighbour (0x41 -> 0x20, 0x43 -> 0x22, 0xA6 -> 'S').
constexpr char Ax25AddressChar(std::uint8_t b) noexcept {
  unsigned code = b >> 1;
  if ((b & 1) != 0 && (code & 1) != 0) ++code;
  return static_cast<char>(code);
}

// Ax25AddressChar of every byte, read once per character of every beacon.
inline constexpr std::array<char, 256> kAx25AddressChars = [] {
  std::array<char, 256> chars{};
  for (unsigned b = 0; b < chars.size(); ++b)
    chars[b] = Ax25AddressChar(static_cast<std::uint8_t>(b));
  return chars;
}();

struct Ax25Address {
  std::array<char, kAx25CallLength> call;  // padded with spaces, as sent: "SAT1  "
  int ssid;                                // 0..15
};

constexpr Ax25Address ReadAx25Address(
    std::span<const std::uint8_t, kAx25AddressLength> bytes) noexcept {
  Ax25Address address{};
  for (std::size_t i = 0; i < kAx25CallLength; ++i) address.call[i] = kAx25AddressChars[bytes[i]];
  address.ssid = (bytes[kAx25CallLength] >> 1) & 0x0F;
  return address;
}

// True when `address` is the call sign `call` (at most six characters, compared as written)
// with the SSID `ssid`.
bool Ax25AddressIs(const Ax25Address& address, std::string_view call, int ssid) noexcept;

// A call sign as users write it, "CALL" or "CALL-SSID", split at the first "-": the SSID is
// one or two digits, 0 to 15. The call is left as written, for the caller to check. Nothing
// when what follows the "-" is no SSID ("SAT1-", "SAT1-16", "SAT1-x").
struct CallAndSsid {
  std::string_view call;
  std::optional<int> ssid;  // none without "-"
};
std::optional<CallAndSsid> SplitSsid(std::string_view text) noexcept;

}  // namespace tovrik
