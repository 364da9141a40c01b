// The archive in an SQLite file: see sqlite_archive.h.
#include "archive/store/sqlite_archive.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "archive/store/postgres_sync.h"
#include "archive/store/sqlite_layout.h"
#include "archive/store/sqlite_share_ledger.h"
#include "archive/store/sqlite_statement.h"
#include "archive/store/sqlite_writer.h"

namespace tovrik {
namespace {

// Beacons per block handed to onBlock; the vector reserves this once and is cleared after each
// full block, so its storage is reused.
constexpr std::size_t kReadBlock = 4096;

// A range that is not everything holds only beacons with a receive time.
void BindRange(Statement& statement, const ArchiveRange& range) {
  // An absent start becomes kNoRxTime, and the max lifts any start to kNoRxTime + 1, so beacons
  // without a receive time never fall inside the BETWEEN; an absent end is the largest int64,
  // leaving the range open above.
  statement.Bind(1, std::max(range.fromMs.value_or(kNoRxTime), kNoRxTime + 1));
  statement.Bind(2, range.toMs.value_or(std::numeric_limits<std::int64_t>::max()));
}

// Owns the connection db_ and closes it when destroyed; writing_ is set while a writer it handed
// out is open, and Begin and SyncTo refuse to start while it is.
class SqliteArchive final : public Archive {
 public:
  SqliteArchive(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}
  ~SqliteArchive() override { sqlite3_close_v2(db_); }

  const std::filesystem::path& path() const noexcept override { return file_; }

  std::unique_ptr<ArchiveWriter> Begin(std::string_view origin, ArchiveError& error) override {
    if (writing_) {
      error = {ArchiveFault::kOther, "the archive " + file_.string() + " has a write open"};
      return nullptr;
    }
    // Takes the write lock at once, waiting up to the busy timeout set at open; a wait that runs
    // out comes back as SQLITE_BUSY, which SqliteFault words as kLocked.
    if (const int rc = ExecSql(db_, "BEGIN IMMEDIATE"); rc != SQLITE_OK) {
      error = Fault(rc);
      return nullptr;
    }
    const auto originId = RowIdOf(db_, "origin", "name", origin);
    // On failure the transaction just begun is rolled back, so no write lock stays held and
    // writing_ stays false.
    if (!originId) {
      error = Fault(sqlite3_errcode(db_));
      ExecSql(db_, "ROLLBACK");
      return nullptr;
    }
    writing_ = true;
    // The open transaction passes to the writer, and the callback clears writing_; as it captures
    // this, it must not run after the archive is destroyed.
    return std::make_unique<SqliteWriter>(db_, file_, *originId, [this] { writing_ = false; });
  }

  bool Read(const ArchiveRange& range,
            const std::function<bool(std::span<const ArchivedBeacon>)>& onBlock,
            ArchiveError& error) override {
    // The order is that of the unique index beacon_key; the whole-archive form also returns
    // beacons without a receive time, which sort first as kNoRxTime is the lowest int64.
    Statement read(db_, range.everything()
                            ? "SELECT frame, rx_ms, station_id FROM beacon "
                              "ORDER BY rx_ms, station_id, frame"
                            : "SELECT frame, rx_ms, station_id FROM beacon "
                              "WHERE rx_ms BETWEEN ?1 AND ?2 ORDER BY rx_ms, station_id, frame");
    if (read.prepared() != SQLITE_OK) return Failed(read.prepared(), error);
    if (!range.everything()) BindRange(read, range);
    std::vector<ArchivedBeacon> block;
    block.reserve(kReadBlock);
    int rc;
    while ((rc = read.Step()) == SQLITE_ROW) {
      ArchivedBeacon& beacon = block.emplace_back();
      const auto frame = read.Blob(0);
      // A stored blob longer than the frame is cut to it; a shorter one fills only its first
      // bytes.
      std::memcpy(beacon.frame.data(), frame.data(), std::min(frame.size(), beacon.frame.size()));
      beacon.rxMs = read.Int(1);
      beacon.station = static_cast<std::uint32_t>(read.Int(2));
      if (block.size() == kReadBlock) {
        // A false answer from onBlock ends the read early and still counts as success.
        if (!onBlock(block)) return true;
        block.clear();
      }
    }
    if (rc != SQLITE_DONE) return Failed(rc, error);
    // The last partial block, fewer than kReadBlock beacons; its answer is not needed since
    // nothing follows.
    if (!block.empty()) onBlock(block);
    return true;
  }

  bool Stations(std::vector<std::pair<std::uint32_t, std::string>>& stations,
                ArchiveError& error) override {
    Statement all(db_, "SELECT id, name FROM station ORDER BY id");
    int rc;
    while ((rc = all.Step()) == SQLITE_ROW) {
      // Rows are appended: a vector passed in non-empty keeps what it held.
      stations.emplace_back(static_cast<std::uint32_t>(all.Int(0)), all.Text(1));
    }
    return rc == SQLITE_DONE || Failed(rc, error);
  }

  std::optional<std::uint64_t> Count(const ArchiveRange& range, ArchiveError& error) override {
    Statement count(db_, range.everything()
                             ? "SELECT count(*) FROM beacon"
                             : "SELECT count(*) FROM beacon WHERE rx_ms BETWEEN ?1 AND ?2");
    if (!range.everything()) BindRange(count, range);
    if (const int rc = count.Step(); rc != SQLITE_ROW) {
      Failed(rc, error);
      return std::nullopt;
    }
    return static_cast<std::uint64_t>(count.Int(0));
  }

  bool TimeSpan(std::optional<std::int64_t>& oldestMs, std::optional<std::int64_t>& newestMs,
                ArchiveError& error) override {
    oldestMs.reset();
    newestMs.reset();
    // Both queries skip kNoRxTime, so an empty archive, or one whose beacons all lack a receive
    // time, leaves both bounds unset because min and max then return NULL.
    for (const bool oldest : {true, false}) {
      Statement edge(db_, oldest ? "SELECT min(rx_ms) FROM beacon WHERE rx_ms > ?1"
                                 : "SELECT max(rx_ms) FROM beacon WHERE rx_ms > ?1");
      edge.Bind(1, kNoRxTime);
      if (const int rc = edge.Step(); rc != SQLITE_ROW) return Failed(rc, error);
      if (!edge.IsNull(0)) (oldest ? oldestMs : newestMs) = edge.Int(0);
    }
    return true;
  }

  // Walks receive times from newest to oldest and stops at the first gap longer than pauseMs: with
  // times 1000, 1500, 9000, 9400 and pauseMs 2000 it returns 9000. With no beacons it gives none
  // without setting error.
  std::optional<std::int64_t> LastPassStart(std::int64_t pauseMs, ArchiveError& error) override {
    Statement back(db_, "SELECT rx_ms FROM beacon WHERE rx_ms > ?1 ORDER BY rx_ms DESC");
    back.Bind(1, kNoRxTime);
    std::optional<std::int64_t> start;
    int rc;
    while ((rc = back.Step()) == SQLITE_ROW) {
      const std::int64_t time = back.Int(0);
      if (start && *start - time > pauseMs) return start;
      start = time;
    }
    if (rc != SQLITE_DONE) {
      Failed(rc, error);
      return std::nullopt;
    }
    return start;
  }

  std::optional<std::string> Note(std::string_view key, ArchiveError& error) override {
    Statement note(db_, "SELECT value FROM note WHERE key = ?1");
    note.Bind(1, key);
    const int rc = note.Step();
    // A missing key and a failure both give none; only a failure sets error.
    if (rc == SQLITE_ROW) return note.Text(0);
    if (rc != SQLITE_DONE) Failed(rc, error);
    return std::nullopt;
  }

  bool NoteShareAnswers(std::string_view server, std::span<const LedgerEntry> entries,
                        ArchiveError& error) override {
    return tovrik::NoteShareAnswers(db_, file_, server, entries, error);
  }

  bool AcceptedBy(std::string_view server, std::span<const LedgerEntry> entries,
                  std::vector<bool>& accepted, ArchiveError& error) override {
    return tovrik::AcceptedBy(db_, file_, server, entries, accepted, error);
  }

  bool SyncTo(const std::string& url, const SyncProgress& progress, SyncCounts& counts,
              ArchiveError& error) override {
    // SyncToPostgres begins its own SQLite transactions on this connection, which cannot nest
    // inside the writer's open one.
    if (writing_) {
      error = {ArchiveFault::kOther, "the archive " + file_.string() + " has a write open"};
      return false;
    }
    return SyncToPostgres(db_, file_, url, progress, counts, error);
  }

 private:
  // Reads the connection's latest message, so it must be called before another statement on db_
  // replaces it.
  ArchiveError Fault(int rc) const { return SqliteFault(db_, rc, file_); }
  bool Failed(int rc, ArchiveError& error) const {
    error = Fault(rc);
    return false;
  }

  sqlite3* db_;
  std::filesystem::path file_;
  bool writing_ = false;
};

class SqliteBackend final : public ArchiveBackend {
 public:
  std::unique_ptr<Archive> Open(const std::filesystem::path& file, const ArchiveOptions& options,
                                ArchiveError& error) override {
    sqlite3* db = nullptr;
    // NOMUTEX lets SQLite skip locking the connection, so one archive must be used by only one
    // thread at a time.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (options.create ? SQLITE_OPEN_CREATE : 0);
    // Without create, a missing file would fail in sqlite3_open_v2 as CANTOPEN and be worded as a
    // write problem; this check gives the kMissing fault instead.
    if (!options.create) {
      std::error_code ec;
      if (!std::filesystem::exists(file, ec)) {
        error = {ArchiveFault::kMissing,
                 "the archive " + file.string() + " does not exist: nothing has been archived"};
        return nullptr;
      }
    }
    if (const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr); rc != SQLITE_OK) {
      error = SqliteFault(db, rc, file);
      // sqlite3_open_v2 can hand back a connection even when it fails; it is closed here, and
      // closing a null one does nothing.
      sqlite3_close_v2(db);
      return nullptr;
    }
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    if (!PrepareArchive(db, file, error)) {
      sqlite3_close_v2(db);
      return nullptr;
    }
    return std::make_unique<SqliteArchive>(db, file);
  }
};

}  // namespace

ArchiveBackend& SqliteArchiveBackend() {
  // Built on the first call, with thread-safe initialisation as for any function-local static.
  static SqliteBackend backend;  // stateless
  return backend;
}

}  // namespace tovrik
