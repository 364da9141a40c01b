// The KISS log reader against a plain reference written from the format's rules, a byte at
// a time: on seeded streams rich in escapes, time frames and beacons, fed whole and cut into
// chunks anywhere, both give the same records, field for field, and the same last time.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "base/utc_time.h"
#include "decoding/kiss_reader.h"
#include "support/kiss_streams.h"

namespace tovrik {
namespace {

using testing::Bytes;

struct ReferenceRecord {
  std::string callsigns;
  std::string rxTime;
  std::optional<std::uint16_t> rxMillis;
  std::optional<std::uint32_t> obcSeconds;
  std::array<std::uint8_t, kChannelCount> raw;
  friend bool operator==(const ReferenceRecord&, const ReferenceRecord&) = default;
};

std::ostream& operator<<(std::ostream& out, const ReferenceRecord& r) {
  out << "{" << r.callsigns << " | " << r.rxTime << " | ms "
      << (r.rxMillis ? std::to_string(*r.rxMillis) : "-") << " | obc "
      << (r.obcSeconds ? std::to_string(*r.obcSeconds) : "-") << " |";
  for (const std::uint8_t b : r.raw) out << " " << int{b};
  return out << "}";
}

ReferenceRecord FromStore(const TelemetryRecord& record, const LoadState& load) {
  return {std::string(load.Callsigns(record)), std::string(load.RxTime(record)), record.RxMillis(),
          record.ObcSeconds(), record.Values.raw};
}

// The reader's rules, spelled out as plainly as they are written down.
class ReferenceReader {
 public:
  void Feed(std::uint8_t b) {
    if (!inFrame_) {
      inFrame_ = b == 0xC0;  // bytes before the first FEND are noise
      return;
    }
    if (b == 0xC0) {
      EndFrame();
      return;
    }
    if (escape_) {
      escape_ = false;
      if (b == 0xDC) {
        frame_.push_back(0xC0);
        return;
      }
      if (b == 0xDD) {
        frame_.push_back(0xDB);
        return;
      }
      frame_.push_back(0xDB);  // no pair: the FESC stays and this byte is read as any other
    }
    if (b == 0xDB) {
      escape_ = true;
    } else {
      frame_.push_back(b);
    }
  }

  void Finish() {
    if (inFrame_) EndFrame();
  }

  std::vector<ReferenceRecord> records;
  std::string lastRxTime;

 private:
  void EndFrame() {
    if (escape_) frame_.push_back(0xDB);
    escape_ = false;
    Bytes frame;
    frame.swap(frame_);
    if (frame.size() > 65536) {  // too long to be a frame: only its start may set the time
      frame.resize(65536);
      TakeTextTime(frame);
      return;
    }
    if (frame.empty()) return;
    if (frame.size() == 9 && (frame[0] & 0x0F) == 9) {
      std::uint64_t millis = 0;
      for (std::size_t i = 1; i < 9; ++i) millis = millis << 8 | frame[i];
      if (millis / 1000 <= 253402300799) {
        lastRxTime = UtcText(static_cast<std::int64_t>(millis / 1000));
        lastMillis_ = static_cast<std::uint16_t>(millis % 1000);
        return;
      }
    }
    TakeTextTime(frame);
    if (frame.size() == 47) records.push_back(Decode(frame));
  }

  void TakeTextTime(const Bytes& frame) {
    static const std::string kPattern = "0000-00-00 00:00:00";
    if (frame.size() < 1 + kPattern.size()) return;
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
      const std::uint8_t b = frame[1 + i];
      const bool digit = b >= '0' && b <= '9';
      if (kPattern[i] == '0' ? !digit : b != kPattern[i]) return;
    }
    lastRxTime.assign(frame.begin() + 1, frame.end());
    lastMillis_.reset();
  }

  ReferenceRecord Decode(const Bytes& kissFrame) const {
    const std::uint8_t* beacon = kissFrame.data() + 1;
    auto call = [&](std::size_t from) {
      std::string text;
      for (std::size_t i = from; i < from + 6; ++i) {
        text += static_cast<char>(std::nearbyint(beacon[i] / 2.0));  // halves to even
      }
      return text;
    };
    ReferenceRecord r;
    r.callsigns = call(0) + " -> " + call(7);
    r.rxTime = lastRxTime.substr(0, 19);
    r.rxMillis = lastMillis_;
    const std::uint32_t seconds = beacon[32] | beacon[33] << 8 | beacon[34] << 16 |
                                  static_cast<std::uint32_t>(beacon[35]) << 24;
    if (seconds < 0x80000000u) r.obcSeconds = seconds;
    for (std::size_t c = 0; c < kChannelCount; ++c) r.raw[c] = beacon[36 + c];
    return r;
  }

  bool inFrame_ = false;
  bool escape_ = false;
  Bytes frame_;
  std::optional<std::uint16_t> lastMillis_;
};

ReferenceReader ReadByReference(const Bytes& wire) {
  ReferenceReader reader;
  for (const std::uint8_t b : wire) reader.Feed(b);
  reader.Finish();
  return reader;
}

// The reader's records and last time, the stream fed in chunks that end at `cuts`.
std::pair<std::vector<ReferenceRecord>, std::string> ReadByDecoder(
    const Bytes& wire, const std::vector<std::size_t>& cuts) {
  LoadState state;
  KissStreamDecoder decoder(state);
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    decoder.Feed(std::span(wire).subspan(from, cut - from));
    from = cut;
  }
  decoder.Feed(std::span(wire).subspan(from));
  decoder.Finish();
  std::vector<ReferenceRecord> records;
  for (const TelemetryRecord& record : state.Records) records.push_back(FromStore(record, state));
  return {records, state.LastRxTime};
}

void ExpectSameRecords(const std::vector<ReferenceRecord>& got,
                       const std::vector<ReferenceRecord>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "record " << i;
}

TEST(KissReaderAgainstReference, SameRecordsWhateverTheStreamAndItsChunks) {
  std::size_t records = 0;
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const bool big = seed % 10 == 0;
    const Bytes wire = testing::RandomKissStream(seed, big ? 200'000 : 6'000);
    const ReferenceReader want = ReadByReference(wire);
    records += want.records.size();

    const auto whole = ReadByDecoder(wire, {});
    ExpectSameRecords(whole.first, want.records);
    EXPECT_EQ(whole.second, want.lastRxTime);

    // Cut at random places, at every length from a byte to a few vector widths.
    testing::StreamRandom random(seed);
    for (const std::size_t longest : {1, 3, 17, 64, 200, 5000}) {
      if (big && longest < 64) continue;
      std::vector<std::size_t> cuts;
      for (std::size_t at = 1 + random.Below(longest); at < wire.size();
           at += 1 + random.Below(longest)) {
        cuts.push_back(at);
      }
      const auto chunked = ReadByDecoder(wire, cuts);
      SCOPED_TRACE("chunks of up to " + std::to_string(longest) + " bytes");
      ExpectSameRecords(chunked.first, want.records);
      EXPECT_EQ(chunked.second, want.lastRxTime);
    }
  }
  EXPECT_GT(records, 2000u) << "the streams hold beacons";
}

TEST(KissReaderAgainstReference, SameRecordsOfTheDenseLog) {
  const std::string log = testing::DenseKissLog(20000);
  const Bytes wire(log.begin(), log.end());
  const ReferenceReader want = ReadByReference(wire);
  ASSERT_EQ(want.records.size(), 20000u);
  ExpectSameRecords(ReadByDecoder(wire, {}).first, want.records);
}

}  // namespace
}  // namespace tovrik
