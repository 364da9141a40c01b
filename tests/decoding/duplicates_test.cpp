// Tests of merging beacons heard more than once.
#include "decoding/duplicates.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/load_state.h"

namespace tovrik {
namespace {

struct Heard {
  std::string_view rxTime;
  std::optional<std::uint32_t> obc = 86400;
  std::uint8_t voltage = 90;
  std::string_view source = "SAT1  ";
};

TelemetryRecord RecordOf(const Heard& heard, RecordTexts& texts) {
  TelemetryRecord record;
  texts.SetCallsigns(record, "CQ     -> " + std::string(heard.source));
  texts.SetRxTime(record, heard.rxTime);
  record.SetObcSeconds(heard.obc);
  record.Values.raw = {heard.voltage, 120, 4, 2, 145, 51, 100};
  return record;
}

LoadState LoadOf(const std::vector<Heard>& heard) {
  LoadState load;
  for (const Heard& h : heard) load.Records.push_back(RecordOf(h, load.texts));
  return load;
}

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
    EXPECT_EQ(merged.merged, load.RecordCount() - c.kept.size());
  }
}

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
  const std::size_t keptFor[] = {3, 1, 1, 3, 4};
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(merger.KeptFor(records, load.texts, i), keptFor[i]);
  EXPECT_EQ(MergeDuplicates(records, load.texts).kept, (std::vector<std::size_t>{1, 3, 4}))
      << "added in parts or at once, the same records are kept";
}

TEST(DuplicateMerger, KeepsDistinctTransmissionsApartPastTheTablesGrowth) {
  LoadState load;
  for (std::uint32_t i = 0; i < 5000; ++i) {
    load.Records.push_back(RecordOf(
        {"2024-03-10 09:41:03", 86400 + i / 2, static_cast<std::uint8_t>(i % 2)}, load.texts));
  }
  // Every record again, heard later by another station.
  const std::size_t distinct = load.RecordCount();
  for (std::size_t i = 0; i < distinct; ++i) {
    TelemetryRecord again = load.Records[i];
    load.texts.SetRxTime(again, "2024-03-10 09:45:00");
    load.Records.push_back(again);
  }
  const MergedRecords merged = MergeDuplicates(load.Records, load.texts);
  EXPECT_EQ(merged.merged, distinct);
  ASSERT_EQ(merged.kept.size(), distinct);
  EXPECT_EQ(merged.kept.back(), distinct - 1);
}

}  // namespace
}  // namespace tovrik
