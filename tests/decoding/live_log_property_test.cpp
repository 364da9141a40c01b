// The rule of a live session's log: for any stream, the records decoded live and the records
// read back from the log are the same, receive times included.
#include <gtest/gtest.h>

#include <random>

#include "decoding/kiss_deframer.h"
#include "support/fixtures.h"
#include "support/live_log_check.h"

namespace tovrik {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Text;

// A stream of what TNCs send, and worse: time frames with text after the date-time or
// before it, binary time frames, beacons on any port or command, beacons that hold a
// date-time, packets that quote one, frames too long to keep, noise and stray FENDs.
Bytes RandomStream(std::mt19937_64& random) {
  auto pick = [&](std::uint64_t n) { return random() % n; };
  auto date = [&] {
    return "20" + std::to_string(10 + pick(90)) + "-0" + std::to_string(1 + pick(9)) + "-1" +
           std::to_string(pick(10)) + " 1" + std::to_string(pick(10)) + ":3" +
           std::to_string(pick(10)) + ":0" + std::to_string(pick(10));
  };
  auto port = [&] { return static_cast<std::uint8_t>(pick(4) == 0 ? pick(16) << 4 : 0); };
  auto frame = [&](std::uint8_t command, const Bytes& payload) {  // port 12's 0xC0 escaped
    return Concat({{0xC0}, testing::KissEscape(Concat({{command}, payload})), {0xC0}});
  };
  auto beacon = [&] {
    Bytes b = testing::Beacon({static_cast<std::uint8_t>(pick(256)), 1, 2, 3, 4, 5, 6});
    if (pick(8) == 0) b[pick(b.size())] = pick(2) == 0 ? 0xC0 : 0xDB;
    return b;
  };
  Bytes stream;
  const std::uint64_t pieces = pick(40);
  for (std::uint64_t i = 0; i < pieces; ++i) {
    Bytes piece;
    switch (pick(14)) {
      case 0:
        piece = frame(port(), Text(date()));
        break;
      case 1:
        piece = frame(port(), Text(date() + (pick(2) == 0 ? " UTC" : "\xC0\xDB trailing")));
        break;
      case 2:
        piece = frame(0x00, Text("RX " + date() + " UTC"));
        break;
      case 3:
        piece = frame(port(), Text("pass of " + date() + " was good"));
        break;
      case 4: {
        Bytes b = beacon();
        const std::string d = date();
        std::copy(d.begin(), d.end(), b.begin() + (pick(2) == 0 ? 0 : 14));
        piece = frame(port(), b);
        break;
      }
      case 5: {
        Bytes millis;
        const std::uint64_t value = pick(4) == 0 ? random() : 1500000000000 + pick(1u << 30);
        for (int k = 7; k >= 0; --k) millis.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
        piece = frame(static_cast<std::uint8_t>(port() | 0x09), millis);
        break;
      }
      case 6:
        piece = frame(static_cast<std::uint8_t>(port() | pick(16)), beacon());
        break;
      case 7:
        if (pick(8) == 0) {
          const std::string start = pick(2) == 0 ? date() : "x";
          piece = frame(port(), Concat({Text(start), Bytes(KissDeframer::kMaxFrameLength, 0x41)}));
        }
        break;
      case 8:
        for (std::uint64_t k = pick(12); k > 0; --k)
          piece.push_back(static_cast<std::uint8_t>(pick(4) == 0 ? 0xC0 : random()));
        break;
      default:
        piece = frame(port(), beacon());
        break;
    }
    stream.insert(stream.end(), piece.begin(), piece.end());
  }
  return stream;
}

TEST(LiveLog, ReadingTheLogBackGivesTheRecordsDecodedLive) {
  std::mt19937_64 random(20260101);
  for (int round = 0; round < 400; ++round) {
    const Bytes stream = RandomStream(random);
    const std::uint64_t seed = random();
    const testing::LiveAndLog result = testing::DecodeLiveAndReadBackTheLog(stream, seed);
    ASSERT_TRUE(testing::LogMatchesLive(result))
        << "round " << round << ": live " << result.live.RecordCount() << " records, log "
        << result.fromLog.RecordCount() << "; latest times '" << result.live.LastRxTime << "' and '"
        << result.fromLog.LastRxTime << "'";
  }
}

// Fault: the window's log got each beacon's receive time cut to 19 characters, so a TNC's
// time frame «RX 2020-01-01 00:00:01 UTC» was written as a frame without a date-time and lost
// on reading the log back. Such a frame is no time frame now, and the log holds time frames
// whole.
TEST(LiveLog, KeepsTheReceiveTimesOfATnc) {
  const Bytes stream = Concat({testing::KissTimeFrame("2020-01-01 00:00:01 UTC"),
                               testing::KissDataFrame(testing::WorkedExample()),
                               testing::KissTimeFrame("RX 2020-01-01 00:00:02 UTC"),
                               testing::KissDataFrame(testing::WorkedExample())});
  const testing::LiveAndLog result = testing::DecodeLiveAndReadBackTheLog(stream, 1);
  ASSERT_EQ(result.fromLog.RecordCount(), 2u);
  EXPECT_EQ(result.fromLog.RxTime(result.fromLog.Records[0]), "2020-01-01 00:00:01");
  EXPECT_EQ(result.fromLog.RxTime(result.fromLog.Records[1]),
            "2030-01-01 00:00:00");  // the clock's
  EXPECT_TRUE(testing::LogMatchesLive(result));
}

// Fault found by fuzzing: a beacon of TNC port 12 has the command byte 0xC0, which came
// escaped and was written to the log unescaped, as a FEND that cut the log's frames apart.
TEST(LiveLog, EscapesTheCommandByteOfPort12) {
  const Bytes stream = Concat({{0xC0, 0xDB, 0xDC}, testing::WorkedExample(), {0xC0}});
  const testing::LiveAndLog result = testing::DecodeLiveAndReadBackTheLog(stream, 1);
  ASSERT_EQ(result.live.RecordCount(), 1u);
  EXPECT_TRUE(testing::LogMatchesLive(result));
}

}  // namespace
}  // namespace tovrik
