// The KISS stream decoder on a live stream from a TNC, and the sinks it hands beacons to.
#include <gtest/gtest.h>

#include <regex>

#include "decoding/kiss_encoder.h"
#include "decoding/kiss_reader.h"
#include "support/fixtures.h"
#include "support/recording_sink.h"

namespace tovrik {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::KissDataFrame;
using testing::KissTimeFrame;
using testing::WorkedExample;

// Bundles a store, a decoder whose clock always returns one fixed time, and two sinks. One sink
// copies each beacon's 46-byte frame; the other records every frame the log would get.
struct Live {
  LoadState state;
  std::vector<Bytes> logged;  // the beacons' 46-byte frames
  testing::CallingSink beacons{[this](const DecodedBeacon& beacon) {
    logged.emplace_back(beacon.frame().begin(), beacon.frame().end());
  }};
  testing::RecordingSink log;
  std::vector<Bytes>& logFrames = log.frames;
  // A fixed clock text lets the tests expect it exactly for beacons that have no time from the
  // stream.
  KissStreamDecoder decoder{state, [] { return std::string("2026-12-12 10:00:00"); }};
  Live() {
    decoder.AddSink(beacons);
    decoder.AddSink(log);
  }
};

// Only the payload is escaped; the command byte goes on the wire as given.
Bytes OnPort(std::uint8_t command, const Bytes& payload) {
  return Concat({{0xC0, command}, testing::KissEscape(payload), {0xC0}});
}

// Fault: data frames of TNC ports other than 0 (Dire Wolf's second radio channel sends
// command 0x10) were dropped live, though the file reader decodes them.
TEST(LiveDecoder, ReadsDataFramesOfEveryPortAndTimeFrames) {
  Live live;
  Bytes channel2 = WorkedExample();
  channel2[36] = 88;                                                       // battery voltage 7.4 V
  const Bytes binaryTime{0x00, 0x00, 0x01, 0x97, 0x2B, 0xCC, 0xBB, 0x18};  // 2025-06-01 14:02:07
  // A data command (low nibble 0) on ports 1 and 2 gives records. Command 0x01 with a beacon, and
  // 0x09 with 46 bytes instead of 8, give none. 0x19 with eight bytes sets a binary time.
  live.decoder.Feed(
      Concat({OnPort(0x10, WorkedExample()), OnPort(0x01, WorkedExample()),
              OnPort(0x09, WorkedExample()), KissTimeFrame("2024-03-10 09:53:03"),
              OnPort(0x20, channel2), OnPort(0x19, binaryTime), OnPort(0x10, WorkedExample())}));
  ASSERT_EQ(live.state.RecordCount(), 3u);
  EXPECT_EQ(live.state.RxTime(live.state.Records[0]), "2026-12-12 10:00:00");
  // Record 1 is channel2 on command 0x20, decoded with the text time just before it.
  EXPECT_EQ(live.state.RxTime(live.state.Records[1]), "2024-03-10 09:53:03");
  EXPECT_DOUBLE_EQ(live.state.Records[1].Values[0], 7.4);
  EXPECT_EQ(live.state.RxTime(live.state.Records[2]), "2025-06-01 14:02:07");
  EXPECT_EQ(live.logged, (std::vector<Bytes>{WorkedExample(), channel2, WorkedExample()}));
}

// The log gets each time frame whole, the clock's time for a beacon without one, and the
// beacons as they came; nothing else.
TEST(LiveDecoder, HandsTheLogEveryTimeFrameWholeAndEveryBeacon) {
  Live live;
  // The TNC time frame as a sink receives it: command byte 0x00, then the whole text including "
  // UTC".
  const Bytes tncTime = Concat({{0x00}, testing::Text("2020-01-01 00:00:01 UTC")});
  live.decoder.Feed(
      Concat({OnPort(0x10, WorkedExample()), KissTimeFrame("RX 2020-01-01 00:00:02"),
              KissDataFrame(testing::Text("a packet")), KissTimeFrame("2020-01-01 00:00:01 UTC"),
              KissTimeFrame("2020-01-01 00:00:01 UTC"), KissDataFrame(WorkedExample())}));
  const Bytes clockTime = Concat({{0x00}, testing::Text("2026-12-12 10:00:00")});
  // The clock's time frame is written before the first beacon because it had no time. The "RX"
  // frame and the packet are absent. Both identical TNC time frames are kept.
  EXPECT_EQ(live.logFrames,
            (std::vector<Bytes>{clockTime, Concat({{0x10}, WorkedExample()}), tncTime, tncTime,
                                Concat({{0x00}, WorkedExample()})}));
  EXPECT_EQ(live.state.LastRxTime, "2020-01-01 00:00:01 UTC");
}

TEST(LiveDecoder, BeaconsWithoutATimeFromTheStreamGetTheClock) {
  Live live;
  live.decoder.Feed(Concat({KissDataFrame(WorkedExample()), KissTimeFrame("2024-03-10 09:53:03"),
                            KissDataFrame(WorkedExample()), KissDataFrame(WorkedExample())}));
  ASSERT_EQ(live.state.RecordCount(), 3u);
  EXPECT_EQ(live.state.RxTime(live.state.Records[0]), "2026-12-12 10:00:00");
  EXPECT_EQ(live.state.RxTime(live.state.Records[1]), "2024-03-10 09:53:03");
  // The third beacon gets the clock again, so a stream time served only the beacon right after it.
  EXPECT_EQ(live.state.RxTime(live.state.Records[2]), "2026-12-12 10:00:00");
}

TEST(LiveDecoder, ARestartDropsTheFrameInProgress) {
  Live live;
  const Bytes frame = KissDataFrame(WorkedExample());
  live.decoder.Feed(std::span(frame).first(20));
  // Restart drops the first 20 bytes. The rest of that frame is then skipped up to its closing
  // FEND, and only the second whole copy is decoded.
  live.decoder.Restart();
  live.decoder.Feed(Concat({std::vector<std::uint8_t>(frame.begin() + 20, frame.end()), frame}));
  EXPECT_EQ(live.state.RecordCount(), 1u);
}

TEST(LiveDecoder, ClockTextIsUtcDateTime) {
  EXPECT_TRUE(std::regex_match(UtcNowText(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
}

TEST(KissEncoder, WritesLogEntriesTheReaderReadsBack) {
  Bytes frame = WorkedExample();
  // Two bytes that must be escaped when the entry is written.
  frame[20] = 0xC0;
  frame[21] = 0xDB;
  std::vector<std::uint8_t> log;
  AppendKissLogEntry(log, "2024-03-10 09:53:03", frame);
  AppendKissLogEntry(log, "2024-03-10 09:53:33", WorkedExample());
  LoadState state;
  DecodeKissBytes(log, state);
  ASSERT_EQ(state.RecordCount(), 2u);
  EXPECT_EQ(state.RxTime(state.Records[0]), "2024-03-10 09:53:03");
  EXPECT_EQ(state.RxTime(state.Records[1]), "2024-03-10 09:53:33");
  // A log entry starts with its time frame exactly as KissTimeFrame encodes it: a FEND, the
  // command byte, 19 characters and a FEND make 22 bytes.
  EXPECT_EQ(Bytes(log.begin(), log.begin() + 22), KissTimeFrame("2024-03-10 09:53:03"));
}

}  // namespace
}  // namespace tovrik
