// Tests of the beacon decoder: call signs, on-board time and the seven channels of a frame.
#include "decoding/beacon_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "base/ax25_address.h"

#include "support/fixtures.h"

namespace tovrik {
namespace {

using testing::Beacon;
using testing::WorkedExample;

// A decoded record with the texts it names.
struct Decoded {
  // The record's texts are read through `texts`, so the two are kept together in one value;
  // Callsigns and RxTime give the views the tests compare.
  RecordTexts texts;
  TelemetryRecord record;

  std::string_view Callsigns() const { return texts.Callsigns(record); }
  std::string_view RxTime() const { return texts.RxTime(record); }
};

// Only the first kBeaconLength bytes of `frame` reach the decoder, so the frame must hold at least
// that many. The receive time defaults to empty.
Decoded Decode(const testing::Bytes& frame, std::string_view rxTime = "") {
  Decoded decoded;
  decoded.record =
      DecodeBeacon(std::span<const std::uint8_t, kBeaconLength>(frame.data(), kBeaconLength),
                   rxTime, decoded.texts);
  return decoded;
}

TEST(DecodeBeacon, DecodesTheWorkedExample) {
  const Decoded r = Decode(WorkedExample(), "2018-12-22 20:15:33");
  EXPECT_EQ(r.Callsigns(), "CQ     -> SAT1  ");
  EXPECT_EQ(r.RxTime(), "2018-12-22 20:15:33");
  EXPECT_EQ(r.record.ObcTime(ObcTimeStyle::kFull), "2000-01-02 12:00:00");
  const std::array<double, 7> expected{7.45, 120, 100, 50, 21.25, -2.25, 10};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(r.record.Values[i], expected[i]) << i;
}

// The three frames show each channel's scale at its ends: channel 0 is 3 + raw × 0.05 (255 gives
// 15.75), channel 1 is raw, channels 2 and 3 are raw × 25, and channels 4 to 6 are (raw − 60) ×
// 0.25, so 60 gives 0 and 255 gives 48.75.
TEST(DecodeBeacon, ConvertsTheChannelsAtTheirLimits) {
  const struct {
    std::array<std::uint8_t, 7> raw;
    std::array<double, 7> values;
  } cases[] = {
      {{0, 0, 0, 0, 60, 0, 255}, {3.0, 0, 0, 0, 0, -15.0, 48.75}},
      {{255, 255, 255, 255, 255, 255, 0}, {15.75, 255, 6375, 6375, 48.75, 48.75, -15.0}},
      {{1, 1, 1, 1, 61, 59, 1}, {3.05, 1, 25, 25, 0.25, -0.25, -14.75}},
  };
  for (const auto& c : cases) {
    const Decoded r = Decode(Beacon(c.raw));
    for (std::size_t i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(r.record.Values[i], c.values[i]) << i;
  }
}

// On-board seconds count from 2000-01-01 12:00:00, and from 0x80000000 up no time is given at all.
// The last case is 1826 days, which reach 2004-12-31 at noon because 2000 and 2004 are leap years,
// then 59 more days to 2005-02-28.
TEST(DecodeBeacon, TurnsOnBoardSecondsIntoADateTimeUpTo2To31) {
  const struct {
    std::uint32_t seconds;
    std::string_view display, full;
  } cases[] = {
      {0, "2000-01-01 12:00:00", "2000-01-01 12:00:00"},
      {1, "2000-01-01 12:00:01", "2000-01-01 12:00:01"},
      {86400, "2000-01-02 12:00:00", "2000-01-02 12:00:00"},
      {43200, "2000-01-02", "2000-01-02 00:00:00"},  // midnight shows the date alone
      {0x7FFFFFFF, "2068-01-19 15:14:07", "2068-01-19 15:14:07"},
      {0x80000000, "", ""},
      {0xFFFFFFFF, "", ""},
      {5 * 365 * 86400 + 86400 + 59 * 86400, "2005-02-28 12:00:00", "2005-02-28 12:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const Decoded r = Decode(Beacon({0, 0, 0, 0, 0, 0, 0}, c.seconds));
    EXPECT_EQ(r.record.ObcTime(ObcTimeStyle::kDisplay), c.display);
    EXPECT_EQ(r.record.ObcTime(ObcTimeStyle::kFull), c.full);
    // ObcSeconds holds a value exactly when a time is shown.
    EXPECT_EQ(r.record.ObcSeconds().has_value(), !c.display.empty());
  }
}

// Each address byte is halved and rounded half to even: 0x41 is 65, so 32.5 becomes 32, while 0x43
// gives 33.5 and so 34.
TEST(DecodeBeacon, HalvesOddAddressBytesToTheEvenCharacter) {
  testing::Bytes frame = WorkedExample();
  frame[0] = 0x41;  // 32.5 -> 32
  frame[1] = 0x43;  // 33.5 -> 34
  frame[7] = 0xFF;  // 127.5 -> 128
  const Decoded r = Decode(frame);
  EXPECT_EQ(r.Callsigns().substr(0, 2), std::string_view("\x20\x22", 2));
  // Byte 7 starts the second call sign, which follows six characters and " -> ", so it shows at
  // index 10.
  EXPECT_EQ(static_cast<unsigned char>(r.Callsigns()[10]), 128);
  // Two six-character call signs and the four-character arrow make 16.
  EXPECT_EQ(r.Callsigns().size(), 16u);
}

// Every byte value in every address position, each beside different neighbours (the SSID
// bytes too), gives the character Ax25AddressChar gives, and nothing leaks between them.
TEST(DecodeBeacon, TurnsEveryAddressByteIntoItsCharacter) {
  for (unsigned b = 0; b < 256; ++b) {
    testing::Bytes frame = WorkedExample();
    // Bytes 0 to 13 take b + 37 × i, so over the loop each position meets all 256 values beside
    // changing neighbours; bytes 6 and 13 change too but appear nowhere in the text.
    for (std::size_t i = 0; i < 14; ++i) frame[i] = static_cast<std::uint8_t>(b + 37 * i);
    std::string expected;
    for (std::size_t i = 0; i < 6; ++i) expected += Ax25AddressChar(frame[i]);
    expected += " -> ";
    for (std::size_t i = 7; i < 13; ++i) expected += Ax25AddressChar(frame[i]);
    EXPECT_EQ(Decode(frame).Callsigns(), expected) << "first byte " << b;
  }
}

// Receive times longer than 19 characters are cut to 19; shorter ones are kept whole, the empty
// one too.
TEST(DecodeBeacon, KeepsTheFirst19CharactersOfTheReceiveTime) {
  EXPECT_EQ(Decode(WorkedExample(), "").RxTime(), "");
  EXPECT_EQ(Decode(WorkedExample(), "12:00").RxTime(), "12:00");
  EXPECT_EQ(Decode(WorkedExample(), "2018-12-22 20:15:3").RxTime(), "2018-12-22 20:15:3");
  EXPECT_EQ(Decode(WorkedExample(), "2018-12-22 20:15:33").RxTime(), "2018-12-22 20:15:33");
  EXPECT_EQ(Decode(WorkedExample(), "2018-12-22 20:15:33 UTC and more").RxTime(),
            "2018-12-22 20:15:33");
}

}  // namespace
}  // namespace tovrik
