// Tests of the texts a load's records share: the tables of receive times and call signs, and
// records carried with their texts from one load into another.
#include "decoding/record_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/kiss_reader.h"
#include "decoding/load_state.h"
#include "support/fixtures.h"

namespace tovrik {
namespace {

using testing::Bytes;

TEST(TextTable, GivesTheLastTextsIndexAgainAndAnyOtherANewOne) {
  TextTable<19> table;
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.Text(0), "");
  EXPECT_EQ(table.Add(""), 0u) << "the empty text is always there";

  const std::uint32_t a = table.Add("2024-03-10 09:41:03");
  EXPECT_NE(a, 0u);
  EXPECT_EQ(table.Add("2024-03-10 09:41:03"), a);
  EXPECT_EQ(table.Add(std::string("2024-03-10 09:41:03 UTC")), a) << "the same once cut";
  const std::uint32_t b = table.Add("2024-03-10 09:41:04");
  EXPECT_NE(b, a);
  const std::uint32_t brief = table.Add("09:41");
  EXPECT_NE(brief, b);
  EXPECT_EQ(table.Add("09:41"), brief) << "shorter texts alike";
  EXPECT_EQ(table.Add(""), 0u);
  const std::uint32_t again = table.Add("2024-03-10 09:41:03");
  EXPECT_NE(again, a) << "only the text added last is looked for";
  EXPECT_NE(again, b);
  EXPECT_EQ(table.Text(again), table.Text(a));
  EXPECT_EQ(table.Text(b), "2024-03-10 09:41:04");

  // Texts that begin alike but differ in length are different texts.
  const std::uint32_t shorter = table.Add("2024-03-10 09:41:0");
  EXPECT_NE(shorter, again);
  EXPECT_EQ(table.Text(shorter), "2024-03-10 09:41:0");
  const std::uint32_t full = table.Add("2024-03-10 09:41:03");
  EXPECT_NE(full, shorter);
  EXPECT_EQ(table.Text(full), "2024-03-10 09:41:03");

  EXPECT_EQ(table.Text(static_cast<std::uint32_t>(table.size())), "");
  EXPECT_EQ(table.Text(UINT32_MAX), "");
}

TEST(TextTable, ClearKeepsOnlyTheLastTextAtItsIndex) {
  TextTable<19> table;
  table.Clear();  // nothing added yet: still only the empty text
  EXPECT_EQ(table.size(), 1u);
  const std::uint32_t a = table.Add("2024-03-10 09:41:03");
  const std::uint32_t b = table.Add("2024-03-10 09:41:04");
  table.Clear();
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.Text(a), "") << "dropped";
  EXPECT_EQ(table.Text(b), "2024-03-10 09:41:04") << "the last text keeps its index";
  EXPECT_EQ(table.Add("2024-03-10 09:41:04"), b);
  EXPECT_EQ(table.Text(0), "");

  const std::uint32_t c = table.Add("2024-03-10 09:41:05");
  EXPECT_GT(c, b) << "an index is never given twice";
  const std::uint32_t d = table.Add("2024-03-10 09:41:06");
  EXPECT_EQ(table.Text(b), "2024-03-10 09:41:04");
  EXPECT_EQ(table.Text(c), "2024-03-10 09:41:05");
  EXPECT_EQ(table.Text(d), "2024-03-10 09:41:06");
  table.Clear();
  table.Clear();  // twice in a row changes nothing more
  EXPECT_EQ(table.Text(c), "");
  EXPECT_EQ(table.Text(d), "2024-03-10 09:41:06");
  EXPECT_EQ(table.Text(d + 1), "");
  EXPECT_GT(table.Add("2024-03-10 09:41:03"), d);
}

TEST(RecordTexts, KeepTimesAndCallSignsUpToTheirLengthsExactly) {
  const struct {
    std::string_view text;
    std::string_view time;       // as the receive time keeps it
    std::string_view callsigns;  // as the call signs keep it
  } cases[] = {
      {"T", "T", "T"},
      {"2024-03-10 09:41:0", "2024-03-10 09:41:0", "2024-03-10 09:41"},
      {"2024-03-10 09:41:03", "2024-03-10 09:41:03", "2024-03-10 09:41"},
      {"2024-03-10 09:41:03.250Z", "2024-03-10 09:41:03", "2024-03-10 09:41"},
      {"CQ     -> TOVRIK", "CQ     -> TOVRIK", "CQ     -> TOVRIK"},
      {"CQ     -> TOVRIK-1", "CQ     -> TOVRIK-1", "CQ     -> TOVRIK"},
      {"CQ     -> TOVRI", "CQ     -> TOVRI", "CQ     -> TOVRI"},
      {"", "", ""},
  };
  RecordTexts texts;
  std::vector<TelemetryRecord> records;
  for (const auto& c : cases) {
    TelemetryRecord& record = records.emplace_back();
    texts.SetRxTime(record, c.text);
    texts.SetCallsigns(record, c.text);
  }
  // Read back only once all are added: a later text must not disturb an earlier one.
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(texts.RxTime(records[i]), cases[i].time);
    EXPECT_EQ(texts.Callsigns(records[i]), cases[i].callsigns);
  }
  TelemetryRecord foreign;
  foreign.SetRxTimeIndex(1000);
  foreign.SetCallsignsIndex(1000);
  EXPECT_EQ(texts.RxTime(foreign), "") << "an index the table lacks";
  EXPECT_EQ(texts.Callsigns(foreign), "");
}

// A load of `count` records whose times and call signs start at `first`.
LoadState LoadOf(int count, int first, std::string_view source) {
  LoadState load;
  for (int i = 0; i < count; ++i) {
    TelemetryRecord& record = load.Records.emplace_back();
    load.texts.SetRxTime(record, testing::RxTimeAt(first + i / 2));
    load.texts.SetCallsigns(record, "CQ     -> " + std::string(source) + std::to_string(i % 3));
    record.Values.raw[0] = static_cast<std::uint8_t>(first + i);
  }
  return load;
}

TEST(LoadState, AppendFromCarriesEachRecordsTextsIntoTheTarget) {
  const LoadState a = LoadOf(7, 100, "AAAAA");
  const LoadState b = LoadOf(5, 200, "BBBBB");
  LoadState target = LoadOf(4, 0, "OWNNN");
  const LoadState before = target;
  const std::vector<std::pair<const LoadState*, std::size_t>> taken = {
      {&a, 0}, {&a, 1}, {&b, 0}, {&a, 2}, {&b, 4}, {&b, 1}, {&a, 6}, {&a, 6}, {&b, 0}};
  for (const auto& [from, index] : taken) target.AppendFrom(from->Records[index], from->texts);

  ASSERT_EQ(target.RecordCount(), before.RecordCount() + taken.size());
  for (std::size_t i = 0; i < before.RecordCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(target.RxTime(target.Records[i]), before.RxTime(before.Records[i]));
    EXPECT_EQ(target.Callsigns(target.Records[i]), before.Callsigns(before.Records[i]));
  }
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const auto& [from, index] = taken[i];
    const TelemetryRecord& record = target.Records[before.RecordCount() + i];
    const TelemetryRecord& original = from->Records[index];
    SCOPED_TRACE(i);
    EXPECT_EQ(target.RxTime(record), from->RxTime(original));
    EXPECT_EQ(target.Callsigns(record), from->Callsigns(original));
    EXPECT_EQ(record.Values, original.Values);
  }
}

// The live session drains its store (and the texts only it named) after every read; the
// window carries the records over.
// Cut anywhere, the records read what the whole log decoded at once reads.
TEST(LoadState, AKissStreamDecodedInDrainedPiecesReadsAsTheWholeLog) {
  const auto beacon = [](std::string_view source, std::uint8_t voltage) {
    Bytes frame = testing::Beacon({voltage, 0, 0, 0, 0, 0, 0});
    for (std::size_t i = 0; i < 6; ++i) frame[7 + i] = static_cast<std::uint8_t>(source[i] << 1);
    return testing::KissDataFrame(frame);
  };
  const Bytes wire = testing::Concat({
      beacon("SAT1  ", 1),  // before any time frame
      testing::KissTimeFrame("2024-03-10 09:41:03"),
      beacon("SAT1  ", 2),
      beacon("SAT2  ", 3),
      testing::KissTimeFrame("2024-03-10 09:41:33"),  // between two beacons of one piece
      beacon("SAT1  ", 4),
      beacon("SAT1  ", 5),
      testing::KissTimeFrame("2024-03-10 09:41:03"),  // a time seen before, not last
      beacon("SAT2  ", 6),
      testing::KissTimeFrame("2024-03-10 09:42:03 and more"),
      beacon("SAT1  ", 7),
  });
  LoadState whole;
  DecodeKissBytes(wire, whole);
  ASSERT_EQ(whole.RecordCount(), 7u);
  EXPECT_EQ(whole.RxTime(whole.Records[0]), "");
  EXPECT_EQ(whole.RxTime(whole.Records[3]), "2024-03-10 09:41:33");
  EXPECT_EQ(whole.Callsigns(whole.Records[5]), "CQ     -> SAT2  ");
  EXPECT_EQ(whole.RxTime(whole.Records[6]), "2024-03-10 09:42:03");

  const LoadState own = LoadOf(1, 0, "OWNNN");
  for (const std::size_t piece : {1u, 7u, 40u, 53u, 120u}) {
    SCOPED_TRACE(piece);
    LoadState decoded;
    LoadState shown;  // already showing a record of its own
    shown.AppendFrom(own.Records[0], own.texts);
    KissStreamDecoder decoder(decoded);
    for (std::size_t at = 0; at < wire.size(); at += piece) {
      decoder.Feed(std::span(wire).subspan(at, std::min(piece, wire.size() - at)));
      for (const TelemetryRecord& record : decoded.Records) shown.AppendFrom(record, decoded.texts);
      decoded.ClearRecords();
      // Emptied, it keeps no more than the texts in force: a long session stays small.
      EXPECT_LE(decoded.texts.rxTimes.size(), 2u);
      EXPECT_LE(decoded.texts.callsigns.size(), 2u);
    }
    decoder.Finish();
    for (const TelemetryRecord& record : decoded.Records) shown.AppendFrom(record, decoded.texts);

    ASSERT_EQ(shown.RecordCount(), 1 + whole.RecordCount());
    EXPECT_EQ(shown.RxTime(shown.Records[0]), testing::RxTimeAt(0));
    for (std::size_t i = 0; i < whole.RecordCount(); ++i) {
      SCOPED_TRACE(i);
      const TelemetryRecord& record = shown.Records[1 + i];
      EXPECT_EQ(shown.RxTime(record), whole.RxTime(whole.Records[i]));
      EXPECT_EQ(shown.Callsigns(record), whole.Callsigns(whole.Records[i]));
      EXPECT_EQ(record.Values, whole.Records[i].Values);
    }
  }
}

// A frame cut short by the end of the stream is decoded by Finish, after the owner may have
// emptied the store and added texts of its own: it still gets the time in force.
TEST(LoadState, AFrameFinishedAfterTheStoreWasEmptiedKeepsTheTimeInForce) {
  const Bytes beacon = testing::KissDataFrame(testing::Beacon({1, 0, 0, 0, 0, 0, 0}));
  Bytes wire = testing::Concat({testing::KissTimeFrame("2024-03-10 09:41:03"), beacon});
  wire.pop_back();  // the last FEND: the beacon ends with the stream
  LoadState load;
  KissStreamDecoder decoder(load);
  decoder.Feed(wire);
  ASSERT_EQ(load.RecordCount(), 0u);
  TelemetryRecord own;
  load.texts.SetRxTime(own, "2024-03-10 10:00:00");  // the owner's text, added last
  load.ClearRecords();
  decoder.Finish();
  ASSERT_EQ(load.RecordCount(), 1u);
  EXPECT_EQ(load.RxTime(load.Records[0]), "2024-03-10 09:41:03");
}

}  // namespace
}  // namespace tovrik
