// One write transaction of an SQLite archive: beacons of one origin, the stations they name
// and the archive's notes, all kept by Commit or none.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "archive/archive.h"
#include "archive/store/sqlite_statement.h"

namespace tovrik {

class SqliteWriter final : public ArchiveWriter {
 public:
  // In the transaction open on `db` (the archive `file`); `ended` is called when the writer
  // goes, committed or not.
  SqliteWriter(sqlite3* db, std::filesystem::path file, std::int64_t originId,
               std::function<void()> ended);
  ~SqliteWriter() override;

  std::optional<std::uint32_t> Station(std::string_view name) override;
  bool Add(const ArchivedBeacon& beacon) override;
  bool SetNote(std::string_view key, std::string_view value) override;
  bool Commit() override;
  std::uint64_t added() const noexcept override { return added_; }
  const ArchiveError& error() const noexcept override { return error_; }

 private:
  bool Fail(int rc);

  sqlite3* db_;
  std::filesystem::path file_;
  std::int64_t originId_;
  std::function<void()> ended_;
  std::int64_t archivedMs_ = NowMs();
  Statement insert_;
  Statement addStation_;
  Statement findStation_;
  std::unordered_map<std::string, std::uint32_t> stations_;
  std::uint64_t added_ = 0;
  bool open_ = true;  // the transaction has not ended
  ArchiveError error_;
};

}  // namespace tovrik
