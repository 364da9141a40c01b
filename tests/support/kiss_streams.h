// Seeded inputs for comparing decoders byte for byte: KISS streams rich in what a deframer
// and a log reader must get right (escapes good and bad, time frames, beacons, frames too
// long, noise), and the beacon-dense log and export of the performance record, in small.
// The same seed gives the same bytes on every platform.
#pragma once

#include <cctype>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "support/fixtures.h"

namespace tovrik::testing {

// std::mt19937_64's sequence is fixed by the standard; its distributions are not, so none
// is used.
class StreamRandom {
 public:
  explicit StreamRandom(std::uint64_t seed) : engine_(seed) {}
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(engine_() >> 56); }
  bool OneIn(std::size_t n) { return Below(n) == 0; }

  // A byte that is often one a reader treats specially: FEND, FESC, TFEND, TFESC, a digit.
  std::uint8_t TrickyByte() {
    static constexpr std::uint8_t kSpecial[] = {0xC0, 0xDB, 0xDC, 0xDD, '0', '9', '-', 0x09};
    return OneIn(5) ? kSpecial[Below(sizeof kSpecial)] : Byte();
  }

 private:
  std::mt19937_64 engine_;
};

// The escaped bytes of `payload`, now and then with a FESC left bare or followed by a byte
// that pairs with nothing, as broken writers leave them.
inline void AppendWireBytes(StreamRandom& random, const Bytes& payload, Bytes& out) {
  for (const std::uint8_t b : payload) {
    if (random.OneIn(200)) out.push_back(0xDB);  // a FESC before whatever comes next
    if (b == 0xC0) {
      out.insert(out.end(), {0xDB, 0xDC});
    } else if (b == 0xDB && !random.OneIn(20)) {
      out.insert(out.end(), {0xDB, 0xDD});
    } else {
      out.push_back(b);
    }
  }
}

// A KISS stream of at least `size` bytes: beacons (some a byte short or long), text and
// binary time frames (some broken), frames of any length, noise and doubled FENDs, and now
// and then a frame too long to be one.
inline Bytes RandomKissStream(std::uint64_t seed, std::size_t size) {
  StreamRandom random(seed);
  Bytes out;
  while (out.size() < size) {
    Bytes payload;
    const std::uint8_t port =
        random.OneIn(4) ? static_cast<std::uint8_t>(random.Below(16) << 4) : 0;
    switch (random.Below(12)) {
      case 0:  // noise, or a FEND
        for (std::size_t n = random.Below(8) + 1; n > 0; --n) out.push_back(random.TrickyByte());
        continue;
      case 1:
        out.push_back(0xC0);
        continue;
      case 2:
      case 3: {  // a text time frame, its digits anything, sometimes broken or followed by text
        std::string text = "0000-00-00 00:00:00";
        for (char& c : text) {
          if (c == '0') c = static_cast<char>('0' + random.Below(10));
        }
        if (random.OneIn(8)) text[random.Below(text.size())] = static_cast<char>(random.Byte());
        if (random.OneIn(3)) text.resize(random.Below(text.size() + 1));
        if (random.OneIn(3)) {
          for (std::size_t n = random.Below(40); n > 0; --n)
            text += static_cast<char>(random.Byte());
        }
        payload.push_back(port);
        payload.insert(payload.end(), text.begin(), text.end());
        break;
      }
      case 4: {  // a binary time frame, sometimes past the year 9999 or of another command
        payload.push_back(static_cast<std::uint8_t>(port | (random.OneIn(6) ? 0x08 : 0x09)));
        std::uint64_t millis = 1'500'000'000'000 + random.Below(1'000'000'000'000);
        if (random.OneIn(6)) millis = static_cast<std::uint64_t>(random.Below(1u << 31)) << 32;
        for (int i = 7; i >= 0; --i)
          payload.push_back(static_cast<std::uint8_t>(millis >> (8 * i)));
        if (random.OneIn(8)) payload.push_back(random.Byte());
        break;
      }
      case 5:
      case 6:
      case 7:
      case 8: {  // a beacon, sometimes a byte short or long
        std::size_t length = 47;
        if (random.OneIn(8)) length = random.OneIn(2) ? 46 : 48;
        payload.push_back(port);
        while (payload.size() < length) payload.push_back(random.TrickyByte());
        break;
      }
      case 9:
      case 10:  // a frame of any short length
        for (std::size_t n = random.Below(80); n > 0; --n) payload.push_back(random.TrickyByte());
        break;
      default:  // rarely, a frame about the longest one kept
        if (!random.OneIn(40)) continue;
        payload.assign(65536 - 8 + random.Below(16), 0x41);
        if (random.OneIn(2)) {
          const std::string time = "2020-02-02 02:02:02";
          std::copy(time.begin(), time.end(), payload.begin() + 1);
        }
        payload[0] = port;
        break;
    }
    if (!random.OneIn(30)) out.push_back(0xC0);  // else the frame runs on from what was before
    AppendWireBytes(random, payload, out);
    if (random.OneIn(10)) out.push_back(0xC0);
  }
  out.push_back(0xC0);
  return out;
}

// The beacons of the performance record's inputs: beacon i has on-board time 20 i s and
// channel c the byte i (c + 3).
inline BeaconFrame RecordBeacon(std::uint32_t i) {
  BeaconFrame frame = {0x86, 0xA2, 0x40, 0x40, 0x40, 0x40, 0x60, 0xA8,
                       0x9E, 0xAC, 0xA4, 0x92, 0x96, 0x61, 0x03, 0xF0};
  for (int b = 0; b < 4; ++b) frame[32 + b] = static_cast<std::uint8_t>((i * 20) >> (8 * b));
  for (int c = 0; c < 7; ++c) frame[36 + c] = static_cast<std::uint8_t>(i * (c + 3));
  return frame;
}

// A beacon-dense KISS log of `count` beacons, a time frame before every tenth.
inline std::string DenseKissLog(std::uint32_t count) {
  std::string out;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i % 10 == 0) out += KissFrame(RxTimeAt(static_cast<int>(i)));
    out += KissBeaconFrame(RecordBeacon(i));
  }
  return out;
}

// A SatNOGS export of the same beacons, received a little before the log's in three of ten,
// every second line naming an observer.
inline std::string DenseSatnogsExport(std::uint32_t count) {
  std::string out;
  for (std::uint32_t i = 0; i < count; ++i) {
    const BeaconFrame beacon = RecordBeacon(i);
    out += SatnogsLine(RxTimeAt(static_cast<int>(i) - 3), beacon);
    out += (i % 2 != 0) ? "||Station-1\r\n" : "\r\n";
  }
  return out;
}

// A SatNOGS export of `count` lines as exports come, odd ones among them: hex digits in
// lower case, a character that is no hex digit (a letter past F, a blank, a bar, a control
// or high byte), fields a digit or two short or long, observers or none, blank and header
// lines, LF or CR LF; the last line has no line end.
inline std::string RandomSatnogsExport(std::uint64_t seed, std::uint32_t count) {
  static constexpr char kOdd[] = {'G', 'g', ' ', '\t',   '/',    ':',    '@',
                                  '`', 'x', '|', '\x15', '\xC1', '\xE6', '-'};
  static constexpr const char* kTails[] = {
      "", "|", "||Station-1", "|0|DL1ABC-JN58| ", "| OK1XYZ-JO70 |", "||Station-2", "|x|y|z"};
  StreamRandom random(seed);
  std::string out;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (random.OneIn(50)) out += random.OneIn(2) ? "\r\n" : "time|frame|observer\n";
    BeaconFrame beacon = RecordBeacon(i);
    for (int k = static_cast<int>(random.Below(4)); k > 0; --k)
      beacon[random.Below(beacon.size())] = random.Byte();
    std::string line = SatnogsLine(RxTimeAt(static_cast<int>(i)), beacon);
    if (random.OneIn(4)) {
      for (std::size_t c = 20; c < line.size(); ++c)
        if (random.OneIn(2)) line[c] = static_cast<char>(std::tolower(line[c]));
    }
    if (random.OneIn(6)) line[20 + random.Below(92)] = kOdd[random.Below(sizeof kOdd)];
    if (random.OneIn(8)) {
      const std::size_t change = random.Below(4);
      if (change < 2)
        line.resize(line.size() - 1 - change);
      else
        line.append(change - 1, "0123456789abcdefABCDEF"[random.Below(22)]);
    }
    if (random.OneIn(30)) line.erase(random.Below(20), 1);  // a time a character short
    out += line + kTails[random.Below(std::size(kTails))];
    if (i + 1 < count) out += random.OneIn(3) ? "\n" : "\r\n";
  }
  return out;
}

}  // namespace tovrik::testing
