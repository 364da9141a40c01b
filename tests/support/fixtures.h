// Small builders for test inputs: beacons, KISS framing, SatNOGS lines, temporary folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dirs.h"

namespace tovrik::testing {

using Bytes = std::vector<std::uint8_t>;

// The beacon of the format's worked example: CQ -> SAT1, on-board time 2000-01-02 12:00:00,
// values 7.45, 120, 100, 50, 21.25, -2.25, 10.
inline constexpr std::string_view kWorkedExampleHex =
    "86A24040404060A682A86240406103F0000000000000000000000000000000008051010059780402913364000000";

inline Bytes FromHex(std::string_view hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

inline Bytes WorkedExample() { return FromHex(kWorkedExampleHex); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline const Bytes kFend{0xC0};

// Escapes a frame's bytes for the wire (without the FENDs around it).
inline Bytes KissEscape(const Bytes& payload) {
  Bytes out;
  for (std::uint8_t b : payload) {
    if (b == 0xC0) {
      out.insert(out.end(), {0xDB, 0xDC});
    } else if (b == 0xDB) {
      out.insert(out.end(), {0xDB, 0xDD});
    } else {
      out.push_back(b);
    }
  }
  return out;
}

// FEND, command byte 0, the escaped payload, FEND.
inline Bytes KissDataFrame(const Bytes& payload) {
  return Concat({kFend, {0x00}, KissEscape(payload), kFend});
}

inline Bytes KissTimeFrame(std::string_view time) { return KissDataFrame(Text(time)); }

// A beacon with the given raw channel bytes and on-board seconds.
inline Bytes Beacon(std::array<std::uint8_t, 7> raw, std::uint32_t obcSeconds = 86400) {
  Bytes frame = WorkedExample();
  for (int i = 0; i < 4; ++i) frame[32 + i] = static_cast<std::uint8_t>(obcSeconds >> (8 * i));
  for (int i = 0; i < 7; ++i) frame[36 + i] = raw[i];
  return frame;
}

inline std::string ToHex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (std::uint8_t b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

// "TIME|HEX" as a SatNOGS export writes it (without line end).
inline std::string SatnogsLine(std::string_view time, const Bytes& frame) {
  return std::string(time) + "|" + ToHex(frame);
}

}  // namespace tovrik::testing
