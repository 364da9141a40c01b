// What the archive tests have in common: the archive implementation linked in, archives in
// temporary folders, numbered beacons, and SQL run straight on an archive file.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_provider.h"
#include "archive/store/sqlite_archive.h"
#include "support/fixtures.h"

namespace tovrik::testing {

inline std::shared_ptr<ArchiveProvider> LinkedProvider() {
  return ArchiveProvider::FromBackend(SqliteArchiveBackend());
}

// Opens (or makes) the archive `file`; fails the test when it cannot.
inline std::unique_ptr<Archive> OpenTestArchive(const std::filesystem::path& file,
                                                int busyTimeoutMs = 5000) {
  ArchiveError error;
  ArchiveOptions options;
  options.busyTimeoutMs = busyTimeoutMs;
  auto archive = SqliteArchiveBackend().Open(file, options, error);
  EXPECT_TRUE(archive) << error.text;
  return archive;
}

// Beacon number `n`: its on-board time makes its frame unique.
inline BeaconFrame NumberedFrame(std::uint32_t n) {
  BeaconFrame frame = ExampleBeacon();
  for (int i = 0; i < 4; ++i) frame[32 + i] = static_cast<std::uint8_t>((100'000 + n) >> (8 * i));
  return frame;
}

// Adds `rows` as one transaction of `origin`, every row filed under `station`; the count of
// new ones.
inline std::uint64_t AddRows(Archive& archive, const std::vector<ArchivedBeacon>& rows,
                             const std::string& station = "DL1ABC",
                             const std::string& origin = "/data/pass.kss") {
  ArchiveError error;
  auto writer = archive.Begin(origin, error);
  EXPECT_TRUE(writer) << error.text;
  if (!writer) return 0;
  const auto id = writer->Station(station);
  EXPECT_TRUE(id);
  for (ArchivedBeacon row : rows) {
    row.station = *id;
    EXPECT_TRUE(writer->Add(row)) << writer->error().text;
  }
  EXPECT_TRUE(writer->Commit()) << writer->error().text;
  return writer->added();
}

// The beacons of `range`, all of them.
inline std::vector<ArchivedBeacon> ReadAll(Archive& archive, const ArchiveRange& range = {}) {
  std::vector<ArchivedBeacon> rows;
  ArchiveError error;
  EXPECT_TRUE(archive.Read(
      range,
      [&](std::span<const ArchivedBeacon> block) {
        rows.insert(rows.end(), block.begin(), block.end());
        return true;
      },
      error))
      << error.text;
  return rows;
}

// Runs a query on the file with SQLite itself and gives its rows, columns joined by "|".
inline std::vector<std::string> Query(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
          if (c > 0) row += '|';
          const auto* text = sqlite3_column_text(stmt, c);
          row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
        }
        rows.push_back(row);
      }
    } else {
      ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return rows;
}

// The beacons a writer has committed so far, or -1 while the file or its table is not there
// yet; unlike CountBeacons, not being there yet is no failure.
inline std::int64_t CommittedBeacons(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  std::int64_t count = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM beacon", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      count = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return count;
}

inline std::int64_t CountBeacons(const std::filesystem::path& file) {
  const auto rows = Query(file, "SELECT count(*) FROM beacon");
  return rows.empty() ? -1 : std::stoll(rows[0]);
}

}  // namespace tovrik::testing
