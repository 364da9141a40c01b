// The archive file itself: one row per frame, receive time and station (a missing receive
// time equal to another), reads in time order and by range, transactions that keep all or
// nothing, the values view, the share ledger and the quick choices' figures.
#include <gtest/gtest.h>

#include <cmath>

#include "archive/archive_import.h"
#include "archive/archive_load.h"
#include "archive/share_ledger.h"
#include "archive/store/archive_schema.h"
#include "archive_fixtures.h"
#include "decoding/channels.h"

namespace tovrik {
namespace {

using testing::AddRows;
using testing::NumberedFrame;
using testing::OpenTestArchive;
using testing::Query;
using testing::ReadAll;
using testing::TempDir;

constexpr std::int64_t kT = 1'710'061'200'000;  // 2024-03-10 09:00:00.000 UTC

// Station 0 is a placeholder; AddRows files every row under the station it is given.
ArchivedBeacon Row(std::uint32_t n, std::int64_t rxMs) { return {NumberedFrame(n), rxMs, 0}; }

TEST(ArchiveKey, OneRowPerFrameReceiveTimeAndStation) {
  struct Beacon {
    std::uint32_t frame;
    std::int64_t rxMs;
    const char* station;
  };
  const struct {
    const char* name;
    Beacon first, second;
    std::uint64_t newOnSecond;
  } cases[] = {
      {"the same beacon again", {1, kT, "DL1ABC"}, {1, kT, "DL1ABC"}, 0},
      {"no receive time equals no receive time",
       {1, kNoRxTime, "DL1ABC"},
       {1, kNoRxTime, "DL1ABC"},
       0},
      {"another station heard it", {1, kT, "DL1ABC"}, {1, kT, "OK1XYZ-JN79"}, 1},
      {"heard again a millisecond later", {1, kT, "DL1ABC"}, {1, kT + 1, "DL1ABC"}, 1},
      {"no receive time is no time of its own", {1, kNoRxTime, "DL1ABC"}, {1, 0, "DL1ABC"}, 1},
      {"another frame at the same time", {1, kT, "DL1ABC"}, {2, kT, "DL1ABC"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto archive = OpenTestArchive(dir / "archive.sqlite");
    // The first add goes into an empty archive, so it is always new.
    EXPECT_EQ(AddRows(*archive, {Row(c.first.frame, c.first.rxMs)}, c.first.station), 1u);
    // A different origin makes the second add its own transaction; whether it counts as new
    // depends only on frame, receive time and station.
    EXPECT_EQ(AddRows(*archive, {Row(c.second.frame, c.second.rxMs)}, c.second.station, "/other"),
              c.newOnSecond);
    EXPECT_EQ(testing::CountBeacons(dir / "archive.sqlite"),
              static_cast<std::int64_t>(1 + c.newOnSecond));
  }
}

TEST(ArchiveRead, InTimeOrderAndByRangeWithBothEndsIncluded) {
  TempDir dir;
  auto archive = OpenTestArchive(dir / "archive.sqlite");
  // Added out of order; the beacon without a receive time comes first in "everything".
  AddRows(*archive, {Row(3, kT + 2000), Row(1, kT), Row(9, kNoRxTime), Row(2, kT + 1000)});
  // Count must agree with the rows read; value_or(99) turns a failed Count into a mismatch.
  const auto times = [&](const ArchiveRange& range) {
    std::vector<std::int64_t> out;
    for (const ArchivedBeacon& b : ReadAll(*archive, range)) out.push_back(b.rxMs);
    ArchiveError error;
    EXPECT_EQ(archive->Count(range, error).value_or(99), out.size());
    return out;
  };
  using V = std::vector<std::int64_t>;
  EXPECT_EQ(times({}), (V{kNoRxTime, kT, kT + 1000, kT + 2000}));
  EXPECT_EQ(times({kT, kT + 1000}), (V{kT, kT + 1000}));
  // A range with any lower bound, even an open one, leaves out the beacon without a receive time;
  // only the empty range includes it.
  EXPECT_EQ(times({std::nullopt, kT + 1000}), (V{kT, kT + 1000}));
  // Both ends are inclusive, so a lower bound of kT + 1001 keeps only kT + 2000.
  EXPECT_EQ(times({kT + 1001, std::nullopt}), (V{kT + 2000}));
  EXPECT_EQ(times({kT + 3000, kT + 4000}), V{});
}

TEST(ArchiveWriter, KeepsAllOrNothing) {
  TempDir dir;
  auto archive = OpenTestArchive(dir / "archive.sqlite");
  ArchiveError error;
  {
    auto writer = archive->Begin("/data/half.kss", error);
    ASSERT_TRUE(writer);
    const auto station = writer->Station("DL1ABC");
    ASSERT_TRUE(station);
    for (std::uint32_t n = 0; n < 100; ++n)
      ASSERT_TRUE(writer->Add({NumberedFrame(n), kT, *station}));
    EXPECT_EQ(writer->added(), 100u);
    // One write at a time per archive.
    EXPECT_FALSE(archive->Begin("/data/other.kss", error));
  }  // never committed
  // Dropping an uncommitted writer discards its rows.
  EXPECT_EQ(testing::CountBeacons(dir / "archive.sqlite"), 0);
  // The origin given to Begin is not kept either.
  EXPECT_EQ(Query(dir / "archive.sqlite", "SELECT count(*) FROM origin"),
            std::vector<std::string>{"0"});
  // The archive accepts a new write once the abandoned writer is gone.
  EXPECT_EQ(AddRows(*archive, {Row(1, kT)}), 1u);
}

TEST(ArchiveFile, IsKeptAcrossRunsAndNamesItself) {
  TempDir dir;
  const auto file = dir / "archive.sqlite";
  // The archive is created and closed, filled under a second open and read under a third, so the
  // rows must come from the file.
  OpenTestArchive(file).reset();
  {
    auto archive = OpenTestArchive(file);
    AddRows(*archive, {Row(1, kT), Row(2, kNoRxTime)});
  }
  auto archive = OpenTestArchive(file);
  EXPECT_EQ(ReadAll(*archive).size(), 2u);
  EXPECT_EQ(Query(file, "PRAGMA application_id"),
            std::vector<std::string>{std::to_string(kArchiveApplicationId)});
  EXPECT_EQ(Query(file, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
}

TEST(ArchiveFile, OfANewerLayoutIsRefusedUntouched) {
  TempDir dir;
  const auto file = dir / "archive.sqlite";
  OpenTestArchive(file).reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The archive's layout number is raised above what this program writes.
  sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ArchiveError error;
  // Default options; the refusal must come from the layout check.
  EXPECT_FALSE(SqliteArchiveBackend().Open(file, {}, error));
  EXPECT_EQ(error.fault, ArchiveFault::kOther);
  EXPECT_NE(error.text.find(file.string()), std::string::npos) << error.text;
  EXPECT_NE(error.text.find("newer version"), std::string::npos) << error.text;
}

// The view is what SQL users and Grafana plot: it must give the channel table's values for
// every raw byte, including those whose hex digits are letters.
TEST(ArchiveValuesView, GivesTheChannelTablesValueForEveryRawByte) {
  TempDir dir;
  const auto file = dir / "archive.sqlite";
  auto archive = OpenTestArchive(file);
  std::vector<ArchivedBeacon> rows;
  // 256 rows, every channel byte set to `raw` and the receive time kT + raw, so ordering by rx_ms
  // puts row i at raw value i.
  for (int raw = 0; raw < 256; ++raw) {
    ArchivedBeacon row = Row(static_cast<std::uint32_t>(raw), kT + raw);
    for (const Channel& channel : kChannels)
      row.frame[channel.frameOffset] = static_cast<std::uint8_t>(raw);
    rows.push_back(row);
  }
  AddRows(*archive, rows);
  std::string columns;
  for (const Channel& channel : kChannels) columns += ", " + ChannelColumn(channel.caption);
  const auto values = Query(file, "SELECT rx_ms" + columns + " FROM beacon_values ORDER BY rx_ms");
  ASSERT_EQ(values.size(), 256u);
  for (int raw = 0; raw < 256; ++raw) {
    SCOPED_TRACE(raw);
    std::vector<std::string> fields;
    std::string line = values[static_cast<std::size_t>(raw)];
    // Splits the row on "|"; the first field is rx_ms and the rest follow the channel order.
    for (std::size_t bar; (bar = line.find('|')) != std::string::npos; line.erase(0, bar + 1))
      fields.push_back(line.substr(0, bar));
    fields.push_back(line);
    ASSERT_EQ(fields.size(), kChannelCount + 1);
    for (std::size_t c = 0; c < kChannelCount; ++c) {
      // The view's value must match ConvertChannel to within 1e-9 for every raw byte.
      EXPECT_NEAR(std::stod(fields[c + 1]), ConvertChannel(c, static_cast<std::uint8_t>(raw)), 1e-9)
          << kChannels[c].caption;
    }
  }
  EXPECT_EQ(ChannelColumn("3V3 Bus Current"), "_3v3_bus_current");
}

TEST(ArchiveValuesView, WritesTheReceiveTimeInIsoWithMillisecondsAndNoneAsNull) {
  TempDir dir;
  const auto file = dir / "archive.sqlite";
  auto archive = OpenTestArchive(file);
  // The row without a receive time sorts first and shows NULL; 42 ms appear as .042.
  AddRows(*archive, {Row(1, kT + 42), Row(2, kNoRxTime)}, "OK1XYZ-JN79");
  EXPECT_EQ(Query(file, "SELECT rx_time, station, origin FROM beacon_values ORDER BY rx_ms"),
            (std::vector<std::string>{"NULL|OK1XYZ-JN79|/data/pass.kss",
                                      "2024-03-10T09:00:00.042Z|OK1XYZ-JN79|/data/pass.kss"}));
}

// A later program with another channel table rewrites the rows the view reads.
TEST(ArchiveValuesView, FollowsTheChannelTableOfTheProgramThatOpensIt) {
  TempDir dir;
  const auto file = dir / "archive.sqlite";
  OpenTestArchive(file).reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // Every stored value is overwritten and the note is changed, as an older program's table would
  // leave them.
  sqlite3_exec(db,
               "UPDATE channel_value SET value = -1; UPDATE note SET value = 'older' WHERE key = "
               "'channels'",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  // Reopening must rewrite the rows of the view from this program's channel table.
  OpenTestArchive(file).reset();
  EXPECT_EQ(Query(file, "SELECT value FROM channel_value WHERE channel = 0 AND raw = 89"),
            std::vector<std::string>{"7.45"});
}

TEST(ShareLedger, AnAcceptanceStaysAndEachServerHasItsOwn) {
  TempDir dir;
  auto archive = OpenTestArchive(dir / "archive.sqlite");
  // Two servers whose answers are kept apart.
  const std::string a = "https://db.satnogs.org/api/telemetry/", b = "http://localhost:8080/";
  // A ledger entry of frame n, received at kT + n by DL1ABC.
  const auto entry = [](std::uint32_t n, ShareAnswer answer) {
    return LedgerEntry{NumberedFrame(n), kT + n, "DL1ABC", answer};
  };
  ArchiveError error;
  ASSERT_TRUE(archive->NoteShareAnswers(
      a, std::vector{entry(1, ShareAnswer::kAccepted), entry(2, ShareAnswer::kRefused)}, error))
      << error.text;
  // A refusal after the acceptance (the server had it already) does not undo it; an
  // acceptance after a refusal counts.
  ASSERT_TRUE(archive->NoteShareAnswers(
      a, std::vector{entry(1, ShareAnswer::kRefused), entry(2, ShareAnswer::kAccepted)}, error));
  ASSERT_TRUE(archive->NoteShareAnswers(b, std::vector{entry(3, ShareAnswer::kAccepted)}, error));
  // The fourth entry repeats entry 1's frame and time but with another station, so no server has
  // accepted it.
  const std::vector asked{entry(1, {}), entry(2, {}), entry(3, {}),
                          LedgerEntry{NumberedFrame(1), kT + 1, "OK1XYZ", {}}};
  std::vector<bool> accepted;
  ASSERT_TRUE(archive->AcceptedBy(a, asked, accepted, error));
  EXPECT_EQ(accepted, (std::vector<bool>{true, true, false, false}));
  ASSERT_TRUE(archive->AcceptedBy(b, asked, accepted, error));
  EXPECT_EQ(accepted, (std::vector<bool>{false, false, true, false}));
}

// A shared beacon is known again by the key the archive files it under: its frame, its
// receive time with the milliseconds the request carried, our station.
TEST(ShareLedger, ARequestsFrameAndTimestampGiveTheBeaconsKey) {
  const BeaconFrame frame = NumberedFrame(7);
  std::string hex;
  for (const std::uint8_t byte : frame) {
    const char digits[] = "0123456789abcdef";  // either case
    // The frame is written as lowercase hex.
    hex += {digits[byte >> 4], digits[byte & 15]};
  }
  const auto entry = LedgerEntryOf(hex, "2024-03-10T09:00:00.250Z", "DL1ABC");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->frame, frame);
  EXPECT_EQ(entry->rxMs, kT + 250);
  // The timestamp of the request gives the same key as the archive's own receive-time conversion
  // with 250 ms.
  EXPECT_EQ(entry->rxMs, ArchiveRxMs("2024-03-10 09:00:00", 250));
  EXPECT_EQ(entry->station, "DL1ABC");
  EXPECT_EQ(LedgerEntryOf(hex, "2024-03-10T09:00:00.000Z", "DL1ABC")->rxMs,
            ArchiveRxMs("2024-03-10 09:00:00", std::nullopt))
      << "a time without milliseconds is the same beacon as one with .000";
  // Refused: a frame one byte short, non-hex digits, a space instead of T, no milliseconds, a bad
  // millisecond digit, month 13, and an empty time.
  for (const auto& [frameHex, timestamp] : std::vector<std::pair<std::string, std::string>>{
           {hex.substr(2), "2024-03-10T09:00:00.250Z"},
           {"zz" + hex.substr(2), "2024-03-10T09:00:00.250Z"},
           {hex, "2024-03-10 09:00:00.250Z"},
           {hex, "2024-03-10T09:00:00Z"},
           {hex, "2024-03-10T09:00:00.2x0Z"},
           {hex, "2024-13-10T09:00:00.250Z"},
           {hex, ""}}) {
    EXPECT_FALSE(LedgerEntryOf(frameHex, timestamp, "DL1ABC")) << frameHex << " " << timestamp;
  }
}

TEST(ArchiveOverview, TheLastPassEndsAtThePauseOfMoreThanTenMinutes) {
  TempDir dir;
  auto archive = OpenTestArchive(dir / "archive.sqlite");
  constexpr std::int64_t kMinute = 60'000;
  // An older pass, 10 min 1 ms of quiet, then a pass with a pause of exactly 10 minutes.
  AddRows(*archive, {Row(1, kT), Row(2, kT + kMinute), Row(3, kT + 11 * kMinute + 1),
                     Row(4, kT + 21 * kMinute + 1), Row(5, kT + 22 * kMinute), Row(6, kNoRxTime)});
  ArchiveOverview overview;
  ArchiveError error;
  ASSERT_TRUE(ReadOverview(*archive, overview, error)) << error.text;
  // The beacon without a receive time counts among the six but plays no part in the oldest or
  // newest time.
  EXPECT_EQ(overview.beacons, 6u);
  EXPECT_EQ(overview.oldestMs, kT);
  EXPECT_EQ(overview.newestMs, kT + 22 * kMinute);
  EXPECT_EQ(overview.lastPassStartMs, kT + 11 * kMinute + 1);
  const ArchiveRange lastPass = LastPassRange(overview);
  // The last pass holds rows 3, 4 and 5; the beacon without a receive time is outside any range
  // with bounds.
  EXPECT_EQ(ReadAll(*archive, lastPass).size(), 3u);
}

TEST(ArchiveOverview, OfAnEmptyArchiveHasNoTimes) {
  TempDir dir;
  auto archive = OpenTestArchive(dir / "archive.sqlite");
  ArchiveOverview overview;
  ArchiveError error;
  ASSERT_TRUE(ReadOverview(*archive, overview, error)) << error.text;
  EXPECT_EQ(overview.beacons, 0u);
  EXPECT_FALSE(overview.newestMs);
  EXPECT_FALSE(overview.lastPassStartMs);
  // With no last pass, its range falls back to everything.
  EXPECT_TRUE(LastPassRange(overview).everything());
}

}  // namespace
}  // namespace tovrik
