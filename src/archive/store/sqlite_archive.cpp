// The archive in an SQLite file: see sqlite_archive.h.
#include "archive/store/sqlite_archive.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unordered_map>

#include "archive/store/archive_schema.h"
#include "archive/store/postgres_sync.h"
#include "archive/store/sqlite_statement.h"

namespace tovrik {

ArchiveError SqliteFault(sqlite3* db, int rc, const std::filesystem::path& file) {
  const char* detail = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const std::string why = std::string(" (") + (detail != nullptr ? detail : "") + ")";
  const std::string name = "the archive " + file.string();
  switch (rc & 0xFF) {
    case SQLITE_NOTADB:
      return {ArchiveFault::kNotAnArchive, name + " is not an SQLite database" + why};
    case SQLITE_CORRUPT:
      return {ArchiveFault::kDamaged, name + " is damaged" + why + "; it is left as it is"};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return {ArchiveFault::kLocked, name + " is locked by another program" + why};
    case SQLITE_FULL:
      return {ArchiveFault::kFull, name + " cannot grow: the disk is full" + why};
    case SQLITE_READONLY:
      return {ArchiveFault::kReadOnly, name + " cannot be written" + why};
    case SQLITE_CANTOPEN: {
      const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
      if (::access(folder.c_str(), W_OK) != 0 && errno == EROFS) {
        return {ArchiveFault::kReadOnly, name + " cannot be written: its disk is read-only"};
      }
      return {ArchiveFault::kReadOnly, name + " cannot be opened for writing" + why};
    }
    default:
      return {ArchiveFault::kOther, name + " could not be used" + why};
  }
}

namespace {

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

constexpr std::size_t kReadBlock = 4096;

// A range that is not everything holds only beacons with a receive time.
void BindRange(Statement& statement, const ArchiveRange& range) {
  statement.Bind(1, std::max(range.fromMs.value_or(kNoRxTime), kNoRxTime + 1));
  statement.Bind(2, range.toMs.value_or(std::numeric_limits<std::int64_t>::max()));
}

// The answer of the share ledger as the table keeps it.
std::string_view AnswerText(ShareAnswer answer) {
  return answer == ShareAnswer::kAccepted ? "accepted" : "refused";
}

class SqliteArchive;

class SqliteWriter final : public ArchiveWriter {
 public:
  SqliteWriter(SqliteArchive& archive, sqlite3* db, std::int64_t originId);
  ~SqliteWriter() override;

  std::optional<std::uint32_t> Station(std::string_view name) override;
  bool Add(const ArchivedBeacon& beacon) override;
  bool SetNote(std::string_view key, std::string_view value) override;
  bool Commit() override;
  std::uint64_t added() const noexcept override { return added_; }
  const ArchiveError& error() const noexcept override { return error_; }

 private:
  bool Fail(int rc);

  SqliteArchive& archive_;
  sqlite3* db_;
  std::int64_t originId_;
  std::int64_t archivedMs_ = NowMs();
  Statement insert_;
  Statement addStation_;
  Statement findStation_;
  std::unordered_map<std::string, std::uint32_t> stations_;
  std::uint64_t added_ = 0;
  bool open_ = true;  // the transaction has not ended
  ArchiveError error_;
};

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
    if (const int rc = ExecSql(db_, "BEGIN IMMEDIATE"); rc != SQLITE_OK) {
      error = Fault(rc);
      return nullptr;
    }
    const auto originId = IdOf("origin", "name", origin);
    if (!originId) {
      error = Fault(sqlite3_errcode(db_));
      ExecSql(db_, "ROLLBACK");
      return nullptr;
    }
    writing_ = true;
    return std::make_unique<SqliteWriter>(*this, db_, *originId);
  }

  bool Read(const ArchiveRange& range,
            const std::function<bool(std::span<const ArchivedBeacon>)>& onBlock,
            ArchiveError& error) override {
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
      std::memcpy(beacon.frame.data(), frame.data(), std::min(frame.size(), beacon.frame.size()));
      beacon.rxMs = read.Int(1);
      beacon.station = static_cast<std::uint32_t>(read.Int(2));
      if (block.size() == kReadBlock) {
        if (!onBlock(block)) return true;
        block.clear();
      }
    }
    if (rc != SQLITE_DONE) return Failed(rc, error);
    if (!block.empty()) onBlock(block);
    return true;
  }

  bool Stations(std::vector<std::pair<std::uint32_t, std::string>>& stations,
                ArchiveError& error) override {
    Statement all(db_, "SELECT id, name FROM station ORDER BY id");
    int rc;
    while ((rc = all.Step()) == SQLITE_ROW) {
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
    for (const bool oldest : {true, false}) {
      Statement edge(db_, oldest ? "SELECT min(rx_ms) FROM beacon WHERE rx_ms > ?1"
                                 : "SELECT max(rx_ms) FROM beacon WHERE rx_ms > ?1");
      edge.Bind(1, kNoRxTime);
      if (const int rc = edge.Step(); rc != SQLITE_ROW) return Failed(rc, error);
      if (!edge.IsNull(0)) (oldest ? oldestMs : newestMs) = edge.Int(0);
    }
    return true;
  }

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
    if (rc == SQLITE_ROW) return note.Text(0);
    if (rc != SQLITE_DONE) Failed(rc, error);
    return std::nullopt;
  }

  bool NoteShareAnswers(std::string_view server, std::span<const LedgerEntry> entries,
                        ArchiveError& error) override {
    if (entries.empty()) return true;
    if (const int rc = ExecSql(db_, "BEGIN IMMEDIATE"); rc != SQLITE_OK) return Failed(rc, error);
    const bool ok = [&] {
      const auto serverId = IdOf("share_server", "url", server);
      if (!serverId) return false;
      // An acceptance stays: the server has the beacon, whatever it answers later.
      Statement note(db_,
                     "INSERT INTO share_answer (server_id, rx_ms, station_id, frame, answer, "
                     "answered_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (server_id, rx_ms, "
                     "station_id, frame) DO UPDATE SET answer = excluded.answer, answered_ms = "
                     "excluded.answered_ms WHERE share_answer.answer <> 'accepted'");
      if (note.prepared() != SQLITE_OK) return false;
      const std::int64_t now = NowMs();
      std::unordered_map<std::string, std::int64_t> stations;
      for (const LedgerEntry& entry : entries) {
        auto station = stations.find(entry.station);
        if (station == stations.end()) {
          const auto id = IdOf("station", "name", entry.station);
          if (!id) return false;
          station = stations.emplace(entry.station, *id).first;
        }
        note.Reset();
        note.Bind(1, *serverId);
        note.Bind(2, entry.rxMs);
        note.Bind(3, station->second);
        note.BindStatic(4, entry.frame);
        note.Bind(5, AnswerText(entry.answer));
        note.Bind(6, now);
        if (note.Step() != SQLITE_DONE) return false;
      }
      return ExecSql(db_, "COMMIT") == SQLITE_OK;
    }();
    if (ok) return true;
    Failed(sqlite3_errcode(db_), error);
    ExecSql(db_, "ROLLBACK");
    return false;
  }

  bool AcceptedBy(std::string_view server, std::span<const LedgerEntry> entries,
                  std::vector<bool>& accepted, ArchiveError& error) override {
    accepted.assign(entries.size(), false);
    Statement find(db_,
                   "SELECT 1 FROM share_answer a JOIN share_server v ON v.id = a.server_id "
                   "JOIN station s ON s.id = a.station_id WHERE v.url = ?1 AND a.rx_ms = ?2 "
                   "AND s.name = ?3 AND a.frame = ?4 AND a.answer = 'accepted'");
    if (find.prepared() != SQLITE_OK) return Failed(find.prepared(), error);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      find.Reset();
      find.Bind(1, server);
      find.Bind(2, entries[i].rxMs);
      find.Bind(3, entries[i].station);
      find.BindStatic(4, entries[i].frame);
      const int rc = find.Step();
      if (rc == SQLITE_ROW) {
        accepted[i] = true;
      } else if (rc != SQLITE_DONE) {
        return Failed(rc, error);
      }
    }
    return true;
  }

  bool SyncTo(const std::string& url, const SyncProgress& progress, SyncCounts& counts,
              ArchiveError& error) override {
    if (writing_) {
      error = {ArchiveFault::kOther, "the archive " + file_.string() + " has a write open"};
      return false;
    }
    return SyncToPostgres(db_, file_, url, progress, counts, error);
  }

  // The id of the row of `table` whose `column` is `value`, added when new; in the
  // transaction open.
  std::optional<std::int64_t> IdOf(std::string_view table, std::string_view column,
                                   std::string_view value) {
    const std::string t(table), c(column);
    Statement add(
        db_, "INSERT INTO " + t + " (" + c + ") VALUES (?1) ON CONFLICT (" + c + ") DO NOTHING");
    add.Bind(1, value);
    if (add.Step() != SQLITE_DONE) return std::nullopt;
    Statement find(db_, "SELECT id FROM " + t + " WHERE " + c + " = ?1");
    find.Bind(1, value);
    if (find.Step() != SQLITE_ROW) return std::nullopt;
    return find.Int(0);
  }

  ArchiveError Fault(int rc) const { return SqliteFault(db_, rc, file_); }
  void WriterEnded() { writing_ = false; }

 private:
  bool Failed(int rc, ArchiveError& error) const {
    error = Fault(rc);
    return false;
  }

  sqlite3* db_;
  std::filesystem::path file_;
  bool writing_ = false;
};

SqliteWriter::SqliteWriter(SqliteArchive& archive, sqlite3* db, std::int64_t originId)
    : archive_(archive),
      db_(db),
      originId_(originId),
      insert_(db,
              "INSERT INTO beacon (frame, rx_ms, station_id, origin_id, archived_ms) "
              "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (rx_ms, station_id, frame) DO NOTHING"),
      addStation_(db, "INSERT INTO station (name) VALUES (?1) ON CONFLICT (name) DO NOTHING"),
      findStation_(db, "SELECT id FROM station WHERE name = ?1") {
  for (const Statement* s : {&insert_, &addStation_, &findStation_}) {
    if (s->prepared() != SQLITE_OK) {
      Fail(s->prepared());
      break;
    }
  }
}

SqliteWriter::~SqliteWriter() {
  if (open_) ExecSql(db_, "ROLLBACK");
  archive_.WriterEnded();
}

bool SqliteWriter::Fail(int rc) {
  if (!error_) error_ = archive_.Fault(rc);
  if (open_) {
    // Nothing of a failed transaction is kept.
    ExecSql(db_, "ROLLBACK");
    open_ = false;
  }
  return false;
}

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
  insert_.Bind(5, archivedMs_);
  if (const int rc = insert_.Step(); rc != SQLITE_DONE) return Fail(rc);
  added_ += static_cast<std::uint64_t>(sqlite3_changes64(db_));
  return true;
}

bool SqliteWriter::SetNote(std::string_view key, std::string_view value) {
  if (!open_) return false;
  Statement set(db_, "INSERT OR REPLACE INTO note (key, value) VALUES (?1, ?2)");
  set.Bind(1, key);
  set.Bind(2, value);
  if (const int rc = set.Step(); rc != SQLITE_DONE) return Fail(rc);
  return true;
}

bool SqliteWriter::Commit() {
  if (!open_) return false;
  insert_ = Statement();  // no statement of the transaction stays active
  if (const int rc = ExecSql(db_, "COMMIT"); rc != SQLITE_OK) return Fail(rc);
  open_ = false;
  return true;
}

// Reads the archive's identity: a fresh file gets the tables, a file of another program or a
// newer layout is refused untouched.
bool PrepareArchive(sqlite3* db, const std::filesystem::path& file, ArchiveError& error) {
  const auto failed = [&](int rc) {
    error = SqliteFault(db, rc, file);
    return false;
  };
  const auto readIdentity = [&](std::int64_t& appId, std::int64_t& version, std::int64_t& objects) {
    Statement id(db, "PRAGMA application_id");
    if (const int rc = id.Step(); rc != SQLITE_ROW) return rc;
    appId = id.Int(0);
    Statement user(db, "PRAGMA user_version");
    if (const int rc = user.Step(); rc != SQLITE_ROW) return rc;
    version = user.Int(0);
    Statement count(db, "SELECT count(*) FROM sqlite_schema");
    if (const int rc = count.Step(); rc != SQLITE_ROW) return rc;
    objects = count.Int(0);
    return SQLITE_OK;
  };
  std::int64_t appId = 0, version = 0, objects = 0;
  if (const int rc = readIdentity(appId, version, objects); rc != SQLITE_OK) return failed(rc);
  if (appId == 0 && objects == 0) {
    // A new archive. Another program may be making it at the same moment: the check is
    // repeated inside the write transaction.
    Statement wal(db, "PRAGMA journal_mode = WAL");
    if (const int rc = wal.Step(); rc != SQLITE_ROW) return failed(rc);
    wal = Statement();
    if (const int rc = ExecSql(db, "BEGIN IMMEDIATE"); rc != SQLITE_OK) return failed(rc);
    int rc = readIdentity(appId, version, objects);
    if (rc == SQLITE_OK && appId == 0 && objects == 0) {
      rc = ExecSql(db, SqliteSchema() + ChannelRows(false));
      appId = kArchiveApplicationId;
      version = kArchiveLayoutVersion;
    }
    if (rc == SQLITE_OK) rc = ExecSql(db, "COMMIT");
    if (rc != SQLITE_OK) {
      failed(rc);
      ExecSql(db, "ROLLBACK");
      return false;
    }
  }
  if (appId != kArchiveApplicationId) {
    error = {
        ArchiveFault::kNotAnArchive,
        "the archive " + file.string() + " is another program's database; it is left as it is"};
    return false;
  }
  if (version > kArchiveLayoutVersion) {
    error = {ArchiveFault::kOther,
             "the archive " + file.string() + " was made by a newer version of this program"};
    return false;
  }
  Statement wal(db, "PRAGMA journal_mode = WAL");
  if (const int rc = wal.Step(); rc != SQLITE_ROW) return failed(rc);
  wal = Statement();
  ExecSql(db, "PRAGMA synchronous = NORMAL");
  ExecSql(db, "PRAGMA cache_size = -8192");
  // The view and the value rows follow the channel table of this program.
  Statement channels(db, "SELECT value FROM note WHERE key = ?1");
  channels.Bind(1, kChannelsNote);
  const int rc = channels.Step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failed(rc);
  if (rc == SQLITE_DONE || channels.Text(0) != ChannelFingerprint()) {
    channels = Statement();
    int wrc = ExecSql(db, "BEGIN IMMEDIATE");
    if (wrc == SQLITE_OK) wrc = ExecSql(db, ChannelRows(false));
    if (wrc == SQLITE_OK) wrc = ExecSql(db, "COMMIT");
    if (wrc != SQLITE_OK) {
      failed(wrc);
      ExecSql(db, "ROLLBACK");
      return false;
    }
  }
  return true;
}

class SqliteBackend final : public ArchiveBackend {
 public:
  std::unique_ptr<Archive> Open(const std::filesystem::path& file, const ArchiveOptions& options,
                                ArchiveError& error) override {
    sqlite3* db = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (options.create ? SQLITE_OPEN_CREATE : 0);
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
  static SqliteBackend backend;  // stateless
  return backend;
}

}  // namespace tovrik
