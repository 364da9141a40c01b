// Tests of the plot's time series: the axis times, what is left off, appending.
#include "window/plot/time_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utc_time.h"
#include "decoding/load_state.h"
#include "window/plot/plot_texts.h"

namespace tovrik {
namespace {

// A record whose receive time goes into `texts`.
TelemetryRecord Record(RecordTexts& texts, std::string_view rxTime,
                       std::optional<std::uint32_t> obc, std::uint8_t voltage = 90) {
  // The receive time goes into texts, not into the record; the seven channel bytes are `voltage`
  // followed by 1 to 6.
  TelemetryRecord record;
  texts.SetRxTime(record, rxTime);
  record.SetObcSeconds(obc);
  record.Values.raw = {voltage, 1, 2, 3, 4, 5, 6};
  return record;
}

// The on-board seconds of a time written as a receive time.
std::uint32_t ObcAt(std::string_view time) {
  // value() needs a text ParseRxTime understands; the difference from kObcEpochUnixSeconds is the
  // on-board reading that matches that time.
  return static_cast<std::uint32_t>(ParseRxTime(time).value() - kObcEpochUnixSeconds);
}

// Record indexes of the points, in the series' order.
std::vector<std::uint32_t> RecordsOf(const TimeSeries& series) {
  std::vector<std::uint32_t> records;
  for (std::size_t i = 0; i < series.size(); ++i) records.push_back(series.record(i));
  return records;
}

// A SatNOGS export read after a KISS log: neither in time order, some without a time.
LoadState MixedLoad() {
  // Record 1 has no receive time, records 2 and 3 no on-board time, and record 3's receive time
  // lacks a date, so each axis can place just three of the five.
  LoadState load;
  RecordTexts& texts = load.texts;
  load.Records = {
      Record(texts, "2024-03-10 09:41:03", ObcAt("2024-03-10 09:40:00"), 91),
      Record(texts, "", 50, 92),
      Record(texts, "2018-12-22 20:15:33", std::nullopt, 93),
      Record(texts, "20:15:33", std::nullopt, 94),
      Record(texts, "2024-03-10 09:41:00", ObcAt("2024-03-10 09:40:30"), 95),
  };
  return load;
}
const LoadState kLoad = MixedLoad();

TEST(TimeSeries, SortsByTheAxisTimeAndLeavesOffBeaconsWithoutOne) {
  // On the receive axis records 1 and 3 are left off and the rest sort 2018 before 2024; on the
  // on-board axis records 2 and 3 are, and record 1's 50 seconds reads 2000-01-01 12:00:50, before
  // the others.
  const struct {
    TimeAxis axis;
    std::vector<std::uint32_t> records;
    std::vector<std::string_view> times;
    std::size_t leftOff;
  } cases[] = {
      {TimeAxis::kReceive,
       {2, 4, 0},
       {"2018-12-22 20:15:33", "2024-03-10 09:41:00", "2024-03-10 09:41:03"},
       2},
      {TimeAxis::kOnBoard,
       {1, 0, 4},
       {"2000-01-01 12:00:50", "2024-03-10 09:40:00", "2024-03-10 09:40:30"},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.axis));
    TimeSeries series;
    series.Build(kLoad.Records, kLoad.texts, c.axis);
    EXPECT_EQ(RecordsOf(series), c.records);
    ASSERT_EQ(series.size(), c.times.size());
    for (std::size_t i = 0; i < series.size(); ++i) {
      EXPECT_EQ(TimeText(series.time(i)).toStdString(), c.times[i]);
      // Channel bytes are reordered with the points, so on the receive axis raw(0) reads 93, 95,
      // 91.
      EXPECT_EQ(series.raw(0)[i], kLoad.Records[c.records[i]].Values.raw[0])
          << "bytes follow the sort";
    }
    EXPECT_EQ(series.leftOff(), c.leftOff);
  }
}

TEST(TimeSeries, LeavesOffImplausibleOnBoardTimesOnThatAxisOnly) {
  // The on-board time may be up to 365 days before the receive time (from 2023-03-11 the span
  // crosses 2024-02-29) and up to one day after, both ends included; one second more either way is
  // implausible, and without a usable receive time nothing is judged.
  const struct {
    const char* name;
    std::string_view rxTime;
    std::optional<std::uint32_t> obc;
    bool implausible;
  } cases[] = {
      {"a clock a minute late", "2024-03-10 09:41:03", ObcAt("2024-03-10 09:40:03"), false},
      {"a year before", "2024-03-10 09:41:03", ObcAt("2023-03-11 09:41:03"), false},
      {"more than a year before", "2024-03-10 09:41:03", ObcAt("2023-03-11 09:41:02"), true},
      {"a day after", "2024-03-10 09:41:03", ObcAt("2024-03-11 09:41:03"), false},
      {"more than a day after", "2024-03-10 09:41:03", ObcAt("2024-03-11 09:41:04"), true},
      {"a reset clock", "2024-03-10 09:41:03", 86400, true},
      {"no receive time", "", 86400, false},
      {"a receive time not understood", "09:41:03", 86400, false},
      {"no on-board time", "2024-03-10 09:41:03", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadState load;
    load.Records = {Record(load.texts, c.rxTime, c.obc)};
    EXPECT_EQ(ImplausibleObcTime(load.Records[0], load.texts), c.implausible);
    TimeSeries onBoard;
    onBoard.Build(load.Records, load.texts, TimeAxis::kOnBoard);
    // A point is shown only for an on-board time that is present and plausible.
    EXPECT_EQ(onBoard.size(), c.obc && !c.implausible ? 1u : 0u);
    EXPECT_EQ(onBoard.implausible(), c.implausible ? 1u : 0u);
    // Implausible beacons count in leftOff too, as do those without an on-board time.
    EXPECT_EQ(onBoard.leftOff(), onBoard.size() == 1 ? 0u : 1u) << "counted with the others";
    TimeSeries receive;
    receive.Build(load.Records, load.texts, TimeAxis::kReceive);
    EXPECT_EQ(receive.implausible(), 0u) << "the receive axis does not use the clock";
  }
  EXPECT_EQ(ImplausibleText(3), "3 beacons with an implausible on-board time are not shown");
  EXPECT_EQ(ImplausibleText(1), "1 beacon with an implausible on-board time is not shown");
  EXPECT_EQ(ImplausibleText(0), "");
}

TEST(TimeSeries, KeepsEachPointsStationAndSplitsByIt) {
  LoadState load;
  // Receive times run from 09:41:09 down to 09:41:04, so the series reverses the records, whose
  // stations go 0, 1, 2, 0, 1, 2.
  for (int i = 0; i < 6; ++i) {
    load.Records.push_back(Record(load.texts, "2024-03-10 09:41:0" + std::to_string(9 - i), 1,
                                  static_cast<std::uint8_t>(90 + i)));
    load.Records.back().SetStation(static_cast<std::uint16_t>(i % 3));
  }
  const RecordStore& records = load.Records;
  TimeSeries series;
  series.Build(records, load.texts, TimeAxis::kReceive);
  EXPECT_EQ(series.StationCounts(), (std::vector<std::size_t>{2, 2, 2}));
  // Station 0 to part 1, station 2 to part 0, station 1 nowhere.
  const std::vector<std::size_t> partOf = {1, 2, 0};
  // partOf is indexed by station, and a part number of 2 with two parts sends that station
  // nowhere; each part keeps time order, part 0 holding records 5 and 2, part 1 records 3 and 0.
  const std::vector<TimeSeries> parts = series.Split(partOf, 2);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(RecordsOf(parts[0]), (std::vector<std::uint32_t>{5, 2}));
  EXPECT_EQ(RecordsOf(parts[1]), (std::vector<std::uint32_t>{3, 0}));
  for (const TimeSeries& part : parts) {
    EXPECT_TRUE(std::is_sorted(part.times().begin(), part.times().end()));
    for (std::size_t p = 0; p < part.size(); ++p) {
      EXPECT_EQ(part.raw(0)[p], records[part.record(p)].Values.raw[0]);
      EXPECT_EQ(part.station(p), records[part.record(p)].Station());
    }
  }
}

TEST(TimeSeries, LeavesOutMergedRecordsWithoutCountingThemAsLeftOff) {
  // kept is read by record index: records 1 and 2 are dropped uncounted, and record 3 is kept but
  // has no dated receive time, so it alone is left off.
  const std::vector<std::uint8_t> kept = {1, 0, 0, 1, 1};
  TimeSeries series;
  series.Build(kLoad.Records, kLoad.texts, TimeAxis::kReceive, kept);
  EXPECT_EQ(RecordsOf(series), (std::vector<std::uint32_t>{4, 0}));
  EXPECT_EQ(series.leftOff(), 1u);
}

TEST(TimeSeries, AppendsOnlyWhatComesAfterItsLastPoint) {
  LoadState load;
  RecordStore& records = load.Records;
  records = {Record(load.texts, "2024-03-10 09:41:00", 1),
             Record(load.texts, "2024-03-10 09:41:05", 2)};
  TimeSeries series;
  series.Build(records, load.texts, TimeAxis::kReceive);
  records.push_back(Record(load.texts, "2024-03-10 09:41:10", 3));
  records.push_back(Record(load.texts, "", 4));
  // Append takes records from index 2 on: 09:41:10 follows the last point and is added, while the
  // empty time is left off.
  ASSERT_TRUE(series.Append(records, load.texts, 2));
  EXPECT_EQ(RecordsOf(series), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(series.leftOff(), 1u);

  records.push_back(Record(load.texts, "2024-03-10 09:41:01", 5));
  // Record 4's 09:41:01 is before the last point at 09:41:10, so Append refuses and the series
  // keeps its points and its leftOff.
  EXPECT_FALSE(series.Append(records, load.texts, 4))
      << "a point before the last needs a new build";
  EXPECT_EQ(series.size(), 3u);
  EXPECT_EQ(series.leftOff(), 1u);
  // PointOf matches both the time and the record index, so record 1 is not found at record 2's
  // time.
  EXPECT_EQ(series.PointOf(series.time(2), 2), std::optional<std::size_t>(2));
  EXPECT_EQ(series.PointOf(series.time(2), 1), std::nullopt);
}

// The block summaries follow the points through builds and appends: a range's statistics
// from them are those of the channel bytes shown now, not of an earlier build.
TEST(TimeSeries, BlockSummariesFollowBuildsAndAppends) {
  LoadState load;
  RecordStore& records = load.Records;
  // On-board times rise by one second from 06:00:00, within a year before the shared receive time,
  // so every record is plausible on the on-board axis; channel 0 cycles bytes 100 to 106.
  for (int i = 0; i < 3 * static_cast<int>(ByteBlocks::kBlockSize); ++i) {
    records.push_back(Record(load.texts, "2024-03-10 09:41:00",
                             ObcAt("2024-03-10 06:00:00") + static_cast<std::uint32_t>(i),
                             static_cast<std::uint8_t>(100 + i % 7)));
  }
  const auto expectSummariesOfPoints = [](const TimeSeries& series) {
    for (std::size_t c = 0; c < kChannelCount; ++c) {
      // Each channel's summaries must cover exactly the points and, over an unbounded range, give
      // the scan's mean and extreme points.
      ASSERT_EQ(series.blocks(c).size(), series.size()) << c;
      const RangeStatistics summed =
          StatisticsOf(series.times(), series.raw(c), series.blocks(c), c, -1e300, 1e300);
      const RangeStatistics scanned = StatisticsOf(series.times(), series.raw(c), c, -1e300, 1e300);
      EXPECT_EQ(summed.mean, scanned.mean) << c;
      EXPECT_EQ(summed.lowestPoint, scanned.lowestPoint) << c;
      EXPECT_EQ(summed.highestPoint, scanned.highestPoint) << c;
    }
  };
  TimeSeries series;
  series.Build(std::span(records).first(5000), load.texts, TimeAxis::kOnBoard);
  expectSummariesOfPoints(series);
  ASSERT_TRUE(series.Append(records, load.texts, 5000));
  expectSummariesOfPoints(series);
  // Rewriting channel 0 to 7 before the rebuild shows the summaries are remade from the new bytes,
  // not kept from the earlier build.
  for (TelemetryRecord& record : records) record.Values.raw[0] = 7;
  series.Build(std::span(records).first(9000), load.texts, TimeAxis::kOnBoard);
  expectSummariesOfPoints(series);
  EXPECT_EQ(StatisticsOf(series.times(), series.raw(0), series.blocks(0), 0, -1e300, 1e300).count,
            9000u);
}

// A series of a large load keeps its arrays in whole pages of their own once they outgrow the
// heap's blocks: growing past that size by appends, out of order, and split by station, every
// point keeps its time, record, station and bytes.
TEST(TimeSeries, KeepsEveryPointWhenItsArraysOutgrowTheHeap) {
  // Enough points that the times outgrow a large block (4 MiB) as they are appended.
  constexpr std::uint32_t kCount = 600'000;
  LoadState load;
  RecordStore& records = load.Records;
  // 600,000 times of 8 bytes are 4,800,000 bytes, past 4 MiB (4,194,304), and the crossing comes
  // during the last append, after 450,250 points.
  records.resize(kCount);
  const std::uint32_t start = ObcAt("2024-03-10 06:00:00");
  for (std::uint32_t i = 0; i < kCount; ++i) {
    // Pairs swapped in time: each append sorts what it adds.
    records[i].SetObcSeconds(start + (i ^ 1u));
    for (std::size_t c = 0; c < kChannelCount; ++c) {
      // The bytes depend on both index and channel, so a point paired with the wrong record or
      // channel would mismatch.
      records[i].Values.raw[c] = static_cast<std::uint8_t>(i * (c + 3) >> 4);
    }
    records[i].SetStation(static_cast<std::uint16_t>(i % 3));
  }
  TimeSeries series;
  series.Build(std::span(records).first(1000), load.texts, TimeAxis::kOnBoard);
  // Appends start at 1000, 150,750, 300,500 and 450,250; all are even, so no swapped pair
  // straddles two appends and each chunk comes after the last point, as Append requires.
  for (std::size_t from = 1000; from < kCount; from += 149'750) {
    ASSERT_TRUE(series.Append(
        std::span(records).first(std::min<std::size_t>(from + 149'750, kCount)), load.texts, from));
  }
  ASSERT_EQ(series.size(), kCount);
  // Stations 0 and 2 go to part 0 and station 1 to part 1, 200,000 points each.
  const std::vector<std::size_t> partOf = {0, 1, 0};
  const std::vector<TimeSeries> parts = series.Split(partOf, 2);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].size() + parts[1].size(), kCount);
  // One count of mismatches instead of an expectation per point keeps a failure to one message
  // over 1.2 million checks.
  std::size_t mismatches = 0;
  const TimeSeries* const all[] = {&series, &parts[0], &parts[1]};
  for (const TimeSeries* shown : all) {
    EXPECT_TRUE(std::is_sorted(shown->times().begin(), shown->times().end()));
    for (std::size_t p = 0; p < shown->size(); ++p) {
      const TelemetryRecord& record = records[shown->record(p)];
      bool same = shown->time(p) == TimeOf(record, load.texts, TimeAxis::kOnBoard) &&
                  shown->station(p) == record.Station();
      for (std::size_t c = 0; c < kChannelCount; ++c) {
        same = same && shown->raw(c)[p] == record.Values.raw[c];
      }
      mismatches += same ? 0 : 1;
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(series.record(0), 1u);
  EXPECT_EQ(parts[0].StationCounts(), (std::vector<std::size_t>{200'000, 0, 200'000}));
  // Part 1's counts have two entries, for stations 0 and 1.
  EXPECT_EQ(parts[1].StationCounts(), (std::vector<std::size_t>{0, 200'000}));
}

}  // namespace
}  // namespace tovrik
