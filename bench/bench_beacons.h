// The made-up beacons of the decoding, archive and performance-record benchmarks, and how
// they are written as KISS frames and as SatNOGS export lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovrik::bench {

// Beacon `i`: CQ -> SAT1-0 style addresses, on-board time 20 s a beacon, and channel bytes
// that differ from every other beacon's.
inline std::array<std::uint8_t, 46> Beacon(std::uint32_t i) {
  std::array<std::uint8_t, 46> frame = {0x86, 0xA2, 0x40, 0x40, 0x40, 0x40, 0x60, 0xA8,
                                        0x9E, 0xAC, 0xA4, 0x92, 0x96, 0x61, 0x03, 0xF0};
  for (int b = 0; b < 4; ++b) frame[32 + b] = static_cast<std::uint8_t>((i * 20) >> (8 * b));
  for (int c = 0; c < 7; ++c) frame[36 + c] = static_cast<std::uint8_t>(i * (c + 3));
  return frame;
}

// Beacon `i` after FEND and a data-frame command byte, FEND and FESC escaped (KISS); no
// closing FEND: the next frame's opens it. `Out` is a std::string or a byte vector.
template <class Out>
void AppendKissBeacon(Out& out, std::uint32_t i) {
  using Byte = typename Out::value_type;
  out.push_back(static_cast<Byte>(0xC0));
  out.push_back(static_cast<Byte>(0x00));
  for (const std::uint8_t b : Beacon(i)) {
    if (b == 0xC0 || b == 0xDB) {
      out.push_back(static_cast<Byte>(0xDB));
      out.push_back(static_cast<Byte>(b == 0xC0 ? 0xDC : 0xDD));
    } else {
      out.push_back(static_cast<Byte>(b));
    }
  }
}

// A time frame before every tenth beacon, as the decoding benchmark's logs have.
template <class Out>
void AppendKissBeaconWithTimes(Out& out, std::uint32_t i) {
  using Byte = typename Out::value_type;
  if (i % 10 == 0) {
    constexpr std::string_view kTime = "2024-03-10 09:53:03";
    out.push_back(static_cast<Byte>(0xC0));
    out.push_back(static_cast<Byte>(0x00));
    for (const char c : kTime) out.push_back(static_cast<Byte>(c));
  }
  AppendKissBeacon(out, i);
}

// Beacon `i` as a SatNOGS export line, every other one with an observer.
inline void AppendSatnogsLine(std::string& out, std::uint32_t i) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "2024-03-10 09:53:03|";
  for (const std::uint8_t b : Beacon(i)) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  out += (i % 2 != 0) ? "||Station-1\r\n" : "\r\n";
}

}  // namespace tovrik::bench
