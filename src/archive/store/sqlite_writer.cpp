// One write transaction of an SQLite archive: see sqlite_writer.h.
#include "archive/store/sqlite_writer.h"

#include <utility>

namespace tovrik {

// The three statements are prepared once and reused for the whole transaction; a failed prepare
// goes through Fail, which rolls back and clears open_, so every later call returns false or
// nullopt.
SqliteWriter::SqliteWriter(sqlite3* db, std::filesystem::path file, std::int64_t originId,
                           std::function<void()> ended)
    : db_(db),
      file_(std::move(file)),
      originId_(originId),
      ended_(std::move(ended)),
      insert_(db,
              "INSERT INTO beacon (frame, rx_ms, station_id, origin_id, archived_ms) "
              "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (rx_ms, station_id, frame) DO NOTHING"),
      addStation_(db, "INSERT INTO station (name) VALUES (?1) ON CONFLICT (name) DO NOTHING"),
      findStation_(db, "SELECT id FROM station WHERE name = ?1") {
  // Only the first failing statement is reported; Fail would keep the first fault in any case.
  for (const Statement* s : {&insert_, &addStation_, &findStation_}) {
    if (s->prepared() != SQLITE_OK) {
      Fail(s->prepared());
      break;
    }
  }
}

SqliteWriter::~SqliteWriter() {
  // A writer dropped without a successful Commit rolls back; ended_ runs in every case, after the
  // rollback.
  if (open_) ExecSql(db_, "ROLLBACK");
  ended_();
}

bool SqliteWriter::Fail(int rc) {
  // The first fault wins; later failures do not overwrite it.
  if (!error_) error_ = SqliteFault(db_, rc, file_);
  if (open_) {
    // Nothing of a failed transaction is kept.
    ExecSql(db_, "ROLLBACK");
    open_ = false;
  }
  return false;
}

// A name this writer has already seen comes from the cache; a new name costs an insert-if-absent
// and a select.
std::optional<std::uint32_t> SqliteWriter::Station(std::string_view name) {
  if (!open_) return std::nullopt;
  const std::string key(name);
  if (const auto known = stations_.find(key); known != stations_.end()) return known->second;
  addStation_.Reset();
  addStation_.Bind(1, name);
  if (const int rc = addStation_.Step(); rc != SQLITE_DONE) {
    Fail(rc);
    return std::nullopt;
  }
  findStation_.Reset();
  findStation_.Bind(1, name);
  if (const int rc = findStation_.Step(); rc != SQLITE_ROW) {
    Fail(rc);
    return std::nullopt;
  }
  const auto id = static_cast<std::uint32_t>(findStation_.Int(0));
  // Resetting the select leaves no statement of it active between calls.
  findStation_.Reset();
  stations_.emplace(key, id);
  return id;
}

bool SqliteWriter::Add(const ArchivedBeacon& beacon) {
  if (!open_) return false;
  insert_.Reset();
  insert_.BindStatic(1, beacon.frame);
  insert_.Bind(2, beacon.rxMs);
  insert_.Bind(3, std::int64_t{beacon.station});
  insert_.Bind(4, originId_);
  // archivedMs_ is taken once at construction, so every beacon of one transaction shares it.
  insert_.Bind(5, archivedMs_);
  if (const int rc = insert_.Step(); rc != SQLITE_DONE) return Fail(rc);
  // sqlite3_changes64 is 0 when ON CONFLICT DO NOTHING skipped a duplicate, so added_ counts only
  // new beacons; for example, 10 adds with 3 duplicates give 7.
  added_ += static_cast<std::uint64_t>(sqlite3_changes64(db_));
  return true;
}

bool SqliteWriter::SetNote(std::string_view key, std::string_view value) {
  if (!open_) return false;
  // Unlike the beacon statements, this one is prepared on each call; INSERT OR REPLACE makes the
  // latest value for a key win.
  Statement set(db_, "INSERT OR REPLACE INTO note (key, value) VALUES (?1, ?2)");
  set.Bind(1, key);
  set.Bind(2, value);
  if (const int rc = set.Step(); rc != SQLITE_DONE) return Fail(rc);
  return true;
}

bool SqliteWriter::Commit() {
  if (!open_) return false;
  // After Commit, open_ is false whether COMMIT succeeded or went through Fail, so Add returns
  // false without touching the released statement.
  insert_ = Statement();  // no statement of the transaction stays active
  if (const int rc = ExecSql(db_, "COMMIT"); rc != SQLITE_OK) return Fail(rc);
  open_ = false;
  return true;
}

}  // namespace tovrik
