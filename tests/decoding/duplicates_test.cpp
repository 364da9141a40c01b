// Tests of merging beacons heard more than once.
#include "decoding/duplicates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/utc_time.h"
#include "decoding/load_state.h"

namespace tovrik {
namespace {

// One reception of a beacon. The defaults make any two receptions the same transmission, so each
// case sets only the fields it varies; `voltage` is the raw byte of channel 0.
struct Heard {
  std::string_view rxTime;
  std::optional<std::uint32_t> obc = 86400;
  std::uint8_t voltage = 90;
  std::string_view source = "SAT1  ";
};

// The call-sign text takes the decoder's layout of six characters, " -> " and six more. Channels 1
// to 6 are fixed, so among these records only channel 0 can differ.
TelemetryRecord RecordOf(const Heard& heard, RecordTexts& texts) {
  TelemetryRecord record;
  texts.SetCallsigns(record, "CQ     -> " + std::string(heard.source));
  texts.SetRxTime(record, heard.rxTime);
  record.SetObcSeconds(heard.obc);
  record.Values.raw = {heard.voltage, 120, 4, 2, 145, 51, 100};
  return record;
}

// Every record's texts go into the load's one shared `texts`.
LoadState LoadOf(const std::vector<Heard>& heard) {
  LoadState load;
  for (const Heard& h : heard) load.Records.push_back(RecordOf(h, load.texts));
  return load;
}

// Records repeat when call signs, on-board seconds and channels all agree; records with no
// on-board time are never merged. Of repeats, the one with the earliest receive time that parses
// is kept; an empty or unparsable time loses to any time that parses, and on equal times the first
// read stays.
TEST(MergeDuplicates, KeepsEachTransmissionOnceAtItsEarliestReceiveTime) {
  const struct {
    const char* name;
    std::vector<Heard> heard;
    std::vector<std::size_t> kept;
  } cases[] = {
      {"three stations, the earliest read second",
       {{"2024-03-10 09:41:05"}, {"2024-03-10 09:41:03"}, {"2024-03-10 09:41:04"}},
       {1}},
      {"one channel byte differs",
       {{"2024-03-10 09:41:05"}, {"2024-03-10 09:41:03", 86400, 91}},
       {0, 1}},
      {"the source call sign differs",
       {{"2024-03-10 09:41:05"}, {"2024-03-10 09:41:03", 86400, 90, "SAT2  "}},
       {0, 1}},
      {"the on-board time differs",
       {{"2024-03-10 09:41:05"}, {"2024-03-10 09:41:03", 86401}},
       {0, 1}},
      {"no on-board time: nothing says they repeat",
       {{"2024-03-10 09:41:05", std::nullopt}, {"2024-03-10 09:41:03", std::nullopt}},
       {0, 1}},
      {"a usable receive time beats none", {{""}, {"garbage"}, {"2024-03-10 09:41:09"}}, {2}},
      {"equal times: the first read", {{"2024-03-10 09:41:03"}, {"2024-03-10 09:41:03"}}, {0}},
      {"dates are compared, not only times",
       {{"2024-03-10 09:41:03"}, {"2018-12-22 20:15:33"}},
       {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadState load = LoadOf(c.heard);
    const MergedRecords merged = MergeDuplicates(load.Records, load.texts);
    EXPECT_EQ(merged.kept, c.kept);
    // Every record not kept counts as merged.
    EXPECT_EQ(merged.merged, load.RecordCount() - c.kept.size());
  }
}

// Each Add is given all records so far, with its last argument the index of the first new one.
// Here the call returns false while new records merge into kept ones or start new transmissions,
// and true once record 3 replaces record 0.
TEST(DuplicateMerger, MergesRecordsAddedLaterWithThoseBefore) {
  // Two transmissions, each heard by a KISS log and two stations of an export.
  const LoadState load = LoadOf({
      {"2024-03-10 09:41:04", 86400},
      {"2024-03-10 09:41:20", 86415},
      {"2024-03-10 09:41:21", 86415},  // later: merged into 1
      {"2024-03-10 09:41:03", 86400},  // earlier: takes the place of 0
      {"2024-03-10 09:41:30", 86430},  // a transmission not heard before
  });
  const std::span<const TelemetryRecord> records = load.Records;
  DuplicateMerger merger;
  EXPECT_FALSE(merger.Add(records.first(2), load.texts, 0));
  EXPECT_FALSE(merger.Add(records.first(3), load.texts, 2));
  EXPECT_TRUE(merger.Add(records, load.texts, 3))
      << "a record received earlier replaces the kept one";
  EXPECT_EQ(merger.merged(), 2u);
  EXPECT_EQ(std::vector<std::uint8_t>(merger.keptFlags().begin(), merger.keptFlags().end()),
            (std::vector<std::uint8_t>{0, 1, 0, 1, 1}));
  // KeptFor gives the index kept for a record's transmission, its own index when it is the one
  // kept.
  const std::size_t keptFor[] = {3, 1, 1, 3, 4};
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(merger.KeptFor(records, load.texts, i), keptFor[i]);
  // MergeDuplicates over the whole span must agree with the merger fed in parts.
  EXPECT_EQ(MergeDuplicates(records, load.texts).kept, (std::vector<std::size_t>{1, 3, 4}))
      << "added in parts or at once, the same records are kept";
}

TEST(DuplicateMerger, KeepsDistinctTransmissionsApartPastTheTablesGrowth) {
  // 5,000 transmissions differing in one bit of a channel or a second on board, then each
  // heard again: later (merged into the first) or, every third, earlier (taking its place).
  LoadState load;
  constexpr std::uint32_t kDistinct = 5000;
  // Pairs of records share a second, i / 2, and differ in the low bit of channel 0, i % 2, so no
  // two of the first 5,000 repeat.
  for (std::uint32_t i = 0; i < kDistinct; ++i) {
    load.Records.push_back(RecordOf(
        {"2024-03-10 09:41:03", 86400 + i / 2, static_cast<std::uint8_t>(i % 2)}, load.texts));
  }
  for (std::uint32_t i = 0; i < kDistinct; ++i) {
    TelemetryRecord again = load.Records[i];
    // A copy with the earlier time takes the original's place; one with the later time merges into
    // it.
    load.texts.SetRxTime(again, i % 3 == 0 ? "2024-03-10 09:40:00" : "2024-03-10 09:45:00");
    load.Records.push_back(again);
  }
  const std::span<const TelemetryRecord> records = load.Records;
  // For i = 3 the copy 5003 is kept, received earlier; for i = 4 the original 4 stays and 5004
  // merges.
  const auto keptOf = [](std::uint32_t i) { return i % 3 == 0 ? i + kDistinct : i; };

  // The table grows from 1,024 slots to 16,384 as the records come: at once, in even pieces,
  // in pieces doubling from one record.
  const struct {
    const char* name;
    std::vector<std::size_t> pieceEnds;
  } cases[] = {
      {"at once", {2 * kDistinct}},
      {"in pieces of 700",
       {700, 1400, 2100, 2800, 3500, 4200, 4900, 5600, 6300, 7000, 7700, 8400, 9100, 9800, 10000}},
      {"in doubling pieces", {1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 10000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DuplicateMerger merger;
    std::size_t first = 0;
    for (const std::size_t end : c.pieceEnds) {
      // Moving `first` to `end` makes every record new in exactly one call.
      merger.Add(records.first(end), load.texts, first);
      first = end;
    }
    // Each transmission is heard twice, so exactly one of its records merges.
    EXPECT_EQ(merger.merged(), kDistinct);
    std::size_t wrong = 0;
    for (std::uint32_t i = 0; i < kDistinct; ++i) {
      // The copy of the pair that must not be kept.
      const std::uint32_t mergedOne = keptOf(i) == i ? i + kDistinct : i;
      // Mismatches are counted so that a failure gives one message rather than one per
      // transmission.
      if (!merger.IsKept(keptOf(i)) || merger.IsKept(mergedOne) ||
          merger.KeptFor(records, load.texts, i) != keptOf(i) ||
          merger.KeptFor(records, load.texts, i + kDistinct) != keptOf(i)) {
        ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0u) << "transmissions kept, merged or looked up wrongly";
  }
}

// Random loads with many repeats, merged in random pieces, against a plain map of each
// transmission to the record kept so far.
TEST(DuplicateMerger, AgreesWithAPlainMapOnRandomLoads) {
  // The fixed seed makes every run draw the same loads; pick(n) gives 0 to n − 1.
  std::mt19937 random(18);
  const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
  // The empty and "garbage" times never parse, so they lose to any time that does.
  const std::string_view times[] = {"2024-03-10 09:41:05", "2024-03-10 09:41:03", "", "garbage",
                                    "2024-03-10 09:40:59"};
  // "SAT1 " has five characters, so it makes a call-sign text unlike "SAT1  ".
  const std::string_view sources[] = {"SAT1  ", "SAT2  ", "SAT1 "};
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    LoadState load;
    const int count = 1 + pick(3000);
    for (int i = 0; i < count; ++i) {
      // Only 300 on-board seconds and 3 voltages are drawn, so most records repeat an earlier one;
      // about one in 20 has no on-board time.
      Heard heard{times[pick(5)], static_cast<std::uint32_t>(86400 + pick(300)),
                  static_cast<std::uint8_t>(pick(3)), sources[pick(3)]};
      if (pick(20) == 0) heard.obc = std::nullopt;
      load.Records.push_back(RecordOf(heard, load.texts));
    }
    const std::span<const TelemetryRecord> records = load.Records;

    using Key = std::tuple<std::string, std::uint32_t, std::uint8_t>;
    std::map<Key, std::size_t> keptOf;
    // Every record starts as kept; those with no on-board time are never looked at and stay so.
    std::vector<std::uint8_t> expected(records.size(), 1);
    std::size_t expectedMerged = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (!records[i].ObcSeconds()) continue;
      const Key key{std::string(load.Callsigns(records[i])), *records[i].ObcSeconds(),
                    records[i].Values.raw[0]};
      // A new key records this index as kept; for a repeat, `held` points at the index kept so
      // far.
      const auto [held, added] = keptOf.try_emplace(key, i);
      if (added) continue;
      ++expectedMerged;
      const auto mine = ParseRxTime(load.RxTime(records[i]));
      const auto theirs = ParseRxTime(load.RxTime(records[held->second]));
      // The newer record takes the place only if its time parses and the kept one's does not or is
      // strictly later; otherwise, ties included, the newer one is merged.
      if (mine && (!theirs || *mine < *theirs)) {
        expected[held->second] = 0;
        held->second = i;
      } else {
        expected[i] = 0;
      }
    }

    DuplicateMerger merger;
    for (std::size_t first = 0; first < records.size();) {
      // Pieces of 1 to 700 records, covering every record once.
      const std::size_t end = std::min(records.size(), first + 1 + pick(700));
      merger.Add(records.first(end), load.texts, first);
      first = end;
    }
    EXPECT_EQ(merger.merged(), expectedMerged);
    // The four-iterator std::equal also fails when the lengths differ.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), merger.keptFlags().begin(),
                           merger.keptFlags().end()));
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
      // A record with no on-board time is kept for itself.
      const std::size_t want = records[i].ObcSeconds()
                                   ? keptOf.at({std::string(load.Callsigns(records[i])),
                                                *records[i].ObcSeconds(), records[i].Values.raw[0]})
                                   : i;
      if (merger.KeptFor(records, load.texts, i) != want) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << "records looked up wrongly";
  }
}

}  // namespace
}  // namespace tovrik
