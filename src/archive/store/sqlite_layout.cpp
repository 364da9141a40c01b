// The layout of an SQLite archive file: see sqlite_layout.h.
#include "archive/store/sqlite_layout.h"

#include "archive/store/archive_schema.h"
#include "archive/store/sqlite_statement.h"

namespace tovrik {

bool PrepareArchive(sqlite3* db, const std::filesystem::path& file, ArchiveError& error) {
  const auto failed = [&](int rc) {
    error = SqliteFault(db, rc, file);
    return false;
  };
  // Returns SQLITE_OK, or the code of the first step that gave no row, leaving later outputs
  // untouched.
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
  // A file counts as new only when it has no application_id and no objects; another database with
  // tables but no id keeps appId 0 and is refused below.
  if (appId == 0 && objects == 0) {
    // A new archive. Another program may be making it at the same moment: the check is
    // repeated inside the write transaction.
    Statement wal(db, "PRAGMA journal_mode = WAL");
    if (const int rc = wal.Step(); rc != SQLITE_ROW) return failed(rc);
    wal = Statement();
    if (const int rc = ExecSql(db, "BEGIN IMMEDIATE"); rc != SQLITE_OK) return failed(rc);
    // Read again under the write lock: if another program made the archive in between, appId is
    // now set and the schema is not made twice.
    int rc = readIdentity(appId, version, objects);
    if (rc == SQLITE_OK && appId == 0 && objects == 0) {
      // Schema and channel rows go in one transaction, so no file is left with tables but no
      // channel rows; the identity is set locally because it is not read again.
      rc = ExecSql(db, SqliteSchema() + ChannelRows(false));
      appId = kArchiveApplicationId;
      version = kArchiveLayoutVersion;
    }
    if (rc == SQLITE_OK) rc = ExecSql(db, "COMMIT");
    if (rc != SQLITE_OK) {
      // The fault is taken before ROLLBACK, which would replace the connection's message.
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
  // Older layouts pass this check; only a newer one is refused.
  if (version > kArchiveLayoutVersion) {
    error = {ArchiveFault::kOther,
             "the archive " + file.string() + " was made by a newer version of this program"};
    return false;
  }
  Statement wal(db, "PRAGMA journal_mode = WAL");
  if (const int rc = wal.Step(); rc != SQLITE_ROW) return failed(rc);
  wal = Statement();
  ExecSql(db, "PRAGMA synchronous = NORMAL");
  // A negative size counts KiB: -8192 is an 8 MiB page cache.
  ExecSql(db, "PRAGMA cache_size = -8192");
  // The view and the value rows follow the channel table of this program.
  Statement channels(db, "SELECT value FROM note WHERE key = ?1");
  channels.Bind(1, kChannelsNote);
  const int rc = channels.Step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failed(rc);
  // A missing note or an outdated fingerprint rewrites the channel rows; Text(0) is read only when
  // a row came back.
  if (rc == SQLITE_DONE || channels.Text(0) != ChannelFingerprint()) {
    // The read is finished before BEGIN IMMEDIATE, so no statement of it stays open into the
    // write.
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

}  // namespace tovrik
