// Small builders for test inputs: beacons, KISS framing, SatNOGS lines, temporary folders.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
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

// "TIME|HEX" as a SatNOGS export writes it, without line end: the tests say which.
inline std::string SatnogsLine(std::string_view time, std::span<const std::uint8_t> frame) {
  return std::string(time) + "|" + ToHex(Bytes(frame.begin(), frame.end()));
}

// --- Beacons and logs of many records --------------------------------------------------------

using BeaconFrame = std::array<std::uint8_t, 46>;

// The worked example as a fixed-size beacon.
inline BeaconFrame ExampleBeacon() {
  const Bytes bytes = WorkedExample();
  BeaconFrame beacon{};
  std::copy_n(bytes.begin(), beacon.size(), beacon.begin());
  return beacon;
}

// The example with the battery voltage byte set to `raw` ((raw + 60) / 20 V).
inline BeaconFrame BeaconWithVoltage(std::uint8_t raw) {
  BeaconFrame beacon = ExampleBeacon();
  beacon[36] = raw;
  return beacon;
}
inline double VoltageOf(std::uint8_t raw) { return (raw + 60) / 20.0; }

// KISS framing as text: FEND 0x00 payload FEND, FEND and FESC escaped. A receive time so
// framed is a time frame.
inline std::string KissFrame(std::string_view payload) {
  const Bytes frame = KissDataFrame(Text(payload));
  return std::string(frame.begin(), frame.end());
}
inline std::string KissBeaconFrame(const BeaconFrame& beacon) {
  return KissFrame(std::string_view(reinterpret_cast<const char*>(beacon.data()), beacon.size()));
}

// «YYYY-MM-DD HH:MM:SS» of `unixSeconds` (seconds since 1970, UTC): a receive time as logs
// and exports write it.
inline std::string RxTimeText(std::int64_t unixSeconds) {
  using namespace std::chrono;
  const sys_seconds time{seconds{unixSeconds}};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

// 2018-12-22 20:00:00 UTC, when the fixtures' logs start.
inline constexpr std::int64_t kLogStart = 1'545'508'800;

// The receive time of beacon `second` seconds after kLogStart.
inline std::string RxTimeAt(int second) { return RxTimeText(kLogStart + second); }

// A KISS log of `count` beacons, beacon i (from 0) received at RxTimeAt(firstSecond + i),
// with voltage byte (firstVoltage + i) mod 256.
inline std::string KissLog(int count, int firstSecond = 0, std::uint8_t firstVoltage = 0) {
  std::string log;
  for (int i = 0; i < count; ++i) {
    log += KissFrame(RxTimeAt(firstSecond + i));
    log += KissBeaconFrame(BeaconWithVoltage(static_cast<std::uint8_t>(firstVoltage + i)));
  }
  return log;
}

}  // namespace tovrik::testing
