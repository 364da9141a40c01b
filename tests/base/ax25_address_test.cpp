// AX.25 addresses read from their seven bytes, compared with a call sign, and "CALL-SSID"
// texts split.
#include "base/ax25_address.h"

#include <gtest/gtest.h>

#include <string>

namespace tovrik {
namespace {

using Bytes = std::array<std::uint8_t, kAx25AddressLength>;

// The address bytes of a call sign (at most six characters) and SSID, as a TNC sends them.
Bytes AddressBytes(std::string_view call, int ssid, bool last = false) {
  Bytes bytes{};
  for (std::size_t i = 0; i < kAx25CallLength; ++i) {
    bytes[i] = static_cast<std::uint8_t>((i < call.size() ? call[i] : ' ') << 1);
  }
  bytes[6] = static_cast<std::uint8_t>(0x60 | ssid << 1 | (last ? 1 : 0));
  return bytes;
}

std::string CallOf(const Ax25Address& address) {
  return std::string(address.call.begin(), address.call.end());
}

TEST(Ax25Address, ReadsTheCallSignAndSsid) {
  const struct {
    Bytes bytes;
    std::string call;
    int ssid;
  } cases[] = {
      {AddressBytes("SAT1", 0, true), "SAT1  ", 0},
      {AddressBytes("DL1ABC", 15), "DL1ABC", 15},
      {AddressBytes("CQ", 5), "CQ    ", 5},
      // Odd bytes are halves: they go to the even neighbour, as the decoder always read them.
      {{0x41, 0x43, 0xA7, 0xA9, 0xFF, 0x40, 0xE1}, std::string("\x20\x22TT\x80 ", 6), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    const Ax25Address address = ReadAx25Address(c.bytes);
    EXPECT_EQ(CallOf(address), c.call);
    EXPECT_EQ(address.ssid, c.ssid);
  }
}

TEST(Ax25Address, IsOnlyTheSameCallSignWithTheSameSsid) {
  const Ax25Address sat1 = ReadAx25Address(AddressBytes("SAT1", 0));
  const Ax25Address sat1ssid5 = ReadAx25Address(AddressBytes("SAT1", 5));
  EXPECT_TRUE(Ax25AddressIs(sat1, "SAT1", 0));
  EXPECT_TRUE(Ax25AddressIs(sat1ssid5, "SAT1", 5));
  EXPECT_FALSE(Ax25AddressIs(sat1, "SAT1", 5));
  EXPECT_FALSE(Ax25AddressIs(sat1ssid5, "SAT1", 0));
  EXPECT_FALSE(Ax25AddressIs(sat1, "SAT", 0));
  EXPECT_FALSE(Ax25AddressIs(sat1, "SAT12", 0));
  EXPECT_FALSE(Ax25AddressIs(sat1, "SAT1  X", 0));  // longer than an address holds
  EXPECT_FALSE(Ax25AddressIs(sat1, "sat1", 0));
}

TEST(Ax25Address, SplitsTheSsidOffACallSignText) {
  const struct {
    std::string_view text;
    std::optional<std::string_view> call;  // none: no call sign text
    std::optional<int> ssid;
  } cases[] = {
      {"SAT1", "SAT1", std::nullopt}, {"SAT1-5", "SAT1", 5},
      {"dl1abc-15", "dl1abc", 15},    {"PA/DL1ABC-07", "PA/DL1ABC", 7},
      {"SAT1-0", "SAT1", 0},          {"-3", "", 3},
      {"SAT1-16", std::nullopt, {}},  {"SAT1-", std::nullopt, {}},
      {"SAT1-123", std::nullopt, {}}, {"SAT1-x", std::nullopt, {}},
      {"SAT1-+1", std::nullopt, {}},  {"SAT1-1-2", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<CallAndSsid> split = SplitSsid(c.text);
    ASSERT_EQ(split.has_value(), c.call.has_value());
    if (!split) continue;
    EXPECT_EQ(split->call, *c.call);
    EXPECT_EQ(split->ssid, c.ssid);
  }
}

}  // namespace
}  // namespace tovrik
