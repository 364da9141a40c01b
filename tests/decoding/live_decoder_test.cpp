#include "decoding/live_decoder.h"

#include <gtest/gtest.h>

#include <regex>

#include "decoding/kiss_encoder.h"
#include "decoding/kiss_reader.h"
#include "support/fixtures.h"

namespace tovrik {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::KissDataFrame;
using testing::KissTimeFrame;
using testing::WorkedExample;

struct Live {
  LoadState state;
  std::vector<Bytes> logged;
  LiveDecoder decoder{state,
                      [this](const TelemetryRecord&, std::span<const std::uint8_t> frame) {
                        logged.emplace_back(frame.begin(), frame.end());
                      },
                      [] { return std::string("2026-12-12 10:00:00"); }};
};

TEST(LiveDecoder, ReadsPort0DataAndTimeFramesOnly) {
  Live live;
  const Bytes otherPort = Concat({{0xC0, 0x10}, WorkedExample(), {0xC0}});
  const Bytes otherCommand = Concat({{0xC0, 0x01}, WorkedExample(), {0xC0}});
  live.decoder.Feed(Concat({otherPort, otherCommand, KissTimeFrame("2024-03-10 09:53:03"),
                            KissDataFrame(WorkedExample())}));
  ASSERT_EQ(live.state.RecordCount(), 1u);
  EXPECT_EQ(live.state.Records[0].RxTime(), "2024-03-10 09:53:03");
  EXPECT_EQ(live.logged, std::vector<Bytes>{WorkedExample()});
}

TEST(LiveDecoder, BeaconsWithoutATimeFromTheStreamGetTheClock) {
  Live live;
  live.decoder.Feed(Concat({KissDataFrame(WorkedExample()), KissTimeFrame("2024-03-10 09:53:03"),
                            KissDataFrame(WorkedExample()), KissDataFrame(WorkedExample())}));
  ASSERT_EQ(live.state.RecordCount(), 3u);
  EXPECT_EQ(live.state.Records[0].RxTime(), "2026-12-12 10:00:00");
  EXPECT_EQ(live.state.Records[1].RxTime(), "2024-03-10 09:53:03");
  EXPECT_EQ(live.state.Records[2].RxTime(), "2026-12-12 10:00:00");
}

TEST(LiveDecoder, ARestartDropsTheFrameInProgress) {
  Live live;
  const Bytes frame = KissDataFrame(WorkedExample());
  live.decoder.Feed(std::span(frame).first(20));
  live.decoder.Restart();
  live.decoder.Feed(Concat({std::vector<std::uint8_t>(frame.begin() + 20, frame.end()), frame}));
  EXPECT_EQ(live.state.RecordCount(), 1u);
}

TEST(LiveDecoder, ClockTextIsUtcDateTime) {
  EXPECT_TRUE(std::regex_match(UtcNowText(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
}

TEST(KissEncoder, WritesLogEntriesTheReaderReadsBack) {
  Bytes frame = WorkedExample();
  frame[20] = 0xC0;
  frame[21] = 0xDB;
  std::vector<std::uint8_t> log;
  AppendKissLogEntry(log, "2024-03-10 09:53:03", frame);
  AppendKissLogEntry(log, "2024-03-10 09:53:33", WorkedExample());
  LoadState state;
  DecodeKissBytes(log, state);
  ASSERT_EQ(state.RecordCount(), 2u);
  EXPECT_EQ(state.Records[0].RxTime(), "2024-03-10 09:53:03");
  EXPECT_EQ(state.Records[1].RxTime(), "2024-03-10 09:53:33");
  EXPECT_EQ(Bytes(log.begin(), log.begin() + 22), KissTimeFrame("2024-03-10 09:53:03"));
}

}  // namespace
}  // namespace tovrik
