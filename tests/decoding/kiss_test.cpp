// Tests of the KISS deframer and the KISS log reader: frames, escapes, time frames, sinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "decoding/kiss_deframer.h"
#include "decoding/kiss_encoder.h"
#include "decoding/kiss_reader.h"
#include "support/fixtures.h"
#include "support/recording_sink.h"
#include "support/temp_dirs.h"

namespace tovrik {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::kFend;
using testing::KissDataFrame;
using testing::KissTimeFrame;
using testing::WorkedExample;

// One table row: the raw bytes on the wire and the unescaped frames the deframer must hand out for
// them, in order. An empty list means no frame at all.
struct FramingCase {
  const char* name;
  Bytes wire;
  std::vector<Bytes> frames;
};

// Three short frames, each starting with a 0x00 command byte. They are reused by the framing cases
// and by the overlong-frame test.
const Bytes f1{0x00, 0x11}, f2{0x00, 0x22, 0x23}, f3{0x00, 0x33};

// The expected lists fix the KISS rules the deframer keeps. FEND (0xC0) delimits frames. FESC
// (0xDB) followed by TFEND (0xDC) or TFESC (0xDD) becomes 0xC0 or 0xDB, and a FESC before any
// other byte is kept along with that byte. Bytes before the first FEND are dropped, and a frame
// still open at the end is handed out by Finish.
std::vector<FramingCase> FramingCases() {
  return {
      {"one FEND between frames", Concat({kFend, f1, kFend, f2, kFend, f3, kFend}), {f1, f2, f3}},
      {"doubled FENDs", Concat({kFend, f1, kFend, kFend, f2, kFend}), {f1, f2}},
      {"noise before the first FEND", Concat({{0x41, 0x42}, kFend, f1, kFend}), {f1}},
      {"empty frames are ignored", Concat({kFend, kFend, f1, kFend, kFend, kFend}), {f1}},
      {"no FEND at all", {0x00, 0x11, 0x22}, {}},
      {"empty stream", {}, {}},
      {"FESC TFEND and FESC TFESC",
       {0xC0, 0x00, 0xDB, 0xDC, 0xDB, 0xDD, 0xC0},
       {{0x00, 0xC0, 0xDB}}},
      {"FESC TFESC TFEND", {0xC0, 0x00, 0xDB, 0xDD, 0xDC, 0xC0}, {{0x00, 0xDB, 0xDC}}},
      {"FESC before another byte stays", {0xC0, 0x00, 0xDB, 0x41, 0xC0}, {{0x00, 0xDB, 0x41}}},
      {"FESC FESC TFEND", {0xC0, 0x00, 0xDB, 0xDB, 0xDC, 0xC0}, {{0x00, 0xDB, 0xC0}}},
      {"FESC as the last byte",
       {0xC0, 0x00, 0x41, 0xDB, 0xC0, 0x00, 0x42, 0xC0},
       {{0x00, 0x41, 0xDB}, {0x00, 0x42}}},
      {"cut short by the end", {0xC0, 0x00, 0x41, 0x42}, {{0x00, 0x41, 0x42}}},
      {"cut short inside an escape", {0xC0, 0x00, 0x41, 0xDB}, {{0x00, 0x41, 0xDB}}},
      {"a lone FESC frame", {0xC0, 0xDB, 0xC0}, {{0xDB}}},
  };
}

// Feeds `wire` in the chunks that `cuts` marks and collects the frames.
std::vector<Bytes> Deframe(const Bytes& wire, const std::vector<std::size_t>& cuts = {}) {
  KissDeframer deframer;
  std::vector<Bytes> frames;
  auto sink = [&](std::span<const std::uint8_t> f) { frames.emplace_back(f.begin(), f.end()); };
  // `from` is where the next chunk starts, so each cut must be no smaller than the one before and
  // at most wire.size().
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    deframer.Feed(std::span(wire).subspan(from, cut - from), sink);
    from = cut;
  }
  // The tail after the last cut is fed even when it is empty. So a cut at wire.size() ends with a
  // zero-length Feed.
  deframer.Feed(std::span(wire).subspan(from), sink);
  // Finish hands out a frame still open when the stream ends; the "cut short" cases rely on it.
  deframer.Finish(sink);
  return frames;
}

TEST(KissDeframer, FramesAndUnescapesWhateverTheChunking) {
  for (const FramingCase& c : FramingCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Deframe(c.wire, {}), c.frames);
    // Every split point from 0 to size inclusive, so an empty first chunk and an empty last chunk
    // are both tried.
    for (std::size_t cut = 0; cut <= c.wire.size(); ++cut) {
      EXPECT_EQ(Deframe(c.wire, {cut}), c.frames) << "split at " << cut;
    }
    // Cuts at 1 to size-1 give one byte per Feed call. A 7-byte wire gets cuts {1,...,6} and seven
    // one-byte chunks.
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < c.wire.size(); ++cut) everyByte.push_back(cut);
    EXPECT_EQ(Deframe(c.wire, everyByte), c.frames) << "a byte at a time";
  }
}

TEST(KissDeframer, DropsOverlongFramesAndGoesOn) {
  // A frame one byte over kMaxFrameLength, then f1, which must still come through.
  Bytes wire = Concat({kFend, Bytes(KissDeframer::kMaxFrameLength + 1, 0x41), kFend, f1, kFend});
  KissDeframer deframer;
  std::vector<Bytes> frames;
  auto sink = [&](std::span<const std::uint8_t> f) { frames.emplace_back(f.begin(), f.end()); };
  deframer.Feed(std::span(wire).first(100), sink);  // the long frame spans two chunks
  deframer.Feed(std::span(wire).subspan(100), sink);
  deframer.Finish(sink);
  EXPECT_EQ(frames, std::vector<Bytes>{f1});
  // Only the overlong frame is counted, and f1 after it is handed out, so the deframer picks up
  // again at the next FEND.
  EXPECT_EQ(deframer.droppedFrames(), 1u);
  // A frame of exactly kMaxFrameLength bytes is kept, so the limit is inclusive.
  EXPECT_EQ(Deframe(Concat({kFend, Bytes(KissDeframer::kMaxFrameLength, 0x41), kFend})).size(), 1u);
}

TEST(KissDeframer, HandsOnTheStartOfAnOverlongFrame) {
  // The expected prefix is a 0x00 command, a hundred 0xC0 bytes and 0x41 padding, cut to exactly
  // kMaxFrameLength. The 0xC0 bytes take two bytes each on the wire, so the kept length counts
  // unescaped bytes.
  Bytes start = Concat({{0x00}, Bytes(100, 0xC0), Bytes(KissDeframer::kMaxFrameLength, 0x41)});
  start.resize(KissDeframer::kMaxFrameLength);
  // First an escaped overlong frame: `start` plus fifty 0xDB. Then f1. Then {0x00, 0x42} plus
  // kMaxFrameLength bytes with no closing FEND, which is two bytes over the limit when the stream
  // ends.
  const Bytes wire = Concat({kFend,
                             testing::KissEscape(Concat({start, Bytes(50, 0xDB)})),
                             kFend,
                             f1,
                             kFend,
                             {0x00, 0x42},
                             Bytes(KissDeframer::kMaxFrameLength, 0x43)});
  // Chunks of one byte, of 999 bytes, and the whole wire in one call.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{999}, wire.size()}) {
    SCOPED_TRACE(chunk);
    KissDeframer deframer;
    std::vector<Bytes> frames, starts;
    auto sink = [&](std::span<const std::uint8_t> f) { frames.emplace_back(f.begin(), f.end()); };
    // The overlong callback gets the first kMaxFrameLength unescaped bytes of each frame that is
    // dropped for length.
    auto overlong = [&](std::span<const std::uint8_t> f) {
      starts.emplace_back(f.begin(), f.end());
    };
    for (std::size_t at = 0; at < wire.size(); at += chunk) {
      // The last chunk is clipped with min, so it never reads past the wire.
      deframer.Feed(std::span(wire).subspan(at, std::min(chunk, wire.size() - at)), sink, overlong);
    }
    deframer.Finish(sink, overlong);
    EXPECT_EQ(frames, std::vector<Bytes>{f1});
    ASSERT_EQ(starts.size(), 2u);  // the second is cut short by the end of the stream
    EXPECT_EQ(starts[0], start);
    EXPECT_EQ(starts[1].size(), KissDeframer::kMaxFrameLength);
    EXPECT_EQ(deframer.droppedFrames(), 2u);
  }
}

// Decodes a whole buffer into a fresh LoadState, so no receive time carries in from another case.
LoadState DecodeWire(const Bytes& wire) {
  LoadState state;
  DecodeKissBytes(wire, state);
  return state;
}

TEST(KissReader, DecodesTheWorkedExampleAfterATimeFrame) {
  const LoadState state = DecodeWire(Concat({testing::KissTimeFrame("2018-12-22 20:15:33"),
                                             testing::KissDataFrame(testing::WorkedExample())}));
  ASSERT_EQ(state.RecordCount(), 1u);
  EXPECT_EQ(state.RxTime(state.Records[0]), "2018-12-22 20:15:33");
  // The call signs are kept as two six-character fields joined by " -> ", as the padded expected
  // text shows.
  EXPECT_EQ(state.Callsigns(state.Records[0]), "CQ     -> SAT1  ");
  EXPECT_DOUBLE_EQ(state.Records[0].Values[0], 7.45);
  // LastRxTime holds the latest time frame's text.
  EXPECT_EQ(state.LastRxTime, "2018-12-22 20:15:33");
}

TEST(KissReader, TakesTimeFramesByTheirDateTimeOfAnyYear) {
  const struct {
    std::string_view frameText;
    std::string_view rxTime;
  } cases[] = {
      {"2018-12-22 20:15:33", "2018-12-22 20:15:33"},
      {"2020-03-05 10:15:33", "2020-03-05 10:15:33"},  // holds no "201"
      {"2024-03-10 09:53:03", "2024-03-10 09:53:03"},
      {"1999-01-01 00:00:00", "1999-01-01 00:00:00"},
      {"2018-12-22 20:15:33 UTC", "2018-12-22 20:15:33"},  // anything may follow
      {"RX 2018-12-22 20:15:33 UTC", ""},                  // the date-time must start the text
      {"2018-11-05 20:15", ""},                            // no time of day: not a time
      {"201 packets", ""},
      {"2018/12/22 20:15:33", ""},
  };
  // Each case starts from a fresh state. An empty rxTime therefore means the frame set no time and
  // the beacon got none.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frameText);
    const LoadState state = DecodeWire(Concat(
        {testing::KissTimeFrame(c.frameText), testing::KissDataFrame(testing::WorkedExample())}));
    ASSERT_EQ(state.RecordCount(), 1u);
    EXPECT_EQ(state.RxTime(state.Records[0]), c.rxTime);
  }
}

// Fault: a date-time anywhere in a frame was taken as a receive time, so a packet whose
// text quotes one, or a beacon whose bytes hold one, gave the next beacons 19 bytes of
// itself as their receive time.
TEST(KissReader, ADateTimeInsideAPacketOrABeaconIsNoReceiveTime) {
  Bytes beaconWithDate = WorkedExample();
  const std::string_view date = "2018-10-18 22:34:00";
  std::copy(date.begin(), date.end(), beaconWithDate.begin() + 14);  // control, PID, info
  // The second time frame quotes a date-time in the middle of its text. Neither it nor the
  // date-time in the beacon's bytes may replace the first receive time.
  const LoadState state =
      DecodeWire(Concat({KissTimeFrame("2024-03-10 09:53:03"),
                         KissTimeFrame("CQ de SAT1: pass of 2018-10-18 22:34:00 was good"),
                         KissDataFrame(beaconWithDate), KissDataFrame(WorkedExample())}));
  ASSERT_EQ(state.RecordCount(), 2u);
  EXPECT_EQ(state.RxTime(state.Records[0]), "2024-03-10 09:53:03");
  // The plain beacon after the dated one still gets the first time frame's time.
  EXPECT_EQ(state.RxTime(state.Records[1]), "2024-03-10 09:53:03");
  EXPECT_EQ(state.LastRxTime, "2024-03-10 09:53:03");
}

// A beacon-sized frame is decoded whatever it starts with; one whose text starts with a
// date-time sets the receive time too, before it is decoded with it.
TEST(KissReader, ABeaconSizedTimeFrameIsBothTimeAndBeacon) {
  const struct {
    std::string_view start;  // of the 46 bytes after the command byte, the rest 'x'
    std::string_view rxTime;
  } cases[] = {
      {"2021-06-07 08:09:10", "2021-06-07 08:09:10"},
      {"2021-06-07 08:09:1x", "2024-03-10 09:53:03"},  // a digit first, but no date-time
      {"x021-06-07 08:09:10", "2024-03-10 09:53:03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    // kBeaconLength bytes of text make a beacon-sized frame, so it is decoded as a beacon whatever
    // its text.
    std::string text(kBeaconLength, 'x');
    std::copy(c.start.begin(), c.start.end(), text.begin());
    const LoadState state = DecodeWire(Concat(
        {KissTimeFrame("2024-03-10 09:53:03"), KissDataFrame(Bytes(text.begin(), text.end()))}));
    ASSERT_EQ(state.RecordCount(), 1u);
    EXPECT_EQ(state.RxTime(state.Records[0]), c.rxTime);
    // Only in the first row does rxTime equal `start`. There LastRxTime becomes the whole 46-byte
    // text. In the other rows it stays at the earlier time frame's text.
    EXPECT_EQ(state.LastRxTime, c.rxTime == c.start ? text : "2024-03-10 09:53:03");
  }
}

TEST(KissReader, KeepsTheTimeFramesWholeTextAsTheLatestReceiveTime) {
  const LoadState state = DecodeWire(Concat(
      {KissTimeFrame("2020-01-01 00:00:01 UTC, station DL0ABC"), KissDataFrame(WorkedExample())}));
  ASSERT_EQ(state.RecordCount(), 1u);
  EXPECT_EQ(state.RxTime(state.Records[0]), "2020-01-01 00:00:01");
  // The record keeps the first 19 characters, while LastRxTime keeps the frame's whole text.
  EXPECT_EQ(state.LastRxTime, "2020-01-01 00:00:01 UTC, station DL0ABC");
}

// Fault: a time frame longer than the deframer keeps was dropped with its receive time.
TEST(KissReader, ATimeFrameTooLongToKeepStillGivesItsReceiveTime) {
  // Twenty characters of date-time plus kMaxFrameLength + 10 more is too long to keep. The kept
  // start still begins with the date-time.
  const std::string longText =
      "2021-05-05 05:05:05 " + std::string(KissDeframer::kMaxFrameLength + 10, 'x');
  // The "no time " prefix moves the date-time off the start, so this overlong frame must set no
  // time.
  const std::string longPacket = "no time " + longText;
  // Seven-byte chunks, and one chunk larger than the whole wire.
  for (std::size_t chunk : {std::size_t{7}, std::size_t{1} << 20}) {
    SCOPED_TRACE(chunk);
    const Bytes wire = Concat({KissTimeFrame("2018-12-22 20:15:33"), KissTimeFrame(longText),
                               KissDataFrame(WorkedExample()), KissTimeFrame(longPacket),
                               KissDataFrame(WorkedExample())});
    LoadState state;
    KissStreamDecoder decoder(state);
    for (std::size_t at = 0; at < wire.size(); at += chunk) {
      decoder.Feed(std::span(wire).subspan(at, std::min(chunk, wire.size() - at)));
    }
    decoder.Finish();
    // Both long frames count as dropped. Only the first sets the time, from its kept start, and
    // both beacons get that time.
    EXPECT_EQ(decoder.droppedFrames(), 2u);
    ASSERT_EQ(state.RecordCount(), 2u);
    EXPECT_EQ(state.RxTime(state.Records[0]), "2021-05-05 05:05:05");
    EXPECT_EQ(state.RxTime(state.Records[1]), "2021-05-05 05:05:05");
    // The overlong callback keeps kMaxFrameLength bytes including the command byte. The text after
    // it is one byte shorter.
    EXPECT_EQ(state.LastRxTime.size(), KissDeframer::kMaxFrameLength - 1);  // the kept start
  }
}

TEST(KissReader, DecodesOnly47ByteFramesAfterUnescaping) {
  Bytes escaped = testing::WorkedExample();
  // The payload is 46 bytes; with the command byte that makes 47.
  escaped[20] = 0xC0;  // goes on the wire as two bytes: 48 on the wire, 47 in the frame
  Bytes longer = testing::WorkedExample();
  longer.push_back(0);
  Bytes shorter = testing::WorkedExample();
  shorter.pop_back();
  const LoadState state =
      DecodeWire(Concat({testing::KissDataFrame(escaped), testing::KissDataFrame(longer),
                         testing::KissDataFrame(shorter)}));
  // Only `escaped` is decoded. `longer` (48 bytes in the frame) and `shorter` (46) give no record.
  EXPECT_EQ(state.RecordCount(), 1u);
}

TEST(KissReader, ReceiveTimeCarriesOverBetweenTheFilesOfOneLoadOnly) {
  testing::TempDir dir;
  const auto withTime =
      dir.Write("a.kss", Concat({testing::KissTimeFrame("2018-12-22 20:15:33"),
                                 testing::KissDataFrame(testing::WorkedExample())}));
  const auto withoutTime = dir.Write("b.kss", testing::KissDataFrame(testing::WorkedExample()));

  LoadState load;
  EXPECT_TRUE(DecodeKissFile(withTime, load).ok());
  // Both files decode into the same LoadState, so the second file, which has no time frame,
  // inherits the first file's receive time.
  EXPECT_TRUE(DecodeKissFile(withoutTime, load).ok());
  ASSERT_EQ(load.RecordCount(), 2u);
  EXPECT_EQ(load.RxTime(load.Records[1]), "2018-12-22 20:15:33");

  LoadState nextLoad;
  // A fresh LoadState starts with no receive time, so the same file gives an empty one.
  DecodeKissFile(withoutTime, nextLoad);
  ASSERT_EQ(nextLoad.RecordCount(), 1u);
  EXPECT_EQ(nextLoad.RxTime(nextLoad.Records[0]), "");
}

TEST(KissReader, KeepsEveryBeaconOfABigLoadAndReportsProgress) {
  Bytes wire;
  for (int i = 0; i < 30000; ++i) {
    const Bytes frame = testing::KissDataFrame(testing::WorkedExample());
    wire.insert(wire.end(), frame.begin(), frame.end());
  }
  testing::TempDir dir;
  const auto file = dir.Write("big.kss", wire);
  LoadState state;
  std::int64_t lastProgress = 0;
  // The callback gets the number of bytes read so far; returning true goes on. Each report must
  // exceed the last, and the final one must equal the file size.
  const ReadResult result = DecodeKissFile(file, state, [&](std::int64_t done) {
    EXPECT_GT(done, lastProgress);
    lastProgress = done;
    return true;
  });
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(state.RecordCount(), 30000u);
  EXPECT_EQ(result.beacons, 30000u);
  EXPECT_EQ(lastProgress, static_cast<std::int64_t>(wire.size()));

  LoadState stopped;
  // Returning false at the first report stops the read and marks the result cancelled.
  EXPECT_TRUE(DecodeKissFile(file, stopped, [](std::int64_t) { return false; }).cancelled);
}

TEST(KissReader, ReportsInputsThatCannotBeRead) {
  testing::TempDir dir;
  LoadState state;
  const ReadResult missing = DecodeKissFile(dir / "missing.kss", state);
  EXPECT_FALSE(missing.opened);
  EXPECT_FALSE(missing.error.empty());
  const ReadResult folder = DecodeKissFile(dir.path(), state);
  EXPECT_FALSE(folder.opened);
  EXPECT_FALSE(folder.error.empty());
  // /dev/zero exists but is no plain file, so it is turned away before any reading with this exact
  // message.
  const ReadResult device = DecodeKissFile("/dev/zero", state);
  EXPECT_FALSE(device.opened);
  EXPECT_EQ(device.error, "is not a plain file");
  // An empty file opens and reads without error and adds no records.
  const ReadResult empty = DecodeKissFile(dir.Write("empty.kss", ""), state);
  EXPECT_TRUE(empty.ok());
  EXPECT_EQ(state.RecordCount(), 0u);
}

}  // namespace
}  // namespace tovrik

namespace tovrik {
namespace {

// The payload is the milliseconds as eight big-endian bytes, escaped after the command byte. The
// high nibble of the command carries the port, as the 0x19 "port 1" case shows.
Bytes BinaryTimeFrame(std::uint64_t milliseconds, std::uint8_t command = 0x09) {
  Bytes payload;
  for (int i = 7; i >= 0; --i)
    payload.push_back(static_cast<std::uint8_t>(milliseconds >> (8 * i)));
  return Concat({kFend, {command}, testing::KissEscape(payload), kFend});
}

TEST(KissReader, TakesBinaryTimeFramesAsReceiveTimes) {
  // The text has no room for the milliseconds; the record keeps them beside it.
  const struct {
    Bytes frame;
    std::string_view rxTime;
    // Present only when a binary time frame set the receive time. The value is the milliseconds
    // past the whole second: 1748786527250 gives 250.
    std::optional<std::uint16_t> millis;
  } cases[] = {
      {BinaryTimeFrame(0), "1970-01-01 00:00:00", 0},
      {BinaryTimeFrame(1748786527250), "2025-06-01 14:02:07", 250},
      {BinaryTimeFrame(1545509733999), "2018-12-22 20:15:33", 999},
      {BinaryTimeFrame(1748786527250, 0x19), "2025-06-01 14:02:07", 250},  // port 1
      {BinaryTimeFrame(253402300799999), "9999-12-31 23:59:59", 999},
      {BinaryTimeFrame(253402300800000), "", std::nullopt},      // past the year 9999: not a time
      {BinaryTimeFrame(1748786527250, 0x00), "", std::nullopt},  // a data frame of 8 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rxTime);
    const LoadState state =
        DecodeWire(Concat({c.frame, testing::KissDataFrame(testing::WorkedExample())}));
    ASSERT_EQ(state.RecordCount(), 1u);
    EXPECT_EQ(state.RxTime(state.Records[0]), c.rxTime);
    EXPECT_EQ(state.Records[0].RxMillis(), c.millis);
  }
}

// A text time frame after a binary one has no milliseconds: the later beacon must not keep
// the earlier frame's.
TEST(KissReader, ATextTimeFrameEndsTheMillisecondsOfABinaryOne) {
  const LoadState state = DecodeWire(
      Concat({BinaryTimeFrame(1748786527250), testing::KissDataFrame(testing::WorkedExample()),
              testing::KissTimeFrame("2025-06-01 14:02:09"),
              testing::KissDataFrame(testing::WorkedExample())}));
  ASSERT_EQ(state.RecordCount(), 2u);
  EXPECT_EQ(state.Records[0].RxMillis(), 250);
  // The text time frame clears the milliseconds that the binary frame set for the first record.
  EXPECT_EQ(state.Records[1].RxMillis(), std::nullopt);
  EXPECT_EQ(state.Records[1].Station(), kOwnStation);
}

TEST(KissReader, ReadsTheBundledLogWithBinaryTimes) {
  LoadState state;
  // TOVRIK_EXAMPLES_DIR is a path macro expanded into the string literal at compile time.
  ASSERT_TRUE(DecodeKissFile(TOVRIK_EXAMPLES_DIR "/binary_times.kss", state).ok());
  ASSERT_EQ(state.RecordCount(), 12u);
  EXPECT_EQ(state.RxTime(state.Records[0]), "2025-06-01 14:02:07");
  EXPECT_EQ(state.RxTime(state.Records[11]), "2025-06-01 14:07:37");
}

// A file's sinks get every beacon the store gets, with the same receive time and the frame
// as it came (its port kept), and every frame that set the time: written out again, those
// frames give the same load.
TEST(KissReader, SinksGetEveryBeaconWithItsReceiveTimeAndEveryTimeFrame) {
  // A beacon whose command byte 0x10 puts it on port 1; sinks must get that byte unchanged.
  Bytes onPort1 = Concat({kFend, {0x10}, testing::KissEscape(WorkedExample()), kFend});
  const std::string longTime =
      "2021-05-05 05:05:05 " + std::string(KissDeframer::kMaxFrameLength, 'x');
  // A beacon before any time, a text time frame, a non-beacon packet, the port-1 beacon, an
  // overlong time frame, a beacon, a binary time frame, and a beacon. That makes four records.
  const Bytes wire =
      Concat({KissDataFrame(WorkedExample()), KissTimeFrame("2018-12-22 20:15:33 UTC"),
              KissDataFrame(testing::Text("a packet")), onPort1, KissTimeFrame(longTime),
              KissDataFrame(WorkedExample()), BinaryTimeFrame(1748786527250),
              KissDataFrame(WorkedExample())});
  testing::TempDir dir;
  LoadState state;
  testing::RecordingSink first, second;
  BeaconSink* const sinks[] = {&first, &second};
  // The `{}` means no progress callback; both sinks are passed.
  const ReadResult result = DecodeKissFile(dir.Write("a.kss", wire), state, {}, sinks);
  ASSERT_TRUE(result.ok());
  ASSERT_EQ(state.RecordCount(), 4u);
  ASSERT_EQ(first.beacons.size(), 4u);
  for (std::size_t i = 0; i < state.RecordCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(first.beacons[i].rxTime, state.RxTime(state.Records[i]));
    // Each sink frame starts with the command byte as received: 0x10 for the port-1 beacon (record
    // 1), 0x00 for the rest.
    EXPECT_EQ(first.beacons[i].kissFrame,
              Concat({{static_cast<std::uint8_t>(i == 1 ? 0x10 : 0x00)}, WorkedExample()}));
  }
  // The beacon after the overlong time frame gets the 19-character date-time from its kept start.
  EXPECT_EQ(first.beacons[2].rxTime, "2021-05-05 05:05:05");
  EXPECT_EQ(first.frames, second.frames);

  std::vector<std::uint8_t> log;
  // Re-encode every frame the sink got. The overlong time frame arrives as its kept start, which
  // must still read as a time.
  for (const Bytes& frame : first.frames) AppendKissFrame(log, frame);
  LoadState again;
  DecodeKissBytes(log, again);
  EXPECT_EQ(again.LastRxTime, state.LastRxTime);
  ASSERT_EQ(again.RecordCount(), state.RecordCount());
  for (std::size_t i = 0; i < state.RecordCount(); ++i) {
    EXPECT_EQ(again.RxTime(again.Records[i]), state.RxTime(state.Records[i])) << i;
  }
}

// The scan for the two framing bytes, sixty-four at a time and a byte at a time for the rest:
// every place of either byte in streams of every length up to three blocks and a part, alone
// or among others (one after another, one in every byte, a block's first and last bytes), in
// order; nothing found in bytes that only look alike (0xC1, 0xDA, 0x40, 0x5B).
TEST(FramingByteScan, HandsOutEveryFramingByteInOrder) {
  // Collects offsets from FramingByteScan::Next until it returns the end pointer. The size guard
  // stops a scan that keeps handing out places.
  const auto scanned = [](const std::vector<std::uint8_t>& bytes) {
    std::vector<std::size_t> places;
    kiss::FramingByteScan scan(bytes.data(), bytes.data() + bytes.size());
    for (const std::uint8_t* p; (p = scan.Next()) != bytes.data() + bytes.size();) {
      places.push_back(static_cast<std::size_t>(p - bytes.data()));
      if (places.size() > bytes.size()) break;  // handed out twice
    }
    return places;
  };
  // Lengths 0 to 200 span up to three 64-byte blocks and a part.
  for (std::size_t length = 0; length <= 200; ++length) {
    std::vector<std::uint8_t> bytes(length);
    // Filler bytes that are close to 0xC0 and 0xDB but equal to neither, so the bare scan must
    // find nothing.
    for (std::size_t i = 0; i < length; ++i)
      bytes[i] = std::array<std::uint8_t, 4>{0xC1, 0xDA, 0x40, 0x5B}[i % 4];
    ASSERT_EQ(scanned(bytes), std::vector<std::size_t>{}) << length;
    for (const std::size_t step :
         {std::size_t{1}, std::size_t{3}, std::size_t{63}, std::size_t{64}}) {
      // Start offsets up to 70 run past the first block's end, so placements cross the 64-byte
      // boundary.
      for (std::size_t first = 0; first < std::min<std::size_t>(length, 70); ++first) {
        std::vector<std::uint8_t> with = bytes;
        std::vector<std::size_t> expected;
        for (std::size_t at = first; at < length; at += step) {
          // FEND and FESC alternate by the parity of at/step. With step 64 and first 0: FEND at 0,
          // FESC at 64, FEND at 128.
          with[at] = (at / step) % 2 == 0 ? kiss::kFend : kiss::kFesc;
          expected.push_back(at);
        }
        ASSERT_EQ(scanned(with), expected) << length << " " << step << " " << first;
      }
    }
  }
}

}  // namespace
}  // namespace tovrik
